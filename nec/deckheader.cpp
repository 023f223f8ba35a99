/*
 * Keeps the wording of a deck's own header lines in shared tables, so that what is written and
 * what is recognised on import cannot drift apart. DeckItemLine builds a line from the key and
 * branch word in DeckItemKinds, and DeckHeaderKinds makes its patterns from the same entries,
 * between two groups of fixed phrases. DeckHeaderKindOf then returns the first entry whose pattern
 * fits a comment. The tables are built on first use and stay unchanged, so references and pointers
 * to their entries remain valid.
 */
#include "nec/deckheader.h"

#include <algorithm>

// DeckHeaderKinds joins these words with "|" straight into a pattern, unescaped, and allows a
// plural "s" after them. An entry holding a character special to regular expressions would change
// what that pattern matches.
const QStringList& DeckNtStandIns() {
    static const QStringList kinds = {QStringLiteral("current source"),
                                      QStringLiteral("parallel connected load"),
                                      QStringLiteral("lossy transmission line"),
                                      QStringLiteral("transformer"), QStringLiteral("L network")};
    return kinds;
}

const std::vector<DeckItemKind>& DeckItemKinds() {
    static const std::vector<DeckItemKind> kinds = [] {
        // Left-out branch arguments become empty strings, and an empty branchWord is what
        // DeckItemLine and DeckHeaderKinds test to see that a kind has no branch lines.
        const auto kind = [](DeckItem item, const char* key, const char* name,
                             const char* branchWord = "", const char* branchName = "") {
            return DeckItemKind{item, QString::fromLatin1(key), QString::fromLatin1(name),
                                QString::fromLatin1(branchWord), QString::fromLatin1(branchName)};
        };
        return std::vector<DeckItemKind>{
            kind(DeckItem::Line, "TL", "line's values"),
            kind(DeckItem::Transformer, "XF", "transformer's values"),
            kind(DeckItem::LNetwork, "LN", "L network's values", "RLC",
                 "L network branch's RLC values"),
            kind(DeckItem::SplitSource, "SRC", "split source's values"),
            kind(DeckItem::Load, "LD", "load's values", "LAP", "Laplace load's coefficients"),
            kind(DeckItem::NetOrientation, "N", "network's orientation"),
            kind(DeckItem::Insulation, "IS", "insulation's values"),
        };
    }();
    return kinds;
}

// Item 1 of kind Line with values "a" and "b" gives "! Tarvo TL #1: a b"; branch 2 of L network 3
// gives "! Tarvo LN #3 RLC 2: " and its values. A change of this layout needs the same change in
// the patterns of DeckHeaderKinds.
QString DeckItemLine(DeckItem item, int i, int branch, const QStringList& values) {
    const std::vector<DeckItemKind>& kinds = DeckItemKinds();
    // The result is used without a test for the end, so a new DeckItem value needs its entry in
    // DeckItemKinds before a line can be made for it.
    const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                   [&](const DeckItemKind& k) { return k.item == item; });
    QString line =
        QStringLiteral("! Tarvo ") + kind->key + QStringLiteral(" #") + QString::number(i);
    // Branch 0 asks for the item's main line. A branch number given for a kind without a branch
    // word is ignored, and the main line results.
    if (branch != 0 && !kind->branchWord.isEmpty()) {
        line += QLatin1Char(' ') + kind->branchWord + QLatin1Char(' ') + QString::number(branch);
    }
    return line + QStringLiteral(": ") + values.join(QLatin1Char(' '));
}

const std::vector<DeckHeaderKind>& DeckHeaderKinds() {
    static const std::vector<DeckHeaderKind> kinds = [] {
        // The anchors make the pattern cover the whole comment, so a user's note that merely
        // quotes one of these phrases stays a note. Alternatives inside a pattern must stand in
        // parentheses, or the anchors would bind to the outer ones only.
        const auto named = [](const QString& name, const QString& pattern, bool saved = true) {
            return DeckHeaderKind{
                name, QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")),
                saved};
        };
        const auto kind = [&](const char* name, const QString& pattern, bool saved = true) {
            return named(QString::fromLatin1(name), pattern, saved);
        };
        std::vector<DeckHeaderKind> list{
            kind("far-away wire of virtual segments",
                 QStringLiteral("! \\*Wire #\\d+ for virtual segments\\.")),
            kind("far-away wire of current sources, stubs and parallel loads",
                 QStringLiteral("! Wire #\\d+ for (I srcs, shorted/open TL, and/or parallel "
                                "loads|shorted/open trans\\. lines and/or parallel loads)\\.")),
            kind("NT cards of stand-ins", QStringLiteral("! NT #\\d+(-\\d+)? (is|are) Tarvo (") +
                                              DeckNtStandIns().join(QLatin1Char('|')) +
                                              QStringLiteral(")s?")),
            kind("split sources counted",
                 QStringLiteral("! \\d+ Tarvo split sources?, each as two EX cards\\.")),
        };
        // The items' own values, each kind as the writer gives it.
        for (const DeckItemKind& k : DeckItemKinds()) {
            // The number is followed by ":" on a main line but by a blank and the branch word on a
            // branch line, so "! Tarvo LN #3 RLC 2: ..." fits the branch entry and not the main
            // one.
            const QString head = QStringLiteral("! Tarvo ") + QRegularExpression::escape(k.key) +
                                 QStringLiteral(" #\\d+");
            list.push_back(named(k.name, head + QStringLiteral(": .*")));
            if (!k.branchWord.isEmpty()) {
                list.push_back(named(k.branchName, head + QLatin1Char(' ') +
                                                       QRegularExpression::escape(k.branchWord) +
                                                       QStringLiteral(" [12]: .*")));
            }
        }
        // The frequency is matched as any run without blanks, so a change in how the number is
        // formatted does not break recognition.
        const std::vector<DeckHeaderKind> rest{
            kind("networks' frequency",
                 QStringLiteral("! Y parameters of lossy lines, transformers and L networks "
                                "hold at \\S+ MHz only\\.")),
            kind("loads' frequency", QStringLiteral("! Trap, Laplace and parallel loads and R "
                                                    "at a given frequency hold at \\S+ MHz "
                                                    "only\\.")),
            kind("insulation's frequency",
                 QStringLiteral("! Insulation loss \\(LD 2 R\\) holds at \\S+ MHz only\\.")),
            kind("stepped diameters uncorrected",
                 QStringLiteral("! Stepped diameters uncorrected: nec2c's numbers differ from "
                                "Tarvo's\\.")),
            kind("permeable wire loss",
                 QStringLiteral("! LD 5 mu r is not read by NEC-2: permeable wire loss "
                                "differs\\.")),
            kind("MININEC-type ground warning",
                 QStringLiteral("! WARNING: MININEC-type ground (will|may) not work properly "
                                "with standard")),
            kind("MININEC-type ground warning, continued", QStringLiteral("!          NEC-4 "
                                                                          "program.*\\.")),
            kind("recording sources",
                 QStringLiteral("! 1\\.E-10 volt sources for recording currents at load "
                                "locations\\."),
                 false),
            kind("double precision networks",
                 QStringLiteral("! Input file data not used by calc engine for some networks\\."),
                 false),
            kind("double precision networks, continued",
                 QStringLiteral("! Separately supplied double precision data used instead\\."),
                 false),
        };
        list.insert(list.end(), rest.begin(), rest.end());
        return list;
    }();
    return kinds;
}

// The pointer leads into the static table: the caller must not delete it and may keep it.
const DeckHeaderKind* DeckHeaderKindOf(const QString& text) {
    const std::vector<DeckHeaderKind>& kinds = DeckHeaderKinds();
    const auto it = std::find_if(kinds.begin(), kinds.end(), [&](const DeckHeaderKind& k) {
        return k.pattern.match(text).hasMatch();
    });
    return it == kinds.end() ? nullptr : &*it;
}
