#include "app/dispatcher.h"
#include "app/rundispatcher.h"
#include "app/startdesc.h"
#include "app/startup.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "calc/calcport.h"
#include "calc/checksport.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/programend.h"
#include "common/screenport.h"
#include "common/shellport.h"
#include "common/ui/frmmsg.h"
#include "common/ui/qtdialogport.h"
#include "common/ui/qtscreenport.h"
#include "files/blockfileport.h"
#include "files/fileport.h"
#include "files/recordfileport.h"
#include "geometry/createtools.h"
#include "geometry/geomframe.h"
#include "geometry/ui/qtcreatedialogs.h"
#include "geometry/ui/qtgeomdialogs.h"
#include "platform/display.h"
#include "platform/helpviewer.h"
#include "platform/ui/desktophelpviewer.h"
#include "plot/ui/frmplot.h"
#include "results/reportwriter.h"
#include "results/ui/qtreportwindows.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

int g_termPipe[2] = {-1, -1};

// The end of the desktop session (or a plain kill) reaches the program as SIGTERM: it is answered
// as a close of the Control Center, so the program ends in order.
void onTerm(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_termPipe[0], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
    QString why;
    if (!displayAvailable(why)) {
        std::fprintf(stderr, "Velmora: %s.\n", why.toLocal8Bit().constData());
        return 1;
    }
    // An engine that has ended must not end the program through a broken pipe.
    std::signal(SIGPIPE, SIG_IGN);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvo"));
    QApplication::setApplicationName(QStringLiteral("Tarvo"));

    QtDialogPort dialogPort;
    setDialogPort(&dialogPort);
    QtScreenPort screen;
    setScreenPort(&screen);
    DesktopHelpViewer viewer;
    setHelpViewer(&viewer);
    installMsgWindow();
    // One file port for the record and the block format (the crash restore reads the latter).
    DescFilePort filePort(&recordFilePort());
    setFilePort(&filePort);
    setFatalEndHandler([] { EndPgm(false); });

    AppShell shellImpl;
    setShellPort(&shellImpl);
    CommandDispatcher commands;
    setDispatcherPort(&commands);
    CommandReplay replay;
    setUndoPort(&replay);
    AppDispatchServices services;
    setDispatchServices(&services);
    setCalcPort(&calcDriverPort());
    installPlotPort();
    installGeometryTools();
    installCreationTools();
    installGeometryDialogs();
    installCreationDialogs();
    setStartupPort(&shellImpl);
    // The report commands build their text through the results port and show it in the text
    // window of its kind.
    ReportResultsPort reports;
    setResultsPort(&reports);
    QtReportWindowPort reportWindowsImpl;
    setReportWindowPort(&reportWindowsImpl);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_termPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_termPipe[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&shellImpl] {
            char c = 0;
            [[maybe_unused]] const ssize_t n = ::read(g_termPipe[1], &c, 1);
            if (frmMainMenu* cc = shellImpl.controlCenter()) {
                cc->close();
            } else {
                QApplication::quit();
            }
        });
        std::signal(SIGTERM, onTerm);
    }

    QStringList args = QApplication::arguments();
    args.removeFirst();
    int rc = 1;
    if (StartMain(JoinArguments(args))) {
        rc = QApplication::exec();
    }

    setStartupPort(nullptr);
    setReportWindowPort(nullptr);
    setResultsPort(nullptr);
    setCalcPort(nullptr);
    setDispatchServices(nullptr);
    setUndoPort(nullptr);
    setDispatcherPort(nullptr);
    setShellPort(nullptr);
    setFilePort(nullptr);
    setHelpViewer(nullptr);
    setScreenPort(nullptr);
    setDialogPort(nullptr);
    return rc;
}
