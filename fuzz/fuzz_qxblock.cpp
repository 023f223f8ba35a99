// The block-format description reader (".QX1"): opened, added and restored as an undo snapshot.
#include "common/varray.h"
#include "files/qxblockfile.h"
#include "fuzzsupport.h"
#include "state/filestate.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct Way {
        bool add;
        int32_t mode;
    };
    // Each input is read four times: a plain read, an add, and plain reads in modes 1 and 2. Every
    // pass starts from the reset state, so no pass builds on another's result.
    for (const Way way : {Way{false, 0}, Way{true, 0}, Way{false, 1}, Way{false, 2}}) {
        fuzzsupport::resetProgram();
        // Adding a block file needs the RWQX1 switch.
        fileState().SpecialSwitches[2] = way.add;
        const QByteArray before = fuzzsupport::descBytes();
        QXBlockFile::ReadArgs args;
        args.path = fuzzsupport::writeInput(QStringLiteral("FUZZ.QX1"), data, size);
        args.addMode = way.add;
        args.mode = way.mode;
        // Only a refused read is checked, since a successful one is meant to replace or extend the
        // description.
        if (QXBlockFile().ReadBlockFile(args).status != 0) {
            fuzzsupport::expectUnchanged(before, "ReadBlockFile");
        }
    }
    int32_t flags = 0;
    int32_t status = 0;
    // Rebuilt here because args ended with the loop; the file still holds the input the last pass
    // wrote.
    const QString path = fuzzsupport::folder() + QStringLiteral("FUZZ.QX1");
    QXBlockFile().CheckBlockFileForEngine(path, false, flags, status);
    VArray<int32_t, 1> tag;
    QXBlockFile().ReadSnapshotTag(path, tag, status);
    return 0;
}
