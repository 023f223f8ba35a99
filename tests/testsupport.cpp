#include "testsupport.h"

namespace testsupport {

QString buildDir() {
    return QStringLiteral(TARVO_BUILD_DIR);
}

QString dataDir() {
    return QStringLiteral(TARVO_TEST_DATA);
}

QString dataFile(const QString& name) {
    return dataDir() + QLatin1Char('/') + name;
}

}  // namespace testsupport
