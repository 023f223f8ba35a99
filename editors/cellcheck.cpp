/*
 * Decides whether a typed entry may stand in a grid column, branching first on the menu type of
 * the layout and then on the column. Each branch passes the value to a numeric rule, a letter
 * check or a description-field check, and the outcome is folded into one CellVerdict. The
 * description is only read, while the configuration and the current engine also influence some
 * answers. Outside the Wires window, a column that no test claims is refused without a reason. The
 * cell reader finds its columns through the same layout fields and numbers, so a moved column has
 * to change in both places.
 */
#include "editors/cellcheck.h"

#include "common/enginecaps.h"
#include "common/qualdata.h"
#include "common/settingsstore.h"
#include "editors/celltexts.h"
#include "model/descfields.h"
#include "model/qualdescdata.h"

#include <cmath>

namespace {

// Trims and upper-cases, so a blank field gives an empty text that matches none of the letters
// tested below.
QString letterOf(const FixedText<1>& t) {
    return QString(t).trimmed().toUpper();
}

// The message is dropped on success, so an accepted verdict carries no reason. The shortcut stays
// 0 and both values stay Empty until descField fills them.
CellVerdict fromQual(const QualDataResult& r) {
    CellVerdict v;
    v.ok = r.ok;
    v.reason = r.ok ? QString() : r.message;
    return v;
}

// Checks the value as a Single whatever the column; limits left out are passed on as Empty. The
// segment count needs an integer check and therefore calls QualData itself.
CellVerdict rule(const VVariant& value, int32_t code, const VVariant& l1 = VVariant(),
                 const VVariant& l2 = VVariant()) {
    return fromQual(QualData(value, QualDataType::Single, code, l1, l2));
}

// The default verdict has ok false and an empty reason, so a message built from it holds only the
// two fixed sentences.
CellVerdict refused() {
    return CellVerdict{};
}

// QualLetterEntry receives ok and reason of the verdict directly; a reason left over beside an
// accepted entry is cleared afterwards.
CellVerdict letters(const VVariant& value, const QString& allowed) {
    CellVerdict v;
    QualLetterEntry(value, allowed, v.ok, v.reason, false);
    if (v.ok) {
        v.reason.clear();
    }
    return v;
}

// The letters of a description field's forms.
CellVerdict formLetters(const VVariant& value, const char* kind, const char* name) {
    return letters(value, DescFieldLetters(QLatin1String(kind), QLatin1String(name)));
}

// A text check followed by a test of the trimmed, upper-cased entry; no reason on failure.
template <typename Test>
CellVerdict textCheck(const VVariant& value, Test test) {
    // The general text check runs first because it is the only step here that supplies a message.
    const QualDataResult r = QualData(value, QualDataType::Text, QualBoundCode::None);
    if (!r.ok) {
        return fromQual(r);
    }
    CellVerdict v;
    // CellText also turns a number into text, so the test gets a string whatever the variant
    // holds. An entry of " rh " reaches it as "RH".
    v.ok = test(CellText(value).trimmed().toUpper());
    return v;
}

// Description-field kinds with their notations; a notation comes back as the shortcut.
CellVerdict descField(const VVariant& value, int32_t kind, int32_t mode,
                      const VVariant& limit1 = VVariant()) {
    const QualDescResult r = QualDescData(value, kind, mode, limit1);
    CellVerdict v = fromQual(r);
    if (!v.ok) {
        return v;
    }
    // The third result tells the kind of entry; where it holds no number, the entry counts as kind
    // 0, a plain one.
    const int32_t k = static_cast<int32_t>(r.result3.isNumeric() ? r.result3.toDouble() : 0);
    // Wire coordinates report whatever kind was found, 0 included. Placement cells report only
    // WireEndOrCentre; any other kind leaves the shortcut at 0 and both values Empty, though the
    // entry itself is still accepted.
    if (kind == DescFieldKind::WireCoord ||
        ((kind == DescFieldKind::AttachWire || kind == DescFieldKind::TLWire ||
          kind == DescFieldKind::PosPct) &&
         k == PlacementEntryKind::WireEndOrCentre)) {
        v.shortcut = k;
        v.value1 = r.result;
        v.value2 = r.result2;
    }
    return v;
}

// The tline flag matters only for a wire cell, where it selects the TLWire kind; a position cell
// is checked as PosPct either way.
CellVerdict placement(const VVariant& value, bool wireCell, bool tline = false) {
    if (wireCell) {
        return descField(value, tline ? DescFieldKind::TLWire : DescFieldKind::AttachWire, 1);
    }
    return descField(value, DescFieldKind::PosPct, 1);
}

// R, L and C of loads and L-network branches: "Open" where the arrangement leaves the element
// out in parallel (or C of a trap), "Short" where it leaves it out in series.
CellVerdict rlc(const VVariant& value, bool emptyList, const QString& arrangement, bool cColumn) {
    // An empty list has no arrangement to go by, so both words stay possible. Otherwise the
    // comparison is exact, so the arrangement must arrive trimmed and in upper case. For example,
    // "T" allows "Open" in the C column but "Short" in the R and L columns.
    int32_t kind = DescFieldKind::RLCShort;
    if (emptyList) {
        kind = DescFieldKind::RLCShortOpen;
    } else if (arrangement == QLatin1String("P") ||
               (arrangement == QLatin1String("T") && cColumn)) {
        kind = DescFieldKind::RLCOpen;
    }
    return fromQual(QualDescData(value, kind, 0));
}

// The tests run from the particular to the general: a column not claimed by an earlier one ends at
// the non-negative rule. A new column with other limits needs its own test above that line.
CellVerdict checkWires(const GridLayout& l, const Description& d, bool addRow, int32_t col,
                       const VVariant& value) {
    for (int e = 1; e <= 2; ++e) {
        const int32_t first = l.EndCol[static_cast<size_t>(e)];
        if (col >= first && col <= first + 2) {
            // The add-new row is checked in mode 1 and an existing wire in mode 2, with the
            // present number of wires as the limit.
            return descField(value, DescFieldKind::WireCoord, addRow ? 1 : 2, d.DescRecord.NWires);
        }
    }
    if (col == l.DiaCol) {
        return fromQual(QualDescData(value, DescFieldKind::WireDia, 0));
    }
    if (col == l.SegsCol) {
        CellVerdict v =
            fromQual(QualData(value, QualDataType::Int32, QualBoundCode::OneToLimit, kMaxSegments));
        // The validator rounds a fraction; a segment count the user did not type is no count.
        double typed = 0;
        // An entry of 10.4 that passed the validator is refused here, since std::round gives 10;
        // 10.0 stays accepted. A value already refused keeps the validator's own message.
        if (v.ok && CellNumber(value, typed) && typed != std::round(typed)) {
            v.ok = false;
            v.reason = QStringLiteral("Value must be a whole number between 1 and ") +
                       QString::number(kMaxSegments) + QStringLiteral(" inclusive.");
        }
        return v;
    }
    if (l.InsulCol >= 0 && col == l.InsulCol) {
        return rule(value, QualBoundCode::AtLeastOne);
    }
    // A negative LossCol means the layout has no such columns. Without the first test, a LossCol
    // of -1 would make column 0 match.
    if (l.LossCol >= 0 && col == l.LossCol + 1) {
        return rule(value, QualBoundCode::AtLeastOne);
    }
    return rule(value, QualBoundCode::NonNegative);
}

CellVerdict checkPlaneWave(const Description& d, int32_t col, const VVariant& value) {
    switch (col) {
        case 1:
            // With Bear set, negative angles are refused; without it, -90 is as acceptable as 270.
            return cfg().Bear ? rule(value, QualBoundCode::Between, 0.0f, 360.0f)
                              : rule(value, QualBoundCode::Between, -360.0f, 360.0f);
        case 2:
            // Negative angles are possible only with the ground letter F: -30 passes there and is
            // refused with any other letter.
            return letterOf(d.DescRecord.GroundLetter) == QLatin1String("F")
                       ? rule(value, QualBoundCode::Between, -90.0f, 90.0f)
                       : rule(value, QualBoundCode::Between, 0.0f, 90.0f);
        case 3:
            // PolTypeFromEntry returns 0 for what it can't read, so the check accepts exactly the
            // entries that the conversion understands.
            return textCheck(value, [](const QString& t) { return PolTypeFromEntry(t) != 0; });
        case 4:
            return rule(value, QualBoundCode::Between, -360.0f, 360.0f);
        case 5:
            return rule(value, QualBoundCode::AtLeast, 1e-20f);
        case 6:
            return rule(value, QualBoundCode::ZeroToLimit, 1.0f);
        default:
            return refused();
    }
}

// The two specified placement columns are common to all load forms. Beyond them the form letter
// decides what the offset from LoadValCol means, so the same column can hold a coefficient, an R,
// L or C value or part of an impedance.
CellVerdict checkLoads(const GridLayout& l, const Description& d, int32_t item, int32_t col,
                       const VVariant& value) {
    if (col == l.SpecPosCol || col == l.SpecPosCol + 1) {
        return placement(value, col == l.SpecPosCol);
    }
    const QString form = letterOf(d.DescRecord.LoadTypeLetter);
    // The offset is negative for columns left of the values; the range test and the switch
    // defaults refuse those.
    const int v = col - l.LoadValCol;
    if (form == QLatin1String("L")) {
        if (v >= 0 && v <= 11) {
            return rule(value, QualBoundCode::None);
        }
        return v == 12 ? formLetters(value, "L", "LoadConn") : refused();
    }
    if (form == QLatin1String("R")) {
        const bool empty = d.DescRecord.NLoads == 0;
        // The arrangement is read only for a load that exists, so the table is not indexed beyond
        // NLoads. An item past the end of a filled list gets an empty arrangement, which rlc
        // treats as the "Short" case.
        const QString a =
            empty || item > d.DescRecord.NLoads ? QString() : d.LoadRLCType(item).trimmed();
        switch (v) {
            case 0:
            case 1:
            case 2:
                return rlc(value, empty, a.toUpper(), v == 2);
            case 3:
                return rule(value, QualBoundCode::NonNegative);
            case 4:
                return formLetters(value, "L", "LoadRLCType");
            case 5:
                return formLetters(value, "L", "LoadConn");
            default:
                return refused();
        }
    }
    switch (v) {
        case 0:
            return rule(value, QualBoundCode::NonNegative);
        case 1:
            return rule(value, QualBoundCode::None);
        case 2:
            return formLetters(value, "L", "LoadConn");
        default:
            return refused();
    }
}

// Columns 1 to 4 alternate between wire and position for the two ends, so the odd ones are wire
// cells. What follows from column 9 depends on the network's type letter.
CellVerdict checkLNets(const Description& d, int32_t item, int32_t col, const VVariant& value) {
    if (col >= 1 && col <= 4) {
        return placement(value, col % 2 == 1);
    }
    if (letterOf(d.DescRecord.LNetTypeLetter) == QLatin1String("R")) {
        // Odd columns give branch 1 and even ones branch 2: column 13 gives 2 - 1 = 1, column 14
        // gives 2 - 0 = 2.
        const int branch = 2 - col % 2;
        const bool empty = d.DescRecord.NLNets == 0;
        const QString a = empty || item > d.DescRecord.NLNets
                              ? QString()
                              : d.LNetRLCType(branch, item).trimmed().toUpper();
        if (col >= 9 && col <= 14) {
            // R, L and C take one pair of columns each, so 13 and 14 are the C columns, where the
            // "T" arrangement differs.
            return rlc(value, empty, a, col >= 13);
        }
        if (col == 15 || col == 16) {
            return rule(value, QualBoundCode::NonNegative);
        }
        if (col == 17 || col == 18) {
            return formLetters(value, "LN", col == 17 ? "LNetRLCType(1)" : "LNetRLCType(2)");
        }
        return refused();
    }
    if (col == 9 || col == 10) {
        return rule(value, QualBoundCode::NonNegative);
    }
    if (col == 11 || col == 12) {
        return rule(value, QualBoundCode::None);
    }
    return refused();
}

}  // namespace

// The menu type is compared as a whole, so "LN" meets neither the "L" nor the "N" branch. The item
// matters only for loads and L networks, and addRow only for wires.
CellVerdict CheckCellValue(const GridLayout& l, const Description& d, int32_t item, bool addRow,
                           int32_t col, const VVariant& value) {
    const QString& m = l.menuType;
    if (m == QLatin1String("G")) {
        return checkWires(l, d, addRow, col, value);
    }
    if (m == QLatin1String("S")) {
        // Plane wave columns are fixed numbers, so this case must be settled before any column is
        // compared with the layout.
        if (d.SourceKind == 1) {
            return checkPlaneWave(d, col, value);
        }
        if (col == l.SpecPosCol || col == l.SpecPosCol + 1) {
            return placement(value, col == l.SpecPosCol);
        }
        if (col == l.AmplCol) {
            return rule(value, QualBoundCode::NonNegative);
        }
        if (col == l.PhaseCol) {
            return rule(value, QualBoundCode::None);
        }
        if (col == l.SrcTypeCol) {
            const bool nec5 = engineState().CurCEIsNEC5;
            return textCheck(value, [nec5](const QString& t) {
                return t == QLatin1String("V") || t == QLatin1String("I") ||
                       (!nec5 && (t == QLatin1String("SI") || t == QLatin1String("SV")));
            });
        }
        return refused();
    }
    if (m == QLatin1String("L")) {
        return checkLoads(l, d, item, col, value);
    }
    if (m == QLatin1String("M")) {
        if (col == l.CondCol) {
            return rule(value, QualBoundCode::Positive);
        }
        if (col == l.DielCol) {
            return rule(value, QualBoundCode::AtLeastOne);
        }
        if (col == l.HeightCol) {
            return rule(value, QualBoundCode::AtMost, 0.0f);
        }
        if (col == l.CoordCol) {
            return rule(value, QualBoundCode::NonNegative);
        }
        return refused();
    }
    if (m == QLatin1String("T")) {
        // Each end has three columns: wire, specified position and actual position. The actual
        // ones, 3 and 6, are computed and therefore fall to the refusal.
        switch (col) {
            case 1:
            case 4:
                return placement(value, true, true);
            case 2:
            case 5:
                return placement(value, false);
            case 7:
                return fromQual(QualDescData(value, DescFieldKind::TLLength, 1));
            case 8:
                return rule(value, QualBoundCode::Positive);
            case 9:
                return rule(value, QualBoundCode::AboveZeroToLimit, 1.0f);
            case 10:
                return formLetters(value, "T", "TLData(1)");
            case 11:
            case 12:
                return rule(value, QualBoundCode::NonNegative);
            default:
                return refused();
        }
    }
    if (m == QLatin1String("X") || m == QLatin1String("N")) {
        // Both two-port windows share the placement columns and RevNormCol, but the values from
        // PortValCol on span two columns for "X" and six for "N".
        if (col == 1 || col == 4 || col == 2 || col == 5) {
            return placement(value, col == 1 || col == 4);
        }
        if (m == QLatin1String("X") && (col == l.PortValCol || col == l.PortValCol + 1)) {
            return rule(value, QualBoundCode::Positive);
        }
        if (m == QLatin1String("N") && col >= l.PortValCol && col <= l.PortValCol + 5) {
            return rule(value, QualBoundCode::None);
        }
        if (col == l.RevNormCol) {
            return m == QLatin1String("N") ? formLetters(value, "N", "NetY(7)")
                                           : letters(value, QStringLiteral("NR"));
        }
        return refused();
    }
    if (m == QLatin1String("LN")) {
        return checkLNets(d, item, col, value);
    }
    return refused();
}

// A reason of blanks counts as none; the blank that ends the first sentence then does the
// separating alone.
QString InvalidRowMessage(const QString& reason) {
    const QString why = reason.trimmed();
    return QStringLiteral("Invalid data in edited row. ") +
           (why.isEmpty() ? QString() : why + QLatin1Char(' ')) +
           QStringLiteral("Correct the entry, or press <Esc> to undo.");
}
