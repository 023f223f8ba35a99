/*
 * Turns the printed listing of a NEC engine into the calculation's source, load, current, charge
 * and field tables. ReadNecOutputFile opens the listing, lets checkRunStamp look for the current
 * run's stamp, fills the reader's settings from the model and plot state, runs readSections and
 * calls commit only on success. The reader moves forward only, so the sections must be asked for
 * in the order they are printed, and they share one field buffer, one line counter and one end
 * flag. A row that cannot be used throws DamagedListing, which ReadNecOutputFile turns into a
 * result code and a message.
 */
#include "nec/necoutputreader.h"

#include "common/enginecaps.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/tarvoini.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/plotangles.h"
#include "nec/necdecktranslator.h"
#include "nec/necdeckwriter.h"
#include "nec/necoutputjob.h"
#include "nec/resulttables.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"
#include "state/resultstate.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace {

// The printed values are peak values; the tables hold effective ones.
constexpr double kExcitationRootTwo = 1.4142135623731;
// Divides segment currents and charges; the rows of ReadExcitationTable use the double-precision
// constant instead.
constexpr float kRootTwo = 1.414214f;

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Strips spaces and tabs on the left only, so the positions used by the callers refer to the
// returned text and not to the original line.
QString leftTrimmed(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i])) {
        ++i;
    }
    return s.mid(i);
}

// Each pass takes one field starting at s[i]. It ends at the next blank (b) or at a minus inside
// the run (m), whichever comes first. The loop stops after 12 fields because OutFields has no room
// beyond index 12; the rest of the line is ignored.
void splitFields(const QString& line, OutFields& fields, int32_t& count, bool splitFirst,
                 bool splitAtE) {
    const QString s = leftTrimmed(line);
    const qsizetype n = s.size();
    qsizetype i = 0;
    count = 0;
    while (i < n && count < 12) {
        while (i < n && isBlank(s[i])) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        qsizetype b = i + 1;
        while (b < n && !isBlank(s[b])) {
            ++b;
        }
        // The search starts one character after the field's start so that the field's own sign
        // does not cut it. A minus after D or E belongs to the exponent, and the next one is
        // tried: in "1.0E-01-2.0E-01" the minus at 4 is passed over and the one at 7 ends the
        // field, giving "1.0E-01" and "-2.0E-01".
        qsizetype m = s.indexOf(QLatin1Char('-'), i + 1);
        if (m >= 0 && m < b && (s[m - 1] == QLatin1Char('D') || s[m - 1] == QLatin1Char('E'))) {
            m = s.indexOf(QLatin1Char('-'), m + 1);
        }
        ++count;
        QString& field = fields[static_cast<std::size_t>(count)];
        if (m >= 0 && m <= b) {
            // The scan resumes on the minus itself, since it is the sign of the next number; after
            // a blank it resumes one past it.
            field = s.mid(i, m - i);
            i = m;
        } else {
            field = s.mid(i, b - i);
            i = b + 1;
        }
        // Setting count to 2 keeps the later columns at their usual numbers. With splitAtE
        // "12E0.5" becomes "12E" and "0.5", while "12E" stays whole because nothing follows the
        // letter. Without an E, or without splitAtE, "123450.25" becomes "12345" and "0.25".
        if (splitFirst && count == 1) {
            const QString first = field;
            const qsizetype e = first.indexOf(QLatin1Char('E'));
            if (splitAtE && e >= 0) {
                if (e < first.size() - 1) {
                    fields[1] = first.left(e + 1);
                    fields[2] = first.mid(e + 1);
                    count = 2;
                }
            } else if (first.size() > 5) {
                fields[1] = first.left(5);
                fields[2] = first.mid(5);
                count = 2;
            }
        }
    }
}

// A value for a 32-bit table; the listing's extremes stay finite.
float toSng(double v) {
    // NaN has to be caught first: it fails both range comparisons below and would reach the table
    // through the cast.
    if (std::isnan(v)) {
        return 0.0f;
    }
    if (v > FLT_MAX) {
        return FLT_MAX;
    }
    if (v < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(v);
}

}  // namespace

// ---- State ----

NecOutputState& necOutputState() {
    static NecOutputState state;
    return state;
}

// Puts back the default listing name as well as emptying the identification lines, so a different
// name has to be set again afterwards.
void resetNecOutputState() {
    necOutputState() = NecOutputState{};
}

// ---- Fields and numbers ----

void SplitOutFields(const QString& line, OutFields& fields, int32_t& count, bool splitAtE) {
    splitFields(line, fields, count, true, splitAtE);
}

void SplitOutFieldsPlain(const QString& line, OutFields& fields, int32_t& count) {
    splitFields(line, fields, count, false, false);
}

bool IsNumberText(const QString& text) {
    double v = 0;
    return ParseLocalNumber(ToLocalDecimal(text), v);
}

// NaN is turned into 0 because the table readers look for the first data row with "!= 0.0", a test
// that NaN would pass.
double LeadingNumber(const QString& text) {
    double v = 0;
    LeadingDotNumber(leftTrimmed(text), v);
    return std::isnan(v) ? 0.0 : v;
}

bool StrictNumber(const QString& text, double& value) {
    return ParseDotNumber(text, value);
}

// Takes the text between the first "=" and the next blank, with blanks right after the "="
// skipped: "X = 1.05 Y" gives 1.05. That piece must be a number as a whole, so "1.05dB" gives 0.
float ValueAfterEquals(const QString& line) {
    const qsizetype p = line.indexOf(QLatin1Char('='));
    if (p < 0) {
        return 0.0f;
    }
    const QString rest = leftTrimmed(line.mid(p + 1));
    qsizetype e = 0;
    while (e < rest.size() && !isBlank(rest[e])) {
        ++e;
    }
    double v = 0;
    // The negated comparison also refuses NaN, and the bound keeps the cast to float within range.
    if (!StrictNumber(rest.left(e), v) || !(std::fabs(v) <= FLT_MAX)) {
        return 0.0f;
    }
    return v < 0 ? 0.0f : static_cast<float>(v);
}

// With leading set, only a "#" makes the field bad; text without a number at its start then counts
// as 0. Without it the whole text has to be a number.
float ParseFieldNumber(const QString& text, bool leading, bool zeroTiny, bool& bad,
                       int32_t& clipped) {
    bad = false;
    clipped = 0;
    if (text.contains(QLatin1Char('#'))) {
        bad = true;
        return 0.0f;
    }
    double v = 0;
    if (leading) {
        v = LeadingNumber(text);
    } else if (!StrictNumber(text, v)) {
        bad = true;
        return 0.0f;
    }
    // A true zero leaves here, before the test for tiny magnitudes, so that it is not reported as
    // clipped.
    if (v == 0.0) {
        return 0.0f;
    }
    const double sign = v < 0 ? -1.0 : 1.0;
    // Both limits are applied in double, before narrowing. 1e33 lies well within float range, and
    // 1e-40 is still nonzero as a subnormal float, so the sign and the fact that a value was there
    // survive.
    if (std::fabs(v) > 1e33) {
        clipped = 1;
        return static_cast<float>(sign * 1e33);
    }
    if (std::fabs(v) < 1e-40) {
        clipped = -1;
        return zeroTiny ? 0.0f : static_cast<float>(sign * 1e-40);
    }
    return static_cast<float>(v);
}

// ---- The reader's lines and fields ----

QString NecOutputReader::ReadOutLine(bool skipText, int32_t& skipped) {
    // The end flag is raised together with the last line, not by a read after it. A caller that
    // tests endFlag right after a read therefore treats the file's last line as the end, and a
    // table has to be followed by at least one more line.
    skipped = 0;
    while (!endFlag) {
        QString line = file.readLine();
        ++lineNo;
        if (file.atEnd()) {
            endFlag = true;
        }
        if (!skipText) {
            return line;
        }
        const QString t = line.trimmed();
        if (t.isEmpty()) {
            return line;
        }
        const QChar c = t[0];
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
            c == QLatin1Char('-')) {
            return line;
        }
        ++skipped;
    }
    return QString();
}

QString NecOutputReader::ReadOutLine(bool skipText) {
    int32_t skipped = 0;
    return ReadOutLine(skipText, skipped);
}

// On success line holds the heading and the next read gives the line below it. Lines passed over
// cannot be read again, so a heading searched for out of order runs to the end of the file.
bool NecOutputReader::findLine(const QString& text, Qt::CaseSensitivity cs, QString& line) {
    while (!endFlag) {
        line = ReadOutLine(false);
        // The line that ends the file counts as the end, never as a match.
        if (endFlag) {
            return false;
        }
        if (line.contains(text, cs)) {
            return true;
        }
    }
    return false;
}

void NecOutputReader::split(const QString& line, bool splitAtE) {
    SplitOutFields(line, f, count, splitAtE);
}

void NecOutputReader::splitPlain(const QString& line) {
    SplitOutFieldsPlain(line, f, count);
}

// lineNo is the last line read, which is the row being taken apart as long as callers check a row
// before reading the next.
void NecOutputReader::damaged(const QString& what) const {
    throw DamagedListing(what + QStringLiteral(" in line ") + QString::number(lineNo));
}

double NecOutputReader::strict(int k) const {
    double v = 0;
    if (!StrictNumber(f[static_cast<std::size_t>(k)], v)) {
        damaged(QStringLiteral("No number where one is expected"));
    }
    return v;
}

int32_t NecOutputReader::strictInt(int k) const {
    const double v = strict(k);
    // Written as a negated "less than" so that NaN is refused too. The check comes before CLng,
    // which then gets only values that fit 32 bits.
    if (!(std::fabs(v) < 2147483647.0)) {
        damaged(QStringLiteral("Number out of range"));
    }
    return CLng(v);
}

// Must come before the fields of a row are used: the buffer keeps the texts of earlier lines above
// count, so a short row would otherwise silently yield numbers from another row.
void NecOutputReader::needFields(int32_t n, const char* what) const {
    if (count < n) {
        damaged(QStringLiteral("Incomplete row of ") + QLatin1String(what));
    }
}

// ---- Tables of sources, currents and charges ----

std::vector<PortRecord> NecOutputReader::ReadExcitationTable(bool& failed) {
    // Each record holds the segment number in r[0], two complex values as effective numbers in
    // r[1] to r[4], and in r[5] a value only NEC-5 rows supply. The caller must already stand at
    // the table's heading. failed is set only if the listing ends before a first row is found.
    failed = false;
    std::vector<PortRecord> list;
    QString line;
    for (;;) {
        line = ReadOutLine(true);
        if (endFlag) {
            failed = true;
            return list;
        }
        // Titles, blank lines and dashed rules have a leading number of 0 and are passed over
        // until the first row.
        if (LeadingNumber(line) != 0.0 || line.contains(QLatin1Char('*'))) {
            break;
        }
    }
    // The column of the first of the four values; NEC-5 rows have one more column before them.
    // Reading columns n to n + 3 needs 6 fields, or 7 for NEC-5, and a line with fewer ends the
    // table.
    const int n = nec5 ? 4 : 3;
    for (;;) {
        split(line, false);
        if (count < n + 3) {
            break;
        }
        PortRecord r(6, 0.0);
        r[0] = strictInt(2);
        for (int k = 0; k < 4; ++k) {
            r[static_cast<std::size_t>(k) + 1] = lead(n + k) / kExcitationRootTwo;
        }
        if (nec5) {
            // Swaps the two end numbers: 1 becomes 2 and 2 becomes 1.
            r[5] = 3.0 - strict(3);
        }
        list.push_back(std::move(r));
        line = ReadOutLine(false);
        if (line.isEmpty() || endFlag) {
            break;
        }
    }
    return list;
}

// Fills one row per segment: column 1 from the plain rows, columns 2 and 3 from the NEC-4 rows
// marked with an E after the segment number. failed means that the listing ended before the table
// did.
void NecOutputReader::ReadChargeDensities(bool& failed) {
    failed = false;
    VArray<Polar, 2>& q = out.ChargeDensities;
    q.ReDim(1, nSeg, 1, 3);
    QString line;
    if (!findLine(QStringLiteral("CHARGE DENSITIES"), Qt::CaseInsensitive, line)) {
        failed = true;
        return;
    }
    for (;;) {
        line = ReadOutLine(false);
        if (endFlag) {
            failed = true;
            return;
        }
        if (LeadingNumber(line) != 0.0) {
            break;
        }
    }
    // Number of the last plain row. It tells the two marked rows of a segment apart: for "12E",
    // "12", "12E" the first finds previous at 11 and goes to column 2, the plain row sets it to
    // 12, and the last goes to column 3.
    int32_t previous = 0;
    for (;;) {
        split(line, nec4);
        if (nec4 && f[1].contains(QLatin1Char('E'))) {
            // The split leaves the E as the last character of the field, so dropping one character
            // leaves the bare number that strictInt demands.
            f[1].chop(1);
            // A number beyond the model's segments ends the table normally. The test precedes
            // needFields, so such a row need not be complete.
            const int32_t k = strictInt(1);
            if (k > nSeg) {
                return;
            }
            needFields(10, "CHARGE DENSITIES");
            const int place = k == previous ? 3 : 2;
            q(k, place) = Polar{lead(9) / kRootTwo, lead(10)};
        } else {
            const int32_t k = strictInt(1);
            previous = k;
            if (k > nSeg) {
                return;
            }
            // The value pair stands in columns 7 and 8 for NEC-5 and in 9 and 10 otherwise. Only
            // the first of the two is scaled from peak to effective; the second is the angle and
            // stays as printed.
            if (nec5) {
                needFields(8, "CHARGE DENSITIES");
                q(k, 1) = Polar{lead(7) / kRootTwo, lead(8)};
            } else {
                needFields(10, "CHARGE DENSITIES");
                q(k, 1) = Polar{lead(9) / kRootTwo, lead(10)};
            }
        }
        line = ReadOutLine(true);
        if (endFlag) {
            failed = true;
            return;
        }
        if (line.trimmed().isEmpty()) {
            return;
        }
    }
}

// Reads in printed order: network points, input parameters, currents, charges, then the field
// section. Results go to out, apart from the load currents, which pass through the live table for
// a moment. At a lower change level the segment tables are skipped and only the field section is
// read.
int32_t NecOutputReader::readSections() {
    const Description& d = curDesc();
    const DescRec& rec = d.DescRecord;
    const int32_t nSrc = std::max(rec.NSources, int32_t(0));
    const bool external = CEHasCapability(capExternal, -1);

    if (changeState().DescChangeLevel > 2) {
        // Network points and input parameters, for the load currents and the sources.
        std::vector<PortRecord> netPoints;
        std::vector<PortRecord> inputs;
        QString line;
        bool failed = false;
        // The network table is looked for only when the model has networks; searching for a
        // heading that was not printed would use up the whole listing and end in EndOfFile.
        if (CountEngineNetworks(-1, 0) != 0) {
            if (!findLine(QStringLiteral("STRUCTURE EXCITATION DATA AT NETWORK CONNECTION POINTS"),
                          Qt::CaseSensitive, line)) {
                return necout::EndOfFile;
            }
            netPoints = ReadExcitationTable(failed);
            if (failed) {
                return necout::EndOfFile;
            }
        }
        out.SourceResults.ReDim(0, nSrc);
        if (external && necDeckState().DeckHasEXCards) {
            if (!findLine(QStringLiteral("ANTENNA INPUT PARAMETERS"), Qt::CaseSensitive, line)) {
                return necout::EndOfFile;
            }
            inputs = ReadExcitationTable(failed);
            if (failed) {
                return necout::EndOfFile;
            }
        }

        // FillLoadCurrents writes the live table: let it, then keep its work aside.
        {
            CalcResults& live = calcResults();
            // The live loads are parked in kept and put back on both paths, after an exception as
            // well as on success. Without that, a listing that fails further on would have changed
            // the live results already.
            VArray<Polar, 1> kept = std::move(live.LoadResults);
            live.LoadResults = VArray<Polar, 1>();
            try {
                FillLoadCurrents(netPoints, inputs, [&d](int load) {
                    int32_t seg = 0;
                    return NecDeckTranslator::LoadSharesSegment(d, load, seg);
                });
            } catch (...) {
                live.LoadResults = std::move(kept);
                throw;
            }
            out.LoadResults = std::move(live.LoadResults);
            live.LoadResults = std::move(kept);
            out.haveLoadResults = true;
        }

        if (external && !planeWave) {
            // The deck writes every source's EX card first, then the second halves of the split
            // sources in source order: the k-th split source's second half is row nSrc + k.
            auto record = [&](int32_t row) -> const PortRecord& {
                // Rows count from 1. A missing row is reported as damage instead of being read
                // past the end of the vector.
                if (row < 1 || row > static_cast<int32_t>(inputs.size())) {
                    damaged(
                        QStringLiteral("Too few rows in ANTENNA INPUT PARAMETERS for the "
                                       "model's sources, read up to that table"));
                }
                return inputs[static_cast<std::size_t>(row) - 1];
            };
            for (int32_t i = 1; i <= nSrc; ++i) {
                const QString& t = d.SrcType(i);
                if (t == QLatin1String("V") || t == QLatin1String("W")) {
                    const PortRecord& r = record(i);
                    out.SourceResults(i) = Cplx{r[3], r[4]};
                } else if (t == QLatin1String("I") || t == QLatin1String("J")) {
                    const PortRecord& r = record(i);
                    out.SourceResults(i) = Cplx{r[1], r[2]};
                }
            }
            // Counts only the split sources, W and J. With sources V, W, J the first halves are
            // rows 1 to 3, the second half of W is row 4 and that of J is row 5.
            int32_t splitNo = 0;
            for (int32_t i = 1; i <= nSrc; ++i) {
                const QString& t = d.SrcType(i);
                const bool w = t == QLatin1String("W");
                if (!w && t != QLatin1String("J")) {
                    continue;
                }
                ++splitNo;
                const PortRecord& r = record(nSrc + splitNo);
                // A negative second segment position flips the sign of the second half before it
                // is combined. A W source then gets the mean of both halves, a J source their sum.
                const float seg2 = d.ObjPos(objtype::Source, objfield::AbsSeg, 2, i);
                const double h = seg2 < 0.0f ? -1.0 : 1.0;
                Cplx& s = out.SourceResults(i);
                if (w) {
                    s = Cplx{(r[3] * h + s.re) * 0.5, (r[4] * h + s.im) * 0.5};
                } else {
                    s = Cplx{r[1] * h + s.re, r[2] * h + s.im};
                }
            }
        }

        // Segment currents.
        out.SegmentCurrents.ReDim(1, nSeg);
        const QString heading =
            nec5 ? QStringLiteral("- WIRE CURRENTS -") : QStringLiteral("CURRENTS AND LOCATION");
        if (!findLine(heading, Qt::CaseInsensitive, line)) {
            return necout::EndOfFile;
        }
        for (;;) {
            line = ReadOutLine(false);
            if (endFlag) {
                return necout::EndOfFile;
            }
            if (LeadingNumber(line) != 0.0) {
                break;
            }
        }
        // Rows are stored by their position, not by the number printed in them, so exactly nSeg
        // rows must follow without a gap. The first was already read by the search above, hence no
        // read for e = 1.
        for (int32_t e = 1; e <= nSeg; ++e) {
            if (e > 1) {
                line = ReadOutLine(true);
                if (endFlag) {
                    return necout::EndOfFile;
                }
            }
            split(line, false);
            needFields(8, "the currents");
            out.SegmentCurrents(e) = CplxSng{toSng(lead(7) / kRootTwo), toSng(lead(8) / kRootTwo)};
        }

        ReadChargeDensities(failed);
        if (failed) {
            return necout::EndOfFile;
        }
        // Set only once both currents and charges are complete, because commit replaces sources,
        // currents and charges together.
        out.haveSegmentTables = true;
    }

    if (runFieldType == 1) {
        return readFarField();
    }
    if (runFieldType == 2) {
        return readNearField();
    }
    return necout::Read;
}

namespace {

// The run check: -1 when the listing is not this run's, 0 when it ends before its third line
// (own engines), 1 when it is.
int32_t checkRunStamp(NecOutputReader& r) {
    const QString& stamp = necDeckState().RunStamp;
    // An empty stamp cannot tell runs apart: no listing is taken for this run then.
    const bool usable = !stamp.trimmed().isEmpty();
    // Own engines must have the stamp on exactly the third line. For the others it may stand
    // anywhere before the line with "STRUCTURE SPECIFICATION", where the search gives up.
    if (CEHasCapability(capOwnEngine, engineState().CurCEType)) {
        QString line;
        for (int i = 0; i < 3; ++i) {
            if (r.file.atEnd()) {
                return necout::EndOfFile;
            }
            line = r.file.readLine();
            ++r.lineNo;
        }
        return usable && line.trimmed() == stamp ? necout::Read : necout::OtherRun;
    }
    const bool nec5 = engineState().CurCEIsNEC5;
    if (nec5) {
        necOutputState().NEC5OutputIdLines = {};
    }
    while (!r.file.atEnd()) {
        const QString line = r.file.readLine();
        ++r.lineNo;
        if (nec5 && r.lineNo <= 2) {
            necOutputState().NEC5OutputIdLines[static_cast<std::size_t>(r.lineNo - 1)] =
                line.trimmed();
        }
        if (usable && line.trimmed() == stamp) {
            return necout::Read;
        }
        if (line.contains(QLatin1String("STRUCTURE SPECIFICATION"))) {
            break;
        }
    }
    return necout::OtherRun;
}

void commit(const NecOutputReader& r) {
    CalcResults& live = calcResults();
    // A copy, because r is const; the tables are then moved out of the copy into the live results.
    NecOutputTables t = r.out;
    if (t.haveSegmentTables) {
        live.SourceResults = std::move(t.SourceResults);
        live.SegmentCurrents = std::move(t.SegmentCurrents);
        live.ChargeDensities = std::move(t.ChargeDensities);
    }
    if (t.haveLoadResults) {
        live.LoadResults = std::move(t.LoadResults);
    }
    // The run's own record: the driver copies it over the live one once the run succeeded.
    CalcSettingsRecord& s = live.CalcSettingsExchange;
    if (t.haveFarField) {
        live.RawFarField = std::move(t.RawFarField);
        // Without a printed average gain the record keeps the value it had.
        if (t.haveAvgGain) {
            s.AvgGain = t.AvgGain;
        }
        s.FFResultsValid = true;
        plotState().TraceListCount = 0;
    }
    if (t.haveNearField) {
        live.NearFieldData = std::move(t.NearFieldData);
        s.NFMaxField = t.NFMaxField;
        s.NFMaxPoint = t.NFMaxPoint;
        // The values and their maximum are taken over in either case, but they are marked valid
        // only when the table was read to its end.
        if (t.NFTableEnded) {
            s.NFResultsValid = true;
        }
    }
}

}  // namespace

// result and errText are set on every failing path except that an empty file, another run's
// listing and an early end leave errText as it was.
void ReadNecOutputFile(int32_t& result, QString& errText) {
    NecOutputReader r;
    const QString path = GetNecFileFolder() + necOutputState().NecOutputFileName.trimmed();
    int32_t errNo = 0;
    QString openText;
    if (!r.file.open(path, errNo, openText)) {
        result = necout::Unreadable;
        errText = ErrTextQuoted(errNo, openText, false);
        return;
    }
    if (r.file.atEnd()) {
        result = necout::Unreadable;
        return;
    }
    try {
        result = checkRunStamp(r);
        if (result != necout::Read) {
            return;
        }
        const EngineState& es = engineState();
        const Description& d = curDesc();
        r.nec4 = es.CurCEIsNEC4;
        r.nec5 = es.CurCEIsNEC5;
        r.NearZeroThreshold = d.Wavelength * 1e-10f;
        // The stamp may have been the last line. Since checkRunStamp reads from the file directly,
        // the reader's own flag has to be brought up to date before readSections.
        r.endFlag = r.file.atEnd();
        r.planeWave = d.SourceKind == 1;
        r.nSeg = std::max(SumWireSegs(d.DescRecord.NWires, d.WireSegs), int32_t(0));
        r.runFieldType = calcResults().CalcSettings.PatternRequest;

        // Cuts and points per cut of the far-field section.
        SetPatternDims();
        const DescRec& rec = d.DescRecord;
        if (patternView().Is3D && r.runFieldType != 2) {
            QString plotType = rec.PlotTypeLetter.text();
            QString layoutType;
            int32_t nTheta = 0, nPhi = 0, nPoints = 0, nCuts = 0;
            float thetaStart = 0, phiStart = 0, thetaStep = 0, phiStep = 0, a = 0, b = 0;
            GetRPAngles(true, rec.GroundLetter.text(), plotType, rec.StartAngle, rec.EndAngle,
                        rec.GndWaveDist, patternView().ActiveStep, rec.PlotAngle, layoutType,
                        nTheta, nPhi, thetaStart, phiStart, thetaStep, phiStep, nPoints, nCuts, a,
                        b);
            // For a 3-D pattern the grid from GetRPAngles decides how many cuts and points are
            // expected; a near-field run goes to the other branch even when the view is 3-D.
            r.cutCount = nCuts;
            r.pointsPerCut = nPoints;
            r.pattern3D = true;
        } else {
            r.cutCount = 1;
            // The points the run asked for, which the listing holds whatever the plot shows.
            const int32_t asked = calcResults().CalcSettings.FFPointsPerCut;
            r.pointsPerCut = asked > 0 ? asked : patternLayout().NPoints;
            r.pattern3D = false;
        }

        // Any result other than Read skips commit, so the tables gathered so far vanish with r.
        result = r.readSections();
        if (result == necout::Read) {
            commit(r);
        }
    } catch (const DamagedListing& e) {
        result = necout::Unreadable;
        errText = ErrTextQuoted(0, e.text, false);
        LogLine(QStringLiteral("** Damaged NEC output ") + path + QStringLiteral(": ") + e.text);
    } catch (const VBError& e) {
        // A library that cannot be called, or a table the listing does not fit.
        result = necout::Unreadable;
        const QString what = e.description().isEmpty() ? vbErrorText(e.number()) : e.description();
        errText = ErrTextQuoted(
            e.number(), what + QStringLiteral(" in line ") + QString::number(r.lineNo), false);
        LogLine(QStringLiteral("** Error reading NEC output ") + path + QStringLiteral(": ") +
                errText);
    }
}
