#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/enginecaps.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "state/nearfieldsetup.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

// Makes wire 2 lie exactly on wire 1. The resize comes first because the copies write to index 2;
// indexes count from 1. Wire 1 must already be filled in.
void copyFirstWire(Description& d) {
    DescArrayTools tools;
    tools.ResizeWires(d, 2, false);
    for (int e = 1; e <= 2; ++e) {
        for (int a = 1; a <= 3; ++a) {
            d.WireEnds(a, e, 2) = d.WireEnds(a, e, 1);
        }
    }
    // Of the other wire data, just diameter, gauge and segment count are carried over; whatever
    // else belongs to wire 2 stays as the resize left it.
    d.WireDia(2) = d.WireDia(1);
    d.WireGauge(2) = d.WireGauge(1);
    d.WireSegs(2) = d.WireSegs(1);
}

// Appends one object of type t and returns its index, counted from 1: with two lines present, a
// new TLine gets index 3. The count is read before the resize, and the resize must precede the
// writes to ObjPos.
int addTwoPort(Description& d, int t, float w1, float p1, float w2, float p2, int stub1,
               int stub2) {
    DescArrayTools tools;
    int i = 0;
    switch (t) {
        case objtype::TLine:
            i = d.DescRecord.NTLines + 1;
            tools.ResizeTLines(d, i, false);
            break;
        case objtype::Xfmr:
            i = d.DescRecord.NXfmrs + 1;
            tools.ResizeXfmrs(d, i, false);
            break;
        case objtype::LNet:
            i = d.DescRecord.NLNets + 1;
            tools.ResizeLNets(d, i, false);
            break;
        // Types without a case of their own grow the network list, yet ObjPos below is still
        // addressed with t itself, so t has to be the type that matches that list.
        default:
            i = d.DescRecord.NNets + 1;
            tools.ResizeNets(d, i, false);
            break;
    }
    // The leading zero is padding, so that end numbers 1 and 2 index these arrays directly.
    const float w[3] = {0, w1, w2};
    const float p[3] = {0, p1, p2};
    const int stub[3] = {0, stub1, stub2};
    for (int e = 1; e <= 2; ++e) {
        d.ObjPos(t, objfield::Wire, e, i) = w[e];
        d.ObjPos(t, objfield::PosPct, e, i) = p[e];
        d.ObjPos(t, objfield::Stub, e, i) = static_cast<float>(stub[e]);
    }
    return i;
}

// The macro has to be defined by the build as a string literal, since QStringLiteral works on
// literals at compile time.
QString buildDir() {
    return QStringLiteral(TARVO_BUILD_DIR);
}

QString dataDir() {
    return QStringLiteral(TARVO_TEST_DATA);
}

QString dataFile(const QString& name) {
    return dataDir() + QLatin1Char('/') + name;
}

const char* userKindName(UserKind kind) {
    switch (kind) {
        case UserKind::Regular:
            return "a regular file";
        case UserKind::ReadOnly:
            return "a read-only file";
        case UserKind::Fifo:
            return "a FIFO";
        case UserKind::Link:
            return "a symbolic link";
        case UserKind::Folder:
            return "a folder without the mark";
        case UserKind::CopiedMark:
            return "a folder with a mark copied from one of the program's";
        case UserKind::OldMark:
            return "a folder with an older version's empty mark";
    }
    // Reached by a value that no case above names; the empty text keeps the return valid for
    // streaming into a message.
    return "";
}

namespace {

// Truncates an existing file. Success means that the open worked and at least one byte was
// accepted.
bool writeUserFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("the user's own file\n") > 0;
}

// Folders cannot be opened as files, so they yield "unreadable" too. That word cannot be mistaken
// for a digest, which holds hex digits alone.
QByteArray digestOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return "unreadable";
    }
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
}

}  // namespace

// Creates the parent folders, then the entry; outside matters for Link alone. ASSERT_TRUE requires
// a void function and leaves just this one on failure, so the calling test runs on unless it
// checks for the failure itself.
void plantUserEntry(const QString& path, UserKind kind, const QString& outside) {
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    bool planted = false;
    switch (kind) {
        case UserKind::Regular:
            planted = writeUserFile(path);
            break;
        // The mode is narrowed after writing, because a file that is already 0444 would refuse the
        // open for an ordinary user.
        case UserKind::ReadOnly:
            planted = writeUserFile(path) && ::chmod(name.constData(), 0444) == 0;
            break;
        case UserKind::Fifo:
            planted = ::mkfifo(name.constData(), 0600) == 0;
            break;
        case UserKind::Link: {
            QDir().mkpath(outside);
            // The target takes the entry's name: for /a/x.txt it is x.txt.target in the outside
            // folder.
            const QString target =
                outside + QLatin1Char('/') + QFileInfo(path).fileName() + QStringLiteral(".target");
            planted = writeUserFile(target) && QFile::link(target, path);
            break;
        }
        case UserKind::Folder:
            planted = QDir().mkpath(path) && writeUserFile(path + QStringLiteral("/keep.txt"));
            break;
        case UserKind::CopiedMark: {
            // The mark of a folder the program made, copied along as a user copies a folder; one
            // folder for every copy, so that copies planted alike hold the same mark.
            static QTemporaryDir origin;
            // Runs once per process, on the first use of this case, and its outcome is kept: if
            // marking fails here, later plantings of this kind fail as well.
            static const bool marked = origin.isValid() && MarkOwnFolder(origin.path());
            const QString mark = QLatin1Char('/') + QLatin1String(kOwnFolderMark);
            // The order matters: the folder must exist before anything is put into it. QFile::copy
            // does not overwrite, so planting twice at the same path fails.
            planted = marked && QDir().mkpath(path) &&
                      writeUserFile(path + QStringLiteral("/keep.txt")) &&
                      QFile::copy(origin.path() + mark, path + mark);
            break;
        }
        case UserKind::OldMark: {
            // Constructing the QFile touches nothing on disk, so it may come before mkpath; the
            // open at the end of the chain creates the empty mark.
            QFile mark(path + QLatin1Char('/') + QLatin1String(kOwnFolderMark));
            planted = QDir().mkpath(path) && writeUserFile(path + QStringLiteral("/keep.txt")) &&
                      mark.open(QIODevice::WriteOnly);
            break;
        }
    }
    ASSERT_TRUE(planted) << userKindName(kind) << " at " << path.toStdString();
}

// Describes the entry as text, for comparison before and after an action. lstat looks at a link
// itself, so a link whose target is missing is still reported as a link and not as gone.
QString lookAtEntry(const QString& path, bool linkTargetMayChange) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return QStringLiteral("gone");
    }
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky;
    // 0444 is shown as "444".
    const QString mode = QString::number(st.st_mode & 07777, 8);
    if (S_ISLNK(st.st_mode)) {
        // The target's digest is part of the text unless the caller allows the target to change;
        // then only the path it points to counts.
        const QString target = QFileInfo(path).symLinkTarget();
        return QStringLiteral("link to ") + target +
               (linkTargetMayChange ? QString() : QLatin1Char(' ') + digestOf(target));
    }
    // A FIFO is described without being opened, since opening one for reading waits until a writer
    // appears.
    if (S_ISFIFO(st.st_mode)) {
        return QStringLiteral("fifo ") + mode;
    }
    if (S_ISDIR(st.st_mode)) {
        QStringList files;
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            // Paths are cut to the part after the folder, such as "/keep.txt:" followed by the
            // digest. A subfolder appears with "unreadable", so its appearance or loss still
            // changes the text.
            files << f.mid(path.size()) + QLatin1Char(':') + digestOf(f);
        }
        // QDirIterator promises no order; without the sort, an unchanged folder could give two
        // different texts.
        files.sort();
        return QStringLiteral("folder ") + mode + QLatin1Char(' ') + files.join(QLatin1Char(','));
    }
    return QStringLiteral("file ") + mode + QLatin1Char(' ') + digestOf(path);
}

// Prepares settings and starts no process. The folder is passed without a closing slash, because
// one is appended here: /t/w gives the work folder /t/w/, the temporary path /t/w/$NTEMP and the
// undo folder /t/w/Undo.
void runOwnEngineIn(const QString& folder) {
    const QString work = folder + QLatin1Char('/');
    startValues().engineFolder = testsupport::buildDir() + QStringLiteral("/x64/");
    startValues().engineWorkFolder = work;
    engineState().CurCEType = cetype::NEC2;
    startValues().EngineTable(cetype::NEC2, enginecol::ProgramFile) =
        VVariant(QStringLiteral("QXCalc_70_x64"));
    WorkFileNames& n = workFileNames();
    n.tempFilePath = work + QStringLiteral("$NTEMP");
    n.undoFolder = QDir(folder).filePath(QStringLiteral("Undo"));
    n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
    QDir().mkpath(n.undoFolder);
    cfg().TF7Path = work;
    cfg().GF7Path = work;
    cfg().OF7Path = work;
}

// Writes a shell wrapper around nec2c and returns its path, or an empty string if the file can't
// be opened. The wrapper reads the frequency from the sixth field of the first FR line: "FR 0 1 0
// 0 14.2 0" gives 14.2. Its first argument must have the input name joined to -i, as in
// -iwork.nec, since the prefix is stripped to find the file.
QString writeStepSolver(const QString& folder) {
    const QString path = folder + QStringLiteral("/nec2c-steps.sh");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly)) {
        return QString();
    }
    // Either variable, when set, picks the one frequency that hangs or fails. awk compares as
    // numbers, so 14.20 matches 14.2. The slow test comes first and wins if both name the same
    // frequency. exec replaces the shell, so a signal sent to the script's process reaches sleep
    // or nec2c directly.
    script.write(
        "#!/bin/sh\n"
        "f=$(awk '/^FR/ {print $6; exit}' \"${1#-i}\")\n"
        "if [ -n \"$SWEEP_SLOW_MHZ\" ] && awk -v a=\"$f\" -v b=\"$SWEEP_SLOW_MHZ\" "
        "'BEGIN {exit !(a == b)}'; then exec sleep 600; fi\n"
        "if [ -n \"$SWEEP_FAIL_MHZ\" ] && awk -v a=\"$f\" -v b=\"$SWEEP_FAIL_MHZ\" "
        "'BEGIN {exit !(a == b)}'; then echo 'SEGMENT DATA ERROR' >&2; exit 1; fi\n"
        "exec /usr/bin/nec2c \"$@\"\n");
    // Closing flushes the buffered text, so the script is complete on disk before it is run.
    script.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void smallNearFieldGrid() {
    NearFieldState& nf = nearFieldState();
    nf.setup.GridCoordLetter = QStringLiteral("R");
    const float range[3][3] = {{0.5f, 1.0f, 0.25f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 0.25f}};
    for (int axis = 1; axis <= 3; ++axis) {
        for (int k = 1; k <= 3; ++k) {
            // NFRange counts from 1 and the table from 0: NFRange(1, 3) receives range[0][2],
            // which is 0.25.
            nf.NFRange(axis, k) = range[axis - 1][k - 1];
        }
    }
}

QList<int> processesWorkingIn(const QString& folder) {
    // The kernel reports working folders with links resolved, so the folder is resolved as well
    // before comparing. A folder that does not exist gives an empty path and hence an empty list.
    const QString root = QDir(folder).canonicalPath();
    QList<int> found;
    if (root.isEmpty()) {
        return found;
    }
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString proc = procs.next();
        bool isPid = false;
        const int pid = procs.fileName().toInt(&isPid);
        if (!isPid) {
            continue;
        }
        // An ended process has no working folder left to read.
        const QString cwd = QFileInfo(proc + QStringLiteral("/cwd")).symLinkTarget();
        // The added slash keeps /tmp/ab from counting as inside /tmp/a. The calling process is
        // listed too if its own working folder lies there.
        if (cwd == root || cwd.startsWith(root + QLatin1Char('/'))) {
            found << pid;
        }
    }
    return found;
}

// Looks before testing the deadline, so even a wait of 0 gets one look, and a process that ends
// during the last sleep is still noticed. A missing folder counts as having no process.
bool noProcessWorkingIn(const QString& folder, int waitMs) {
    QDeadlineTimer deadline(waitMs);
    while (!processesWorkingIn(folder).isEmpty()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

Watchdog::Watchdog(const QString& what, int limitMs) {
    const std::string name = what.toStdString();
    // The thread is started in the body, when the mutex, condition and flag it uses already exist.
    // The name is captured by value because the thread outlives the constructor's locals.
    m_thread = std::thread([this, name, limitMs] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers both a spurious wake-up and a flag that was set before the wait
        // began.
        if (!m_ended.wait_for(lock, std::chrono::milliseconds(limitMs),
                              [this] { return m_done; })) {
            std::fprintf(stderr, "HANG: %s did not end within %d s\n", name.c_str(),
                         limitMs / 1000);
            std::fflush(stderr);
            // Ends the whole program at once, without destructors or exit handlers, which could
            // block on the very thing that hangs.
            std::_Exit(3);
        }
    });
}

Watchdog::~Watchdog() {
    {
        // The lock is released before the join; the thread needs the mutex to wake up and would
        // otherwise never finish.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_ended.notify_all();
    m_thread.join();
}

// Searches the config folder that privateHomeEnvironment sets up under the same home. The first
// file with a non-empty value wins; with none, the result is an empty string.
QString publishedAutoValue(const QString& home, const QString& key) {
    QDirIterator it(home + QStringLiteral("/config"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QSettings s(it.next(), QSettings::IniFormat);
        const QString v = s.value(QStringLiteral("AutoQX/") + key).toString();
        if (!v.isEmpty()) {
            return v;
        }
    }
    return QString();
}

// Root is not held back by permission bits, so for root the immutable attribute is set through
// chattr. It has to be cleared again before the file can be deleted. The result is false if chattr
// can't be run or reports an error.
bool setUnwritable(const QString& path, bool unwritable) {
    if (::geteuid() != 0) {
        return QFile::setPermissions(
            path, unwritable ? QFile::ReadOwner : QFile::ReadOwner | QFile::WriteOwner);
    }
    return QProcess::execute(QStringLiteral("chattr"),
                             {unwritable ? QStringLiteral("+i") : QStringLiteral("-i"), path}) == 0;
}

QProcessEnvironment privateHomeEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    // An inherited value could lead the child process to a documents folder outside the private
    // home.
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    return env;
}

}  // namespace testsupport

namespace testsupport {

namespace {

QString nameOf(const QWidget* w) {
    if (!w->objectName().isEmpty()) {
        return w->objectName();
    }
    return QString::fromLatin1(w->metaObject()->className());
}

QString shownText(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        return l->text();
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        return b->text();
    }
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
        return g->title();
    }
    return {};
}

// The width and height the text needs in the widget's own font, mnemonic marks left out.
QSize textNeeds(const QWidget* w, QString text) {
    const QFontMetrics fm = w->fontMetrics();
    // Drops each ampersand not followed by another: "&Open" becomes "Open", and "A && B" becomes
    // "A & B", as it is drawn.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        width = std::max(width, fm.horizontalAdvance(line));
    }
    return {width, static_cast<int>(lines.size()) * fm.height()};
}

void checkText(const QWidget* w, QStringList& faults) {
    const QString text = shownText(w);
    if (text.trimmed().isEmpty()) {
        return;
    }
    const QString what = QStringLiteral("%1 \"%2\"").arg(nameOf(w), text);
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        // Wrapped or rich text can't be measured as plain lines, so the label itself is asked what
        // height it needs at its present width.
        if (l->wordWrap() || l->textFormat() == Qt::RichText ||
            (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            if (l->heightForWidth(l->contentsRect().width()) > l->height()) {
                faults << what + QStringLiteral(" is cut at its foot");
            }
            return;
        }
        // A negative indent means that Qt chooses one; it is counted as 0 here.
        const QRect room = l->contentsRect().adjusted(l->indent() > 0 ? l->indent() : 0, 0, 0, 0);
        const QSize need = textNeeds(l, text);
        if (need.width() > room.width()) {
            faults
                << what +
                       QStringLiteral(" needs %1 px, has %2").arg(need.width()).arg(room.width());
        }
        if (need.height() > room.height()) {
            faults << what + QStringLiteral(" needs %1 px high, has %2")
                                 .arg(need.height())
                                 .arg(room.height());
        }
        return;
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        QSize need = textNeeds(b, text);
        // A push button needs a little room beside its text; other buttons are measured with the
        // style's indicator and its spacing.
        if (qobject_cast<const QPushButton*>(w) != nullptr) {
            need += QSize(4, 0);
        } else {
            need.rwidth() += b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                             b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
        }
        if (need.width() > b->width()) {
            faults << what +
                          QStringLiteral(" needs %1 px, has %2").arg(need.width()).arg(b->width());
        }
        // A descender may touch the edge; a text taller than its line is cut.
        if (b->fontMetrics().ascent() > b->height()) {
            faults << what + QStringLiteral(" is cut at its foot (%1 px high)").arg(b->height());
        }
        return;
    }
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
        const QSize need = textNeeds(g, text);
        if (need.width() > g->width()) {
            faults << what + QStringLiteral(" title needs %1 px, has %2")
                                 .arg(need.width())
                                 .arg(g->width());
        }
    }
}

// Where a widget shows something in its parent: a bare label only where its text stands.
QRect occupied(const QWidget* w) {
    const auto* l = qobject_cast<const QLabel*>(w);
    if (l == nullptr || l->text().isEmpty() || l->wordWrap() ||
        l->frameShape() != QFrame::NoFrame || l->autoFillBackground()) {
        return w->geometry();
    }
    // The text rectangle is in the label's own coordinates, so it is moved to the parent's and
    // clipped to the label. A left-aligned text 30 px wide in a 100 px label at x = 10 occupies 10
    // to 39, and a neighbour at 60 does not collide with it.
    const QRect text = QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                                           textNeeds(l, l->text()), l->contentsRect());
    return text.translated(l->pos()) & l->geometry();
}

bool shown(const QWidget* w, const QWidget* window) {
    // Visibility is judged relative to the window, so this also works while the window itself is
    // not shown.
    return w->isVisibleTo(window) && w->width() > 0 && w->height() > 0;
}

}  // namespace

// Works in two passes: each visible child against its parent, then siblings against each other. It
// reads the current geometry, so layouts must have been applied before the call.
QStringList layoutFaults(QWidget* window) {
    QStringList faults;
    QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!shown(w, window) || w->isWindow()) {
            continue;
        }
        QWidget* parent = w->parentWidget();
        // Inner parts of compound controls (scroll areas, spin boxes, tables) lay themselves out.
        if (parent != window &&
            qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) != nullptr) {
            continue;
        }
        if (qobject_cast<QAbstractScrollArea*>(parent) != nullptr ||
            qobject_cast<QAbstractSpinBox*>(parent) != nullptr ||
            qobject_cast<QComboBox*>(parent) != nullptr ||
            qobject_cast<QTabBar*>(parent) != nullptr) {
            continue;
        }
        checkText(w, faults);
        const QRect g = w->geometry();
        // QRect::right() is left + width - 1. In a parent 100 px wide, a child at 90 with width 10
        // ends at 99 and fits; with width 11 it ends at 100 and is reported.
        if (g.right() >= parent->width() || g.bottom() >= parent->height() || g.left() < 0 ||
            g.top() < 0) {
            faults
                << QStringLiteral("%1 reaches past the edge of %2").arg(nameOf(w), nameOf(parent));
        }
        if (auto* box = qobject_cast<QGroupBox*>(parent);
            box != nullptr && !box->title().isEmpty()) {
            // The option is filled by hand because QGroupBox::initStyleOption is protected.
            QStyleOptionGroupBox opt;
            opt.initFrom(box);
            opt.text = box->title();
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            opt.lineWidth = 1;
            const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                             QStyle::SC_GroupBoxLabel, box);
            const QRect contents = box->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                                QStyle::SC_GroupBoxContents, box);
            if (g.top() < contents.top() || g.intersects(title)) {
                faults << QStringLiteral("%1 \"%2\" sits on the title line of %3")
                              .arg(nameOf(w), shownText(w), nameOf(parent));
            }
        }
    }
    // The window is appended only now, so that its direct children are compared as siblings
    // without the window having been checked as a child in the first pass.
    for (QWidget* parent : all << window) {
        QList<QWidget*> kids;
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w != nullptr && !w->isWindow() && shown(w, window) &&
                qobject_cast<QSizeGrip*>(w) == nullptr) {
                kids << w;
            }
        }
        if (qobject_cast<QAbstractScrollArea*>(parent) != nullptr ||
            qobject_cast<QAbstractSpinBox*>(parent) != nullptr ||
            qobject_cast<QComboBox*>(parent) != nullptr) {
            continue;
        }
        for (int i = 0; i < kids.size(); ++i) {
            for (int j = i + 1; j < kids.size(); ++j) {
                // Rounding may let two places share a pixel's edge; more is a visible overlap.
                const QRect both = occupied(kids[i]) & occupied(kids[j]);
                // Both sides must exceed 2 px: a shared strip of 2 by 40 passes, a patch of 3 by 3
                // is reported.
                if (both.width() > 2 && both.height() > 2) {
                    faults << QStringLiteral("%1 and %2 overlap")
                                  .arg(nameOf(kids[i]), nameOf(kids[j]));
                }
            }
        }
    }
    return faults;
}

// Handles both kinds of window: a modal dialog blocks inside open(), so the timer inspects and
// rejects it from the dialog's own event loop; other windows are inspected and closed after open()
// returns. Windows visible beforehand are left alone.
QStringList layoutFaultsOfWindowsFrom(const std::function<void()>& open) {
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            before.insert(w);
        }
    }
    QStringList faults;
    int opened = 0;
    const auto look = [&faults, &opened](QWidget* w) {
        // Counting the windows tells a clean result from one where nothing opened, which is
        // reported as a fault below.
        ++opened;
        for (const QString& f : layoutFaults(w)) {
            faults << w->windowTitle() + QStringLiteral(": ") + f;
        }
    };
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&look] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            look(d);
            d->reject();
        }
    });
    timer.start();
    open();
    timer.stop();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !before.contains(w)) {
            look(w);
            w->close();
        }
    }
    if (opened == 0) {
        faults << QStringLiteral("no window opened");
    }
    return faults;
}

QByteArray pdfPageStreams(const QByteArray& pdf) {
    QByteArray pages;
    const QRegularExpression stream(QStringLiteral("/FlateDecode[^>]*>>\\s*stream\\r?\\n"));
    // Latin-1 maps each byte to one character, so match positions in the text are valid offsets
    // into the PDF bytes.
    const QString text = QString::fromLatin1(pdf);
    for (auto at = stream.globalMatch(text); at.hasNext();) {
        const QRegularExpressionMatch m = at.next();
        const qsizetype from = m.capturedEnd();
        const qsizetype to = pdf.indexOf("endstream", from);
        if (to < 0) {
            continue;
        }
        // qUncompress takes the length first; a larger one only sizes its first buffer.
        QByteArray packed("\x00\x10\x00\x00", 4);
        // The four bytes in front are a big-endian length of 0x00100000, or 1 MiB. Data that can't
        // be unpacked gives an empty array and adds just the newline.
        packed += pdf.mid(from, to - from);
        pages += qUncompress(packed) + '\n';
    }
    return pages;
}

// A process that has exited but was not yet collected by its parent, state Z, counts as ended, as
// does one without a stat file.
bool processEnded(int32_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself contain one, so the last is sought: in
    // "12 (a) b) Z 1" the state letter follows two places after it.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

}  // namespace testsupport
