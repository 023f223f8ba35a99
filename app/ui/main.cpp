#include "common/dialogport.h"
#include "common/ui/qtdialogport.h"
#include "platform/display.h"
#include "platform/helpviewer.h"
#include "platform/ui/desktophelpviewer.h"

#include <QApplication>
#include <QMainWindow>

#include <csignal>
#include <cstdio>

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
    DesktopHelpViewer viewer;
    setHelpViewer(&viewer);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tarvo"));
    window.resize(800, 560);
    window.show();
    const int rc = QApplication::exec();

    setHelpViewer(nullptr);
    setDialogPort(nullptr);
    return rc;
}
