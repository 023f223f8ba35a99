#include "files/fileservices.h"

#include "common/startvalues.h"
#include "common/versions.h"
#include "model/description.h"

#include <QDateTime>
#include <QLocale>

QStringList FileServicesPort::MakeListHeading() {
    const QString name = startValues().PgmName;
    const int lead = std::max(0, 25 - static_cast<int>(name.size() / 2));
    const QString title = name + QStringLiteral(" ver. ") + PgmVersionText();
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    const QString when = curDesc().DescRecord.Title.text() + QString(15, QLatin1Char(' ')) +
                         locale.toString(now.date(), QLocale::ShortFormat) +
                         QString(5, QLatin1Char(' ')) +
                         locale.toString(now.time(), QLocale::ShortFormat);
    return {QString(lead, QLatin1Char(' ')) + title, QString(), when, QString()};
}

namespace {
FileServicesPort g_default;
FileServicesPort* g_port = &g_default;
}  // namespace

FileServicesPort& fileServices() {
    return *g_port;
}

void setFileServicesPort(FileServicesPort* port) {
    g_port = port ? port : &g_default;
}
