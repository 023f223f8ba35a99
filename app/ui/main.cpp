#include "app/startdesc.h"
#include "app/startup.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "app/ui/sessionend.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "platform/display.h"
#include "platform/pipes.h"
#include "platform/qtruntimefolder.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

int g_termPipe[2] = {-1, -1};

// How long the orderly end may take before the program ends without it: its own unwinding of
// commands gives up well before.
constexpr unsigned kSessionEndSeconds = 60;

// The orderly end never came (the window loop no longer turns): the program ends all the same,
// its undo files kept for the next start to offer.
void onSessionEndOverdue(int) {
    static const char text[] =
        "Velmora: the session end did not finish in time; ending without it.\n";
    [[maybe_unused]] const ssize_t n = ::write(2, text, sizeof text - 1);
    ::_exit(1);
}

// The end of the desktop session (or a plain kill) reaches the program as SIGTERM, SIGHUP or
// SIGINT: the program ends in order, as a close of the Control Center ends it.
void onTerm(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_termPipe[0], &c, 1);
    // The first request starts the clock; later ones do not put it back.
    static volatile sig_atomic_t requested = 0;
    if (requested == 0) {
        requested = 1;
        ::alarm(kSessionEndSeconds);
    }
}

QtMessageHandler g_qtMessages = nullptr;
QLoggingCategory::CategoryFilter g_qtCategories = nullptr;
AppShell* g_shellWithDisplay = nullptr;
// The user's logging rules turn Qt's plain warnings off: they still reach the program, which
// passes none on.
bool g_plainWarningsOff = false;

bool isPlainCategory(const char* name) {
    return name != nullptr && std::strcmp(name, "default") == 0;
}

// Qt ends the program (exit()) as soon as it has said that the X connection is broken: the
// session's work is kept while it says so, as a session end keeps it.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!(g_plainWarningsOff && type == QtWarningMsg && isPlainCategory(context.category))) {
        g_qtMessages(type, context, text);
    }
    if (g_shellWithDisplay != nullptr &&
        text.startsWith(QLatin1String("The X11 connection broke")) &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        EndSessionWithoutDisplay(*std::exchange(g_shellWithDisplay, nullptr));
    }
}

// The message of the broken connection is a plain warning: it must come whatever the rules say.
void onQtCategory(QLoggingCategory* category) {
    // Not yet known while the filter is put in: the categories then hold what it gave them.
    if (g_qtCategories != nullptr) {
        g_qtCategories(category);
    }
    if (isPlainCategory(category->categoryName())) {
        g_plainWarningsOff = !category->isWarningEnabled();
        category->setEnabled(QtWarningMsg, true);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A parent that takes its own signals through signalfd blocks them, and the block passes to
    // what it starts: blocked, the session end would never reach the program, nor its deadline.
    sigset_t ours;
    sigemptyset(&ours);
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGALRM}) {
        sigaddset(&ours, sig);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &ours, nullptr);

    QString why;
    if (!displayAvailable(why)) {
        std::fprintf(stderr, "Velmora: %s.\n", why.toLocal8Bit().constData());
        return 1;
    }
    // An engine that has ended must not end the program through a broken pipe.
    std::signal(SIGPIPE, SIG_IGN);

    const QtRuntimeFolder runtimeFolder;
    QApplication app(argc, argv);
    runtimeFolder.removeIfMade();
    QApplication::setOrganizationName(QStringLiteral("Tarvo"));
    QApplication::setApplicationName(QStringLiteral("Tarvo"));

    AppShell& shellImpl = installProgramPorts();
    platform::holdDescriptorReserve();

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_termPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_termPipe[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&shellImpl] {
            char c = 0;
            [[maybe_unused]] const ssize_t n = ::read(g_termPipe[1], &c, 1);
            EndSessionOnSignal(shellImpl);
        });
        std::signal(SIGALRM, onSessionEndOverdue);
        std::signal(SIGTERM, onTerm);
        // A hang-up (the terminal or the session going away) and an interrupt (Ctrl+C in the
        // terminal that started it) end the program the same way, unless it was started to
        // ignore them (nohup, a background job).
        for (const int sig : {SIGHUP, SIGINT}) {
            struct sigaction was {};
            if (::sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) {
                std::signal(sig, onTerm);
            }
        }
    }

    QStringList args = QApplication::arguments();
    args.removeFirst();
    int rc = 1;
    if (StartMain(JoinArguments(args))) {
        g_qtMessages = qInstallMessageHandler(onQtMessage);
        g_qtCategories = QLoggingCategory::installFilter(onQtCategory);
        g_shellWithDisplay = &shellImpl;
        rc = QApplication::exec();
        g_shellWithDisplay = nullptr;
        if (!endPgmDone()) {
            // Only the program end closes a session in order; a window loop that stopped on its
            // own must not end it unrecorded. The undo files stay for the next start to offer.
            LogLine(QStringLiteral("** The window loop ended before the program end, code ") +
                    QString::number(rc));
            std::fprintf(stderr, "Velmora: the window loop ended before the program end.\n");
            EndPgm(false);
        }
    }

    // Qt keeps the colour dialog's custom colours as the program ends.
    KeepQtDialogsOffUnreadableSettings(QtDialogLook::ProgramEnd);
    removeProgramPorts();
    runtimeFolder.removeIfMade();
    return rc;
}
