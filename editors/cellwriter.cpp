/*
 * Stores a single edited cell in the description. WriteCellValue parses the cell once, picks a
 * branch or writer by the window's menu type, and that code maps the column to a table field and
 * undoes the scaling the window applied. Along the way flags are raised in the caller's
 * ChangeMarks; they are set here but not cleared, so the marks of several cells add up until the
 * caller acts on them. Entries are not refused at this level: a text that does not read as a
 * number is stored as 0 in the plain numeric fields, so validation has to come earlier.
 */
#include "editors/cellwriter.h"

#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/vbconv.h"
#include "editors/celltexts.h"
#include "model/wiregauge.h"

#include <cmath>

namespace {

// A blank letter gives an empty string, which equals neither "L" nor "R", so the callers then fall
// through to their plain R and X form.
QString letterOf(const FixedText<1>& t) {
    return QString(t).trimmed().toUpper();
}

// Zero counts as positive, so a magnitude typed over a stored 0 comes out positive.
float signOr1(float v) {
    return v < 0.0f ? -1.0f : 1.0f;
}

// Exact match without trimming; any other text, a blank one included, gives the callers the
// positive sign.
bool isR(const VVariant& value) {
    const QString t = CellText(value);
    return t == QLatin1String("R") || t == QLatin1String("r");
}

// Whole number of a cell, halves to even, guarded.
int32_t wholeOf(double v) {
    // The limit lies just below 2147483647, the largest int32_t, so whatever reaches CLng fits its
    // result. Infinities and NaN also end as 0.
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9) {
        return 0;
    }
    return CLng(v);
}

void writeWires(const GridLayout& l, Description& d, ChangeMarks& marks, int w, int col,
                const VVariant& value, float n, bool numeric) {
    // Two flags decide the marks at the end: stored stays false for a column that matches nothing,
    // and geometry is switched off by the columns that do not move or divide the wire.
    bool geometry = true;
    bool stored = false;
    for (int e = 1; e <= 2; ++e) {
        const int32_t first = l.EndCol[static_cast<size_t>(e)];
        if (col >= first && col <= first + 2) {
            marks.EndEdited[static_cast<size_t>(e)] = true;
            // The offset in the end's block of three columns gives the coordinate index 1 to 3,
            // and the division turns shown units into metres. With a LenFactor of 2, a typed 30 is
            // stored as 15.
            d.WireEnds(col - first + 1, e, w) = n / d.LenFactor;
            stored = true;
        }
    }
    if (col == l.DiaCol) {
        geometry = false;
        const QString t = CellText(value).trimmed();
        // "#12" stores gauge 12 and derives the diameter from it, so the two fields agree.
        if (t.startsWith(QLatin1Char('#'))) {
            double g = 0;
            CellNumber(VVariant(t.mid(1)), g);
            d.WireGauge(w) = wholeOf(g);
            d.WireDia(w) = GaugeToDia(d.WireGauge(w));
        } else {
            // A directly typed diameter replaces any earlier gauge, so the gauge is set to -1 to
            // keep the old number from lingering beside it.
            d.WireGauge(w) = -1;
            d.WireDia(w) = n / d.DiaFactor;
        }
        stored = true;
    } else if (col == l.SegsCol) {
        d.WireSegs(w) = numeric ? wholeOf(n) : 0;
        stored = true;
    } else if (l.InsulCol >= 0 && col >= l.InsulCol && col <= l.InsulCol + 2) {
        geometry = false;
        const int k = col - l.InsulCol + 1;
        // Only the second of the three columns is scaled by DiaFactor; the first and third are
        // stored as typed.
        d.WireInsul(k, w) = k == 2 ? n / d.DiaFactor : n;
        stored = true;
    } else if (l.LossCol >= 0 && (col == l.LossCol || col == l.LossCol + 1)) {
        geometry = false;
        d.WireLossData(col - l.LossCol + 1, w) = n;
        // Loss data leaves the geometry alone, so this is the only mark it raises;
        // GridEditor::ChangeComplete passes it on through WireLossChanged.
        marks.WireLossStale = true;
        stored = true;
    }
    // Coordinates and segment counts affect lengths, junctions, the drawing and the placement of
    // attached items, so they raise all four marks together.
    if (stored && geometry) {
        marks.LengthsStale = true;
        marks.ConnStale = true;
        marks.ViewStale = true;
        marks.ReopenObjWindows = true;
    }
}

// Columns and array indices run in different orders: columns 1 to 6 go to indices 3, 2, 1, 4, 6
// and 5.
void writePlaneWave(Description& d, int col, const VVariant& value, float n) {
    auto& pw = d.PlaneWave;
    switch (col) {
        case 1:
            pw(3) = Angle0To360(AzToBearing(n, true, false));
            break;
        case 2:
            pw(2) = Angle0To360(n);
            break;
        case 3: {
            const int32_t t = PolTypeFromEntry(CellText(value));
            // An unrecognised polarisation text keeps the stored one, unlike the numeric columns,
            // where an unreadable text stores 0.
            if (t != 0) {
                pw(1) = static_cast<float>(t);
            }
            break;
        }
        case 4:
            pw(4) = Angle0To360(n);
            break;
        case 5:
            pw(6) = n;
            break;
        case 6:
            pw(5) = n;
            break;
        default:
            break;
    }
}

// Wire and position cells of one end of an attached item.
bool writePlacement(Description& d, ChangeMarks& marks, int t, int end, int item, int which,
                    const VVariant& value, float n) {
    // The offset from the wire column selects the field: 0 is the wire reference, anything else
    // the position percentage. References are held as floats like the rest of ObjPos, so "V3" is
    // stored as -3.
    if (which == 0) {
        d.ObjPos(t, objfield::Wire, end, item) =
            static_cast<float>(WireRefFromEntry(CellText(value)));
    } else {
        d.ObjPos(t, objfield::PosPct, end, item) = n;
    }
    marks.ViewStale = true;
    return true;
}

void writeLoads(const GridLayout& l, Description& d, ChangeMarks& marks, int item, int col,
                const VVariant& value, float n) {
    const int t = objtype::Load;
    if (col == l.SpecPosCol || col == l.SpecPosCol + 1) {
        writePlacement(d, marks, t, 1, item, col - l.SpecPosCol, value, n);
        return;
    }
    const QString form = letterOf(d.DescRecord.LoadTypeLetter);
    const int v = col - l.LoadValCol;
    // The connection column follows the last value column of each form: offset 12 after twelve
    // Laplace coefficients, 5 after four RLC values and their type letter, 2 after R and X.
    const bool conn = (form == QLatin1String("L") && v == 12) ||
                      (form == QLatin1String("R") && v == 5) ||
                      (form != QLatin1String("L") && form != QLatin1String("R") && v == 2);
    if (conn) {
        d.LoadConn(item) = SerParFromEntry(CellText(value));
        marks.ViewStale = true;
        return;
    }
    if (form == QLatin1String("L")) {
        if (v >= 0 && v <= 11) {
            // Neighbouring columns alternate between the first indices 1 and 2, and each pair
            // shares a second index from 0 to 5. Offset 5 gives 5 % 2 + 1 = 2 and 5 / 2 = 2.
            d.LoadLaplace(v % 2 + 1, v / 2, item) = n;
        }
    } else if (form == QLatin1String("R")) {
        switch (v) {
            case 0:
                d.LoadRLC(1, item) = ScaledCellValue(value, 1.0f);
                break;
            case 1:
                // Typed in microhenries and stored in henries, so 10 becomes 1e-5. The next case
                // does the same from picofarads to farads.
                d.LoadRLC(2, item) = ScaledCellValue(value, 1e6f);
                break;
            case 2:
                d.LoadRLC(3, item) = ScaledCellValue(value, 1e12f);
                break;
            case 3:
                d.LoadRLC(4, item) = ScaledCellValue(value, 1.0f);
                break;
            case 4:
                d.LoadRLCType(item) = FirstLetterUpper(CellText(value));
                break;
            default:
                break;
        }
    } else if (v == 0) {
        d.LoadZ(item).R = n;
    } else if (v == 1) {
        d.LoadZ(item).X = n;
    }
}

void writeTLines(Description& d, ChangeMarks& marks, int item, int col, const VVariant& value,
                 float n) {
    const int t = objtype::TLine;
    if (col == 1 || col == 4) {
        const int end = col == 1 ? 1 : 2;
        const int32_t m = TLEndFromEntry(CellText(value));
        // A stub end hangs on no wire, so writing one of the two fields clears the other. Without
        // that, an end changed from stub to wire would still be refused a position by the test
        // further down.
        if (m == kStubShorted || m == kStubOpen) {
            d.ObjPos(t, objfield::Wire, end, item) = 0;
            d.ObjPos(t, objfield::Stub, end, item) = static_cast<float>(m);
        } else {
            d.ObjPos(t, objfield::Wire, end, item) = static_cast<float>(m);
            d.ObjPos(t, objfield::Stub, end, item) = 0;
        }
        marks.ViewStale = true;
        return;
    }
    if (col == 2 || col == 5) {
        const int end = col == 2 ? 1 : 2;
        const float stub = d.ObjPos(t, objfield::Stub, end, item);
        // A stub has no position along a wire, so a percentage typed there is dropped. When both
        // cells of an end change, the wire cell has to be written first, because this test reads
        // the stub value it stores.
        if (stub != static_cast<float>(kStubShorted) && stub != static_cast<float>(kStubOpen)) {
            d.ObjPos(t, objfield::PosPct, end, item) = n;
            marks.ViewStale = true;
        }
        return;
    }
    switch (col) {
        case 7:
            // Lengths given in degrees are stored negative, so "90D" becomes -90 while a plain
            // number becomes positive metres.
            d.TLData(2, item) = TLLengthFromEntry(d, CellText(value));
            break;
        case 8:
            // One field carries two cells: this column replaces the magnitude and keeps the sign,
            // while column 10 sets the sign and keeps the magnitude. With -50 stored, typing 75
            // gives -75.
            d.TLData(1, item) = std::fabs(n) * signOr1(d.TLData(1, item));
            break;
        case 9:
            d.TLData(3, item) = n;
            break;
        case 10:
            d.TLData(1, item) = std::fabs(d.TLData(1, item)) * (isR(value) ? -1.0f : 1.0f);
            break;
        case 11:
            d.TLData(4, item) = TLLossFromEntry(d, CellText(value));
            break;
        case 12:
            d.TLData(5, item) = n;
            break;
        default:
            break;
    }
}

void writeLNets(Description& d, ChangeMarks& marks, int item, int col, const VVariant& value,
                float n) {
    const int t = objtype::LNet;
    if (col >= 1 && col <= 4) {
        // Columns 1 and 2 are the wire and position of end 1, columns 3 and 4 those of end 2.
        // Column 4 gives end 2 and offset 3 % 2 = 1, the position.
        writePlacement(d, marks, t, col <= 2 ? 1 : 2, item, (col - 1) % 2, value, n);
        return;
    }
    // Odd columns belong to branch 1 and even ones to branch 2: column 9 gives 2 - 1 = 1, column
    // 10 gives 2 - 0 = 2.
    const int branch = 2 - col % 2;
    // Columns 9 to 12 exist in both forms but mean different things, so the form has to be settled
    // before the column is looked at.
    if (letterOf(d.DescRecord.LNetTypeLetter) == QLatin1String("R")) {
        switch (col) {
            case 9:
            case 10:
                d.LNetRLC(branch, 1, item) = ScaledCellValue(value, 1.0f);
                break;
            case 11:
            case 12:
                d.LNetRLC(branch, 2, item) = ScaledCellValue(value, 1e6f);
                break;
            case 13:
            case 14:
                d.LNetRLC(branch, 3, item) = ScaledCellValue(value, 1e12f);
                break;
            case 15:
            case 16:
                d.LNetRLC(branch, 4, item) = ScaledCellValue(value, 1.0f);
                break;
            case 17:
            case 18:
                d.LNetRLCType(branch, item) = FirstLetterUpper(CellText(value));
                break;
            default:
                break;
        }
        return;
    }
    if (col == 9 || col == 10) {
        d.LNetZ(branch, item).R = n;
    } else if (col == 11 || col == 12) {
        d.LNetZ(branch, item).X = n;
    }
}

}  // namespace

void WriteCellValue(const GridLayout& l, Description& d, ChangeMarks& marks, int32_t row,
                    int32_t col, const VVariant& value) {
    // Rows count from 0, items in the description's tables from 1.
    const int item = row + 1;
    if (row < 0 || col <= l.NoCol) {
        return;
    }
    double parsed = 0;
    const bool numeric = CellNumber(value, parsed);
    const float n = numeric ? static_cast<float>(parsed) : 0.0f;
    const QString& m = l.menuType;
    if (m == QLatin1String("G")) {
        writeWires(l, d, marks, item, col, value, n, numeric);
    } else if (m == QLatin1String("S")) {
        // A plane wave has fixed columns of its own, so it has to be tested before the column
        // numbers of ordinary sources are compared.
        if (d.SourceKind == 1) {
            writePlaneWave(d, col, value, n);
        } else if (col == l.SpecPosCol || col == l.SpecPosCol + 1) {
            writePlacement(d, marks, objtype::Source, 1, item, col - l.SpecPosCol, value, n);
        } else if (col == l.AmplCol) {
            d.SrcValue(item).Amp = n;
        } else if (col == l.PhaseCol) {
            d.SrcValue(item).Phase = n;
        } else if (col == l.SrcTypeCol) {
            // The field takes one letter, and the conversion has to come before the cut: "SV"
            // turns into "W", whereas cutting first would leave "S".
            d.SrcType(item) = SrcTypeFromEntry(CellText(value).trimmed()).left(1);
            marks.ViewStale = true;
        }
    } else if (m == QLatin1String("L")) {
        writeLoads(l, d, marks, item, col, value, n);
    } else if (m == QLatin1String("M")) {
        if (col == l.CondCol) {
            d.MedCond(item) = n;
        } else if (col == l.DielCol) {
            d.MedDielC(item) = n;
        } else if (col == l.HeightCol) {
            d.MedHeight(item) = n / d.LenFactor;
        } else if (col == l.CoordCol) {
            d.MedCoord(item) = n / d.LenFactor;
        }
    } else if (m == QLatin1String("T")) {
        writeTLines(d, marks, item, col, value, n);
    } else if (m == QLatin1String("X") || m == QLatin1String("N")) {
        const bool xfmr = m == QLatin1String("X");
        const int t = xfmr ? objtype::Xfmr : objtype::Net;
        if (col == 1 || col == 2 || col == 4 || col == 5) {
            // The two placement blocks start at columns 1 and 4, so (col - 1) % 3 gives 0 for the
            // wire cells and 1 for the position cells. Columns 3 and 6 are not stored.
            writePlacement(d, marks, t, col <= 2 ? 1 : 2, item, (col - 1) % 3, value, n);
        } else if (xfmr && (col == l.PortValCol || col == l.PortValCol + 1)) {
            const int k = col - l.PortValCol + 1;
            // The typed sign is dropped and the stored one kept, because the sign of the second
            // value belongs to the "R" cell handled below.
            d.XfmrData(k, item) = std::fabs(n) * signOr1(d.XfmrData(k, item));
        } else if (!xfmr && col >= l.PortValCol && col <= l.PortValCol + 5) {
            d.NetY(col - l.PortValCol + 1, item) = n;
        } else if (col == l.RevNormCol) {
            if (xfmr) {
                d.XfmrData(2, item) = std::fabs(d.XfmrData(2, item)) * (isR(value) ? -1.0f : 1.0f);
            } else {
                // A network keeps this choice as plus or minus 1 in an index of its own, since its
                // six values carry signs themselves.
                d.NetY(7, item) = isR(value) ? -1.0f : 1.0f;
            }
        }
    } else if (m == QLatin1String("LN")) {
        writeLNets(d, marks, item, col, value, n);
    }
}
