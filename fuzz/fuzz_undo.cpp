// Undo snapshots read back by undo and redo.
#include "files/undo.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Whole-description steps and the steps that restore the main record alone.
    for (const int32_t kind : {0, undokind::Frequency, undokind::PlotStep, undokind::DescOptions}) {
        fuzzsupport::resetProgram();
        const QByteArray before = fuzzsupport::descBytes();
        const QString path = fuzzsupport::writeInput(QStringLiteral("1.TMP"), data, size);
        int32_t status = 0;
        RestoreDesc(path, kind, 0, status);
        if (status != 0) {
            fuzzsupport::expectUnchanged(before, "RestoreDesc");
        }
    }
    return 0;
}
