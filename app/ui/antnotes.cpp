#include "app/ui/antnotes.h"

#include "common/dialogport.h"
#include "common/filechoice.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/filewrite.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "files/descfilekinds.h"
#include "model/reporttexts.h"
#include "results/ui/frmeditor.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int32_t kNotesHelpId = 19;
const QString kTitle = QStringLiteral("Edit Ant Notes");

}  // namespace

void EditAntNotes(bool withCurrent) {
    if (!IsDescQXOrNec()) {
        if (workFileNames().descRestored) {
            // Restored without the name of its file: message 318's reason would be false.
            MsgBox(QStringLiteral("The current description was restored from the undo files of a "
                                  "session that ended abruptly, without the name of its file, so "
                                  "it can't have notes yet. To create notes, first save "
                                  "description as a Tarvo (.QX) file."),
                   mb::OKOnly | mb::Exclamation, kTitle);
        } else {
            ShowMessage(318);
        }
        return;
    }
    QString path;
    QString windowTitle;
    QString saveAsOffer;
    if (withCurrent) {
        QString name;
        GetNotesFileName(workFileNames().descFilePath, workFileNames().tempFilePath, path, name);
        // A deck's notes are its comments, kept in a working file of no name to the user.
        const bool deckNotes = name.isEmpty();
        if (deckNotes) {
            const QString deck = QFileInfo(workFileNames().descFilePath).fileName();
            name = QStringLiteral("for ") + deck;
            windowTitle = QStringLiteral("Notes of ") + deck;
            // The working file goes with the session: the notes are kept beside the deck.
            const QFileInfo deckFile(workFileNames().descFilePath);
            saveAsOffer = deckFile.absolutePath() + QLatin1Char('/') + deckFile.completeBaseName() +
                          QStringLiteral(".txt");
            // What stands under the working name without having been written for this deck is
            // another deck's notes, or a file of the user's: neither is shown as this one's.
            const QFileInfo there(path);
            const bool notThisDecks = (there.exists() || there.isSymLink()) && !there.isDir() &&
                                      !DeckNotesAreFor(path, workFileNames().descFilePath);
            // A window left open on the file since another deck came in saves there what was
            // typed for that deck: the user's text until the window is closed, never removed.
            if (frmEditor* shown = notThisDecks ? TextWindowOn(path) : nullptr) {
                MsgBox(QStringLiteral("The notes of ") + deck +
                           QStringLiteral(" are kept in the working file ") + path +
                           QStringLiteral(", which the open window \"") + shown->windowTitle() +
                           QStringLiteral("\" shows with notes typed for a deck opened before. "
                                          "They are left as they are: keep them with File > Save "
                                          "As in that window and close it, then open the notes "
                                          "of ") +
                           deck + QStringLiteral(" again."),
                       mb::OKOnly | mb::Exclamation, kTitle);
                shown->raise();
                shown->activateWindow();
                return;
            }
            if (notThisDecks && !DropDeckNotes(path)) {
                MsgBox(QStringLiteral("The notes of ") + deck +
                           QStringLiteral(" are kept in the working file ") + path +
                           QStringLiteral(", where a file the program did not write for this "
                                          "deck stands. It is left as it is, and no notes are "
                                          "opened."),
                       mb::OKOnly | mb::Exclamation, kTitle);
                return;
            }
        }
        // A folder in the file's place keeps the notes' own message below.
        if (const UserFileCheck check = CheckUserFile(path, UserFileKind::EditedText);
            check.refused() && !QFileInfo(path).isDir()) {
            MsgBox(UserFileMessage(path, check), mb::OKOnly | mb::Exclamation, kTitle);
            return;
        }
        // Nothing is made where a link by the name leads: the user would not find it there.
        if (const QFileInfo link(path); link.isSymLink() && !link.exists()) {
            MsgBox(QStringLiteral("Antenna notes file ") + path +
                       QStringLiteral(" is a symbolic link to ") + link.symLinkTarget() +
                       QStringLiteral(", which doesn't exist. The notes are not created there."),
                   mb::OKOnly | mb::Exclamation, kTitle);
            return;
        }
        int code = 0;
        QString text;
        CkDir(path, CkReadable, code, text);
        if (code == CkNotFound) {
            const BoxHelpTopic help(VVariant(kNotesHelpId), false);
            if (MsgBox(QStringLiteral("Antenna notes file ") + name +
                           QStringLiteral(" doesn't exist. Would you like to create it?"),
                       mb::YesNo, kTitle) != mb::Yes) {
                return;
            }
            QFile f;
            QString why;
            if (!OpenForWriting(f, path, false, &why)) {
                MsgBox(QStringLiteral("Cannot read or create Antenna Notes file due to '") + why +
                           QStringLiteral("'."),
                       mb::OKOnly | mb::Exclamation, kTitle);
                return;
            }
            f.close();
            // A deck's notes in the instance folder go with it; LAST.txt goes with LAST.QX. The
            // notes of a description the user keeps anywhere else are his, also in that folder.
            if (IsLastDescNotes(path)) {
                RecordOwnFile(path);
            } else if (deckNotes) {
                RecordOwnFileInOwnFolder(path);
            }
            if (deckNotes) {
                NoteDeckNotesWritten(path, workFileNames().descFilePath);
            }
        } else if (code != CkPassed) {
            MsgBox(QStringLiteral("Cannot read or create Antenna Notes file due to '") + text +
                       QStringLiteral("'."),
                   mb::OKOnly | mb::Exclamation, kTitle);
            return;
        }
    } else {
        FileSpecArgs args;
        args.defaultFolder = MakeAbsoluteFolder(cfg().EN7Path);
        args.mustExist = true;
        args.filter = QStringLiteral("Text files (*.txt)|*.txt");
        args.title = AddInstanceSuffix(QStringLiteral("Edit Antenna Notes"));
        args.allowedExts = QStringLiteral("TXT");
        args.helpTopic = QStringLiteral("files.html#notes");
        if (!GetFileSpec(path, args)) {
            return;
        }
    }
    // A second window on the file would save over what the first saved.
    if (frmEditor* shown = TextWindowOn(path)) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    OpenFileInEditor(path, false, false, true, false, false, kNotesHelpId, windowTitle,
                     saveAsOffer);
}
