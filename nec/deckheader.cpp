#include "nec/deckheader.h"

#include <algorithm>

const QStringList& DeckNtStandIns() {
    static const QStringList kinds = {QStringLiteral("current source"),
                                      QStringLiteral("parallel connected load"),
                                      QStringLiteral("lossy transmission line"),
                                      QStringLiteral("transformer"), QStringLiteral("L network")};
    return kinds;
}

const std::vector<DeckHeaderKind>& DeckHeaderKinds() {
    static const std::vector<DeckHeaderKind> kinds = [] {
        const auto kind = [](const char* name, const QString& pattern, bool saved = true) {
            return DeckHeaderKind{
                QString::fromLatin1(name),
                QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")), saved};
        };
        const auto item = [&](const char* name, const char* key) {
            return kind(name, QStringLiteral("! Tarvo ") + QLatin1String(key) +
                                  QStringLiteral(" #\\d+: .*"));
        };
        return std::vector<DeckHeaderKind>{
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
            item("line's values", "TL"),
            item("transformer's values", "XF"),
            item("L network's values", "LN"),
            kind("L network branch's RLC values", QStringLiteral("! Tarvo LN #\\d+ RLC [12]: .*")),
            item("split source's values", "SRC"),
            item("load's values", "LD"),
            kind("Laplace load's coefficients", QStringLiteral("! Tarvo LD #\\d+ LAP [12]: .*")),
            item("network's orientation", "N"),
            item("insulation's values", "IS"),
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
    }();
    return kinds;
}

const DeckHeaderKind* DeckHeaderKindOf(const QString& text) {
    const std::vector<DeckHeaderKind>& kinds = DeckHeaderKinds();
    const auto it = std::find_if(kinds.begin(), kinds.end(), [&](const DeckHeaderKind& k) {
        return k.pattern.match(text).hasMatch();
    });
    return it == kinds.end() ? nullptr : &*it;
}
