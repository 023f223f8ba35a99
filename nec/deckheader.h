#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

// The header lines the deck writer gives a deck of ours, one entry per kind: they name the
// far-away wires, the NT cards that stand in for items NEC-2 lacks and the items' own values,
// and what the cards hold at one frequency only. The import knows a header line by these
// patterns; a kind written but not listed here would be taken for a note.
struct DeckHeaderKind {
    QString name;                // what the line is
    QRegularExpression pattern;  // over the line after "CM "
    bool saved = true;           // written in a saved deck, not only in an engine's input
};
const std::vector<DeckHeaderKind>& DeckHeaderKinds();
// The kind of a comment (the text after "CM "); nullptr when it is none of the writer's.
const DeckHeaderKind* DeckHeaderKindOf(const QString& text);

// The items an NT card of a deck of ours stands in for, as its header line names them, in the
// order the deck gives their cards.
const QStringList& DeckNtStandIns();
