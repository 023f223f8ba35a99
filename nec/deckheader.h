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

// The items whose own values a header line gives ("! Tarvo TL #1: ..."), beside the cards that
// give nec2c the item in part or at one frequency.
enum class DeckItem { Line, Transformer, LNetwork, SplitSource, Load, NetOrientation, Insulation };
struct DeckItemKind {
    DeckItem item;
    QString key;         // after "Tarvo "
    QString name;        // what the line is, as DeckHeaderKinds names it
    QString branchWord;  // the word of a branch's line (an L network's RLC), "" none
    QString branchName;
};
const std::vector<DeckItemKind>& DeckItemKinds();
// The header line (the text after "CM ") that gives item i of a kind its values; branch 1 or 2:
// the line of that branch, for a kind that has branches.
QString DeckItemLine(DeckItem item, int i, int branch, const QStringList& values);
