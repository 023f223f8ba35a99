// TARVO.INI: every special option read from the same file, and a plain string read.
#include "common/startvalues.h"
#include "common/tarvoini.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzsupport::writeInput(QStringLiteral("TARVO.INI"), data, size);
    // GetSpecialOptionOf takes a key alone, so the file has to be named in the start values before
    // the loop.
    startValues().IniFilePath = path;
    for (const SpecialOptionSpec& spec : SpecialOptionTable()) {
        (void)GetSpecialOptionOf(QString::fromLatin1(spec.key));
    }
    // The value and error number are not looked at; this target only shows that reading arbitrary
    // text ends without a crash.
    QString buffer;
    int32_t errNo = 0;
    (void)ReadIniString(kSpecialOptionsSection, QStringLiteral("ForceGndCalc"), QString(), buffer,
                        kIniValueBufferSize, path, errNo);
    return 0;
}
