// Pattern trace files, current and older layouts, parsed and recalled.
#include "files/tracefile.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::resetProgram();
    // The same bytes go first to the parser in memory and then, through a file, to the recall
    // function.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)ParseTraceFile(bytes);
    const QString path = fuzzsupport::writeInput(QStringLiteral("FUZZ.TRC"), bytes);
    // Recalled once for each value of primary, with fresh output variables so that no pass sees
    // the trace of the one before.
    for (const bool primary : {false, true}) {
        int32_t status = 0;
        bool is3D = false;
        float step = 0;
        int32_t points = 0;
        TraceArray trace;
        float power = 0;
        int32_t shape = 0;
        ReadTraceFile(path, status, is3D, step, points, trace, primary, power, shape);
    }
    return 0;
}
