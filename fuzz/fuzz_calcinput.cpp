// The engine exchange input "QXCalcIN.dat" as the engines decode it.
#include "calc/calcexchange.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CalcInputData in;
    QString error;
    if (decodeCalcInput(bytes, in, error)) {
        // What was accepted must write back.
        QByteArray again;
        (void)encodeCalcInput(in, again, error);
    }
    return 0;
}
