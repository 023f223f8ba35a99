// The engine exchange output "QXCalcOT.dat" as the program reads it. The first four bytes give
// the table shape the program would have set before the run; the rest is the file.
#include "calc/calcexchange.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    CalcOutputShape shape;
    shape.segments = data[0] % 64;
    shape.sources = data[1] % 8;
    shape.ffPoints = data[2] % 64;
    shape.ffColumns = data[3] % 21;
    shape.ffCuts = 1 + data[3] / 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 4),
                           static_cast<qsizetype>(size - 4));
    CalcOutputData out;
    int32_t errNumber = 0;
    QString error;
    (void)decodeCalcOutput(bytes, shape, out, errNumber, error);
    return 0;
}
