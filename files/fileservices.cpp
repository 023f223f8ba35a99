#include "files/fileservices.h"

#include "common/helpcaller.h"
#include "common/sessionlog.h"
#include "model/reporttexts.h"
#include "state/filestate.h"

// The help topic is a local object, so it stays in force until ShowList has returned.
void ShowImportReport(int32_t kind, const QStringList& lines) {
    const BoxHelpTopic help(VVariant(kind == 1 ? QStringLiteral("files.html#nec")
                                               : QStringLiteral("files.html#descriptions")),
                            false);
    fileServices().ShowList(lines, ImportReportTitle(kind));
}

QStringList StandardListHeading() {
    VArray<QString, 1> lines(1, 4);
    ::MakeListHeading(lines);
    QStringList out;
    for (int i = 1; i <= 4; ++i) {
        out.append(lines(i));
    }
    return out;
}

namespace {

// Stands in while nothing is installed: a list is not shown and the log says why.
class UnsetFileServices : public FileServicesPort {
public:
    void ShowList(const QStringList&, const QString& title) override {
        LogLine(QStringLiteral("*** Error: the file services port is not installed (ShowList ") +
                title + QStringLiteral(")"));
    }
    // The heading needs no window, so a report still gets its four lines while nothing is
    // installed.
    QStringList MakeListHeading() override { return StandardListHeading(); }
};
UnsetFileServices g_unset;
FileServicesPort* g_port = &g_unset;

}  // namespace

FileServicesPort& fileServices() {
    return *g_port;
}

void setFileServicesPort(FileServicesPort* port) {
    g_port = port ? port : &g_unset;
}
