#include "app/startdesc.h"

#include "app/keptwork.h"
#include "app/shellglobals.h"
#include "common/cp1252.h"
#include "common/decknotes.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/filewrite.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/shellport.h"
#include "files/crashinfo.h"
#include "files/descfilekinds.h"
#include "files/recordfileport.h"
#include "files/undo.h"
#include "model/descops.h"
#include "nec/necdecktranslator.h"
#include "nec/necimport.h"
#include "state/filestate.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// "/TV" is a switch, "/home/u/ant.QX" a file: a path holds a second "/".
bool LooksLikeSwitch(const QString& p) {
    return p.startsWith(QLatin1Char('-')) ||
           (p.startsWith(QLatin1Char('/')) && p.indexOf(QLatin1Char('/'), 1) < 0);
}

bool IsTraceViewSwitch(const QString& p) {
    return p.contains(QLatin1String("-TV"), Qt::CaseInsensitive) ||
           p.contains(QLatin1String("/TV"), Qt::CaseInsensitive);
}

// The span of the quoted file name, or q1 < 0 when there is none.
void QuotedName(const QString& args, qsizetype& q1, qsizetype& q2) {
    q1 = args.indexOf(QLatin1Char('"'));
    q2 = q1 >= 0 ? args.indexOf(QLatin1Char('"'), q1 + 1) : -1;
    if (q2 <= q1 + 1) {
        q1 = -1;
    }
}

// The command line without its quoted file name: where the switches are.
QString OutsideQuotedName(const QString& args) {
    qsizetype q1 = 0;
    qsizetype q2 = 0;
    QuotedName(args, q1, q2);
    return q1 >= 0 ? args.left(q1) + QLatin1Char(' ') + args.mid(q2 + 1) : args;
}

}  // namespace

bool CommandLineAsksTraceView(const QString& args) {
    // Only a switch asks for it: a file named "my-tv.QX" or kept in ".../TV ants/" is opened.
    const QStringList pieces = OutsideQuotedName(args).split(QLatin1Char(' '));
    return std::any_of(pieces.begin(), pieces.end(),
                       [](const QString& p) { return LooksLikeSwitch(p) && IsTraceViewSwitch(p); });
}

QString CommandLineFileName(const QString& args) {
    qsizetype q1 = 0;
    qsizetype q2 = 0;
    QuotedName(args, q1, q2);
    if (q1 >= 0) {
        return args.mid(q1 + 1, q2 - q1 - 1);
    }
    for (const QString& p : args.split(QLatin1Char(' '))) {
        if (!LooksLikeSwitch(p)) {
            return p;
        }
    }
    return QString();
}

QStringList CommandLineUnknownSwitches(const QString& args) {
    QStringList unknown;
    for (const QString& p : OutsideQuotedName(args).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (LooksLikeSwitch(p) && !IsTraceViewSwitch(p)) {
            unknown << p;
        }
    }
    return unknown;
}

QString JoinArguments(const QStringList& args) {
    QStringList parts;
    for (QString a : args) {
        // A file whose name begins like a switch ("-dip.QX") is meant as that file; "./" keeps
        // it in its place among the arguments without adding to the name what could read as "-TV".
        if (a.startsWith(QLatin1Char('-')) && !IsTraceViewSwitch(a) && QFileInfo(a).isFile()) {
            a.prepend(QStringLiteral("./"));
        }
        parts << (a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    }
    return parts.join(QLatin1Char(' '));
}

void LoadDefaultDesc() {
    NewDescription(QString(), true);
    NormalizeDescription(QString(), false, 0);
    SetDescFileName(QString());
    bool failed = false;
    FinishDescLoad(false, 0, failed);
}

bool LoadStartDescription(const QString& fileName) {
    const bool named = !fileName.isEmpty();
    const QString path = named ? fileName : LastDescFilePath();
    FileState& fs = fileState();
    const int32_t kind = named ? DescFileKind(path) : descfilekind::Record;
    const bool isNec = kind == descfilekind::Nec;
    const bool isBlock = kind == descfilekind::Block;
    // The readers hold their import report back while the kind is set, so it must be set first.
    bool failed = true;
    bool refused = false;
    int32_t status = 0;
    // A FIFO or a device named at start would hold the start-up for ever.
    const UserFileCheck check = CheckUserFile(path, UserFileKind::Description);
    // Neither missing nor defective (a FIFO, a folder, a link to nothing): not opened, and the
    // user is told what is there.
    const bool toldAsItIs = check.refused() || (!check.ok() && QFileInfo(path).isSymLink());
    if (toldAsItIs) {
        LogLine(QStringLiteral("** Not opened: ") + UserFileMessage(path, check));
        status = -1;
    } else if (isNec) {
        fs.StartupReportKind = 1;
        int32_t refresh = 0;
        int32_t prepare = 0;
        ImportNecFile(path, failed, refresh, prepare);
        status = failed ? -1 : 0;
    } else if (isBlock) {
        fs.StartupReportKind = 0;
        OpenDescBlockFile(path, false, 0, status, 0, failed, 0, 0, QString());
    } else {
        fs.StartupReportKind = 2;
        OpenDescRecordFile(path, status, false, 0, failed, 0);
        refused = failed && status == 0;
    }
    // A file at LAST.QX that does not read as a description is not known for the program's.
    if (!named) {
        NoteLastDescUnread(failed || status != 0 ? path : QString());
    }
    if (!failed && status == 0) {
        if (fs.HeldImportReport.isEmpty()) {
            fs.StartupReportKind = 0;
        }
        SetDescFileName(path);
        shell().RefreshCCGrid();
        return true;
    }
    fs.StartupReportKind = 0;
    fs.HeldImportReport.clear();
    if (!refused) {
        // F1 on these boxes opens the manual where the start's description is told.
        const BoxHelpTopic help(VVariant(QStringLiteral("files.html#session")), false);
        if (named) {
            QString text = QStringLiteral("Command line specified file ") + path +
                           QStringLiteral(" defective or not found. Internal default description") +
                           QStringLiteral(" will be loaded instead.");
            if (toldAsItIs) {
                text += QStringLiteral("\n\n") + UserFileMessage(path, check);
            }
            MsgBox(text, mb::OKOnly | mb::Exclamation, QStringLiteral("File Error"));
        } else if (toldAsItIs) {
            MsgBox(QStringLiteral("LAST file ") + UserFileMessage(path, check) +
                       QStringLiteral(" It is left as it is. The internal default antenna was "
                                      "loaded instead."),
                   mb::OKOnly | mb::Exclamation, QString());
        } else {
            ShowMessage(264);
        }
    } else {
        MsgBox(QStringLiteral("Internal default description will be loaded."), mb::OKOnly);
    }
    NewDescription(QStringLiteral("Default"), true);
    NormalizeDescription(QString(), false, 0);
    SetDescFileName(QStringLiteral("Internal default"));
    bool refreshFailed = false;
    FinishDescLoad(false, 0, refreshFailed);
    workFileNames().descModified = false;
    workFileNames().descStandIn = true;
    workFileNames().descStandInContent = DescriptionFileContent();
    shell().RefreshCCGrid();
    return false;
}

namespace {

// A restored deck without working notes (those typed for it were kept aside at the start) has its
// comment cards as they now stand for notes, as after an open: the notes window shows what a later
// Yes to keeping the notes in the deck writes over.
void readRestoredDeckNotes() {
    const QString deck = workFileNames().descFilePath;
    QString notes;
    QString notesName;
    GetNotesFileName(deck, workFileNames().tempFilePath, notes, notesName);
    // Notes beside a description are a file of their own; an entry by the working name stays.
    if (!notesName.isEmpty() || notes.isEmpty() || QFileInfo::exists(notes) ||
        QFileInfo(notes).isSymLink()) {
        return;
    }
    int64_t firstCard = 1;
    QString title;
    int32_t lineCount = 0;
    const QString text =
        NecDeckTranslator::ReadNecComments(deck, nullptr, firstCard, title, lineCount);
    if (text.trimmed().isEmpty()) {
        return;
    }
    QString why = OwnReplaceRefusal(OwnRoad::DeckNotes, notes);
    if (why.isEmpty() && SaveWholeFile(notes, toCp1252OrUtf8(text), &why)) {
        RecordOwnFile(notes);
        NoteDeckNotesFromDeck(notes, deck, NecDeckTranslator::CommentHeadDigest(deck));
        LogLine(
            QStringLiteral("The restored deck's notes are its comments as they now stand, in ") +
            notes);
        return;
    }
    LogLine(QStringLiteral("** The restored deck's comments are not read into ") + notes +
            QStringLiteral(": ") + why);
}

}  // namespace

bool RestoreAfterCrash() {
    const QString undo = workFileNames().undoFolderSlash;
    const QString last = undo + QStringLiteral("Last.TMP");
    if (!QFileInfo(last).isFile() || !IsOwnFile(last)) {
        return false;
    }
    const QString crName = QStringLiteral("CRInfo.TMP");
    int32_t count = 0;
    int32_t bytes = 0;
    bool found = false;
    CrashInfo().CountFolderFiles(crName, undo, count, bytes, found);
    int32_t fileCount = 0;
    int32_t byteTotal = 0;
    QString descFile;
    int32_t level = 0;
    int32_t total = 0;
    QList<UndoEntry> list;
    int32_t errNo = 0;
    CrashInfo().ReadCRInfo(undo + crName, true, fileCount, byteTotal, descFile, level, total, list,
                           errNo);
    // A snapshot written, lost or cut short after the file was written breaks the history.
    const bool consistent = errNo == 0 && found && fileCount == count && byteTotal == bytes;
    SetDescFileName(QStringLiteral("<Restored from Undo file>"));
    int32_t status = 0;
    bool failed = false;
    OpenDescBlockFile(last, false, consistent ? 2 : -1, status, 0, failed, 0, 0, QString());
    if (status != 0 || failed) {
        return false;
    }
    if (consistent) {
        CrashInfo().ReadCRInfo(undo + crName, false, fileCount, byteTotal, descFile, level, total,
                               list, errNo);
        if (errNo == 0) {
            UndoState& u = undoState();
            u.UndoLevel = level;
            u.UndoTotalSize = total;
            u.UndoList = list;
            SetDescFileName(descFile.isEmpty() ? QStringLiteral("<Restored from Undo file>")
                                               : descFile);
        }
    }
    // The kind of the file the crashed session had open stays with its name (its notes are
    // found beside it); without a name there is no file, and no kind.
    if (workFileNames().descFilePath == QStringLiteral("<Restored from Undo file>")) {
        workFileNames().descFileKind = descfilekind::None;
    }
    // The deck's notes its killed session read from the deck, untouched, are its notes again.
    if (TakeBackDeckNotes(CurrentNotesPath(), workFileNames().descFilePath)) {
        LogLine(QStringLiteral("The restored deck's notes are its comments in ") +
                CurrentNotesPath());
    } else {
        readRestoredDeckNotes();
    }
    workFileNames().descRestored = true;
    shell().UpdateCCRow(2);
    return true;
}
