#include "app/filecmds.h"
#include "app/keptwork.h"

#include "common/boxbuttons.h"
#include "common/cp1252.h"
#include "common/decknotes.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/filechoice.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/filewrite.h"
#include "common/helpcaller.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "files/descfilekinds.h"
#include "files/undo.h"
#include "model/descops.h"
#include "model/description.h"
#include "nec/necdecktranslator.h"
#include "nec/necdeckwriter.h"
#include "nec/necimport.h"
#include "nec/nectextfile.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace {

bool deckAtHand();
QByteArray notesHash(const QString& path, QByteArray* bytes);
// The deck's notes as last kept aside: LAST.txt's refusal keeps no second copy of them.
QByteArray g_deckNotesKeptAside;
// A copy is being saved before the description is left: it keeps its name and its notes.
int g_copiesBeforeLeaving = 0;

// A deck's notes not put into it, kept in a file of their own and told at the next start: its
// name, or empty with the reason in why (the loss told so, unless the caller keeps the text where
// it is). notesPath is the working file that holds them; because says what kept them from the
// deck, when more than the session's end.
QString keepDeckNotesAside(const QString& deck, const QString& notesPath, const QByteArray& bytes,
                           const QString& because, QString& why, bool lossTold = true,
                           QString* lostRecord = nullptr) {
    const QString what = DeckNotesKeptWhat(deck, because);
    const QString kept = WriteKeptText(QFileInfo(deck).absolutePath(), DeckNotesKeptStem(deck),
                                       QStringLiteral(".txt"), false, bytes, why);
    const QString told = what.left(1).toUpper() + what.mid(1);
    if (kept.isEmpty()) {
        LogLine(QStringLiteral("** ") + told + QStringLiteral(" could not be kept: ") + why);
        // The end is then no normal one, which leaves the working file for the next start to
        // keep; only where that start cannot either are they told lost.
        if (lossTold) {
            const QString id = RecordLostWork(told + QStringLiteral(" could not be kept (") + why +
                                                  QStringLiteral("). They were left in ") +
                                                  notesPath + QLatin1Char('.'),
                                              notesPath);
            if (lostRecord != nullptr) {
                *lostRecord = id;
            }
        }
        return QString();
    }
    LogLine(told + QStringLiteral(" are kept in ") + kept);
    RecordKeptWork(keptkind::Text, kept, what);
    // The working file stays (an end that is no normal one leaves it): the next start keeps it
    // no second time.
    NoteDeckNotesKeptIn(notesPath, kept);
    return kept;
}

QString messageWith(int32_t msgNo, const QString& value) {
    const QStringList parts = SplitAtPlaceholders(ExpandCharEscapes(MessageText(msgNo)));
    return parts.isEmpty() ? QString() : parts.join(value);
}

// The field calculations a NEC deck asks for: far field unless the description holds a
// near-field grid and the user wants it too.
int necFieldChoice() {
    if (!AnyNonzero3x3(nearFieldState().NFRange)) {
        return deckmode::ExportFar;
    }
    int choice = 3;
    bool changed = false;
    bool cancelled = false;
    GetChoice(3, QStringLiteral("NEC Field Type"),
              QStringLiteral("The current description includes a near field analysis ") +
                  QStringLiteral("specification.") + QStringLiteral("\r\n") +
                  QStringLiteral("Choose which field calculations to include in the NEC file."),
              choice, changed, cancelled, true,
              {QStringLiteral("&Far field (RP)"), QStringLiteral("&Near field (NE or NH)"),
               QStringLiteral("&Both")});
    return choice == 1   ? deckmode::ExportFar
           : choice == 2 ? deckmode::ExportNear
                         : deckmode::ExportBoth;
}

// What SetDescFileName changes, to be put back when the file was not read or written.
struct DescName {
    QString path;
    int32_t kind;
    QString folder;
    QString base;
    QString ext;
    bool modified;
    bool restored;

    static DescName current() {
        const WorkFileNames& n = workFileNames();
        return {n.descFilePath, n.descFileKind, n.descFolder,  n.descBaseName,
                n.descExt,      n.descModified, n.descRestored};
    }
    void restore() const {
        WorkFileNames& n = workFileNames();
        n.descFilePath = path;
        n.descFileKind = kind;
        n.descFolder = folder;
        n.descBaseName = base;
        n.descExt = ext;
        n.descModified = modified;
        n.descRestored = restored;
    }
};

// The notes as the text window shows them. unreadable: a file (or something else) is there but
// cannot be read, with the reason.
QString readNotes(const QString& path, bool& exists, QString& unreadable) {
    exists = false;
    unreadable.clear();
    QByteArray bytes;
    const UserFileCheck read = ReadUserFile(path, UserFileKind::Text, bytes);
    if (read.error == UserFileError::Missing) {
        return QString();
    }
    if (!read.ok()) {
        unreadable = read.reason;
        return QString();
    }
    exists = true;
    return fromCp1252OrUtf8(bytes);
}

}  // namespace

void CarryNotesFile(const QString& sourceNotes, const QString& newDescPath, bool& cancelled,
                    bool replaceWithoutAsking) {
    cancelled = false;
    QString target;
    QString targetName;
    GetNotesFileName(newDescPath, workFileNames().tempFilePath, target, targetName);
    if (target.compare(sourceNotes, Qt::CaseInsensitive) == 0) {
        return;
    }
    bool sourceExists = false;
    bool targetExists = false;
    QString sourceError;
    QString targetError;
    const QString current = readNotes(sourceNotes, sourceExists, sourceError);
    const QString existing = readNotes(target, targetExists, targetError);
    // Notes typed for a deck live only in the instance folder, which goes, while the description
    // at hand takes the other name: where they do not go along, they are kept in a file of their
    // own. What to tell of them, empty when there was nothing to keep.
    const auto keepLeftDeckNotes = [&](const QString& because) -> QString {
        QByteArray bytes;
        if (g_copiesBeforeLeaving > 0 || !deckAtHand() || current.trimmed().isEmpty() ||
            !DeckOfUntouchedNotes(sourceNotes).isEmpty() ||
            notesHash(sourceNotes, &bytes) == g_deckNotesKeptAside) {
            return QString();
        }
        const QString deck = workFileNames().descFilePath;
        QString why;
        // The exit's loss is told at the next start; a Save As is called off instead.
        const QString kept =
            keepDeckNotesAside(deck, sourceNotes, bytes, because, why, replaceWithoutAsking);
        if (kept.isEmpty()) {
            if (!replaceWithoutAsking) {
                // Kept nowhere, the deck is not left: its notes stay in their window's file.
                cancelled = true;
                return QStringLiteral(" The notes of ") + deck +
                       QStringLiteral(" could not be kept either (") + why +
                       QStringLiteral("), so the description is not saved as ") +
                       GetFileName(newDescPath) +
                       QStringLiteral(". Keep the notes with File > Save As in their window.");
            }
            return QStringLiteral(" The notes of ") + deck +
                   QStringLiteral(" could not be kept either (") + why + QStringLiteral(").");
        }
        return QStringLiteral(" The notes of ") + deck + QStringLiteral(" are kept in ") + kept +
               EmptiedAtLogoutWarning(kept) + QLatin1Char('.');
    };
    // Notes that cannot be read can be neither compared nor carried: a question or a copy would
    // lose the other side's notes on the strength of a text never seen. LAST.txt that cannot be
    // read (a pipe, a folder) is the user's: it is refused below, where a deck's notes are kept.
    if (!sourceError.isEmpty() || (!targetError.isEmpty() && !replaceWithoutAsking)) {
        const bool source = !sourceError.isEmpty();
        const QString kept = source ? QString()
                                    : keepLeftDeckNotes(QStringLiteral("nor to ") + target +
                                                        QStringLiteral(": ") + targetError);
        MsgBox(QStringLiteral("The antenna notes file ") + (source ? sourceNotes : target) +
                   QStringLiteral(" cannot be read ('") + (source ? sourceError : targetError) +
                   QStringLiteral("'). The antenna notes files are left as they are.") + kept,
               mb::OKOnly | mb::Exclamation, QStringLiteral("Antenna Notes"));
        return;
    }
    // Notes of nothing but blank lines (an imported deck without comments leaves such) are no
    // notes to ask about.
    const bool noText = current.trimmed().isEmpty() && existing.trimmed().isEmpty();
    if ((!sourceExists && !targetExists) || noText ||
        current.compare(existing, Qt::CaseInsensitive) == 0) {
        return;
    }
    // A deck's notes are a working file of the instance folder: only the program's own go there.
    const bool deckNotes = targetName.isEmpty();
    if (!replaceWithoutAsking) {
        int32_t action = mb::Cancel;
        AskNotesAction(action, GetFileName(newDescPath), current, existing);
        if (action == mb::Cancel) {
            cancelled = true;
            return;
        }
        if (action != mb::Yes) {
            if (const QString kept =
                    keepLeftDeckNotes(QStringLiteral("not saved with ") + GetFileName(newDescPath));
                !kept.isEmpty()) {
                MsgBox(QStringLiteral("The antenna notes are not saved with ") +
                           GetFileName(newDescPath) + QLatin1Char('.') + kept,
                       mb::OKOnly | (cancelled ? mb::Exclamation : mb::Information),
                       QStringLiteral("Antenna Notes"));
            }
            return;
        }
    }
    if (!sourceExists) {
        if (replaceWithoutAsking) {
            // LAST.QX's old notes: only those the program carried there itself, and those the
            // user typed there once a copy holds them.
            if (QString why; KeepTypedLastNotes(target, {}, workFileNames().descFilePath, why)) {
                RemoveOwnFile(OwnRoad::LastDescNotes, target);
            }
            return;
        }
        // The user chose to let them go: a plain file of his only, never what a link leads to
        // nor one he made read-only; a deck's notes only where the program wrote them.
        if (QString why; deckNotes ? !RemoveOwnFile(OwnRoad::DeckNotes, target, &why)
                                   : !RemoveChosenFile(OwnRoad::NotesCarried, target, &why)) {
            MsgBox(QStringLiteral("The antenna notes file ") + target +
                       QStringLiteral(" is left as it is (") + why + QStringLiteral(")."),
                   mb::OKOnly | mb::Exclamation, QStringLiteral("Antenna Notes"));
        }
        return;
    }
    // A link by the name stays a link: the notes are not copied over it, nor over a read-only
    // file, a pipe or a folder. LAST.txt, which nobody is asked about, is replaced only where
    // the program wrote it.
    if (const QString refusal = deckNotes ? OwnReplaceRefusal(OwnRoad::DeckNotes, target)
                                : replaceWithoutAsking
                                    ? OwnReplaceRefusal(OwnRoad::LastDescNotes, target)
                                    : ReplaceRefusalFor(OwnRoad::NotesCarried, target, false);
        !refusal.isEmpty()) {
        LogLine(QStringLiteral("** The antenna notes are not copied to ") + target +
                QStringLiteral(": ") + refusal);
        const QString kept =
            keepLeftDeckNotes(QStringLiteral("nor to ") + target + QStringLiteral(": ") + refusal);
        if (!replaceWithoutAsking) {
            MsgBox(QStringLiteral("The antenna notes are not copied to ") + target +
                       QStringLiteral(" (") + refusal +
                       QStringLiteral("); the notes there are left as they are.") + kept,
                   mb::OKOnly | mb::Exclamation, QStringLiteral("Antenna Notes"));
        }
        return;
    }
    // Replaced whole: the notes there stay until the copy is complete (a full disk, a kill).
    QByteArray bytes;
    QString why;
    const UserFileCheck read = ReadUserFile(sourceNotes, UserFileKind::Text, bytes);
    const bool typedKept = !read.ok() || !replaceWithoutAsking ||
                           KeepTypedLastNotes(target, bytes, workFileNames().descFilePath, why);
    if (!typedKept) {
        why = QStringLiteral("the notes typed there could not be kept (") + why + QLatin1Char(')');
    }
    if (!read.ok() || !typedKept || !SaveWholeFile(target, bytes, &why)) {
        const QString reason = read.ok() ? why : read.reason;
        LogLine(QStringLiteral("** Unable to copy the antenna notes to ") + target +
                QStringLiteral(": ") + reason);
        const QString kept =
            keepLeftDeckNotes(QStringLiteral("nor to ") + target + QStringLiteral(": ") + reason);
        MsgBox(QStringLiteral("Unable to copy the antenna notes to ") + target +
                   QStringLiteral(" (") + reason + QStringLiteral(").") + kept,
               mb::OKOnly | mb::Exclamation);
    } else if (replaceWithoutAsking || deckNotes) {
        // A deck's notes typed here and kept nowhere else (not in the deck, not aside) are the
        // user's text from now on in LAST.txt alone: as typed, a copy goes before a later exit
        // replaces them.
        const bool typedDeckNotes =
            replaceWithoutAsking && deckAtHand() && DeckOfUntouchedNotes(sourceNotes).isEmpty() &&
            notesHash(sourceNotes, nullptr) != g_deckNotesKeptAside && !current.trimmed().isEmpty();
        RecordOwnFile(target, typedDeckNotes ? OwnFileKind::TypedLastNotes : OwnFileKind::Unnamed);
        if (deckNotes) {
            NoteDeckNotesWritten(target, newDescPath);
        }
    } else if (deckAtHand()) {
        NoteDeckNotesKeptIn(sourceNotes, target);
    }
}

namespace {

struct NotesSeen {
    bool noted = false;
    QString descPath;
    QString notesPath;
    QByteArray hash;  // empty: no notes file
    // The deck's comment cards as read with the notes: another instance with the deck open, or
    // another program, may write them before this session's notes go in.
    QByteArray deckComments;
};
NotesSeen g_notesSeen;
// What was noted of the notes before the user chose to leave them unkept (Leave Them): that answer
// was for one leave, and where it did not happen the next leave asks again.
std::optional<NotesSeen> g_leftUnkept;
// The loss recorded of them where a request left them and no folder took them: taken back with
// them where its leave does not happen.
QString g_leftUnkeptLoss;
NotesWindowHooks g_notesWindow;

QByteArray notesHash(const QString& path, QByteArray* bytes) {
    // A FIFO by the name would hold the open until something writes to it.
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray all = f.readAll();
    if (bytes) {
        *bytes = all;
    }
    return QCryptographicHash::hash(all, QCryptographicHash::Sha256);
}

// The description is a deck by its name: choosing another description folder clears the kind
// the open gave, while the deck and its notes stay at hand.
bool deckAtHand() {
    const WorkFileNames& names = workFileNames();
    return names.descFileKind == descfilekind::Nec ||
           (names.descFileKind == descfilekind::None &&
            DescFileKindOf(names.descFilePath) == descfilekind::Nec);
}

}  // namespace

void NoteDescNotes() {
    g_notesSeen = {};
    const WorkFileNames& names = workFileNames();
    if (!deckAtHand()) {
        return;
    }
    QString notes;
    QString notesName;
    GetNotesFileName(names.descFilePath, names.tempFilePath, notes, notesName);
    // A restored deck's notes were read from its comments before the session ended: comments
    // written since are another's, not what the notes replace.
    QByteArray comments;
    if (names.descRestored) {
        comments = DeckCommentsNotesWereReadFrom(notes, names.descFilePath);
    }
    if (comments.isEmpty()) {
        comments = NecDeckTranslator::CommentHeadDigest(names.descFilePath);
    }
    g_notesSeen = {true, names.descFilePath, notes, notesHash(notes, nullptr), comments};
}

void ForgetNotedDescNotes() {
    g_notesSeen = {};
    g_leftUnkept.reset();
    g_leftUnkeptLoss.clear();
}

void GiveBackNotesLeft() {
    const QString loss = std::exchange(g_leftUnkeptLoss, QString());
    if (const std::optional<NotesSeen> left = std::exchange(g_leftUnkept, std::nullopt);
        left && g_notesSeen.descPath == left->descPath) {
        g_notesSeen = *left;
        if (!loss.isEmpty()) {
            TakeBackLostWork(loss);
        }
        LogLine(QStringLiteral("The antenna notes of ") + left->descPath +
                QStringLiteral(" left at a leave that did not happen are asked about again") +
                (loss.isEmpty() ? QString() : QStringLiteral(", and are not lost")));
    }
}

void TakeBackNotesLossKeptIn(const QString& path) {
    if (g_leftUnkeptLoss.isEmpty() || !g_leftUnkept) {
        return;
    }
    QByteArray bytes;
    notesHash(g_leftUnkept->notesPath, &bytes);
    if (bytes.trimmed().isEmpty() || !KeptFileHolds(path, bytes)) {
        return;
    }
    // What was noted of them stays: a leave that is then undone (a trace that cannot be read)
    // still gives them back to be asked about.
    TakeBackLostWork(std::exchange(g_leftUnkeptLoss, QString()));
    LogLine(QStringLiteral("The antenna notes of ") + g_leftUnkept->descPath +
            QStringLiteral(" went along into ") + path + QStringLiteral(": they are not lost"));
}

NotedDescNotesKept::NotedDescNotesKept()
    : m_noted(g_notesSeen.noted),
      m_descPath(g_notesSeen.descPath),
      m_notesPath(g_notesSeen.notesPath),
      m_hash(g_notesSeen.hash),
      m_deckComments(g_notesSeen.deckComments) {
    ++g_copiesBeforeLeaving;
}

NotedDescNotesKept::~NotedDescNotesKept() {
    --g_copiesBeforeLeaving;
}

void NotedDescNotesKept::putBack() const {
    g_notesSeen = {m_noted, m_descPath, m_notesPath, m_hash, m_deckComments};
}

void setNotesWindowHooks(NotesWindowHooks hooks) {
    g_notesWindow = std::move(hooks);
}

namespace {

// Puts notes into the comment cards of deck, where its link leads; every other card stays as it
// was, and the description, which may have changed since, is not written: that is Save As's
// question. False with the reason in why when the deck is left as it was.
bool putNotesInDeck(const QString& deck, const QString& notes, const QByteArray& commentsRead,
                    bool& commentsChanged, QString& why) {
    commentsChanged = false;
    const QString target = WhereLinksLead(deck);
    if (QFileInfo(target).isSymLink()) {
        why = QStringLiteral("the symbolic links by its name lead in a circle");
        return false;
    }
    if (const QString refusal = SaveRefusal(target); !refusal.isEmpty()) {
        why = target == deck ? refusal
                             : target + QStringLiteral(", where the link leads: ") + refusal;
        return false;
    }
    QByteArray bytes;
    if (const UserFileCheck read = ReadUserFile(target, UserFileKind::Description, bytes);
        !read.ok()) {
        why = target + QLatin1Char(' ') + read.reason;
        return false;
    }
    if (!commentsRead.isEmpty() &&
        QCryptographicHash::hash(NecDeckTranslator::CommentHead(bytes),
                                 QCryptographicHash::Sha256) != commentsRead) {
        commentsChanged = true;
        why = QStringLiteral("its comment cards were written by someone else since it was read");
        return false;
    }
    // The deck could not be read when its notes were (away, or no file then): notes its comments
    // hold now were never shown here, and the notes typed would replace them unseen.
    if (commentsRead.isEmpty()) {
        NecTextFile file;
        file.openBytes(bytes);
        int64_t firstCard = 1;
        QString title;
        int32_t lineCount = 0;
        if (!NecDeckTranslator::ReadNecComments(QString(), &file, firstCard, title, lineCount)
                 .trimmed()
                 .isEmpty()) {
            commentsChanged = true;
            why = QStringLiteral(
                "its comment cards could not be read when its notes were, and "
                "were never shown");
            return false;
        }
    }
    QByteArray written;
    // A deck without a title would give the notes' first line as its title when read again.
    if (!NecDeckTranslator::DeckWithNotes(bytes, notes, QFileInfo(deck).completeBaseName(),
                                          written)) {
        why = QStringLiteral("its comment cards cannot hold them as they are");
        return false;
    }
    // Beside the file and renamed over it, in its mode; a read-only file or a pipe is refused.
    if (!SaveWholeFile(target, written, &why)) {
        if (target != deck) {
            why = target + QStringLiteral(", where the link leads: ") + why;
        }
        return false;
    }
    return true;
}

}  // namespace

void KeepChangedNecNotes(bool mayCancel, bool& cancelled, bool keepOnNo) {
    cancelled = false;
    g_leftUnkept.reset();
    g_leftUnkeptLoss.clear();
    const NotesSeen seen = g_notesSeen;
    const WorkFileNames& names = workFileNames();
    if (!seen.noted || !deckAtHand() || names.descFilePath != seen.descPath) {
        return;
    }
    // Text typed in the notes window and not saved is asked about first, as at the exit: what
    // is saved there is then asked about with the file. Nobody to ask: the window keeps it.
    const bool someoneAsks = boxWait() != BoxWait::SessionEnd && boxWait() != BoxWait::Automation;
    if (someoneAsks && g_notesWindow.ask && !g_notesWindow.ask(seen.notesPath, mayCancel)) {
        cancelled = true;
        return;
    }
    QByteArray bytes;
    if (notesHash(seen.notesPath, &bytes) == seen.hash) {
        return;
    }
    // No notes then, none now (a file the notes window made, saved without a word): nothing
    // changed to keep.
    static const QByteArray kEmpty = QCryptographicHash::hash({}, QCryptographicHash::Sha256);
    if (bytes.trimmed().isEmpty() && (seen.hash.isEmpty() || seen.hash == kEmpty)) {
        return;
    }
    // What stands there now without having been written for this deck is no notes of it.
    if (NotesOfDescriptionAtHand() != seen.notesPath) {
        LogLine(QStringLiteral("The working notes file ") + seen.notesPath +
                QStringLiteral(" is no longer the one written for ") + seen.descPath +
                QStringLiteral(": not asked about"));
        return;
    }
    const QString deck = seen.descPath;
    // Kept in a file of their own, told at the next start; the file's name, or why none.
    bool keptAside = false;
    const auto keepAside = [&](const QString& because, bool lossTold = true) -> QString {
        QString why;
        const QString kept =
            keepDeckNotesAside(deck, seen.notesPath, bytes, because, why, lossTold);
        if (kept.isEmpty()) {
            return QStringLiteral("could not be kept (") + why + QLatin1Char(')');
        }
        keptAside = true;
        g_deckNotesKeptAside = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        return QStringLiteral("are kept in ") + kept + EmptiedAtLogoutWarning(kept);
    };
    if (!someoneAsks) {
        QString why;
        QString loss;
        if (const QString kept =
                keepDeckNotesAside(deck, seen.notesPath, bytes, QString(), why, true, &loss);
            !kept.isEmpty()) {
            g_deckNotesKeptAside = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        } else if (boxWait() == BoxWait::Automation) {
            // A request's leave may yet not happen (a file it cannot read): the notes then stay
            // the deck's, asked about at the next leave, and are not lost.
            g_leftUnkept = seen;
            g_leftUnkeptLoss = loss;
        }
        NoteDescNotes();
        return;
    }
    const int answer = MsgBox(
        QStringLiteral("The antenna notes of ") + deck +
            QStringLiteral(" have changed. Opening the deck again would replace them with its "
                           "comment cards.\n\nDo you want to keep them in the deck? (Its comment "
                           "cards are written anew with the notes; its other cards stay as they "
                           "are.)"),
        (mayCancel ? mb::YesNoCancel : mb::YesNo) | mb::Question | mb::UserOnly,
        QStringLiteral("Antenna Notes Changed"));
    if (answer == mb::Cancel) {
        cancelled = true;
        return;
    }
    if (answer == mb::Yes) {
        bool commentsChanged = false;
        if (QString why; !putNotesInDeck(deck, fromCp1252OrUtf8(bytes), seen.deckComments,
                                         commentsChanged, why)) {
            if (commentsChanged) {
                // Another instance's notes or another program's comments: neither set is
                // written over the other.
                LogLine(QStringLiteral("** Antenna notes not kept in ") + deck +
                        QStringLiteral(": ") + why);
                const QString kept = keepAside(why, !mayCancel);
                // Kept nowhere, they would go with the deck left: it is not left.
                const bool callOff = !keptAside && mayCancel;
                const QString since =
                    seen.deckComments.isEmpty()
                        ? QStringLiteral(
                              " could not be read when the antenna notes were (the "
                              "deck was away or no file then), so they were never "
                              "shown here. ")
                        : QStringLiteral(
                              " have changed since the deck was opened (another "
                              "program, or Tarvo in another window, wrote them). ");
                MsgBox(QStringLiteral("The comment cards of ") + deck + since +
                           QStringLiteral("They are left as they are, and the antenna notes "
                                          "typed here ") +
                           kept +
                           (callOff ? QStringLiteral("; the deck is not left. Keep them with "
                                                     "File > Save As in their window.")
                                    : QStringLiteral(".")),
                       mb::OKOnly | mb::Exclamation, QStringLiteral("Antenna Notes Changed"));
                if (callOff) {
                    cancelled = true;
                    return;
                }
                NoteDescNotes();
                // Comments this session never read stay the other's until the deck is opened
                // again: a later Yes (the open or the exit given up) is refused as this one.
                g_notesSeen.deckComments = seen.deckComments;
                return;
            }
            LogLine(QStringLiteral("** Antenna notes not kept in ") + deck + QStringLiteral(": ") +
                    why);
            MsgBox(QStringLiteral("The antenna notes could not be kept in ") + deck +
                       QStringLiteral(" (") + why +
                       (mayCancel ? QStringLiteral("); the deck is left as it was. Keep them with "
                                                   "File > Save As in their window.")
                                  : QStringLiteral("); the deck is left as it was, and the notes "
                                                   "are kept in a file of their own.")),
                   mb::OKOnly | mb::Exclamation);
            if (mayCancel) {
                cancelled = true;
                return;
            }
            keepAside(why);
        } else {
            LogLine(QStringLiteral("Antenna notes kept in ") + deck);
            // They are the deck's comments now: a kill from here on loses nothing of them.
            NoteDeckNotesFromDeck(seen.notesPath, deck, NecDeckTranslator::CommentHeadDigest(deck));
        }
    } else if (keepOnNo) {
        // The question was whether they go into the deck, not whether they go: left with the
        // deck, they would go with the instance folder.
        const QString kept = keepAside(QString(), !mayCancel);
        LogLine(QStringLiteral("Antenna notes of ") + deck +
                QStringLiteral(" not kept in the deck: they ") + kept);
        // Kept nowhere, they would go with the deck left: the user, who is here, is told, and
        // chooses (he may have kept them himself, with File > Save As in their window).
        if (!keptAside && mayCancel) {
            const BoxButtonTexts texts(QMap<int, QString>{{mb::OK, QStringLiteral("Leave Them")},
                                                          {mb::Cancel, QStringLiteral("Go Back")}});
            if (MsgBox(QStringLiteral("The antenna notes of ") + deck + QStringLiteral(" ") + kept +
                           QStringLiteral(".\n\nLeave Them goes on without them: they go with "
                                          "the deck. Go Back keeps the deck: keep them with File > "
                                          "Save As in their window, or free a folder named."),
                       mb::OKCancel | mb::Exclamation | mb::DefaultButton2 | mb::UserOnly,
                       QStringLiteral("Antenna Notes Changed")) != mb::OK) {
                cancelled = true;
                return;
            }
            LogLine(QStringLiteral("Antenna notes of ") + deck +
                    QStringLiteral(" left: the user chose to go on without them"));
            g_leftUnkept = seen;
        }
    }
    NoteDescNotes();
}

namespace {
std::function<void()> g_beforePickedRead;
}  // namespace

BeforePickedFileIsRead::BeforePickedFileIsRead(std::function<void()> work) {
    g_beforePickedRead = std::move(work);
}

BeforePickedFileIsRead::~BeforePickedFileIsRead() {
    g_beforePickedRead = nullptr;
}

void RunBeforePickedFileIsRead() {
    if (const std::function<void()> work = std::exchange(g_beforePickedRead, nullptr)) {
        work();
    }
}

void OpenDescriptionFile(const VVariant& name, bool addMode, int32_t auxFlags, int32_t& status,
                         bool& cancelled, bool& reportFailure) {
    status = 0;
    cancelled = false;
    reportFailure = false;
    // The notes window of the deck left goes once another description is in its place.
    struct LeftNotesWindow {
        QString path;
        bool replaced = false;
        ~LeftNotesWindow() {
            if (!replaced) {
                GiveBackNotesLeft();
            }
            if (!path.isEmpty() && g_notesWindow.release) {
                g_notesWindow.release(path, replaced);
            }
        }
    } left;
    if (!addMode) {
        if (g_notesSeen.noted) {
            left.path = g_notesSeen.notesPath;
        }
        KeepChangedNecNotes(!name.isText(), cancelled, true);
        if (cancelled) {
            return;
        }
    }
    QString fileName;
    bool isNec = false;
    bool isBlock = false;
    if (name.isText()) {
        fileName = name.toText();
        const int32_t kind = DescFileKind(fileName);
        isNec = kind == descfilekind::Nec;
        isBlock = kind == descfilekind::Block;
    } else {
        bool cancel = false;
        GetDescFileSpec(fileName, QStringLiteral("R"), isNec, cancel, addMode, isBlock);
        if (cancel) {
            cancelled = true;
            return;
        }
    }
    // A FIFO or a device would hold the program in the reader, and a huge file fill the memory:
    // such a name is refused before any reader sees it.
    const UserFileCheck check = CheckUserFile(fileName, UserFileKind::Description);
    if (check.refused()) {
        const QString text = UserFileMessage(fileName, check);
        LogLine(QStringLiteral("** Not opened: ") + text);
        if (!name.isText()) {
            // His pick in a request's dialog: he is at the screen, and his next key is for it.
            const UserSeesNotices his;
            MsgBox(text, mb::OKOnly | mb::Exclamation);
        }
        status = -1;
        return;
    }
    // A deck is read as a whole description, its frequency, ground and comments with it: it
    // would take the place of the one at hand (and of its notes) instead of joining it.
    if (addMode && isNec) {
        const QString text =
            QStringLiteral("Can't add a NEC file. Open ") + GetFileName(fileName) +
            QStringLiteral(
                " separately, then save it as a Tarvo-format (.QX) file which can be "
                "added to an existing description.");
        LogLine(QStringLiteral("** Not added: ") + text);
        if (!name.isText()) {
            MsgBox(text, mb::OKOnly | mb::Exclamation);
        }
        status = -1;
        return;
    }
    if (!name.isText()) {
        RunBeforePickedFileIsRead();
    }
    // The readers replace the description only when the whole file was read; the file name
    // follows the description, so a failure puts it back too.
    const DescName nameBefore = DescName::current();
    if (!addMode) {
        SetDescFileName(fileName);
    }
    LogLine(QStringLiteral("Opening ") + GetFileName(fileName));
    bool failed = false;
    QString unreadWireCard;
    if (isNec) {
        int32_t refreshStatus = 0;
        int32_t prepareStatus = 0;
        ImportNecFile(fileName, failed, refreshStatus, prepareStatus, &unreadWireCard);
        status = failed ? -1 : 0;
    } else if (isBlock) {
        OpenDescBlockFile(fileName, addMode, 0, status, 0, failed, 0, 0, QString());
    } else {
        OpenDescRecordFile(fileName, status, addMode, 0, failed, auxFlags);
    }
    if (failed && status == 0) {
        // The user declined the changes the engine needs: nothing was read.
        nameBefore.restore();
        cancelled = true;
        return;
    }
    if (status != 0 || failed) {
        nameBefore.restore();
        if (status == 0) {
            status = -1;
        }
        // Every failed open of a file the user chose says so, with the file's name: a damaged
        // file must not look as if nothing had been asked.
        if (!name.isText()) {
            QString text = messageWith(131, fileName);
            if (!unreadWireCard.isEmpty()) {
                text += QStringLiteral("\n\n") + unreadWireCard;
            }
            // F1 explains which files are read and what a refused one leaves.
            const BoxHelpTopic help(VVariant(QStringLiteral("files.html#descriptions")), false);
            const UserSeesNotices his;
            MsgBox(text, mb::OKOnly | mb::Exclamation);
        }
        return;
    }
    // The history belongs to the description that was replaced: an undo would bring it back
    // under the new file's name, and a crash would offer it. An added file is one step of the
    // current history.
    if (!addMode) {
        RestartUndo();
        NoteDescNotes();
        left.replaced = true;
    }
}

void SaveDescriptionFileAs(bool& cancelled, bool& failed) {
    cancelled = false;
    failed = false;
    QString fileName;
    bool isNec = false;
    bool isBlock = false;
    bool cancel = false;
    GetDescFileSpec(fileName, QStringLiteral("S"), isNec, cancel, false, isBlock);
    if (cancel) {
        cancelled = true;
        return;
    }
    if (RefusesSaving(fileName)) {
        MsgBox(MessageText(328), mb::OKOnly | mb::Exclamation);
        failed = true;
        return;
    }
    int code = 0;
    QString text;
    CkDir(fileName, CkAppendable, code, text);
    if (code >= 2) {
        MsgBox(messageWith(329, text), mb::OKOnly | mb::Exclamation);
        failed = true;
        return;
    }
    // A deck's working notes, which its instance folder keeps after an abrupt end.
    QString notesLeft;
    // The notes window's answer stands for this Save As only: one called off or failed gives it
    // back, so that the window asks again at the exit; one done lets the window go with the deck.
    struct NotesWindowAsked {
        QString path;
        bool replaced = false;
        ~NotesWindowAsked() {
            if (!path.isEmpty() && g_notesWindow.release) {
                g_notesWindow.release(path, replaced);
            }
        }
    } asked;
    QString carriedForNewDeck;
    if (IsDescQXOrNec()) {
        const QString notes = NotesOfDescriptionAtHand();
        if (deckAtHand()) {
            notesLeft = notes;
            asked.path = notes;
            // Typed in its window and not saved, they would stay behind in a file that goes with
            // the instance folder: asked first, as an open asks.
            const bool someoneAsks =
                boxWait() != BoxWait::SessionEnd && boxWait() != BoxWait::Automation;
            if (someoneAsks && g_notesWindow.ask && !g_notesWindow.ask(notes, true)) {
                cancelled = true;
                return;
            }
        }
        // A deck's working notes the carry makes anew go again where the deck is not written.
        QString target;
        QString targetName;
        GetNotesFileName(fileName, workFileNames().tempFilePath, target, targetName);
        if (isNec && targetName.isEmpty() && !QFileInfo::exists(target) &&
            !QFileInfo(target).isSymLink()) {
            carriedForNewDeck = target;
        }
        bool notesCancelled = false;
        CarryNotesFile(notes, fileName, notesCancelled, false);
        if (notesCancelled) {
            cancelled = true;
            return;
        }
    }
    const DescName nameBefore = DescName::current();
    SetDescFileName(fileName);
    // The stored R + jX of the loads follow their value forms at the current frequency.
    RecalcZAtFrequency();
    if (isNec) {
        // The deck's comments are the notes its name has now: the current ones when the user let
        // them go along, its own when he kept those.
        QString notesPath;
        QString notesName;
        GetNotesFileName(fileName, workFileNames().tempFilePath, notesPath, notesName);
        // A working notes file goes into the deck only where the program wrote it for this deck
        // or the one at hand: a file of the user's by that name is no notes of the description.
        const bool ownNotes =
            !notesName.isEmpty() ||
            (IsOwnFile(notesPath) && !QFileInfo(notesPath).isSymLink() &&
             (DeckNotesAreFor(notesPath, fileName) || DeckNotesAreFor(notesPath, nameBefore.path)));
        if (!QFileInfo(notesPath).isFile() || !ownNotes) {
            notesPath.clear();
        }
        int32_t status = 0;
        WriteNecFile(fileName, necFieldChoice(), false, notesPath, false, status);
        failed = status != 0;
        // The deck now holds them as its comments: they are its notes, and a kill from here on
        // loses nothing of them.
        if (!failed && !notesPath.isEmpty() && notesName.isEmpty()) {
            NoteDeckNotesFromDeck(notesPath, fileName,
                                  NecDeckTranslator::CommentHeadDigest(fileName));
            // The deck left's notes that went along are in this deck too.
            if (notesLeft != notesPath && !notesLeft.isEmpty() &&
                notesHash(notesLeft, nullptr) == notesHash(notesPath, nullptr)) {
                NoteDeckNotesKeptIn(notesLeft, fileName);
            }
        }
        // NEC-2 decks give an insulation's loss at this frequency only, and no wire's
        // permeability: the user learns it here as well as in the deck.
        QStringList notes;
        if (!engineState().CurCEIsNEC4or5) {
            notes << InsulationFrequencyNote(curDesc(), calcState().CurFreqMHz)
                  << PermeabilityNote(curDesc());
            notes.removeAll(QString());
        }
        if (!failed && !notes.isEmpty()) {
            MsgBox(notes.join(QStringLiteral("\n\n")), mb::OKOnly | mb::Information);
        }
        // Whatever the engine, the correction's wires are the program's alone.
        if (const QString stepped = SteppedDiameterNote(curDesc()); !failed && !stepped.isEmpty()) {
            const BoxHelpTopic help(VVariant(QStringLiteral("wires.html#stepped-diameter")), false);
            MsgBox(stepped, mb::OKOnly | mb::Information);
        }
    } else {
        const Cp1252Unkept unkept;
        if (isBlock) {
            failed = !SaveDescBlockFile(fileName, 0, std::nullopt, QString());
        } else {
            int32_t result = 0;
            SaveDescRecordFile(fileName, 0, result, QString(), QString());
            failed = result != 0;
        }
        // Saved all the same: the file keeps all it can, and the user learns what it could not.
        if (const QString lost = UnkeptTextsMessage(unkept); !failed && !lost.isEmpty()) {
            MsgBox(lost, mb::OKOnly | mb::Information);
        }
    }
    if (failed) {
        nameBefore.restore();
        LogLine(QStringLiteral("**Saving ") + fileName + QStringLiteral(" failed"));
        // No deck was written to have them: an abrupt end would keep them as a deck's that is
        // not there.
        if (!carriedForNewDeck.isEmpty() && IsOwnFile(carriedForNewDeck)) {
            RemoveOwnFile(OwnRoad::DeckNotes, carriedForNewDeck);
        }
        return;
    }
    // An abrupt end from here on restores the description under the name it now has, with the
    // notes beside it, not under the one it was saved from.
    if (!UndoFolderPath().isEmpty()) {
        WriteUndoCRInfo();
    }
    NoteDescNotes();
    // The deck left's notes window goes, as after an open: what it saved would go with the
    // instance folder.
    asked.replaced = !notesLeft.isEmpty() && NotesOfDescriptionAtHand() != notesLeft;
}
