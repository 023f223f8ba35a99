#include "nec/necimport.h"

#include "common/cp1252.h"
#include "common/decknotes.h"
#include "common/enginecaps.h"
#include "common/filewrite.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/tarvoini.h"
#include "common/vberror.h"
#include "files/fileservices.h"
#include "geometry/geomframe.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/geninsert.h"
#include "model/newdesc.h"
#include "model/plotangles.h"
#include "model/runchecks.h"
#include "model/segtable.h"
#include "model/wireconn.h"
#include "nec/neccardreader.h"
#include "nec/necdecktranslator.h"
#include "nec/necdeckwriter.h"
#include "nec/necimportrun.h"
#include "nec/nectextfile.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/patternlayout.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <set>
#include <utility>
#include <vector>

// ---- Report ---------------------------------------------------------------------------------

NecConversionReport::NecConversionReport() {
    lines(5) = QStringLiteral("         --------------- NEC FILE CONVERSION ---------------");
}

void NecConversionReport::AddReportLine(const QString& line) {
    if (next < kSize) {
        lines(next) = line;
        ++next;
    } else {
        ++dropped;
    }
}

void NecConversionReport::AddReportMessage(int32_t msgNo) {
    VArray<QString, 1> parts;
    int32_t n = 0;
    LoadMsgParts(msgNo, parts, n);
    AddReportLine(parts(1));
}

void NecConversionReport::AddReportMessageLines(int32_t msgNo) {
    VArray<QString, 1> parts;
    int32_t n = 0;
    LoadMsgParts(msgNo, parts, n);
    for (int i = 1; i <= n; ++i) {
        AddReportLine(parts(i));
    }
}

void NecConversionReport::AddReportJoined(int32_t msgNo, const QStringList& values) {
    VArray<QString, 1> parts;
    int32_t n = 0;
    LoadMsgParts(msgNo, parts, n);
    QString text;
    for (int i = 1; i <= n; ++i) {
        text += parts(i);
        if (i - 1 < values.size() && i < n) {
            text += values[i - 1];
        }
    }
    AddReportLine(text);
}

QStringList NecConversionReport::used() const {
    QStringList out;
    for (int i = 1; i <= next && i <= kSize; ++i) {
        out << lines(i);
    }
    if (dropped > 0) {
        out << QString::number(dropped) +
                   (dropped == 1 ? QStringLiteral(" more report line was left out.")
                                 : QStringLiteral(" more report lines were left out."));
    }
    return out;
}

// ---- Working values of one import -------------------------------------------------------------

int32_t necWhole(float v) {
    if (!std::isfinite(v)) {
        return 0;
    }
    const double r = std::nearbyint(static_cast<double>(v));
    if (r > 2147483647.0) {
        return 2147483647;
    }
    if (r < -2147483647.0) {
        return -2147483647;
    }
    return static_cast<int32_t>(r);
}

NecImportRun::NecImportRun(const NecImportOptions& o, const PhysConstants& pc, Description& desc,
                           NecImportStaged& s)
    : opt(o), c(pc), d(desc), st(s) {}

QString QuotedCard(const QString& mnemonic, const QString& fieldText) {
    const qsizetype bang = fieldText.indexOf(QLatin1Char('!'));
    const QString card = mnemonic + QLatin1Char(' ') + fieldText.left(bang).trimmed().left(60);
    const QString remark = bang < 0 ? QString() : fieldText.mid(bang + 1).trimmed();
    return remark.isEmpty()
               ? card
               : card + QStringLiteral("   (remark: ") + remark.left(40) + QLatin1Char(')');
}

QString NecImportRun::cardLine() const {
    return QuotedCard(mnemonic, fieldText);
}

void NecImportRun::notTranslated() {
    report.AddReportLine(QStringLiteral("Not Translated: ") + cardLine());
}

void NecImportRun::limitReached() {
    report.AddReportLine(QStringLiteral("Following card would pass the limit of ") +
                         QString::number(seg.limit) + QStringLiteral(" segments:"));
    notTranslated();
}

void NecImportRun::ReportCardsLeftOut(NecTextFile& file, NecCardReader& reader,
                                      const QString& ender, int32_t& lineCounter) {
    QStringList cards;
    QString mn;
    QString line;
    VArray<float, 1> v;
    VArray<QString, 1> t;
    int32_t n = 0;
    bool lastIsEnd = false;
    while (!file.atEnd()) {
        try {
            reader.ReadCardLine(file, mn, line, lineCounter);
        } catch (const VBError&) {
            break;
        }
        if (mn.isEmpty() || mn == QLatin1String("CM") || mn == QLatin1String("CE")) {
            continue;
        }
        reader.SplitCardFields(line, mn, v, t, n);
        cards << QuotedCard(mn, line);
        lastIsEnd = mn == QLatin1String("EN");
    }
    // The EN that ends the deck is no card left out.
    if (lastIsEnd) {
        cards.removeLast();
    }
    if (cards.isEmpty()) {
        return;
    }
    const bool afterEnd = ender == QLatin1String("EN");
    report.AddReportLine(
        ender + QStringLiteral(": ") + QString::number(cards.size()) +
        (cards.size() == 1 ? QStringLiteral(" card follows") : QStringLiteral(" cards follow")) +
        (afterEnd ? QStringLiteral(", which nec2c does not read either; Tarvo leaves out:")
                  : QStringLiteral(", which nec2c runs as well; Tarvo leaves out:")));
    // A few by name: the lines after them in the report count more.
    constexpr qsizetype kNamed = 10;
    for (qsizetype i = 0; i < cards.size() && i < kNamed; ++i) {
        report.AddReportLine(QStringLiteral("Not Translated: ") + cards[i]);
    }
    if (cards.size() > kNamed) {
        report.AddReportLine(QStringLiteral("... and ") + QString::number(cards.size() - kNamed) +
                             QStringLiteral(" more."));
    }
}

// ---- The translator ---------------------------------------------------------------------------

namespace {

// nec2c's frequency for a deck without FR: 1 m by its own speed of light, 299.8 m/us.
float Nec2cFreqMHz(float fr) {
    return fr > 0.0f ? fr : 299.8f;
}

bool isOneOf(const QString& m, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (m == QLatin1String(n)) {
            return true;
        }
    }
    return false;
}

const QRegularExpression kWholeNumber(
    QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([EeDd][+-]?\\d+)?$"));

// A field nec2c stops at: a character beyond digits, signs and (but in a whole number) the point
// and the exponent's E. The first such character, a null one where there is none.
QChar nec2cRefusedChar(const QString& field, bool whole) {
    const QString allowed =
        whole ? QStringLiteral("0123456789+-") : QStringLiteral("0123456789+-.eE");
    const auto bad =
        std::find_if(field.begin(), field.end(), [&](QChar ch) { return !allowed.contains(ch); });
    return bad == field.end() ? QChar() : *bad;
}

bool nec2cRefuses(const QString& field, bool whole) {
    return !nec2cRefusedChar(field, whole).isNull();
}

// A card's fields as nec2c takes them, each from its first digit, sign or point on, with what
// the card reader trims off a field's ends (a form feed glued to a number) left in.
QStringList nec2cFieldTexts(const QString& fieldText) {
    static const QRegularExpression separators(QStringLiteral("[ ,\t]+"));
    QStringList fields;
    for (const QString& word : fieldText.split(separators, Qt::SkipEmptyParts)) {
        const auto first = std::find_if(word.begin(), word.end(), [](QChar ch) {
            return QStringLiteral("0123456789+-.").contains(ch);
        });
        if (first != word.end()) {
            fields << word.mid(first - word.begin());
        }
    }
    return fields;
}

// A line's control characters by name: a quote shows what stands in the line.
QString visibleText(const QString& text) {
    QString out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == u'\t') {
            out += QStringLiteral("<TAB>");
        } else if (u == u'\f') {
            out += QStringLiteral("<FF>");
        } else if (u == u'\r') {
            out += QStringLiteral("<CR>");
        } else if (u < 0x20 || u == 0x7f) {
            out += QStringLiteral("<0x%1>").arg(int(u), 2, 16, QLatin1Char('0'));
        } else {
            out += ch;
        }
    }
    return out;
}

// Where nec2c stops at a card for its mnemonic (among the structure's cards, which GE ends, or
// after them), its error; empty where it reads the card. IS and CW, which nec2c does not know
// either, are read here as the NEC versions that have them read them.
QString nec2cLabelError(const QString& m, bool afterStructure) {
    if (m.size() < 2) {
        return afterStructure ? QStringLiteral(
                                    "COMMAND DATA CARD ERROR: CARD'S MNEMONIC CODE TOO SHORT OR "
                                    "MISSING")
                              : QStringLiteral(
                                    "GEOMETRY DATA CARD ERROR: CARD'S MNEMONIC CODE TOO SHORT OR "
                                    "MISSING");
    }
    if (isOneOf(m, {"IS", "CW"})) {
        return QString();
    }
    if (afterStructure) {
        return isOneOf(m, {"CP", "EK", "EN", "EX", "FR", "GD", "GN", "KH", "LD", "NE",
                           "NH", "NT", "NX", "PL", "PQ", "PT", "RP", "TL", "WG", "XQ"})
                   ? QString()
                   : QStringLiteral("FAULTY DATA CARD LABEL AFTER GEOMETRY SECTION");
    }
    return isOneOf(m,
                   {"GA", "GC", "GE", "GF", "GH", "GM", "GR", "GS", "GW", "GX", "SC", "SM", "SP"})
               ? QString()
               : QStringLiteral("GEOMETRY DATA CARD ERROR");
}

// The first valid wire card of pass 1.
bool validWireCard(const QString& m, const VArray<float, 1>& v, int32_t fields) {
    if (m == QLatin1String("GW")) {
        return fields >= 9 && v(2) > 0.0f && v(9) > 0.0f &&
               !(v(3) == v(6) && v(4) == v(7) && v(5) == v(8));
    }
    if (m == QLatin1String("GA")) {
        return fields >= 6;
    }
    if (m == QLatin1String("GH")) {
        return fields >= 8;
    }
    if (m == QLatin1String("CW")) {
        return fields >= 11;
    }
    return false;
}

}  // namespace

QString ExTypeLetter(int32_t type) {
    const EngineState& e = engineState();
    switch (type) {
        case 0:
            return QStringLiteral("V");
        case 1:
        case 2:
        case 3:
            return QStringLiteral("P");
        case 4:
            return e.CurCEIsNEC5 ? QStringLiteral("I") : QString();
        case 5:
            return e.CurCEIsNEC5 ? QString() : QStringLiteral("V");
        case 6:
            return e.CurCEIsNEC4 ? QStringLiteral("I") : QString();
        default:
            return QString();
    }
}

namespace {

// The cut a pattern card asked for is stored as the description's range, and the plots take
// their range from the description: a cut that covers its plot's whole circle is the full
// range, a shorter one a partial range of the same angles, so that the engine's table and the
// plot agree on the points.
void KeepOneRange(DescRec& r, bool is3D) {
    if (is3D) {
        return;
    }
    const QString g = r.GroundLetter.text();
    const QString type = r.PlotTypeLetter.text();
    float fullStart = 0.0f;
    float fullStop = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    SetPlotAngleRange(QStringLiteral("F"), g, type, fullStart, fullStop, a, b);
    const bool beyondGround = g != QLatin1String("F") && type == QLatin1String("E") &&
                              (r.StartAngle > 180.0f || r.EndAngle > 180.0f);
    if (beyondGround || r.EndAngle - r.StartAngle >= fullStop - fullStart - 0.001f ||
        CountPlotPoints(r.StartAngle, r.EndAngle, r.Step2D, false) < 2) {
        r.RangeLetter = "F";
        r.StartAngle = fullStart;
        r.EndAngle = fullStop;
    } else {
        r.RangeLetter = "P";
    }
}

// nec2c starts its loads anew at an LD card that does not follow an LD card, its sources at such
// an EX and its lines and networks at such a TL or NT: a group of them that another card ends
// gives way to the next group of the kind. PT, PQ and PL cards, blank lines and '#' lines end
// no group.
struct DroppedGroupCard {
    int32_t laterGroupLine = 0;
    int32_t endLine = 0;
    QString endCard;
};

int cardGroupKind(const QString& m) {
    if (m == QLatin1String("LD")) {
        return 0;
    }
    if (m == QLatin1String("EX")) {
        return 1;
    }
    return m == QLatin1String("TL") || m == QLatin1String("NT") ? 2 : -1;
}

std::map<int32_t, DroppedGroupCard> droppedGroupCards(
    const std::vector<std::pair<int32_t, QString>>& cards, std::set<int32_t>& groupStarts) {
    std::map<int32_t, DroppedGroupCard> dropped;
    std::array<std::vector<int32_t>, 3> group;
    std::array<std::pair<int32_t, QString>, 3> ended;
    int lastKind = -1;
    for (const auto& [line, m] : cards) {
        if (m.isEmpty() || m.startsWith(QLatin1Char('#')) || isOneOf(m, {"PT", "PQ", "PL"})) {
            continue;
        }
        const int kind = cardGroupKind(m);
        if (lastKind >= 0 && kind != lastKind) {
            ended[size_t(lastKind)] = {line, m};
        }
        if (kind >= 0 && kind != lastKind) {
            groupStarts.insert(line);
            for (const int32_t before : group[size_t(kind)]) {
                dropped[before] = {line, ended[size_t(kind)].first, ended[size_t(kind)].second};
            }
            group[size_t(kind)].clear();
        }
        if (kind >= 0) {
            group[size_t(kind)].push_back(line);
        }
        lastKind = kind;
    }
    return dropped;
}

}  // namespace

void NecDeckTranslator::ReadNecDeck(const NecImportOptions& options, const PhysConstants& c,
                                    bool& failed, Description& d, NecImportStaged& staged) {
    failed = true;
    NecImportRun run(options, c, d, staged);
    NecCardReader reader;
    const EngineState& eng = engineState();

    // Decks with bare LF line ends are read through a converted copy. A file of the user's by
    // the copy's name stays, and the copy takes the next name free for it.
    QString path = options.fileSpec;
    QString copyPath = options.tempPath + QStringLiteral(".NU");
    if (!options.skipUnixCheck) {
        constexpr int kCopyNames = 10;
        for (int k = 1;; ++k) {
            try {
                ConvertUnixLineEnds(options.fileSpec, copyPath, run.converted);
                break;
            } catch (const VBError&) {
                const QFileInfo there(copyPath);
                const bool nameTaken =
                    (there.exists() || there.isSymLink()) && !IsOwnFile(copyPath);
                if (!nameTaken || k == kCopyNames) {
                    fileState().StartupReportKind = 0;
                    return;
                }
                copyPath = options.tempPath + QString::number(k) + QStringLiteral(".NU");
            }
        }
        if (run.converted) {
            path = copyPath;
        }
    }
    auto dropCopy = [&]() {
        if (run.converted) {
            RemoveOwnFile(OwnRoad::NecImportScratch, copyPath);
        }
    };

    NecTextFile file;
    int32_t errNo = 0;
    QString errText;
    if (!file.open(path, errNo, errText)) {
        dropCopy();
        fileState().StartupReportKind = 0;
        return;
    }

    VArray<float, 1> values(1, NecCardReader::kMaxFields);
    VArray<QString, 1> texts(1, NecCardReader::kMaxFields);
    int32_t fields = 0;
    int32_t lineCounter = 0;
    QString line;
    QString mn;

    // A card begun with a blank is passed over, as nec2c passes over it.
    bool indented = false;
    // Where the runs stand: nec2c computes at each run card with the cards read so far, so that
    // a card after a run changes nothing that run computes. The description is the model of one
    // run, the first with a source (a run before any EX computes no numbers); the cards between
    // it and the last run change only later runs and are left out. And whether the deck has its
    // EN.
    int32_t firstRunLine = 0;
    int32_t modelRunLine = 0;
    int32_t lastRunLine = 0;
    QString lastRunCard;
    // The FR card the model run computes at: the last one before it.
    int32_t runFrLine = 0;
    QString runFrText;
    bool enSeen = false;
    // The cards after the GE, for nec2c's groups of loads, sources and lines.
    std::vector<std::pair<int32_t, QString>> commandCards;
    try {
        bool runsEnded = false;
        bool geRead = false;
        bool sourceRead = false;
        int32_t frBeforeFirst = 0;
        QString frBeforeFirstText;
        while (!file.atEnd() && !enSeen) {
            reader.ReadCardLine(file, mn, line, lineCounter, &indented);
            if (indented) {
                continue;
            }
            if (geRead && !runsEnded) {
                commandCards.emplace_back(lineCounter, mn);
            }
            geRead = geRead || mn == QLatin1String("GE");
            if (modelRunLine == 0 && mn == QLatin1String("FR")) {
                runFrLine = lineCounter;
                runFrText = line;
                if (firstRunLine == 0) {
                    frBeforeFirst = lineCounter;
                    frBeforeFirstText = line;
                }
            }
            sourceRead = sourceRead || mn == QLatin1String("EX");
            if (!runsEnded && isOneOf(mn, {"RP", "NE", "NH", "XQ"})) {
                firstRunLine = firstRunLine == 0 ? lineCounter : firstRunLine;
                if (modelRunLine == 0 && sourceRead) {
                    modelRunLine = lineCounter;
                }
                lastRunLine = lineCounter;
                lastRunCard = mn;
            }
            runsEnded = runsEnded || isOneOf(mn, {"XQ", "NX"});
            enSeen = mn == QLatin1String("EN");
        }
        // No run has a source: the first is the one nec2c computes, with nothing to give.
        if (modelRunLine == 0 && firstRunLine != 0) {
            modelRunLine = firstRunLine;
            runFrLine = frBeforeFirst;
            runFrText = frBeforeFirstText;
        }
    } catch (const VBError&) {
    }
    // A group that begins after the model run drops nothing that run uses.
    std::erase_if(commandCards,
                  [&](const auto& card) { return modelRunLine > 0 && card.first > modelRunLine; });
    std::set<int32_t> groupStarts;
    const std::map<int32_t, DroppedGroupCard> droppedCards =
        droppedGroupCards(commandCards, groupStarts);
    file.seek(1);
    lineCounter = 0;
    // A card that changes what nec2c computes, read after the model run: that run does not use
    // it.
    const auto afterModelRun = [&](const QString& m, int32_t lineNo) {
        return modelRunLine > 0 && lineNo > modelRunLine &&
               isOneOf(m, {"LD", "FR", "EX", "GN", "GD", "TL", "NT", "EK", "KH"});
    };

    // Pass 1: a valid wire card before the first XQ, NX or EN card.
    bool valid = false;
    while (!file.atEnd()) {
        reader.ReadCardLine(file, mn, line, lineCounter, &indented);
        const QString asWritten = line;
        int32_t rangeField = 0;
        reader.SplitCardFields(line, mn, values, texts, fields, &rangeField);
        if (!indented && isOneOf(mn, {"XQ", "NX", "EN"})) {
            break;
        }
        if (!indented && rangeField == 0 && validWireCard(mn, values, fields)) {
            valid = true;
            break;
        }
        // A deck refused for want of a wire names the first wire card it could not use, so a
        // typing error is told from a file that is no deck at all.
        if (staged.unreadWireCard.isEmpty() && isOneOf(mn, {"GW", "GA", "GH", "CW"})) {
            staged.unreadWireCard =
                QStringLiteral("Line ") + QString::number(lineCounter) +
                (indented ? QStringLiteral(" begins with a blank, so that nec2c passes it over: ")
                          : QStringLiteral(" could not be read as a wire: ")) +
                asWritten.trimmed();
        }
    }
    // Pass 2: the GE card.
    bool geFound = false;
    while (valid && !file.atEnd()) {
        reader.ReadCardLine(file, mn, line, lineCounter, &indented);
        if (indented) {
            continue;
        }
        if (mn == QLatin1String("GE")) {
            geFound = true;
            break;
        }
        if (isOneOf(mn, {"XQ", "NX", "EN"})) {
            break;
        }
    }
    // Pass 3: what the program cards hold.
    float freq3 = 0.0f;
    bool frSeen = false;
    bool exVI = false;
    bool exPlane = false;
    bool wgSeen = false;
    while (valid && !file.atEnd()) {
        reader.ReadCardLine(file, mn, line, lineCounter, &indented);
        if (indented) {
            continue;
        }
        if (afterModelRun(mn, lineCounter) || droppedCards.contains(lineCounter)) {
            continue;
        }
        const QString raw = line;
        auto split = [&]() {
            QString t = raw;
            reader.SplitCardFields(t, mn, values, texts, fields);
            return t;
        };
        // A card refused for a number out of range adds nothing here; the translation names it.
        if (isOneOf(mn, {"LD", "FR", "GD", "EX"})) {
            QString t = raw;
            int32_t rangeField = 0;
            reader.SplitCardFields(t, mn, values, texts, fields, &rangeField);
            if (rangeField != 0) {
                continue;
            }
        }
        if (mn == QLatin1String("LD")) {
            const QString t = split();
            const float type = values(1);
            NecLoadCard card{values, t};
            if (type >= 0.0f && type <= 3.0f) {
                run.ld03Seen = true;
                run.lumpedCards.push_back(card);
            } else if (type == 4.0f) {
                run.ld4Seen = true;
                run.lumpedCards.push_back(card);
            } else if (type == 5.0f) {
                if (fields < 6) {
                    card.values(6) = 1.0f;
                }
                bool ok = false;
                card.conductivity = texts(5).toDouble(&ok);
                if (!ok) {
                    card.conductivity = values(5);
                }
                run.lossCards.push_back(card);
            }
        } else if (mn == QLatin1String("FR")) {
            if (!frSeen && lineCounter < runFrLine) {
                // The later one may be a frequency neither computes at.
                VArray<float, 1> later;
                VArray<QString, 1> laterTexts;
                int32_t laterFields = 0;
                QString laterText = runFrText;
                reader.SplitCardFields(laterText, mn, later, laterTexts, laterFields);
                run.report.AddReportLine(
                    QStringLiteral("Line ") + QString::number(lineCounter) +
                    QStringLiteral(": FR followed by another FR card before the run (line ") +
                    QString::number(runFrLine) +
                    (later(5) > 0.0f
                         ? QStringLiteral("): nec2c computes at the later one, and so does Tarvo: ")
                         : QStringLiteral("): nec2c takes the later one, where it computes no "
                                          "numbers; Tarvo takes neither (see line ") +
                               QString::number(runFrLine) + QStringLiteral("): ")) +
                    QuotedCard(mn, split()));
            } else if (!frSeen) {
                frSeen = true;
                split();
                freq3 = Nec2cFreqMHz(values(5));
                if (!(values(5) > 0.0f)) {
                    run.report.AddReportLine(
                        QStringLiteral("Line ") + QString::number(lineCounter) +
                        QStringLiteral(": FR at ") + QString::number(double(values(5))) +
                        QStringLiteral(" MHz, where nec2c computes no numbers (at 0 MHz it "
                                       "prints NaN, below 0 it never ends); Tarvo takes ") +
                        QString::number(double(freq3)) +
                        QStringLiteral(" MHz, as for a deck without FR."));
                }
                run.frSteps = necWhole(MaxSng(values(2), 1.0f));
                if (values(2) > 1.0f) {
                    run.report.AddReportMessage(211);
                }
            } else {
                run.report.AddReportLine(QStringLiteral("Not Translated: ") +
                                         QuotedCard(mn, split()));
            }
        } else if (mn == QLatin1String("GD")) {
            if (eng.CurCEIsNEC5) {
                split();
                if (values(1) != -1.0f) {
                    run.nec5Ground = true;
                }
            }
        } else if (mn == QLatin1String("EX")) {
            split();
            const QString letter = ExTypeLetter(necWhole(values(1)));
            exVI = exVI || letter == QLatin1String("V") || letter == QLatin1String("I");
            exPlane = exPlane || letter == QLatin1String("P");
        } else if (mn == QLatin1String("WG")) {
            wgSeen = true;
        } else if (mn == QLatin1String("NX")) {
            if (wgSeen && !run.gfSeen && !file.atEnd()) {
                reader.ReadCardLine(file, mn, line, lineCounter);
                if (mn == QLatin1String("GF")) {
                    run.gfSeen = true;
                    continue;
                }
            }
            break;
        } else if (isOneOf(mn, {"XQ", "EN"})) {
            break;
        }
    }

    if (!valid) {
        file.close();
        dropCopy();
        fileState().StartupReportKind = 0;
        return;
    }
    failed = false;
    staged.startupReport = staged.startupReport || fileState().StartupReportKind == 1;

    run.seg.Create(options.segmentLimit);

    // Comments: the title and the antenna notes.
    file.seek(1);
    lineCounter = 0;
    int64_t firstCardPos = 1;
    QString title;
    QString notes = ReadNecComments(path, &file, firstCardPos, title, lineCounter, &run.markers);
    // nec2c refuses a deck that starts with an editor's byte-order mark, and one whose comments
    // lack their CE: it reads the first card as a comment there.
    if (file.hasByteOrderMark()) {
        run.report.AddReportLine(
            QStringLiteral("Line 1: the deck starts with a byte-order mark (an editor's mark of "
                           "UTF-8 text), at which nec2c stops (GEOMETRY DATA CARD ERROR); Tarvo "
                           "reads the deck past it. Save it without the mark for nec2c."));
    }
    {
        file.seek(1);
        int32_t n = 0;
        QString text;
        QString mnemonic;
        bool comment = false;
        bool ended = false;
        while (!file.atEnd() && !ended) {
            reader.ReadCardLine(file, mnemonic, text, n);
            if (mnemonic == QLatin1String("CM") || mnemonic == QLatin1String("CE")) {
                comment = true;
                ended = mnemonic == QLatin1String("CE");
            } else if (!mnemonic.isEmpty()) {
                break;
            }
        }
        // nec2c reads one comment block: a CM or CE right after its CE is read as the first
        // card of the structure, and stops it.
        while (ended && !file.atEnd()) {
            reader.ReadCardLine(file, mnemonic, text, n);
            if (mnemonic == QLatin1String("CM") || mnemonic == QLatin1String("CE")) {
                run.report.AddReportLine(
                    QStringLiteral("Line ") + QString::number(n) + QStringLiteral(": ") + mnemonic +
                    QStringLiteral(" after the comments' CE, which nec2c reads as the structure's "
                                   "first card and stops at (GEOMETRY DATA CARD ERROR); Tarvo "
                                   "puts its text in the notes. Delete it, or move it above the "
                                   "CE, for nec2c."));
                break;
            }
            if (!mnemonic.isEmpty()) {
                break;
            }
        }
        if (comment && !ended) {
            run.report.AddReportLine(
                QStringLiteral("Line ") + QString::number(n) +
                QStringLiteral(": the comments end without a CE card, so that nec2c takes this "
                               "card for a comment and stops (INCORRECT LABEL FOR A COMMENT "
                               "CARD); Tarvo reads it as a card. Put CE above it for nec2c: ") +
                QuotedCard(mnemonic, text.mid(2)));
        }
    }
    // nec2c reads 133 bytes of a line and the rest as a line of its own, a card it stops at
    // unless the rest is blank: the first such line is named. (The reader ends a card other than
    // CM or CE where nec2c does, so it is a comment that is found here; the card is named where
    // it is read.)
    {
        file.seek(1);
        int32_t n = 0;
        QString text;
        QString mnemonic;
        while (!file.atEnd() && mnemonic != QLatin1String("EN")) {
            reader.ReadCardLine(file, mnemonic, text, n);
            const QByteArray bytes = file.isUtf8() ? text.toUtf8() : toCp1252OrUtf8(text);
            constexpr qsizetype kNec2cLine = 133;
            if (bytes.size() > kNec2cLine && !bytes.mid(kNec2cLine).trimmed().isEmpty()) {
                // A rest begun with a blank is passed over, one begun with CM is one more
                // comment; any other stops nec2c.
                const QByteArray rest = bytes.mid(kNec2cLine);
                const bool comments = mnemonic == QLatin1String("CM");
                const bool passed = rest.startsWith(' ');
                const bool comment = !passed && comments && rest.left(2).toUpper() == "CM";
                const QString nec2cDoes =
                    passed    ? QStringLiteral("passes over the rest, which begins with a blank")
                    : comment ? QStringLiteral("reads the rest as a comment of its own")
                              : QStringLiteral("the rest as a card of its own, at which it stops");
                run.report.AddReportLine(
                    QStringLiteral("Line ") + QString::number(n) + QStringLiteral(": ") +
                    QString::number(bytes.size()) +
                    QStringLiteral(" characters, of which nec2c reads 133 and ") + nec2cDoes +
                    QStringLiteral("; Tarvo reads the whole line") +
                    (passed || comment ? QStringLiteral(": ")
                                       : QStringLiteral(". Shorten it for nec2c: ")) +
                    text.left(60) + QStringLiteral("..."));
                break;
            }
        }
    }
    // A comment put among the cards stops nec2c there; its text is kept with the notes.
    {
        file.seek(firstCardPos);
        int32_t n = std::max(0, lineCounter - 1);
        QString text;
        QString mnemonic;
        while (!file.atEnd()) {
            try {
                reader.ReadCardLine(file, mnemonic, text, n);
            } catch (const VBError&) {
                break;
            }
            if (mnemonic == QLatin1String("EN")) {
                break;
            }
            if (mnemonic != QLatin1String("CM") && mnemonic != QLatin1String("CE")) {
                continue;
            }
            QString comment = text.mid(2);
            if (comment.startsWith(QLatin1Char(' '))) {
                comment.remove(0, 1);
            }
            notes += comment + QStringLiteral("\r\n");
            run.report.AddReportLine(QStringLiteral("Line ") + QString::number(n) +
                                     QStringLiteral(": ") + mnemonic +
                                     QStringLiteral(" among the cards, where nec2c stops reading "
                                                    "the deck; its text goes to the notes: ") +
                                     comment);
        }
    }
    if (!notes.isEmpty()) {
        QString notesPath;
        QString notesName;
        GetNotesFileName(options.fileSpec, options.tempPath, notesPath, notesName);
        // Replaced whole, and only notes the program wrote: a file the user put there stays.
        QString err = OwnReplaceRefusal(OwnRoad::DeckNotes, notesPath);
        if (err.isEmpty() && SaveWholeFile(notesPath, toCp1252OrUtf8(notes), &err)) {
            RecordOwnFile(notesPath);
            staged.notesPath = notesPath;
        } else {
            LogLine(QStringLiteral("** Unable to write the notes file ") + notesPath +
                    QStringLiteral(": ") + err);
            run.report.AddReportLine(QStringLiteral("The comments stay in the deck only: ") +
                                     notesPath + QStringLiteral(" was not written (") + err +
                                     QStringLiteral(")."));
        }
    }
    if (!run.markers.longTitle.isEmpty()) {
        run.report.AddReportLine(
            QStringLiteral("CM: The title holds the first ") + QString::number(title.size()) +
            QStringLiteral(" characters of the deck's first comment; the notes begin with the "
                           "whole comment: ") +
            run.markers.longTitle);
    }

    if (run.markers.stampLine != 0) {
        const auto lines = [](int32_t n, const char* one, const char* more) {
            return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : more);
        };
        QString text = QStringLiteral("CM: Tarvo's stamp is comment ") +
                       QString::number(run.markers.stampLine) +
                       QStringLiteral(
                           " of the deck, not the third after the title and an empty "
                           "comment: the deck is read as Tarvo's own");
        if (run.markers.movedHeaderLines > 0) {
            text += QStringLiteral("; ") +
                    lines(run.markers.movedHeaderLines, "header line", "header lines") +
                    QStringLiteral(" above the stamp read as Tarvo's header");
        }
        if (run.markers.movedNotes > 0) {
            text += QStringLiteral("; ") +
                    lines(run.markers.movedNotes, "other comment", "other comments") +
                    QStringLiteral(" above it put first in the notes");
        }
        run.report.AddReportLine(text + QLatin1Char('.'));
    }

    // A far-away wire whose segments carry a load other than the one that keeps them apart is
    // not the program's stand-in any more: it comes in as a wire, and what stands on it as its
    // cards give it, which is what nec2c computes.
    for (int32_t* tag : {&run.markers.hostTag, &run.markers.virtTag}) {
        const int32_t far = *tag;
        if (far != 0 && std::any_of(run.lumpedCards.begin(), run.lumpedCards.end(),
                                    [&](const NecLoadCard& card) {
                                        return necWhole(card.values(2)) == far &&
                                               !run.isFarLoadCard(card);
                                    })) {
            run.report.AddReportLine(
                QStringLiteral("LD: Wire #") + QString::number(far) +
                QStringLiteral(", a far-away wire of this Tarvo deck, carries a load it was not "
                               "written with: it comes in as a wire, with what stands on it as "
                               "its cards give it."));
            *tag = 0;
        }
    }

    const float freq = Nec2cFreqMHz(freq3);
    staged.curFreqMHz = freq;

    SetNewDescDefaults(options.fileSpec.left(30), d, options.def3DStep, false);
    DescRec& r = d.DescRecord;
    // A deck of ours says the title even when it is empty.
    if (!title.isEmpty() || run.markers.ownDeck) {
        r.Title = title;
    }
    staged.nearField = nearFieldState();
    staged.activeStep = r.Step2D;
    // The import's plot settings: a full-range 2D azimuth plot.
    staged.is3D = false;
    r.RangeLetter = "F";
    r.PlotTypeLetter = "A";
    r.PlotAngle = 0.0f;
    r.GndWaveDist = 0.0f;
    {
        float start = r.StartAngle;
        float stop = r.EndAngle;
        SetPlotAngleRange(QStringLiteral("F"), r.GroundLetter.text(), staged.plotTypeLetter, start,
                          stop, staged.plotStart, staged.plotStop);
    }

    if (run.converted) {
        run.report.AddReportLine(
            QStringLiteral("Unix-style file will be converted to DOS style when saving."));
    }
    if (!exVI) {
        DescArrayTools().ResizeSources(d, 0, false);
        if (!exPlane) {
            run.report.AddReportLine(QStringLiteral("Warning: No valid EX card found."));
        }
    }
    if (!geFound) {
        run.report.AddReportLine(QStringLiteral("Warning: No valid GE card found."));
    }
    r.FreqMHz = freq;

    // Pass 5: the translation.
    bool loadCardsRead = false;
    bool structureEnded = false;
    bool nec2cStopped = false;
    // Cards after the model run left out, and which groups they begin anew for later runs.
    int32_t cardsLeftBetweenRuns = 0;
    std::array<bool, 3> groupInForce{};
    std::array<bool, 3> groupMetAfterRun{};
    for (const auto& [cardLine, m] : commandCards) {
        if (const int kind = cardGroupKind(m); kind >= 0) {
            groupInForce[size_t(kind)] = true;
        }
    }
    // Tag 0 names segments by their number; another tag is a wire's.
    const auto tagOnAWire = [&](int32_t tag) {
        bool found = tag == 0;
        for (int32_t i = 1; i <= run.seg.NecSegCount && !found; ++i) {
            found = run.seg.NecSegTable(1, i) == tag;
        }
        return found;
    };
    file.seek(firstCardPos);
    // The comment reader counted the first card, which is read again here.
    lineCounter = std::max(0, lineCounter - 1);
    while (!file.atEnd() && !run.terminated) {
        int32_t rangeField = 0;
        int32_t emptyFields = 0;
        int32_t passedOver = 0;
        QString beyond;
        reader.ReadCardLine(file, mn, line, lineCounter, &indented, &beyond);
        const QString asWritten = line;
        reader.SplitCardFields(line, mn, values, texts, fields, &rangeField, &emptyFields,
                               &passedOver);
        if (!indented && !beyond.trimmed().isEmpty()) {
            // nec2c drops the first character after the card and reads the rest as a card of
            // its own, passing over one begun with a blank.
            const QString rest = beyond.mid(1);
            const bool restRead = !rest.trimmed().isEmpty() && !rest.startsWith(QLatin1Char(' '));
            run.report.AddReportLine(
                QStringLiteral("Line ") + QString::number(lineCounter) +
                QStringLiteral(" runs past column %1, where nec2c ends a card: it does not read "
                               "\"")
                    .arg(NecCardReader::kCardColumns) +
                beyond.trimmed().left(40) +
                (restRead ? QStringLiteral("\" as part of it but as a card of its own, which Tarvo "
                                           "passes over: ")
                          : QStringLiteral("\", and Tarvo neither: ")) +
                mn + QLatin1Char(' ') + line.left(60));
        }
        if (indented) {
            run.report.AddReportLine(QStringLiteral("Line ") + QString::number(lineCounter) +
                                     QStringLiteral(": a card begun with a blank, which nec2c "
                                                    "passes over without a word; Tarvo too: ") +
                                     QuotedCard(mn, line));
            continue;
        }
        // A card nec2c does not know, or does not take where it stands: it stops there and
        // computes nothing. The first such card is named.
        QString labelError = !mn.isEmpty() && !isOneOf(mn, {"CM", "CE"}) && !nec2cStopped
                                 ? nec2cLabelError(mn, structureEnded)
                                 : QString();
        // nec2c reads a card's numbers before its mnemonic: a number it refuses is its error.
        const int32_t nec2cFields = NecCardReader::Nec2cFieldCount(mn);
        const QStringList asRead = nec2cFieldTexts(asWritten.mid(2));
        const auto fieldAsRead = [&](int i) {
            return asRead.size() == fields ? asRead[i - 1] : texts(i);
        };
        const bool stopNamed = !labelError.isEmpty();
        for (int i = 1; stopNamed && i <= std::min(fields, nec2cFields); ++i) {
            const bool whole = i <= NecCardReader::Nec2cWholeFields(mn);
            const QChar bad = nec2cRefusedChar(fieldAsRead(i), whole);
            if (!bad.isNull()) {
                labelError =
                    (structureEnded ? QStringLiteral("COMMAND") : QStringLiteral("GEOMETRY")) +
                    QStringLiteral(" DATA CARD \"") + visibleText(mn) +
                    QStringLiteral("\" ERROR: NON-NUMERICAL CHARACTER '") + visibleText(bad) +
                    (whole ? QStringLiteral("' IN INTEGER FIELD")
                           : QStringLiteral("' IN FLOAT FIELD"));
                break;
            }
        }
        if (!labelError.isEmpty()) {
            nec2cStopped = true;
            const bool known = nec2cLabelError(mn, !structureEnded).isEmpty();
            QString what;
            QString tarvo = QStringLiteral("Tarvo reads it");
            if (!known) {
                what = QStringLiteral("\"") + visibleText(asWritten).left(60) +
                       QStringLiteral("\" is no card nec2c knows");
                tarvo = QStringLiteral("Tarvo passes it over");
            } else if (mn == QLatin1String("GE")) {
                what = QStringLiteral("a second GE, after the structure's cards have ended");
                tarvo = QStringLiteral("Tarvo reads on past it");
            } else if (structureEnded) {
                what = mn + QStringLiteral(" after the GE that ends the structure's cards");
            } else {
                what = mn + QStringLiteral(
                                " among the structure's cards, before the GE that ends "
                                "them");
                if (isOneOf(mn, {"LD", "FR", "RP", "TL"})) {
                    tarvo = QStringLiteral("Tarvo leaves it out");
                }
            }
            run.report.AddReportLine(
                QStringLiteral("Line ") + QString::number(lineCounter) + QStringLiteral(": ") +
                what + QStringLiteral(": nec2c stops at it (") + labelError +
                QStringLiteral(") and runs nothing after it; ") + tarvo + QLatin1Char('.'));
        }
        structureEnded = structureEnded || mn == QLatin1String("GE");
        if (passedOver > 0 && passedOver <= nec2cFields) {
            run.report.AddReportLine(QStringLiteral("Line ") + QString::number(lineCounter) +
                                     QStringLiteral(": text before a number, or without one, is "
                                                    "passed over, a remark after \"!\" too, and "
                                                    "its numbers read, as nec2c reads them: ") +
                                     mn + QLatin1Char(' ') + line.left(60));
        }
        if (emptyFields > 0) {
            run.report.AddReportLine(QStringLiteral("Line ") + QString::number(lineCounter) +
                                     QStringLiteral(": an empty field between commas is no field "
                                                    "to nec2c, and the numbers after it move up, "
                                                    "as nec2c reads them: ") +
                                     QuotedCard(mn, line));
        }
        // A control character in the mnemonic is quoted by name.
        run.mnemonic = visibleText(mn);
        run.fieldText = line;
        const QString at =
            QStringLiteral("Line ") + QString::number(lineCounter) + QStringLiteral(": ");
        if (afterModelRun(mn, lineCounter)) {
            if (lineCounter > lastRunLine) {
                run.report.AddReportLine(at + mn + QStringLiteral(" after the deck's last run (") +
                                         lastRunCard + QStringLiteral(" on line ") +
                                         QString::number(lastRunLine) +
                                         QStringLiteral("): nec2c has computed before it reads "
                                                        "the card, and no run uses it; Tarvo "
                                                        "leaves it out too:"));
                run.notTranslated();
                continue;
            }
            // The first card of a group after the run takes the place of the group that run uses.
            const int kind = cardGroupKind(mn);
            const bool replaces =
                kind >= 0 && groupInForce[size_t(kind)] && !groupMetAfterRun[size_t(kind)];
            if (kind >= 0) {
                groupMetAfterRun[size_t(kind)] = true;
            }
            ++cardsLeftBetweenRuns;
            run.report.AddReportLine(
                at + mn + QStringLiteral(" between two runs: nec2c computes the run on line ") +
                QString::number(modelRunLine) +
                QStringLiteral(" without it and the later ones with it") +
                (replaces ? QStringLiteral(", in place of the ") +
                                (kind == 2 ? QStringLiteral("TL/NT") : mn) +
                                QStringLiteral(" cards above line ") + QString::number(modelRunLine)
                          : QString()) +
                QStringLiteral("; Tarvo computes only the run on line ") +
                QString::number(modelRunLine) + QLatin1Char(':'));
            run.notTranslated();
            continue;
        }
        const auto dropped = droppedCards.find(lineCounter);
        const bool groupDropped = dropped != droppedCards.end();
        if (!groupDropped && lineCounter > firstRunLine && lineCounter < modelRunLine &&
            isOneOf(mn, {"LD", "FR", "EX", "GN", "GD", "TL", "NT", "EK", "KH"})) {
            // The first run has no source: the model is a later one, which computes with it.
            const bool leftOut = (mn == QLatin1String("GD") && run.rpRead) ||
                                 (mn == QLatin1String("FR") && lineCounter != runFrLine);
            run.report.AddReportLine(
                at + mn + QStringLiteral(" between two runs: nec2c computes the run on line ") +
                QString::number(firstRunLine) +
                QStringLiteral(", which has no source and gives no numbers, without it and the "
                               "later ones with it; Tarvo computes the run on line ") +
                QString::number(modelRunLine) +
                (leftOut ? QStringLiteral(", without it: ") : QStringLiteral(", with it: ")) +
                QuotedCard(mn, line));
        }
        // A run before the model one has no source and gives no pattern: its RP (a cliff, a cut)
        // is not the model's, whose own RP or a later one is read.
        if (mn == QLatin1String("RP") && lineCounter < modelRunLine) {
            run.report.AddReportLine(at +
                                     QStringLiteral("RP of a run with no source, for which "
                                                    "nec2c gives no numbers; Tarvo computes "
                                                    "the run on line ") +
                                     QString::number(modelRunLine) +
                                     QStringLiteral(" and leaves it out:"));
            run.notTranslated();
            continue;
        }
        // A pattern Tarvo takes from a later run than its model, which nec2c computes with the
        // cards left out above.
        if (mn == QLatin1String("RP") && !run.rpRead && cardsLeftBetweenRuns > 0) {
            run.report.AddReportLine(
                at + QStringLiteral("RP of a later run than the one on line ") +
                QString::number(modelRunLine) +
                QStringLiteral(": nec2c computes this pattern with the cards between them named "
                               "above; Tarvo's pattern is that of the run on line ") +
                QString::number(modelRunLine) + QStringLiteral(", without them."));
        }
        // nec2c stops at a load whose segments end before they start or whose tag no wire has.
        if (mn == QLatin1String("LD") && fields >= 1 && values(1) >= 0.0f) {
            const int32_t tag = necWhole(values(2));
            const int32_t from = necWhole(values(3));
            const int32_t thru = necWhole(values(4));
            const bool tagFound = tagOnAWire(tag);
            QString fault;
            if (thru != 0 && from > thru) {
                fault = QStringLiteral("the load's segments end before they start (%1 to %2)")
                            .arg(from)
                            .arg(thru);
            } else if (!tagFound) {
                fault = QStringLiteral("the load's tag %1 is no wire's").arg(tag);
            }
            const int32_t last = thru == 0 ? from : thru;
            if (fault.isEmpty() && tag == 0 && last > run.seg.NecSegCount && !groupDropped) {
                // It writes past its table of loads.
                run.report.AddReportLine(
                    at +
                    QStringLiteral("the load's segments run past the last one, %1 (to %2): nec2c "
                                   "aborts on the deck and computes nothing; Tarvo leaves it "
                                   "out: ")
                        .arg(run.seg.NecSegCount)
                        .arg(last) +
                    QuotedCard(mn, line));
            }
            // The range is refused as the card is read, the tag when the first run loads it.
            if (!fault.isEmpty()) {
                run.report.AddReportLine(
                    at + fault +
                    (thru != 0 && from > thru
                         ? QStringLiteral(": nec2c stops at the card (DATA FAULT ON LOADING "
                                          "CARD) and runs nothing after it")
                         : QStringLiteral(": nec2c stops at the deck's first run (LOADING DATA "
                                          "CARD ERROR, NO SEGMENT HAS AN ITAG = %1) and computes "
                                          "nothing")
                               .arg(tag)) +
                    QStringLiteral("; Tarvo leaves it out: ") + QuotedCard(mn, line));
            }
        }
        // A voltage source on a tag no wire has stops nec2c as it reads the card.
        if (mn == QLatin1String("EX") && fields >= 2 && (values(1) == 0.0f || values(1) == 5.0f)) {
            const int32_t tag = necWhole(values(2));
            if (!tagOnAWire(tag)) {
                run.report.AddReportLine(
                    at +
                    QStringLiteral("the source's tag %1 is no wire's: nec2c stops at the card (NO "
                                   "SEGMENT HAS AN ITAG OF %1) and runs nothing after it; Tarvo "
                                   "leaves it out: ")
                        .arg(tag) +
                    QuotedCard(mn, line));
            }
        }
        if (groupStarts.contains(lineCounter)) {
            loadCardsRead = false;
        }
        if (mn == QLatin1String("LD") && fields >= 1 && values(1) == -1.0f && loadCardsRead &&
            !groupDropped) {
            run.report.AddReportLine(at + QStringLiteral("LD -1 after loads: NEC-2 drops the loads "
                                                         "above it, nec2c gives wrong numbers "
                                                         "(neither with nor without them); Tarvo "
                                                         "leaves the card out and keeps the "
                                                         "loads. Delete the card, or the loads, "
                                                         "for nec2c."));
        }
        loadCardsRead =
            loadCardsRead || (mn == QLatin1String("LD") && fields >= 1 && values(1) >= 0.0f);
        if (groupDropped) {
            const DroppedGroupCard& g = dropped->second;
            // Short enough for one line of the report.
            run.report.AddReportLine(
                at + mn + QStringLiteral(" before the ") + g.endCard + QStringLiteral(" on line ") +
                QString::number(g.endLine) +
                QStringLiteral(
                    ", which ends its group: nec2c uses only the last unbroken group of ") +
                (mn == QLatin1String("LD") || mn == QLatin1String("EX") ? mn
                                                                        : QStringLiteral("TL/NT")) +
                QStringLiteral(" cards (from line ") + QString::number(g.laterGroupLine) +
                QStringLiteral(") and drops this one; so does Tarvo:"));
            run.notTranslated();
            continue;
        }
        // A number no 32-bit float holds would come in as the largest one and wreck the run: the
        // card is not read. The numbers of the cards that end the deck are not used.
        if (rangeField != 0 && !isOneOf(mn, {"XQ", "NX", "EN"})) {
            // In a whole number nec2c stops at the exponent's E before it could overflow.
            const QChar bad = rangeField <= NecCardReader::Nec2cWholeFields(mn)
                                  ? nec2cRefusedChar(fieldAsRead(rangeField), true)
                                  : QChar();
            run.report.AddReportLine(
                QStringLiteral("Line ") + QString::number(lineCounter) + QStringLiteral(": \"") +
                texts(rangeField) +
                (bad.isNull()
                     ? QStringLiteral("\" is beyond the largest number a card may hold (3.4E+38):")
                     : QStringLiteral("\" is a number nec2c refuses: it stops at this card "
                                      "(NON-NUMERICAL CHARACTER '") +
                           visibleText(bad) +
                           QStringLiteral("' IN INTEGER FIELD) and runs nothing after it; Tarvo "
                                          "leaves it out, beyond the largest number a card may "
                                          "hold (3.4E+38):")));
            run.notTranslated();
            continue;
        }
        // The card is read anyway, as the Fortran NEC-2 reads a D exponent or a point in a whole
        // number, but a mistyped number is named so the user can find it; where nec2c stops at
        // the card, the deck runs in nec2c no more, which is named with nec2c's own error.
        for (int i = 1; i <= fields && !stopNamed; ++i) {
            const bool whole = i <= NecCardReader::Nec2cWholeFields(mn);
            const QString field = fieldAsRead(i);
            const bool refused = i <= nec2cFields && nec2cRefuses(field, whole);
            if (!texts(i).isEmpty() && (refused || !kWholeNumber.match(texts(i)).hasMatch())) {
                QString said = QStringLiteral("\" is not a number and reads as ");
                if (refused) {
                    const QChar bad = nec2cRefusedChar(field, whole);
                    said = QStringLiteral("\" is a number nec2c refuses") +
                           (bad == QLatin1Char('\f') ? QStringLiteral(" for its form feed")
                            : bad.unicode() < 0x20   ? QStringLiteral(" for its control character")
                                                     : QString()) +
                           QStringLiteral(": it stops at this card (NON-NUMERICAL CHARACTER '") +
                           visibleText(bad) +
                           (whole ? QStringLiteral("' IN INTEGER FIELD")
                                  : QStringLiteral("' IN FLOAT FIELD")) +
                           QStringLiteral(") and runs nothing after it; Tarvo reads it as ");
                }
                run.report.AddReportLine(QStringLiteral("Line ") + QString::number(lineCounter) +
                                         QStringLiteral(": \"") + visibleText(field) + said +
                                         QString::number(double(values(i))) + QStringLiteral(": ") +
                                         QuotedCard(mn, visibleText(line)));
                break;
            }
        }
        run.values = values;
        run.texts = texts;
        run.fields = fields;
        run.lineNo = lineCounter;
        run.TranslateCard();
        if (run.placementResult != 0) {
            run.report.AddReportLine(
                run.placementResult == 1
                    ? QStringLiteral("Tarvo cannot place an object at the specified location.")
                    : QStringLiteral("Invalid object placement specification."));
            run.notTranslated();
            run.placementResult = 0;
        }
        if (run.secondMediumField > 0) {
            run.EnterSecondMedium();
            run.secondMediumField = 0;
        }
    }
    if (run.terminated) {
        run.ReportCardsLeftOut(file, reader, mn, lineCounter);
    }
    file.close();
    dropCopy();

    // The loads need every wire and its segments.
    BuildSegTable(r.NWires, d.WireSegs, d.WireSegRange);
    CalcWireLengths(r.NWires, d.WireEnds, d.WireLength, 0, 0);
    run.RestoreStandIns();
    run.TranslateWireLossCards();
    run.TranslateLumpedLoads();
    run.FinishStandIns();
    run.ReportMirroredLoads();

    if ((run.excitationKinds & 3) == 3) {
        run.report.AddReportLine(
            QStringLiteral("EX: V and plane wave types found. Analysis set to last type found."));
    }
    if (!run.terminated) {
        run.report.AddReportMessage(226);
    }
    if (!enSeen) {
        run.report.AddReportLine(
            QStringLiteral("EN: the deck ends without its EN card: nec2c computes the runs it "
                           "asks for and then stops with an error (CARD'S MNEMONIC CODE TOO "
                           "SHORT OR MISSING); Tarvo reads the deck as ended there. Add EN as "
                           "the last card for nec2c."));
    }
    run.CheckGroundCards();
    KeepOneRange(r, staged.is3D);

    // Positions from the absolute segments.
    for (int t = 1; t <= 6; ++t) {
        const int32_t n = ObjectCount(t, r);
        const int32_t ends = ObjectEndCount(t, false);
        for (int i = 1; i <= n; ++i) {
            for (int e = 1; e <= ends; ++e) {
                if (t == objtype::TLine && GetStubEndCode(i, e, d.ObjPos) != 0) {
                    continue;
                }
                const int w = static_cast<int>(d.ObjPos(t, objfield::Wire, e, i));
                const int h = static_cast<int>(d.ObjPos(t, objfield::AbsSeg, e, i));
                d.ObjPos(t, objfield::PosPct, e, i) =
                    (w >= 1 && w <= r.NWires && h >= 1) ? AbsSegToPosPct(d, h, w, false) : 0.0f;
            }
        }
    }
    run.ApplySplitPositions();
    if (r.GroundLetter == "P") {
        DescArrayTools().ResizeMedia(d, 0, false);
    }

    staged.report = run.report.used();
}

// ---- Front end ------------------------------------------------------------------------------

void ImportNecFile(const QString& fileSpec, bool& failed, int32_t& refreshStatus,
                   int32_t& prepareStatus, QString* unreadWireCard) {
    NecImportOptions options;
    options.skipUnixCheck =
        GetSpecialOptionOf(QStringLiteral("NoUnixCk")).toText().trimmed().toUpper() ==
        QLatin1String("TRUE");
    options.segmentLimit = MaxSegments();
    options.snapTol = TrigSnapTol();
    options.def3DStep = cfg().Def3DStep;
    options.defGndDielC = cfg().DGEps;
    options.defGndCond = cfg().DGSig;
    options.fileSpec = fileSpec;
    options.tempPath = workFileNames().tempFilePath;
    const PhysConstants c = GetPhysConstants();

    NecImportStaged staged;
    staged.plotTypeLetter = patternLayout().PlotTypeLetter;
    staged.startupReport = fileState().StartupReportKind == 1;

    // What the translation may touch before it is known to have succeeded.
    const NearFieldState nearBefore = nearFieldState();
    const CalcState calcBefore = calcState();
    const ChangeState changeBefore = changeState();
    const int32_t reportKindBefore = fileState().StartupReportKind;

    Description work;
    failed = true;
    prepareStatus = 0;
    try {
        NecDeckTranslator::ReadNecDeck(options, c, failed, work, staged);
    } catch (const VBError& e) {
        LogLine(QStringLiteral("** Error ") + QString::number(e.number()) +
                QStringLiteral(" importing ") + fileSpec + QStringLiteral(": ") + e.description());
        failed = true;
    } catch (const std::exception& e) {
        LogLine(QStringLiteral("** Error importing ") + fileSpec + QStringLiteral(": ") +
                QString::fromLocal8Bit(e.what()));
        failed = true;
    }
    if (failed) {
        nearFieldState() = nearBefore;
        calcState() = calcBefore;
        changeState() = changeBefore;
        fileState().StartupReportKind = reportKindBefore == 1 ? 0 : reportKindBefore;
        LogLine(QStringLiteral("Unable to read ") + fileSpec +
                QStringLiteral(". File is missing or defective."));
        if (unreadWireCard) {
            *unreadWireCard = staged.unreadWireCard;
        }
        return;
    }

    // The whole deck was read: it becomes the description, with the notes its comments gave
    // and no others.
    curDesc() = std::move(work);
    {
        QString notesPath;
        QString notesName;
        GetNotesFileName(fileSpec, options.tempPath, notesPath, notesName);
        if (!notesName.isEmpty()) {
            // Notes beside the deck are the user's file, not a working one.
        } else if (staged.notesPath.isEmpty()) {
            DropDeckNotes(notesPath);
        } else {
            NoteDeckNotesFromDeck(notesPath, fileSpec,
                                  NecDeckTranslator::CommentHeadDigest(fileSpec));
        }
    }
    nearFieldState() = staged.nearField;
    CalcState& cs = calcState();
    cs.CurFreqMHz = staged.curFreqMHz;
    EndDescKernelOverride();
    if (staged.extKernelSet) {
        cs.ExtKernelFlag = staged.extKernelFlag;
    }
    PatternView& view = patternView();
    view.Is3D = staged.is3D;
    view.ActiveStep = staged.activeStep;
    view.PlotStart = staged.plotStart;
    view.PlotStop = staged.plotStop;
    patternLayout().PlotTypeLetter = staged.plotTypeLetter;

    PrepareLoadArgs args;
    VArray<int32_t, 1> virtMap;
    const float askedElevation = curDesc().DescRecord.PlotAngle;
    PrepareLoadedDesc(curDesc(), args, virtMap);
    prepareStatus = 0;

    // Over ground an azimuth cut below the horizon is taken at the same angle above it. nec2c
    // goes by theta as typed: past kNec2cLastThetaOverGround it gives no field at all; a negative
    // theta it computes, as the cut above the horizon the program shows.
    if (const DescRec& r = curDesc().DescRecord;
        r.PlotTypeLetter == "A" && !staged.is3D && r.PlotAngle != askedElevation &&
        90.0f - askedElevation > kNec2cLastThetaOverGround) {
        staged.report << QStringLiteral("RP: elevation ") + GeneralFormSng(askedElevation, true) +
                             QStringLiteral(" deg (theta ") +
                             GeneralFormSng(90.0f - askedElevation, true) +
                             QStringLiteral(
                                 ") looks into the ground, where nec2c gives no field "
                                 "(every gain -999.99 dB); Tarvo's azimuth cut over "
                                 "ground takes elevation ") +
                             GeneralFormSng(r.PlotAngle, true) +
                             QStringLiteral(" deg, above it, instead.");
    }

    // The program's runs take a chain of stepped diameters corrected, which nec2c does not: the
    // numbers the user had from nec2c on this deck are not the program's.
    if (SteppedWiresUncorrected(curDesc())) {
        staged.report << QStringLiteral(
            "Stepped diameters: the stepped-diameter correction is on, and Tarvo's runs take the "
            "wires of different diameters joined end to end as one wire of a single diameter and "
            "adjusted length. nec2c reads this deck uncorrected: its numbers differ from "
            "Tarvo's.");
    }
    // The heading names the imported description, so it is made once that is in place.
    const QStringList heading = fileServices().MakeListHeading();
    for (int i = 0; i < 4 && i < heading.size() && i < staged.report.size(); ++i) {
        staged.report[i] = heading[i];
    }

    FileState& fs = fileState();
    if (staged.startupReport) {
        fs.StartupReportKind = 1;
        fs.HeldImportReport = staged.report;
    } else {
        fs.StartupReportKind = 0;
        ShowImportReport(1, staged.report);
    }
    bool refreshFailed = false;
    FinishDescLoad(false, 0, refreshFailed);
    refreshStatus = refreshFailed ? -1 : 0;
}
