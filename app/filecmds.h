#pragma once

#include "common/vvariant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// The Control Center's Open, Add and Save As commands: the description file dialogs, the reader
// or writer of the file's kind (record, block, NEC deck) and what the user is told.

// Opens (or, in add mode, adds) a description: the named file, or the one chosen in the open
// dialog when name is Null. status 0 when read; cancelled when the user stopped it. A failed
// open leaves the description and its file name as they were and has told the user;
// reportFailure is then false, so that the caller does not tell it again.
void OpenDescriptionFile(const VVariant& name, bool addMode, int32_t auxFlags, int32_t& status,
                         bool& cancelled, bool& reportFailure);
// A request that replaces what the windows show may still be given up in its question or its open
// dialog: while one of these stands, its work runs once, right before a description or trace the
// user picked in the dialog is read (not for one named, nor when nothing was picked).
class BeforePickedFileIsRead {
public:
    explicit BeforePickedFileIsRead(std::function<void()> work);
    ~BeforePickedFileIsRead();
    BeforePickedFileIsRead(const BeforePickedFileIsRead&) = delete;
    BeforePickedFileIsRead& operator=(const BeforePickedFileIsRead&) = delete;
};
void RunBeforePickedFileIsRead();
// Saves the description under a name chosen in the save dialog: a NEC deck for ".NEC", the
// block format for ".QX1" where allowed, else the record format. failed: nothing written (the
// user was told why); the current file name is then unchanged.
void SaveDescriptionFileAs(bool& cancelled, bool& failed);
// The notes of the current description (sourceNotes) follow it to newDescPath; where that name
// has other notes the user decides unless replaceWithoutAsking (the notes of LAST.QX: notes there
// go only when the program carried them there, and nothing replaces a folder, a pipe or a link by
// that name). Cancel sets cancelled and changes no file; notes that cannot be read are reported
// and left alone.
void CarryNotesFile(const QString& sourceNotes, const QString& newDescPath, bool& cancelled,
                    bool replaceWithoutAsking);

// The notes of a description read from a NEC deck live in the instance folder, and reading the
// deck again makes them anew from its comment cards. NoteDescNotes remembers them as they are
// once a description is opened or saved; leaving the description (another opened, the exit, the
// session end) with notes changed since then asks whether to keep them in the deck (its comment
// cards written anew with them, its other cards left as they are), or, with nobody to ask or a
// deck that cannot take them, keeps them in a file of their own, told at the next start. Cancel
// (where mayCancel, also after a deck refused them) sets cancelled: the caller stays. keepOnNo
// (an open, which carries no notes anywhere; an exit, whose LAST.QX may not be written or not take
// them): No keeps them in a file of their own too.
void NoteDescNotes();
void KeepChangedNecNotes(bool mayCancel, bool& cancelled, bool keepOnNo = false);
// Forgets what NoteDescNotes noted (tests).
void ForgetNotedDescNotes();
// The leave whose question the user answered with Leave Them (notes no folder keeps) did not
// happen: the next leave asks again.
void GiveBackNotesLeft();
// A leave a request made with a deck's notes no folder took, which went along into path (LAST.txt
// beside the LAST.QX written): they are not lost, and the loss recorded for them is taken back.
void TakeBackNotesLossKeptIn(const QString& path);
// Saving a copy under a name the description does not keep (the save before an open) notes the
// copy's notes: putBack gives the description at hand what was noted of its own when this was
// made. While one lives, notes typed for a deck that the copy does not take stay the deck's, to be
// asked about when it is left.
class NotedDescNotesKept {
public:
    NotedDescNotesKept();
    ~NotedDescNotesKept();
    NotedDescNotesKept(const NotedDescNotesKept&) = delete;
    NotedDescNotesKept& operator=(const NotedDescNotesKept&) = delete;
    void putBack() const;

private:
    bool m_noted;
    QString m_descPath;
    QString m_notesPath;
    QByteArray m_hash;
    QByteArray m_deckComments;
};

// A text window on a deck's working notes file must not outlive the deck: the next deck's notes
// take that file, and a save there would write the old text over them. ask puts the window's own
// question about a changed text when the deck is left (false: Cancel); release closes the window
// once another description took the deck's place (replaced), or takes back the No given to ask.
// Installed with the windows; without them there is no window.
struct NotesWindowHooks {
    std::function<bool(const QString& notesPath, bool mayCancel)> ask;
    std::function<void(const QString& notesPath, bool replaced)> release;
};
void setNotesWindowHooks(NotesWindowHooks hooks);
