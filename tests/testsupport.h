#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QWidget;

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Helpers shared by the test programs.
struct Description;

namespace testsupport {

// Adds a two-port item of type t (line, transformer, L network or network) between (w1, p1) and
// (w2, p2); a wire of 0 with a stub code makes that end a stub end. Returns the item's number.
int addTwoPort(Description& d, int t, float w1, float p1, float w2, float p2, int stub1 = 0,
               int stub2 = 0);

// Makes the description's wires two: the second a copy of the first (ends, diameter, gauge,
// segments), for the caller to move.
void copyFirstWire(Description& d);

// Folder of the build (program folder: Velmora, its libraries, x64/ engines).
QString buildDir();

// The kinds of a user's entry a road that removes or replaces could meet under a name of its own.
// A folder may hold a mark of the program's: copied from one of its folders, or the empty mark of
// an older version.
enum class UserKind { Regular, ReadOnly, Fifo, Link, Folder, CopiedMark, OldMark };
inline constexpr UserKind kUserKinds[] = {
    UserKind::Regular, UserKind::ReadOnly,   UserKind::Fifo,   UserKind::Link,
    UserKind::Folder,  UserKind::CopiedMark, UserKind::OldMark};
const char* userKindName(UserKind kind);
// Puts a user's entry of kind at path (with its folders); a link leads to a file of the user's in
// outside, a folder holds a file (and the mark of its kind).
void plantUserEntry(const QString& path, UserKind kind, const QString& outside);
// What a user sees of path: its kind, mode and bytes, "gone" when nothing is there; a link's
// target and (unless a road may write where links lead) the bytes there; a folder's files.
QString lookAtEntry(const QString& path, bool linkTargetMayChange = false);

// Whether the process has ended (a zombie nobody has waited for yet counts).
bool processEnded(int32_t pid);

// The environment for starting the real program offscreen in a home folder of its own, so that
// its settings, documents and data stay inside that folder.
QProcessEnvironment privateHomeEnvironment(const QString& home);
// A value the program started in that home published in its settings' "AutoQX" section; empty
// while none is there.
QString publishedAutoValue(const QString& home, const QString& key);
// What a PDF draws: its page streams, each inflated, one after the other (without the file's
// dates and ids, which change from one print to the next).
QByteArray pdfPageStreams(const QByteArray& pdf);
// Folder of the fixtures.
QString dataDir();
// A fixture's full path.
QString dataFile(const QString& name);
// Runs go to the build's own NEC-2 engine, with every work, undo, ground and output file in
// folder.
void runOwnEngineIn(const QString& folder);
// Writes into folder a stand-in for nec2c and returns its path: it runs nec2c itself, except at
// the frequency (MHz) named by the environment's SWEEP_SLOW_MHZ, where it waits until it is
// stopped, and SWEEP_FAIL_MHZ, where it fails as nec2c does on a bad deck.
QString writeStepSolver(const QString& folder);
// A rectangular near-field grid of six points (x 0.5 to 1, y 0, z 0 to 0.5, a quarter apart).
void smallNearFieldGrid();
// Ids of the processes at work in folder or below it (their working folder); a process that has
// ended and only waits to be collected does not count. Tells whether a child was left running
// without the child having to record its own id first.
QList<int> processesWorkingIn(const QString& folder);
// True once no process works in folder (a killed one may take a moment to end); false when one
// still does after waitMs.
bool noProcessWorkingIn(const QString& folder, int waitMs = 30000);

// What a user would see cut or covered in window as it is laid out now, one line per fault: a
// label, button or frame title wider or taller than its place, a control reaching into its
// frame's title or past its parent's edge, two visible controls of one parent overlapping.
// Empty when the window shows every text whole.
QStringList layoutFaults(QWidget* window);
// Runs open (a menu item, a button) and returns the layout faults of every window it shows, each
// line led by the window's title: the modal ones are looked at and cancelled while they wait, the
// others once open has returned, then closed. "no window opened" when none showed.
QStringList layoutFaultsOfWindowsFrom(const std::function<void()>& open);

// Makes the file path unwritable, or writable again, for whoever runs the test (root writes past
// a mode, not past the immutable flag); false when that cannot be done here.
bool setUnwritable(const QString& path, bool unwritable);

// Guards a span that must end (a run, a request): when it has not ended within limitMs the test
// program stops with a message naming it, so that a hang fails the test instead of the suite.
class Watchdog {
public:
    explicit Watchdog(const QString& what, int limitMs = 300000);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

}  // namespace testsupport
