// NEC card decks imported as the description.
#include "fuzzsupport.h"
#include "nec/necimport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::resetProgram();
    const QByteArray before = fuzzsupport::descBytes();
    const QString path = fuzzsupport::writeInput(QStringLiteral("FUZZ.NEC"), data, size);
    bool failed = false;
    int32_t refresh = 0;
    int32_t prepare = 0;
    ImportNecFile(path, failed, refresh, prepare);
    // A refused deck must leave the description as it was, so its bytes from before the import are
    // compared with fresh ones and a difference aborts. An accepted deck may change it freely.
    if (failed) {
        fuzzsupport::expectUnchanged(before, "ImportNecFile");
    }
    return 0;
}
