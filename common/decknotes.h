#pragma once

#include <QByteArray>
#include <QString>

// Beside the in-memory record of which deck a working notes file was written for: the notes read
// from a deck's comments are noted on disk too, so that a later session (after a kill) can tell
// them from notes typed since.

// The notes were just read from the deck's comments, or written into them; commentsRead is a
// digest of those comments as they then stood.
void NoteDeckNotesFromDeck(const QString& notesPath, const QString& deckPath,
                           const QByteArray& commentsRead = {});
// The digest NoteDeckNotesFromDeck noted for the notes of deckPath, typed since or not; empty
// when none was noted for that deck.
QByteArray DeckCommentsNotesWereReadFrom(const QString& notesPath, const QString& deckPath);
// The deck whose comments the file still holds as they were written (unchanged since), else empty.
QString DeckOfUntouchedNotes(const QString& notesPath);
// The notes were kept in a file of their own (keptPath), outside the deck: a later start keeps
// them no second time.
void NoteDeckNotesKeptIn(const QString& notesPath, const QString& keptPath);
// That file, while the working file is as it was when they were kept and the file is there; else
// empty.
QString DeckNotesKeptIn(const QString& notesPath);
// A restored session takes back the notes of the deck it restores when they are that deck's
// untouched comments. True when it did.
bool TakeBackDeckNotes(const QString& notesPath, const QString& deckPath);
// The deck a working notes file was written for (this session) or read from (as noted on disk),
// whether or not typed since; empty when neither says.
QString DeckOfNotesFile(const QString& notesPath);
