#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <signal.h>

// The programs a display test needs that are not installed, as one line; empty when all are.
inline QString missingPrograms(const QStringList& programs) {
    QStringList missing;
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            missing << program;
        }
    }
    return missing.join(QStringLiteral(", "));
}

// An X server of the test's own, for what only a real display shows: questions asked before the
// automation link is up, answered at the keyboard as a user would, and window frames drawn by a
// window manager.
class PrivateDisplay {
public:
    ~PrivateDisplay() {
        if (m_manager.state() == QProcess::Running) {
            holdWindowManager(false);
            m_manager.terminate();
            m_manager.waitForFinished(10000);
        }
        if (m_server.state() == QProcess::Running) {
            m_server.terminate();
            m_server.waitForFinished(10000);
        }
    }
    // The X server goes, as when a remote session or the desktop ends.
    void endServer() {
        m_server.terminate();
        m_server.waitForFinished(10000);
        // The window manager goes with its display; a display started again gets one anew.
        m_manager.waitForFinished(10000);
    }
    // A screen of the size given.
    bool start(const QSize& screen = QSize(1280, 1024)) {
        m_screen = screen;
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QDeadlineTimer deadline(60000);
        while (!m_server.canReadLine() && !deadline.hasExpired() &&
               m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(200);
        }
        bool ok = false;
        const int number = m_server.readLine().trimmed().toInt(&ok);
        m_name = ok ? QStringLiteral(":%1").arg(number) : QString();
        // The pointer waits in the far corner: a window that came up under it would show a
        // tooltip, one more window of the program's.
        if (ok) {
            run({QStringLiteral("mousemove"), QString::number(screen.width() - 1),
                 QString::number(screen.height() - 1)});
        }
        return ok;
    }
    // A window manager on the display, so that windows get frames; false when none is at hand.
    bool startWindowManager() {
        if (m_name.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            return false;
        }
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), m_name);
        m_manager.setProcessEnvironment(e);
        // A copy of the installed configuration of its own, so that a test can change the theme.
        QStringList args{QStringLiteral("--startup"), QStringLiteral("echo managing")};
        if (m_managerConfig.isValid() &&
            QFile::copy(QStringLiteral("/etc/xdg/openbox/rc.xml"), managerConfigFile())) {
            QFile::setPermissions(managerConfigFile(), QFile::ReadOwner | QFile::WriteOwner);
            args << QStringLiteral("--config-file") << managerConfigFile();
        }
        // openbox runs its start-up command once it manages the screen: it says so on stdout.
        m_manager.start(QStringLiteral("openbox"), args);
        QByteArray said;
        QDeadlineTimer deadline(30000);
        while (!said.contains("managing") && !deadline.hasExpired() &&
               m_manager.state() != QProcess::NotRunning) {
            m_manager.waitForReadyRead(200);
            said += m_manager.readAllStandardOutput();
        }
        return !deadline.hasExpired() && m_manager.state() == QProcess::Running;
    }
    // Gives the window manager the installed theme of that name, and with it other frames; false
    // where its configuration is not the test's own.
    bool setWindowManagerTheme(const QString& name) const {
        QFile f(managerConfigFile());
        if (!f.open(QIODevice::ReadOnly)) {
            return false;
        }
        QString config = QString::fromUtf8(f.readAll());
        f.close();
        const QRegularExpression theme(QStringLiteral("(<theme>\\s*<name>)[^<]*(</name>)"));
        if (!config.contains(theme) || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        config.replace(theme, QStringLiteral("\\1") + name + QStringLiteral("\\2"));
        f.write(config.toUtf8());
        f.close();
        run({QStringLiteral("--reconfigure")}, QStringLiteral("openbox"));
        return true;
    }
    // Stops the window manager where it is, or lets it go on: a window manager that answers late,
    // as on a busy machine.
    void holdWindowManager(bool held) const {
        if (m_manager.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(m_manager.processId()), held ? SIGSTOP : SIGCONT);
        }
    }
    QString name() const { return m_name; }
    QSize screen() const { return m_screen; }
    // env for a program shown on this display.
    QProcessEnvironment programEnvironment(QProcessEnvironment env) const {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_name);
        // libxkbcommon-x11 hands strndup a buffer without a terminating zero, which is within its
        // rights; the sanitizer's strict string check would stop the program at start on X.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":strict_string_checks=0"));
        return env;
    }
    // The ids of the visible windows of the process; with a name, only of those whose title holds
    // it (xdotool's search takes any one condition unless told to take all).
    QStringList windowsOf(qint64 pid, const QString& name = QString()) const {
        QStringList args = {QStringLiteral("search"), QStringLiteral("--all"),
                            QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                            QString::number(pid)};
        if (!name.isEmpty()) {
            args << QStringLiteral("--name") << name;
        }
        return search(args);
    }
    // Whether the window manager has taken the window in (it then publishes the frame's extents).
    // Without xprop that cannot be seen: the answer is then yes.
    bool isFramed(const QString& id) const {
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
            return true;
        }
        return run({QStringLiteral("-id"), id.trimmed(), QStringLiteral("_NET_FRAME_EXTENTS")},
                   QStringLiteral("xprop"))
            .contains(QLatin1Char('='));
    }
    // The window's property as xprop prints it ("_NET_WM_STATE(ATOM) = ..."); empty without xprop.
    QString property(const QString& id, const QString& name) const {
        return run({QStringLiteral("-id"), id.trimmed(), name}, QStringLiteral("xprop"));
    }
    // The root window's property as xprop prints it; empty without xprop.
    QString rootProperty(const QString& name) const {
        return run({QStringLiteral("-root"), name}, QStringLiteral("xprop"));
    }
    // The program windows the window manager stacks, bottom first (_NET_CLIENT_LIST_STACKING);
    // empty without xprop.
    QList<qulonglong> stacking() const {
        QList<qulonglong> ids;
        const QString list = rootProperty(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
        static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
        for (auto it = hex.globalMatch(list); it.hasNext();) {
            ids << it.next().captured(0).toULongLong(nullptr, 16);
        }
        return ids;
    }
    // The inside of the window on the screen, as xwininfo tells it; empty when it cannot be told.
    QRect placeOf(const QString& id) const {
        const QString info = run({QStringLiteral("-id"), id.trimmed()}, QStringLiteral("xwininfo"));
        const auto value = [&info](const char* label) {
            const qsizetype at = info.indexOf(QLatin1String(label));
            if (at < 0) {
                return -1;
            }
            const qsizetype from = at + qsizetype(qstrlen(label));
            return info.mid(from, info.indexOf(QLatin1Char('\n'), from) - from).trimmed().toInt();
        };
        const int left = value("Absolute upper-left X:");
        const int top = value("Absolute upper-left Y:");
        const int width = value("Width:");
        const int height = value("Height:");
        return width > 0 && height > 0 ? QRect(left, top, width, height) : QRect();
    }
    // The window's frame on the screen: the inside as placeOf tells it, widened by the frame the
    // window manager published (_NET_FRAME_EXTENTS: left, right, top, bottom). Empty when either
    // cannot be told.
    QRect frameOf(const QString& id) const {
        const QRect inner = placeOf(id);
        const QString extents = property(id, QStringLiteral("_NET_FRAME_EXTENTS"));
        const qsizetype eq = extents.indexOf(QLatin1Char('='));
        const QStringList v = extents.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (inner.isNull() || eq < 0 || v.size() != 4) {
            return QRect();
        }
        return inner.adjusted(-v[0].trimmed().toInt(), -v[2].trimmed().toInt(),
                              v[1].trimmed().toInt(), v[3].trimmed().toInt());
    }
    // Runs xdotool with args on the display; its output.
    QString xdotool(const QStringList& args) const { return run(args); }
    // Presses a key in every visible window of the process.
    void pressIn(qint64 pid, const QString& key) const {
        const QStringList ids = windowsOf(pid);
        for (const QString& id : ids) {
            run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id.trimmed(),
                 QStringLiteral("key"), key});
        }
    }

    // Gives the window the focus, then presses keys (xdotool names: "alt+f", "ctrl+n") in it.
    void keyIn(const QString& id, const QString& keys) const {
        run({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id.trimmed(),
             QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }
    // Presses keys in whatever window has the focus (a menu that has just opened).
    void keyToFocus(const QString& keys) const {
        run({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }
    // Gives the window the focus, then types text in it as a user would.
    void typeIn(const QString& id, const QString& text) const {
        run({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id.trimmed(),
             QStringLiteral("type"), text});
    }
    // The window that has the keyboard focus.
    QString focusedWindow() const { return run({QStringLiteral("getwindowfocus")}).trimmed(); }
    // Makes the window the active one, as a click on it would.
    void activate(const QString& id) const {
        run({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id.trimmed()});
    }
    // Types text into whichever window has the focus, as a user would.
    void type(const QString& text) const {
        run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }

private:
    // A search stops on the X error of a window that went away while it looked (the splash as the
    // Control Center takes its place, a frame the window manager drops) and then names no window
    // at all, as when none is there: such a search is made again.
    QStringList search(const QStringList& args) const {
        QString errors;
        QString found;
        for (int attempt = 0; attempt < 50; ++attempt) {
            found = run(args, QStringLiteral("xdotool"), &errors);
            if (!errors.contains(QStringLiteral("X Error"))) {
                break;
            }
        }
        return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString run(const QStringList& args, const QString& tool = QStringLiteral("xdotool"),
                QString* errors = nullptr) const {
        QProcess x;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), m_name);
        x.setProcessEnvironment(e);
        x.start(tool, args);
        if (!x.waitForFinished(30000)) {
            x.kill();
            x.waitForFinished(2000);
        }
        if (errors) {
            *errors = QString::fromLocal8Bit(x.readAllStandardError());
        }
        return QString::fromLocal8Bit(x.readAllStandardOutput());
    }

    QProcess m_server;
    QProcess m_manager;
    QTemporaryDir m_managerConfig;
    QString managerConfigFile() const { return m_managerConfig.filePath(QStringLiteral("rc.xml")); }
    QString m_name;
    QSize m_screen;
};
