// The record-format description reader (".QX", "LAST.QX" and older Kesta files), opened and added.
#include "files/qxrecordfile.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const bool add : {false, true}) {
        fuzzsupport::resetProgram();
        const QByteArray before = fuzzsupport::descBytes();
        QXRecordFile::ReadArgs args;
        args.path = fuzzsupport::writeInput(QStringLiteral("FUZZ.QX"), data, size);
        args.addMode = add;
        // Work files of the read are based in the private folder, beside the input but under
        // another name.
        args.tempFileBase = fuzzsupport::folder() + QStringLiteral("TMP");
        // A nonzero result promises an untouched description, for an open and for an add alike.
        if (QXRecordFile().ReadQXFile(args).result != 0) {
            fuzzsupport::expectUnchanged(before, "ReadQXFile");
        }
        int32_t flags = 0;
        int32_t status = 0;
        // Runs after either outcome, on whatever description the read left, with the same add
        // flag.
        QXRecordFile().CheckQXFileForEngine(args.path, args.tempFileBase, add, flags, status);
    }
    return 0;
}
