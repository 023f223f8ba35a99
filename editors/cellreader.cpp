/*
 * Finds the value of one grid cell by choosing a table of the description from the menu type and
 * the column, and converts stored figures to the units on display. A helper for each kind of
 * window answers Empty for a column it does not know. The stepped-diameter view shares the helper
 * of the Wires window but takes its corrected geometry and status words from the GridEnvironment.
 * Formatting of numbers is mostly left to CellDisplayText, which the caller applies to the
 * returned value as a separate step. Rows count from 0, while items in the tables count from 1.
 */
#include "editors/cellreader.h"

#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/vbconv.h"
#include "editors/celltexts.h"
#include "model/itemtexts.h"
#include "model/wiregauge.h"

#include <cmath>

namespace {

// Normalises the stored letter, so that a lower-case one selects the same form.
QString letterOf(const FixedText<1>& t) {
    return QString(t).trimmed().toUpper();
}

// Values are carried as numbers in float precision; the display rule formats them.
VVariant num(float v) {
    return VVariant(v);
}

// An empty string becomes Empty here, so a blank cell has a single form and callers can rely on
// isEmpty.
VVariant text(const QString& t) {
    return t.isEmpty() ? VVariant() : VVariant(t);
}

// The last argument selects the content: 0 the wire, 1 the specified position, 2 the actual
// position, anything else the actual segment. Callers derive it from the column's offset.
VVariant placementCell(const Description& d, int t, int item, int end, int which) {
    switch (which) {
        case 0:
            return text(ObjWireText(t, item, end, d.ObjPos, 0));
        case 1:
            return text(SpecPosText(d, t, end, item));
        case 2:
            return text(ActPosText(d, t, end, item));
        default:
            return text(ActSegText(d, t, end, item));
    }
}

// The value must already be in the displayed unit, since no scaling takes place here; the callers
// apply the factors for L and C.
VVariant rlcCell(float value, const QString& arrangement, const char* component) {
    return text(RLCValueText(value, arrangement, QLatin1String(component), 0));
}

// With sdc set, only the end coordinates and the diameter come from the corrected wire;
// connections, segments, insulation and loss are still those of the description.
VVariant wiresCell(const GridLayout& l, const Description& d, GridEnvironment& env, int w, int col,
                   bool sdc) {
    std::array<float, 6> sdcEnds{};
    float sdcDia = 0;
    if (sdc) {
        env.SDCWire(w, sdcEnds, sdcDia);
    }
    for (int e = 1; e <= 2; ++e) {
        const int32_t first = l.EndCol[static_cast<size_t>(e)];
        if (col >= first && col <= first + 2) {
            const int k = col - first;
            // The corrected ends lie in one array, three coordinates of end 1 and then three of
            // end 2: the second coordinate of end 2 is at (2 - 1) * 3 + 1 = 4. Both sources are
            // multiplied by LenFactor below, so they must share the stored unit.
            const float m =
                sdc ? sdcEnds[static_cast<size_t>((e - 1) * 3 + k)] : d.WireEnds(k + 1, e, w);
            return num(m * d.LenFactor);
        }
        if (col == first + 3) {
            return text(WireConnText(d, w, e));
        }
    }
    if (col == l.DiaCol) {
        // The corrected diameter comes without a gauge, so it is formatted as a plain length.
        if (sdc) {
            return text(FormatSmallLength(sdcDia));
        }
        return text(FormatWireDia(d.WireDia(w), d.WireGauge(w), false));
    }
    if (col == l.SegsCol) {
        return VVariant(d.WireSegs(w));
    }
    if (l.InsulCol >= 0 && col >= l.InsulCol && col <= l.InsulCol + 2) {
        const int k = col - l.InsulCol + 1;
        const float v = d.WireInsul(k, w);
        // Only the second insulation column is scaled, with the diameter factor; the first and
        // third are shown as stored.
        return num(k == 2 ? v * d.DiaFactor : v);
    }
    if (l.LossCol >= 0 && col >= l.LossCol && col <= l.LossCol + 2) {
        // The third loss column is a name, not a figure. It has to be taken out first, because the
        // line below uses the column offset as an index, 1 or 2, into the loss data.
        if (col == l.LossCol + 2) {
            return text(env.WireMaterialName(d, w));
        }
        return text(FormatSigDigits(d.WireLossData(col - l.LossCol + 1, w), 5));
    }
    return VVariant();
}

// The columns do not follow the stored order: columns 1 to 6 read elements 3, 2, 1, 4, 6 and 5.
// Code that writes an entry back must use the same mapping.
VVariant planeWaveCell(const Description& d, int col) {
    const auto& pw = d.PlaneWave;
    switch (col) {
        case 1:
            // The conversion to a bearing comes before the wrap, so its result is what gets
            // brought into the 0 to 360 range.
            return num(Angle0To360(AzToBearing(pw(3), true, false)));
        case 2: {
            float a = pw(2);
            // Angles above 180 are shown as negative ones: 350 becomes -10, which matches the
            // signed range of the entry check. One subtraction is enough for stored values up to
            // 540.
            if (a > 180.0f) {
                a -= 360.0f;
            }
            return num(a);
        }
        case 3: {
            const float t = pw(1);
            // A value that is not finite, or too large to be a type number, is named as type 1
            // instead of being handed to the integer conversion.
            return text(PolTypeName(std::isfinite(t) && std::fabs(t) < 1e6f ? CLng(t) : 1));
        }
        case 4:
            return num(Angle0To360(pw(4)));
        case 5:
            return num(pw(6));
        case 6:
            return num(pw(5));
        default:
            return VVariant();
    }
}

VVariant sourcesCell(const GridLayout& l, const Description& d, int item, int col) {
    // The plane wave view numbers its columns itself, so the layout's source columns must not be
    // consulted for it.
    if (d.SourceKind == 1) {
        return planeWaveCell(d, col);
    }
    const int t = objtype::Source;
    if (col == l.SpecPosCol || col == l.SpecPosCol + 1) {
        return placementCell(d, t, item, 1, col - l.SpecPosCol);
    }
    if (col == l.ActPosCol || col == l.ActPosCol + 1) {
        // ActPosCol asks placementCell for content 2, the actual position, and the next column for
        // content 3, the segment.
        return placementCell(d, t, item, 1, 2 + col - l.ActPosCol);
    }
    if (col == l.AmplCol) {
        return num(d.SrcValue(item).Amp);
    }
    if (col == l.PhaseCol) {
        return num(d.SrcValue(item).Phase);
    }
    if (col == l.SrcTypeCol) {
        return text(SrcTypeText(d.SrcType(item)));
    }
    return VVariant();
}

VVariant loadsCell(const GridLayout& l, const Description& d, int item, int col) {
    const int t = objtype::Load;
    const QString form = letterOf(d.DescRecord.LoadTypeLetter);
    if (col == l.SpecPosCol || col == l.SpecPosCol + 1) {
        return placementCell(d, t, item, 1, col - l.SpecPosCol);
    }
    if (col == l.ActPosCol || col == l.ActPosCol + 1) {
        int k = col - l.ActPosCol;  // 0 position, 1 segment
        // The L form shows the two actual columns in reverse: ActPosCol has k = 0, which becomes 1
        // and so selects the segment, and the position follows.
        if (form == QLatin1String("L")) {
            k = 1 - k;
        }
        return placementCell(d, t, item, 1, 2 + k);
    }
    const int v = col - l.LoadValCol;
    if (form == QLatin1String("L")) {
        if (v >= 0 && v <= 11) {
            // The coefficients alternate between the two rows of the table: v = 7 reads row 7 % 2
            // + 1 = 2 at index 7 / 2 = 3.
            return num(d.LoadLaplace(v % 2 + 1, v / 2, item));
        }
        if (v == 12) {
            return text(SerParText(d.LoadConn(item)));
        }
        return VVariant();
    }
    if (form == QLatin1String("R")) {
        // L is shown times 1e6 and C times 1e12, so a stored C of 5e-11 appears as 50. An entry
        // has to be divided by the same factors before it is stored.
        const QString a = d.LoadRLCType(item);
        switch (v) {
            case 0:
                return rlcCell(d.LoadRLC(1, item), a, "R");
            case 1:
                return rlcCell(d.LoadRLC(2, item) * 1e6f, a, "L");
            case 2:
                return rlcCell(d.LoadRLC(3, item) * 1e12f, a, "C");
            case 3:
                return num(d.LoadRLC(4, item));
            case 4:
                return text(RLCTypeText(a));
            case 5:
                return text(SerParText(d.LoadConn(item)));
            default:
                return VVariant();
        }
    }
    // Reached for every form letter other than L and R, a blank one included.
    switch (v) {
        case 0:
            return num(d.LoadZ(item).R);
        case 1:
            return num(d.LoadZ(item).X);
        case 2:
            return text(SerParText(d.LoadConn(item)));
        default:
            return VVariant();
    }
}

// Columns 1..6 of the two-port windows: per end wire, specified and actual position.
VVariant twoPortPlacement(const Description& d, int t, int item, int col) {
    if (col < 1 || col > 6) {
        return VVariant();
    }
    // Column 5 gives end 2 and content (5 - 1) % 3 = 1, the specified position. The remainder
    // never reaches 3, so these windows show no segment column.
    const int end = col <= 3 ? 1 : 2;
    return placementCell(d, t, item, end, (col - 1) % 3);
}

VVariant tlinesCell(const Description& d, int item, int col) {
    if (col >= 1 && col <= 6) {
        return twoPortPlacement(d, objtype::TLine, item, col);
    }
    switch (col) {
        case 7: {
            const QString t = TLLengthText(d, d.TLData(2, item), item, 0);
            return text(t);
        }
        case 8:
            // The sign of the first element only marks the reversed connection. It is hidden here
            // and shown in column 10, where a negative value reads "R" and zero or above reads
            // "N".
            return num(std::fabs(d.TLData(1, item)));
        case 9:
            return num(std::fabs(d.TLData(3, item)));
        case 10:
            return text(d.TLData(1, item) >= 0 ? QStringLiteral("N") : QStringLiteral("R"));
        case 11:
            return text(TLLossText(d.TLData(4, item), 0));
        case 12:
            return num(d.TLData(5, item));
        default:
            return VVariant();
    }
}

// Columns 1 to 4 hold the specified wire and position of each end, 5 to 8 the actual position and
// segment. Column 7, for example, gives end 2 and content 2 + (7 - 5) % 2 = 2, the actual
// position.
VVariant lnetsCell(const Description& d, int item, int col) {
    const int t = objtype::LNet;
    if (col >= 1 && col <= 4) {
        return placementCell(d, t, item, col <= 2 ? 1 : 2, (col - 1) % 2);
    }
    if (col >= 5 && col <= 8) {
        return placementCell(d, t, item, col <= 6 ? 1 : 2, 2 + (col - 5) % 2);
    }
    const int branch = 2 - col % 2;  // odd columns the series branch
    // From column 9 on, every quantity takes two neighbouring columns, one per branch. The entry
    // check relies on the same fixed numbers.
    if (letterOf(d.DescRecord.LNetTypeLetter) == QLatin1String("R")) {
        const QString a = d.LNetRLCType(branch, item);
        switch (col) {
            case 9:
            case 10:
                return rlcCell(d.LNetRLC(branch, 1, item), a, "R");
            case 11:
            case 12:
                return rlcCell(d.LNetRLC(branch, 2, item) * 1e6f, a, "L");
            case 13:
            case 14:
                return rlcCell(d.LNetRLC(branch, 3, item) * 1e12f, a, "C");
            case 15:
            case 16:
                return num(d.LNetRLC(branch, 4, item));
            case 17:
            case 18:
                return text(RLCTypeText(a));
            default:
                return VVariant();
        }
    }
    switch (col) {
        case 9:
        case 10:
            return num(d.LNetZ(branch, item).R);
        case 11:
        case 12:
            return num(d.LNetZ(branch, item).X);
        default:
            return VVariant();
    }
}

}  // namespace

// The number column is answered before the row is checked, so the add-new row still shows its
// number. With 4 items, row 4 gives 5 there and Empty in every other column.
VVariant fvntArrayData(const GridLayout& l, const Description& d, GridEnvironment& env, int32_t row,
                       int32_t col, bool* uncorrected) {
    // Cleared before any return, so the caller's flag is defined on every path; the pointer is
    // null when the caller does not ask.
    if (uncorrected) {
        *uncorrected = false;
    }
    if (col == l.NoCol) {
        return VVariant(row + 1);
    }
    const int item = row + 1;
    if (row < 0 || item > l.nrItems) {
        return VVariant();
    }
    const QString& m = l.menuType;
    if (m == QLatin1String("G")) {
        return wiresCell(l, d, env, item, col, false);
    }
    if (m == QLatin1String("C")) {
        // A group code below 1 marks a wire without correction, so its row shows status words in
        // place of geometry.
        if (env.SDCGroupCode(item) < 1) {
            if (uncorrected) {
                *uncorrected = true;
            }
            // Counts from 1 at the first coordinate column, which gets the first word. At most
            // eight columns are used, and a shorter list leaves the rest Empty.
            const int k = col - l.EndCol[1] + 1;
            const QStringList words = env.SDCStatusWords(item);
            if (k >= 1 && k <= 8 && k <= words.size()) {
                return text(words.at(k - 1));
            }
            return VVariant();
        }
        return wiresCell(l, d, env, item, col, true);
    }
    if (m == QLatin1String("S")) {
        return sourcesCell(l, d, item, col);
    }
    if (m == QLatin1String("L")) {
        return loadsCell(l, d, item, col);
    }
    if (m == QLatin1String("M")) {
        if (col == l.CondCol) {
            return num(d.MedCond(item));
        }
        if (col == l.DielCol) {
            return num(d.MedDielC(item));
        }
        if (col == l.HeightCol) {
            return num(d.MedHeight(item) * d.LenFactor);
        }
        if (col == l.CoordCol) {
            return num(d.MedCoord(item) * d.LenFactor);
        }
        return VVariant();
    }
    if (m == QLatin1String("T")) {
        return tlinesCell(d, item, col);
    }
    if (m == QLatin1String("X")) {
        if (col >= 1 && col <= 6) {
            return twoPortPlacement(d, objtype::Xfmr, item, col);
        }
        if (col == l.PortValCol || col == l.PortValCol + 1) {
            // Both values are shown as magnitudes; the sign of the second carries the polarity,
            // which RevNormCol shows.
            return num(std::fabs(d.XfmrData(col - l.PortValCol + 1, item)));
        }
        if (col == l.RevNormCol) {
            return text(d.XfmrData(2, item) >= 0 ? QStringLiteral("N") : QStringLiteral("R"));
        }
        return VVariant();
    }
    if (m == QLatin1String("N")) {
        if (col >= 1 && col <= 6) {
            return twoPortPlacement(d, objtype::Net, item, col);
        }
        if (col >= l.PortValCol && col <= l.PortValCol + 5) {
            // These six values keep their signs, since the polarity has a seventh element of its
            // own.
            return num(d.NetY(col - l.PortValCol + 1, item));
        }
        if (col == l.RevNormCol) {
            return text(d.NetY(7, item) >= 0 ? QStringLiteral("N") : QStringLiteral("R"));
        }
        return VVariant();
    }
    if (m == QLatin1String("LN")) {
        return lnetsCell(d, item, col);
    }
    return VVariant();
}

QString CellDisplayText(const VVariant& value) {
    // Null has to be caught before toText, which raises an error for it.
    if (value.isEmpty() || value.isNull()) {
        return QString();
    }
    double n = 0;
    // A text that reads as a number takes this path too, so it is displayed in the same form as a
    // stored number.
    if (CellNumber(value, n)) {
        return FormatFitWidth(static_cast<float>(n), 10, 0, false, 6);
    }
    return value.toText();
}
