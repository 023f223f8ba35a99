/*
 * Builds the argument strings for the calculating engines: fixed switches for the own engines, two
 * quoted file names for an external one.
 */
#include "calc/calcengines.h"

#include "platform/commandline.h"

#include <QFile>

namespace {

// The quoting helper works on bytes, so the name goes through the file system encoding and back.
QString quoted(const QString& name) {
    const QByteArray bytes = QFile::encodeName(name);
    const std::string q = quoteWindowsArgument(std::string_view(bytes.constData(), bytes.size()));
    return QFile::decodeName(QByteArray(q.data(), static_cast<qsizetype>(q.size())));
}

}  // namespace

QString ownEngineRunArgs() {
    return QStringLiteral("/31") + QStringLiteral(" /P1");
}

QString engineVersionQueryArgs() {
    return QStringLiteral("/31") + QStringLiteral(" /I1");
}

QString matrixProbeArgs() {
    return QStringLiteral("/31") + QStringLiteral(" /I3");
}

QString engineLauncherArgs() {
    return QStringLiteral("/31") + QStringLiteral(" /L");
}

QString externalEngineArgs(const QString& deckFile, const QString& outputFile) {
    return quoted(deckFile) + QLatin1Char(' ') + quoted(outputFile);
}
