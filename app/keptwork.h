#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Work a session could not leave where it belongs (a text nobody saved when the session ended, a
// changed description a request replaced, a description another instance's LAST.QX would have
// overwritten) is kept in a new file of the program's own naming and recorded here as written.
// The next start tells every record the user has not seen yet and forgets it once he has; a
// file that is no longer the one the program wrote (replaced, a link put in its place) is not
// told as kept. Work that could not be kept anywhere is recorded as lost: the session then ends
// abnormally, and the next start tells what was lost and keeps the log that says how.

namespace keptkind {
inline const QString Text = QStringLiteral("text");
inline const QString Description = QStringLiteral("description");
inline const QString Lost = QStringLiteral("lost");
inline const QString Note = QStringLiteral("note");
}  // namespace keptkind

struct KeptWork {
    QString id;
    QString kind;
    QString path;  // the file written; for lost work the session log of that session
    QString what;  // what it holds, in words for the user
    // The file is still the one recorded (for a note: the session log it is about).
    bool stands = false;
    // Lost work that still stands in a working file the session left (its path): the next start
    // may keep it from there.
    QString leftIn{};
    // Kept where the system empties at logout or a restart (the last folder kept work falls back
    // to); vanished: and gone since: lost, not removed.
    bool emptiedAtLogout = false;
    bool vanished = false;
    bool nameTakenSince = false;  // vanished, and another file stands by its name now
};

// Where kept work goes first: the folder of the session log (the Docs and Output folder).
QString KeptWorkFolder();
// Whether path lies in the last folder kept work falls back to (the user's runtime folder, or
// the temporary folder without one), which the system empties at logout or a restart: what is
// kept there must be moved before then.
bool InFolderEmptiedAtLogout(const QString& path);
// What to tell beside a kept file's path there ("" elsewhere).
QString EmptiedAtLogoutWarning(const QString& path);
QString EmptiedAtLogoutWarning();
// Writes bytes into a new file in folder named stem + number + ext (stem + ext first unless
// numberAlways; then stem + " (2)" + ext ...), never over or through a name that is there. A
// description (.QX) takes only a name whose notes (.txt) name is free too.
// Returns the path; empty, with why, when the folder took nothing.
QString WriteKeptFile(const QString& folder, const QString& stem, const QString& ext,
                      bool numberAlways, const QByteArray& bytes, QString& why);
// A name in folder that is free now (no file and no link by it, nor for a description by its
// notes' name): stem + n + ext.
QString FreeKeptName(const QString& folder, const QString& stem, const QString& ext);

// Keeps a text that could not stay where it belongs (its window's file, a deck) in a new file:
// beside the session log, failing that in ownFolder (the text's own folder, when given), the
// program's data folder, and last the user's runtime folder, which a logout may empty. Names as
// WriteKeptFile; the path, or empty with every folder's reason in why.
QString WriteKeptText(const QString& ownFolder, const QString& stem, const QString& ext,
                      bool numberAlways, const QByteArray& bytes, QString& why);
// A deck's notes kept that way are named after the deck, whichever road kept them: the stem and
// the words that tell them (why, when given, says what kept them from the deck).
QString DeckNotesKeptStem(const QString& deck);
QString DeckNotesKeptWhat(const QString& deck, const QString& why);
// What boxes the session's end closed unread said, each on one line, for a note that tells it.
QString BoxesNews(const QStringList& prompts);

// Records a file the program has just written for the user; returns the record's id.
QString RecordKeptWork(const QString& kind, const QString& path, const QString& what);
// The same for a file kept on behalf of a session that ended before this one began (a kill):
// this start tells it already, as that session would have been told at its own end.
QString RecordKeptWorkOfEndedSession(const QString& kind, const QString& path, const QString& what);
// Records work that nothing could keep, with this session's log; the session counts as one that
// lost work.
// leftIn: the working file that still holds it, which an abnormal end leaves for the next start.
QString RecordLostWork(const QString& what, const QString& leftIn = QString());
// The work this session recorded as lost (id) is not lost after all (a leave that did not happen
// gives it back to the user): the record goes.
void TakeBackLostWork(const QString& id);
// The next start kept what an ended session's lost work left in leftIn: it is no longer lost.
void ForgetLostWorkLeftIn(const QString& leftIn);
// Records news for the user that no file holds (the session log's gap, told by a notice the end
// of the session may give up unread) about the session log at log; returns the record's id. The
// next start keeps that log, this session's lines above its own, until it has told the news.
// saved is false when the record could not be written (the settings file cannot be).
QString RecordNoteForUser(const QString& what, const QString& log, bool* saved = nullptr);
// Whether this session recorded lost work.
bool SessionLostWork();
// The user has seen these records.
void ForgetKeptWork(const QStringList& ids);
// Records of kept work an earlier session could not store (its settings store refused) went into
// its log: stored again from the earlier log at path before the start begins it anew. False where
// the store takes some of them not this time either: the caller keeps that log, and this session
// tells them from memory. recordedAgain: the ones stored now, to be named in the kept log.
bool TakeUnrecordedKeptWork(const QString& earlierLog, QStringList& recordedAgain);
// Names them in the log begun: a kept earlier log names them still above, and the next start
// must not store them again once they are told and forgotten.
void LogRecordedAgain(const QStringList& ids);
// The records not yet told whose file is still the one the program wrote; records whose file
// is gone or no longer that file are forgotten. A record belongs to the session that wrote it
// while that session runs: another running instance's records are neither returned nor forgotten.
enum class KeptOf { EndedSessions, EndedSessionsAndThis };
QList<KeptWork> UntoldKeptWork(KeptOf of);
// Whether an untold record of an ended session names the log at path, as lost work does or a
// note about it does while the log is the one the note was about (the next start keeps that log).
bool UntoldWorkNamesLog(const QString& path);
// The start kept the earlier log above its own lines.
void NoteEarlierLogKept(bool kept);
bool EarlierLogKept();

// LAST.QX is one file for every instance. The start notes what it holds; before this session
// writes it, a LAST.QX another instance wrote meanwhile (and its notes) is copied into a kept
// description of its own, told at the next start. Both run under a lock on LAST.QX's folder, which
// the caller holds while it writes. Held by this process already (a session end that comes while
// the exit shows a box), it is not taken again; nor is one another program holds for long waited
// for without end.
class LastDescLock {
public:
    explicit LastDescLock(const QString& lastPath);
    ~LastDescLock();
    LastDescLock(const LastDescLock&) = delete;
    LastDescLock& operator=(const LastDescLock&) = delete;
    // Lets it go before the end of the scope (before a box that waits for the user).
    void release();
    // Another program held the folder for long, and this one goes on without it: what it writes
    // may be written over unseen by that one.
    bool goneWithout() const { return m_without; }
    // A box let the lock go on the way (another exit may have written LAST.QX meanwhile): takes
    // it again, and says so; what was checked before must be checked again.
    bool takeAgainIfLetGo();

private:
    bool m_held = false;
    bool m_without = false;
    QString m_path;
};
// Notes LAST.QX as this session reads it, or has just written it (written: the description at
// hand then).
void NoteLastDescFile(const QString& lastPath, bool written = false);
// The start could not read the file at lastPath as a description (another program's, or a damaged
// one): noted next, it is not known for this session's, and the exit keeps it aside before
// LAST.QX replaces it. An empty path: the start read it.
void NoteLastDescUnread(const QString& lastPath);
// The instance folder of a session that ended abruptly goes (nothing to restore, or the restore
// declined): LAST.QX as its note in undoFolder says that session left it, where LAST.QX holds
// another now and no kept file holds it, is kept aside and told at this start. In Trace View it is
// the description at hand, which only that note still holds.
void KeepNotedLastDescOf(const QString& undoFolder);
// The LAST.QX this session noted last (empty: none): the description folder the store names may
// be another by now.
QString LastDescNotedPath();
// What this session noted LAST.QX to hold, where LAST.QX holds something else now (another
// instance's exit, a save under its name); empty where it is as noted.
QByteArray LastDescNotedIfReplaced(const QString& lastPath);
// The notes of the description this session wrote to LAST.QX (notesPath; empty: none), noted as
// it wrote them beside it; kept with the description LastDescNotedIfReplaced gives. Not what
// LAST.txt holds: a file of the user's there, which the write left, is none of its notes.
void NoteLastDescNotes(const QString& notesPath);
// LAST.txt as this session left it beside LAST.QX, noted after the notes were carried there: an
// exit that writes the same description again with notes of its own beside it replaced them.
void NoteLastDescNotesBeside(const QString& lastPath);
QByteArray LastDescNotesNoted();
// Keeps another instance's LAST.QX aside when it changed since noted; false, with why, when it
// changed and could not be kept (LAST.QX must then not be written).
bool KeepLastDescOfOthers(const QString& lastPath, QString& why);
// A description kept and not told yet whose file holds these very bytes (another instance's
// exit kept what this one wrote into LAST.QX), with its record's id; empty where none.
QString KeptDescriptionHolding(const QByteArray& bytes, QString& id);
// The same for a kept text (a deck's notes kept aside at a leave): its path, or empty.
QString KeptTextHolding(const QByteArray& bytes);
// Whether the regular file at path holds these bytes.
bool KeptFileHolds(const QString& path, const QByteArray& bytes);

// LAST.txt as the user saved it in a text window (of this instance or another, whose description
// it may still be) is held nowhere else: before the exit gives LAST.QX the description descPath
// with the notes going (empty: none), a copy of it is kept beside the session log and told at the
// next start. False, with why, when no folder took the copy: LAST.txt must then stay, and is told
// instead as where the notes are.
bool KeepTypedLastNotes(const QString& lastNotes, const QByteArray& going, const QString& descPath,
                        QString& why);

// Writes the description at hand into a new UnsavedDescription_N.QX beside the session log;
// the path, or empty with why.
QString WriteDescriptionAside(QString& why);
// Copies the notes at notes, when they hold a word, beside the kept description kept; false when
// they hold a word and no copy could be made.
bool KeepNotesBeside(const QString& kept, const QString& notes);
// The notes file of the description at hand, to carry or keep with it. A deck's working notes
// file counts only while the program wrote it for that deck: a file of the user's under the
// working name is none of its notes (empty then).
QString NotesOfDescriptionAtHand();

// While the user keeps something of his by LAST.QX's name (a link, a folder, a pipe), the
// description kept in its place at one session end is written over at the next ones that end with
// the same description, and not kept anew every time. The kept file standing in for lastPath as it
// is now, while it is the one the program wrote and holds the description at hand; else empty.
QString StandingKeptDescription(const QString& lastPath);
// kept (just written) stands in for lastPath as it is now.
void NoteStandingKeptDescription(const QString& lastPath, const QString& kept);
// The ids of the untold records of the file at path.
QStringList UntoldRecordsOf(const QString& path);
// Puts the notes at notes beside kept over those an earlier session kept there (or removes those
// when the notes hold no word); where those are not the program's, as KeepNotesBeside.
void ReplaceNotesBeside(const QString& kept, const QString& notes);

// Forgets this session's lost-work mark (tests).
void resetKeptWorkState();
