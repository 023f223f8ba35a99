/*
 * Turns a one- or two-letter window type plus the description and options into a grid layout:
 * groups of columns with captions, widths, lock flags and combo lists, together with the item
 * count and the column numbers other code uses to find a field. BuildGridLayout adds the item
 * number group first, lets a per-type branch append the rest, then derives the column numbers from
 * group positions and fills in the unit captions last. Column numbers run flat across the groups,
 * so adding or moving a group shifts every column to its right. The remaining functions look up
 * columns and groups, refresh captions in place and supply the window texts.
 */
#include "editors/gridlayout.h"

#include "common/numformat.h"
#include "model/itemtexts.h"

#include <algorithm>

namespace {

// Shared by the full build and CaptionAmplitudeGroup, so a caption refreshed in place matches a
// rebuilt one.
QString amplitudeCaption(bool powerSet) {
    return powerSet ? QStringLiteral("Rel Amplitude") : QStringLiteral("Amplitude");
}

const QString kLocked = QStringLiteral("Locked");

// Builds one layout group by group; columns are numbered in the order they are added.
class LayoutBuilder {
public:
    explicit LayoutBuilder(GridLayout& layout) : m_layout(layout) {}

    // Opens a new group that receives the columns added after it. The returned index is the
    // group's position in the layout, which firstColumnOf later turns into a column number.
    int32_t group(const QString& caption, int32_t width, const QString& headerStyle = QString()) {
        GridGroup g;
        g.caption = caption;
        g.width = width;
        g.headerStyle = headerStyle;
        m_layout.groups.push_back(g);
        return static_cast<int32_t>(m_layout.groups.size()) - 1;
    }
    // Needs a group opened beforehand, because it appends to the last one. The returned reference
    // points into that group's vector and can dangle once another column is added, so finish
    // setting up the column before adding the next.
    GridColumn& column(const QString& caption, int32_t width = 0, int32_t level = 0) {
        GridColumn c;
        c.caption = caption;
        c.width = width;
        c.level = level;
        m_layout.groups.back().columns.push_back(c);
        return m_layout.groups.back().columns.back();
    }
    GridColumn& lockedColumn(const QString& caption, int32_t width = 0, int32_t level = 0) {
        GridColumn& c = column(caption, width, level);
        c.locked = true;
        c.styleSet = kLocked;
        return c;
    }
    GridColumn& combo(const QString& caption, const QStringList& list, int32_t width = 0,
                      int32_t level = 0) {
        GridColumn& c = column(caption, width, level);
        c.comboList = list;
        return c;
    }

private:
    GridLayout& m_layout;
};

// The sample-text widths of the column set-up.
struct Widths {
    int32_t No, Value, Num5, Wire, WirePort, Pct, PctPort, Coord, Conn, Ins, Type5, Y, Actual, Z0,
        VF, ExtConn, Config, SrcType, RevNorm, OpenCkt, PolAng, Ampl, PolType;
    explicit Widths(const TextMeasure& m) {
        No = m(QStringLiteral("88888 "));
        Value = m(QStringLiteral("W-8.888888E+88"));
        Num5 = m(QStringLiteral(" 88888 "));
        Wire = m(QStringLiteral("WWire #"));
        const int32_t port = m(QStringLiteral("Port 8x "));
        // Wire and Pct must already be measured when the port widths are summed. These wider
        // variants make room for a "Port n" prefix in front of the same caption, as the L network
        // columns use it.
        WirePort = port + Wire;
        Pct = m(QStringLiteral("W% From E1"));
        PctPort = port + Pct;
        Coord = m(QStringLiteral(" -88.8888888 "));
        Conn = m(QStringLiteral("W88888E2 "));
        Ins = m(QStringLiteral(" 888.888 "));
        Type5 = m(QStringLiteral(" WWWWW "));
        Y = m(QStringLiteral(" -88.8888888 "));
        Actual = m(QStringLiteral("WActual dist"));
        Z0 = m(QStringLiteral(" 10000.0 "));
        VF = m(QStringLiteral(" 0.888 "));
        ExtConn = m(QStringLiteral("XExt ConnX"));
        Config = m(QStringLiteral("WTrap")) + 200;
        SrcType = std::max(m(QStringLiteral("WType")), m(QStringLiteral("WWW")) + 200);
        RevNorm = std::max(m(QStringLiteral("WRev/Norm")), m(QStringLiteral("WW")) + 200);
        OpenCkt = m(QStringLiteral("WOpen ckt"));
        PolAng = m(QStringLiteral("Pol Ang (deg)W"));
        Ampl = m(QStringLiteral("-888.88E+88W"));
        PolType = m(QStringLiteral("RH CircW")) + 200;
    }
};

const QStringList kSerPar{QStringLiteral("Ser"), QStringLiteral("Par")};
const QStringList kSerParTrap{QStringLiteral("Ser"), QStringLiteral("Par"), QStringLiteral("Trap")};
const QStringList kNR{QStringLiteral("N"), QStringLiteral("R")};

// Both branches add exactly one group with one column, so the item number is column 0 of group 0
// and the type-specific groups start at index 1. Only the place of the caption differs: the
// Laplace form puts it on the column instead of the group.
void itemNumberGroup(LayoutBuilder& b, const Widths& w, bool laplace) {
    if (laplace) {
        b.group(QString(), w.No);
        b.lockedColumn(QStringLiteral("No."));
    } else {
        b.group(QStringLiteral("No."), w.No);
        b.lockedColumn(QString());
    }
}

// "Specified Pos." and "Actual Pos." of sources and loads.
void placementGroups(LayoutBuilder& b, const Widths& w) {
    b.group(QStringLiteral("Specified Pos."), w.Pct + w.Wire);
    b.column(QStringLiteral("Wire #"), w.Wire);
    b.column(QStringLiteral("% From E1"), w.Pct);
    b.group(QStringLiteral("Actual Pos."), w.Num5 + w.Pct);
    b.lockedColumn(QStringLiteral("% From E1"), w.Pct);
    b.lockedColumn(QStringLiteral("Seg"), w.Num5);
}

// Per end or port: "<word> n Specified Pos." and "<word> n Act".
void endPlacementGroups(LayoutBuilder& b, const Widths& w, const QString& word, int n, bool stub) {
    const QString prefix = word + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ');
    const int32_t wire = stub ? w.OpenCkt + 200 : w.Wire;
    b.group(prefix + QStringLiteral("Specified Pos."), w.Pct + wire);
    // With stub set, the wire cell offers a list with a blank entry and the two stub kinds, and
    // its width comes from the "Open ckt" sample instead of the wire caption.
    if (stub) {
        b.combo(QStringLiteral("Wire #"),
                {QString(), QStringLiteral("Short ckt"), QStringLiteral("Open ckt")}, wire);
    } else {
        b.column(QStringLiteral("Wire #"), wire);
    }
    b.column(QStringLiteral("% From E1"), w.Pct);
    b.group(prefix + QStringLiteral("Act"), w.Pct);
    b.lockedColumn(QStringLiteral("% From E1"), w.Pct);
}

void revNormGroup(LayoutBuilder& b, const Widths& w) {
    b.group(QStringLiteral("Rev/Norm"), w.RevNorm);
    b.combo(QString(), kNR);
}

QString freqText(const Description& d) {
    return GeneralFormSng(d.DescRecord.FreqMHz);
}

// Normalises a one-letter form code so that case and blanks don't matter in comparisons. A blank
// code gives an empty string, which the load and L network branches handle like any letter they
// don't test for: as the R + j X form.
QString letterOf(const FixedText<1>& t) {
    return QString(t).trimmed().toUpper();
}

// Writes the group index of each part into groups, with entries 1 and 2 for the ends, 3 diameter,
// 4 segments, 5 insulation and 6 loss. Entry 0 is not touched. The coordinate, diameter and
// thickness captions stay empty here, since they contain units and CaptionUnitColumns sets them.
void buildWires(LayoutBuilder& b, const Widths& w, const GridLayoutOptions& o,
                std::array<int32_t, 7>& groups) {
    for (int e = 1; e <= 2; ++e) {
        groups[e] = b.group(QStringLiteral("End ") + QString::number(e), 3 * w.Coord + w.Conn);
        for (int k = 0; k < 3; ++k) {
            b.column(QString(), w.Coord);
        }
        b.lockedColumn(QStringLiteral("Conn"), w.Conn);
    }
    groups[3] = b.group(QStringLiteral("Diameter"), w.Coord);
    b.column(QString(), w.Coord);
    groups[4] = b.group(QStringLiteral("Segs"), w.No);
    b.column(QString(), w.No);
    // The two optional groups start out marked absent with -100. Their real index depends on what
    // is shown: loss is group 6 after insulation, but group 5 when insulation is hidden.
    groups[5] = -100;
    groups[6] = -100;
    if (o.insulShown) {
        groups[5] = b.group(QStringLiteral("Insulation"), w.Ins + 2 * w.Coord);
        b.column(QStringLiteral("Diel C"), w.Ins);
        b.column(QString(), w.Coord);
        b.column(QStringLiteral("Loss Tan"), w.Coord);
    }
    if (o.lossShown) {
        groups[6] = b.group(QStringLiteral("Wire Loss"), w.Coord + w.Ins + w.Type5);
        b.column(QStringLiteral("R (ohm-m)"), w.Coord);
        b.column(QStringLiteral("Perm"), w.Ins);
        // Locked against editing but without the locked style set that lockedColumn would also
        // apply.
        b.column(QStringLiteral("Type"), w.Type5).locked = true;
    }
}

void buildSources(GridLayout& l, LayoutBuilder& b, const Widths& w, const Description& d,
                  const GridLayoutOptions& o) {
    // A plane wave is a single fixed item with its own columns, so the add-new row is switched off
    // and the function returns before the placement columns are added. The caller must not derive
    // source column numbers in this case.
    if (d.SourceKind == 1) {
        l.nrItems = 1;
        l.gridCaption = QStringLiteral("Plane Wave Source");
        l.addRow = false;
        b.group(QStringLiteral("Direction (deg)"), 2 * w.PolAng);
        b.column(o.bearingOn ? QStringLiteral("Bearing") : QStringLiteral("Azimuth"), w.PolAng);
        b.column(QStringLiteral("Elevation"), w.PolAng);
        b.group(QStringLiteral("Field"), w.PolAng + 2 * w.Ampl + w.PolType);
        b.combo(QStringLiteral("Pol Type"),
                {QStringLiteral("Linear"), QStringLiteral("RH Circ"), QStringLiteral("LH Circ")},
                w.PolType);
        b.column(QStringLiteral("Pol Ang (deg)"), w.Ampl);
        b.column(QStringLiteral("Ampl (V/m)"), w.Ampl);
        b.column(QStringLiteral("Ax Ratio"), w.Ampl);
        return;
    }
    l.nrItems = d.DescRecord.NSources;
    l.gridCaption = QStringLiteral("Sources");
    placementGroups(b, w);
    b.group(amplitudeCaption(o.powerSet), w.Value);
    b.column(QStringLiteral("(V, A)"));
    b.group(QStringLiteral("Phase"), w.SrcType);
    b.column(QStringLiteral("(deg.)"));
    b.group(QStringLiteral("Type"), w.SrcType);
    QStringList types{QStringLiteral("I"), QStringLiteral("V")};
    // The SI and SV types are left out of the list when the NEC-5 engine is in use.
    if (!o.nec5Engine) {
        types << QStringLiteral("SI") << QStringLiteral("SV");
    }
    b.combo(QString(), types);
}

void buildLoads(GridLayout& l, LayoutBuilder& b, const Widths& w, const Description& d) {
    l.nrItems = d.DescRecord.NLoads;
    l.gridCaption = QStringLiteral("Loads");
    const QString form = letterOf(d.DescRecord.LoadTypeLetter);
    // The Laplace form stacks two columns per group on levels 0 and 1, which is why a group is as
    // wide as one column. Numbering still runs through both levels: wire 1, percent 2, Seg 3,
    // actual percent 4. Seg comes before the actual percent here, the reverse of placementGroups.
    if (form == QLatin1String("L")) {
        l.levels = 2;
        const QString hdr = QStringLiteral("HdrFont");
        b.group(QStringLiteral("Specified"), w.Pct, QStringLiteral("HdrFontBold"));
        b.column(QStringLiteral("Wire #"), w.Pct, 0).headerStyle = hdr;
        b.column(QStringLiteral("% From E1"), w.Pct, 1).headerStyle = hdr;
        b.group(QStringLiteral("Act Pos"), w.Pct, QStringLiteral("HdrFontBold"));
        b.lockedColumn(QStringLiteral("Seg"), w.Pct, 0).headerStyle = hdr;
        b.lockedColumn(QStringLiteral("% From E1"), w.Pct, 1).headerStyle = hdr;
        // Coefficient k takes columns 5 + 2k for the numerator and 6 + 2k for the denominator. For
        // k = 5 that is 15 and 16, and Ext Conn follows as 17.
        for (int k = 0; k <= 5; ++k) {
            b.group(QString(), w.Value);
            b.column(QString::number(k) + QStringLiteral(" Num"), w.Value, 0);
            b.column(QString::number(k) + QStringLiteral(" Den"), w.Value, 1);
        }
        b.group(QString(), w.ExtConn);
        b.combo(QStringLiteral("Ext Conn"), kSerPar, w.ExtConn, 0);
        return;
    }
    placementGroups(b, w);
    b.group(QStringLiteral("R"), w.Value);
    b.column(QStringLiteral("(ohms)"));
    if (form == QLatin1String("R")) {
        b.group(QStringLiteral("L"), w.Value);
        b.column(QStringLiteral("(uH)"));
        b.group(QStringLiteral("C"), w.Value);
        b.column(QStringLiteral("(pF)"));
        b.group(QStringLiteral("R Freq"), w.Value);
        // The list gets the description's frequency as text at build time, and RFreqListIndex
        // records its position in that list. CaptionUnitColumns does not refresh this entry.
        b.combo(QStringLiteral("(MHz)"), {freqText(d)});
        l.RFreqListIndex = 0;
        b.group(QStringLiteral("Config"), w.Config);
        b.combo(QString(), kSerParTrap);
    } else {
        b.group(QStringLiteral("X"), w.Value);
        b.column(QStringLiteral("(ohms)"));
    }
    b.group(QStringLiteral("Ext Conn"), w.ExtConn);
    b.combo(QString(), kSerPar);
}

void buildLNets(GridLayout& l, LayoutBuilder& b, const Widths& w, const Description& d) {
    l.nrItems = d.DescRecord.NLNets;
    l.gridCaption = QStringLiteral("L Networks");
    l.levels = 2;
    // One group holds both ports, with port 1 on level 0 and port 2 on level 1. The columns are
    // numbered port by port: wire 1 and percent 2 for port 1, then 3 and 4 for port 2. The actual
    // positions follow as 5 to 8 in the same order.
    b.group(QStringLiteral("Specified Pos."), w.PctPort + w.WirePort);
    for (int port = 1; port <= 2; ++port) {
        const QString p = QStringLiteral("Port ") + QString::number(port) + QLatin1Char(' ');
        b.column(p + QStringLiteral("Wire #"), w.WirePort, port - 1);
        b.column(p + QStringLiteral("% From E1"), w.PctPort, port - 1);
    }
    b.group(QStringLiteral("Actual Pos."), w.Num5 + w.Pct);
    for (int level = 0; level <= 1; ++level) {
        b.lockedColumn(QStringLiteral("% From E1"), w.Pct, level);
        b.lockedColumn(QStringLiteral("Seg"), w.Num5, level);
    }
    // Adds a value group with the series branch on level 0 and the shunt branch on level 1, so the
    // shunt column is the series column plus one. R takes 9 and 10; in the RLC form L takes 11 and
    // 12 and C takes 13 and 14.
    auto branches = [&](const QString& caption) {
        b.group(caption, w.Value);
        b.column(QStringLiteral("Series Branch"), 0, 0);
        b.column(QStringLiteral("Shunt Branch"), 0, 1);
    };
    branches(QStringLiteral("R (ohms)"));
    if (letterOf(d.DescRecord.LNetTypeLetter) == QLatin1String("R")) {
        branches(QStringLiteral("L (uH)"));
        branches(QStringLiteral("C (pF)"));
        b.group(QStringLiteral("R Freq (MHz)"), w.Value);
        b.combo(QStringLiteral("Series Branch"), {freqText(d)}, 0, 0);
        b.combo(QStringLiteral("Shunt Branch"), {freqText(d)}, 0, 1);
        l.RFreqListIndex = 0;
        b.group(QStringLiteral("Config"), w.Config);
        b.combo(QStringLiteral("Ser Br"), kSerParTrap, 0, 0);
        b.combo(QStringLiteral("Sh Br"), kSerParTrap, 0, 1);
    } else {
        branches(QStringLiteral("X (ohms)"));
    }
}

}  // namespace

// Walks the groups and subtracts each one's column count until the remainder falls inside a group.
// In the wires grid column 6 becomes 5 after the number group and 1 after End 1, which is the
// second column of End 2. Negative numbers and numbers past the end give null, so callers can pass
// the number of an absent column.
const GridColumn* GridLayout::column(int32_t col) const {
    if (col < 0) {
        return nullptr;
    }
    for (const GridGroup& g : groups) {
        if (col < static_cast<int32_t>(g.columns.size())) {
            return &g.columns[static_cast<size_t>(col)];
        }
        col -= static_cast<int32_t>(g.columns.size());
    }
    return nullptr;
}

GridColumn* GridLayout::column(int32_t col) {
    // Reuses the const lookup. Casting const away is allowed because this overload runs on a
    // non-const layout. The pointer refers into the group's vector and doesn't survive a rebuild
    // of the groups.
    return const_cast<GridColumn*>(static_cast<const GridLayout*>(this)->column(col));
}

// Same walk as column(), but it returns the group's index, or -1 when the column doesn't exist.
int32_t GridLayout::groupOf(int32_t col) const {
    if (col < 0) {
        return -1;
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        const auto n = static_cast<int32_t>(groups[i].columns.size());
        if (col < n) {
            return static_cast<int32_t>(i);
        }
        col -= n;
    }
    return -1;
}

int32_t GridLayout::firstColumnOf(int32_t group) const {
    if (group < 0 || group >= static_cast<int32_t>(groups.size())) {
        // The absent value stays negative when a small offset is added, as in EndCol + 2, so
        // column() still answers null. With -1, an offset of one would land on the item number
        // column.
        return -100;
    }
    int32_t first = 0;
    for (int32_t i = 0; i < group; ++i) {
        first += static_cast<int32_t>(groups[static_cast<size_t>(i)].columns.size());
    }
    return first;
}

GridLayout BuildGridLayout(const QString& menuType, const Description& d,
                           const GridLayoutOptions& options, const TextMeasure& measure) {
    GridLayout l;
    l.menuType = menuType;
    const Widths w(measure);
    LayoutBuilder b(l);
    const DescRec& rec = d.DescRecord;
    const bool laplace =
        menuType == QLatin1String("L") && letterOf(rec.LoadTypeLetter) == QLatin1String("L");
    itemNumberGroup(b, w, laplace);
    std::array<int32_t, 7> wireGroups{};
    // Reads the layout as it stands at the moment of the call, so it must run after the groups in
    // question have been added.
    auto col = [&](int group) { return l.firstColumnOf(group); };
    if (menuType == QLatin1String("G") || menuType == QLatin1String("C")) {
        buildWires(b, w, options, wireGroups);
        l.nrItems = rec.NWires;
        l.gridCaption = QStringLiteral("Wires");
        // With both optional groups shown this gives End 1 at 1, End 2 at 5, diameter 9, segments
        // 10, insulation 11 and loss 14. With insulation hidden, loss moves to 11. Entry 0 of
        // EndCol is a filler so that the end number can be used as the index.
        l.EndCol = {-100, col(wireGroups[1]), col(wireGroups[2])};
        l.DiaCol = col(wireGroups[3]);
        l.SegsCol = col(wireGroups[4]);
        l.InsulCol = wireGroups[5] < 0 ? -100 : col(wireGroups[5]);
        l.LossCol = wireGroups[6] < 0 ? -100 : col(wireGroups[6]);
        // The stepped-diameter view shares the wires layout and column numbers, but every column
        // is locked and no row can be added.
        if (menuType == QLatin1String("C")) {
            l.addRow = false;
            for (GridGroup& g : l.groups) {
                for (GridColumn& c : g.columns) {
                    c.locked = true;
                    c.styleSet = kLocked;
                }
            }
        }
    } else if (menuType == QLatin1String("S")) {
        buildSources(l, b, w, d, options);
        // A plane wave also has groups 1 and 2, but they hold direction and field, so deriving
        // position columns from them would point at the wrong cells. For ordinary sources the
        // numbers are 1, 3, 5, 6 and 7.
        if (d.SourceKind != 1) {
            l.SpecPosCol = col(1);
            l.ActPosCol = col(2);
            l.AmplCol = col(3);
            l.PhaseCol = col(4);
            l.SrcTypeCol = col(5);
        }
    } else if (menuType == QLatin1String("L")) {
        buildLoads(l, b, w, d);
        l.SpecPosCol = col(1);
        l.ActPosCol = col(2);
        l.LoadValCol = col(3);
        l.RFreqCol = col(6);
    } else if (menuType == QLatin1String("M")) {
        // When the engine or ground allows no second medium, a stored second one is not counted,
        // and the add-new row is hidden as well. Otherwise the add-new row disappears once two
        // media exist.
        l.nrItems = options.noSecondMedium ? std::min<int32_t>(1, rec.NMedia) : rec.NMedia;
        l.gridCaption = QStringLiteral("Ground Description");
        l.addRow = !(options.noSecondMedium || rec.NMedia >= 2);
        b.group(QStringLiteral("Cond."), w.Value);
        b.column(QStringLiteral("(S/m)"));
        b.group(QStringLiteral("Diel. Const."), w.Value);
        b.column(QString());
        b.group(QStringLiteral("Height"), w.Value);
        b.column(QString());
        b.group(letterOf(rec.BoundaryLetter) + QStringLiteral(" Coord."), w.Value);
        b.column(QString());
        l.CondCol = col(1);
        l.DielCol = col(2);
        l.HeightCol = col(3);
        l.CoordCol = col(4);
    } else if (menuType == QLatin1String("T")) {
        l.nrItems = rec.NTLines;
        l.gridCaption = QStringLiteral("Transmission Lines");
        endPlacementGroups(b, w, QStringLiteral("End"), 1, true);
        endPlacementGroups(b, w, QStringLiteral("End"), 2, true);
        b.group(QStringLiteral("Length"), w.Actual);
        b.column(QString());
        b.group(QStringLiteral("Z0"), w.Z0);
        b.column(QStringLiteral("(ohms)"));
        b.group(QStringLiteral("VF"), w.VF);
        b.column(QString());
        revNormGroup(b, w);
        b.group(QStringLiteral("Loss"), w.Value);
        b.column(QString());
        b.group(QStringLiteral("Loss Freq"), w.Value);
        b.column(QStringLiteral("(MHz)"));
    } else if (menuType == QLatin1String("X") || menuType == QLatin1String("N")) {
        const bool xfmr = menuType == QLatin1String("X");
        l.nrItems = xfmr ? rec.NXfmrs : rec.NNets;
        l.gridCaption = xfmr ? QStringLiteral("Transformers") : QStringLiteral("Networks");
        endPlacementGroups(b, w, QStringLiteral("Port"), 1, false);
        endPlacementGroups(b, w, QStringLiteral("Port"), 2, false);
        if (xfmr) {
            for (int p = 1; p <= 2; ++p) {
                b.group(QStringLiteral("Port ") + QString::number(p), w.Conn);
                b.column(QStringLiteral("Rel Z"));
            }
        } else {
            for (const char* caption :
                 {"Y11 Re", "Y11 Im", "Y12 Re", "Y12 Im", "Y22 Re", "Y22 Im"}) {
                b.group(QLatin1String(caption), w.Y);
                b.column(QStringLiteral("Siemens"));
            }
        }
        // The group count before the call is the index the Rev/Norm group is about to get. It
        // differs by type: 7 for transformers (column 9) and 11 for networks (column 13), while
        // the port values start at column 7 in both.
        const int32_t rev = static_cast<int32_t>(l.groups.size());
        revNormGroup(b, w);
        l.PortValCol = col(5);
        l.RevNormCol = col(rev);
    } else if (menuType == QLatin1String("LN")) {
        buildLNets(l, b, w, d);
    } else {
        // An unknown type drops even the item number group, which leaves an empty grid with
        // LastCol at -1.
        l.groups.clear();
        l.addRow = false;
    }
    int32_t total = 0;
    for (const GridGroup& g : l.groups) {
        total += static_cast<int32_t>(g.columns.size());
    }
    l.LastCol = total - 1;
    l.NoCol = 0;
    // Has to come after the column numbers are assigned, because it finds the wire and media
    // columns through them.
    CaptionUnitColumns(l, d);
    return l;
}

// Changes the caption without a rebuild, so column numbers, widths and combo lists stay as they
// are. It acts on the sources window alone, and a column number that belongs to no group leaves
// the layout unchanged.
void CaptionAmplitudeGroup(GridLayout& l, bool powerSet) {
    const int32_t g = l.menuType == QLatin1String("S") ? l.groupOf(l.AmplCol) : -1;
    if (g >= 0) {
        l.groups[static_cast<size_t>(g)].caption = amplitudeCaption(powerSet);
    }
}

// Rewrites only captions, so it can also be run on an existing layout after the units change.
// Widths are not measured again.
void CaptionUnitColumns(GridLayout& l, const Description& d) {
    const QString len = QLatin1Char('(') + d.LenUnitText + QLatin1Char(')');
    const QString dia = QLatin1Char('(') + d.DiaUnitText + QLatin1Char(')');
    auto caption = [&](int32_t col, const QString& text) {
        // Absent columns yield null and are skipped.
        if (GridColumn* c = l.column(col)) {
            c->caption = text;
        }
    };
    if (l.menuType == QLatin1String("G") || l.menuType == QLatin1String("C")) {
        static const char* const kXYZ[] = {"X", "Y", "Z"};
        for (int e = 1; e <= 2; ++e) {
            for (int k = 0; k < 3; ++k) {
                caption(l.EndCol[static_cast<size_t>(e)] + k,
                        QLatin1String(kXYZ[k]) + QStringLiteral("  ") + len);
            }
        }
        caption(l.DiaCol, dia);
        // The thickness is the second insulation column, one after the dielectric constant, and is
        // given in the diameter unit instead of the length unit.
        if (l.InsulCol >= 0) {
            caption(l.InsulCol + 1, QStringLiteral("Thk ") + dia);
        }
    } else if (l.menuType == QLatin1String("T")) {
        // Fixed numbers that follow from the order of the transmission line groups: 0 for the item
        // number, 1 to 6 for the two ends, 7 length, 8 Z0, 9 VF, 10 Rev/Norm, 11 loss. A column
        // inserted before any of these in BuildGridLayout requires changing them here.
        caption(7, len);
        caption(11, TLLossUnitText());
    } else if (l.menuType == QLatin1String("M")) {
        caption(l.HeightCol, len);
        caption(l.CoordCol, len);
    }
}

// These are the types BuildGridLayout and MenuTypeInfo have branches for; a new window type needs
// an entry in all three places. The list is built once, on the first call.
const QStringList& ItemWindowTypes() {
    static const QStringList types{QStringLiteral("G"), QStringLiteral("C"),  QStringLiteral("S"),
                                   QStringLiteral("L"), QStringLiteral("M"),  QStringLiteral("T"),
                                   QStringLiteral("X"), QStringLiteral("LN"), QStringLiteral("N")};
    return types;
}

// Picks the window texts by type; an unknown type returns the default-constructed texts. For loads
// and L networks the caption depends on the form letter in the description, and for loads the help
// number does too, so the result goes stale when the form changes.
MenuTypeTexts MenuTypeInfo(const QString& m, const Description& d) {
    MenuTypeTexts t;
    // Derives the nouns from the item name, so "Trans Line" gives "trans line" and "trans
    // line(s)". Branches that need other wording must overwrite the fields after this call, since
    // it sets them all.
    auto set = [&](const char* window, const QString& caption, const char* item, int32_t row,
                   int32_t helpId) {
        t.helpId = helpId;
        t.windowName = QLatin1String(window);
        t.caption = caption;
        t.itemName = QLatin1String(item);
        t.noun = t.itemName.toLower();
        t.nouns = t.noun + QStringLiteral("(s)");
        t.ccRow = row;
    };
    if (m == QLatin1String("G")) {
        set("frmWiresMenu", QStringLiteral("Wires"), "Wire", 5, 182);
    } else if (m == QLatin1String("C")) {
        set("frmWiresMenu", QStringLiteral("Stepped Diameter Correction"), "", 5, 177);
        // The empty item name would otherwise leave a bare "(s)" as the plural.
        t.nouns.clear();
    } else if (m == QLatin1String("S")) {
        set("frmSourcesMenu", QStringLiteral("Sources"), "Source", 6, 176);
    } else if (m == QLatin1String("L")) {
        const QString f = letterOf(d.DescRecord.LoadTypeLetter);
        const QString kind = f == QLatin1String("R")   ? QStringLiteral("RLC)")
                             : f == QLatin1String("L") ? QStringLiteral("Laplace)")
                                                       : QStringLiteral("R + j X)");
        set("frmLoadsMenu", QStringLiteral("Loads (") + kind, "Load", 7,
            f == QLatin1String("R")   ? 158
            : f == QLatin1String("L") ? 155
                                      : 157);
    } else if (m == QLatin1String("M")) {
        set("frmMediaMenu", QStringLiteral("Media"), "Medium", 13, 175);
        t.nouns = QStringLiteral("medium(media)");
    } else if (m == QLatin1String("T")) {
        set("frmTLMenu", QStringLiteral("Transmission Lines"), "Trans Line", 8, 180);
    } else if (m == QLatin1String("X")) {
        set("frmXfmrMenu", QStringLiteral("Transformers"), "Xfmr", 9, 179);
    } else if (m == QLatin1String("LN")) {
        const QString kind = letterOf(d.DescRecord.LNetTypeLetter) == QLatin1String("R")
                                 ? QStringLiteral("RLC)")
                                 : QStringLiteral("R + j X)");
        set("frmLNetMenu", QStringLiteral("L Networks (") + kind, "L Ntwk", 10, 174);
        // Lower-casing would also turn the leading L into "l", so both nouns are set again.
        t.noun = QStringLiteral("L ntwk");
        t.nouns = t.noun + QStringLiteral("(s)");
    } else if (m == QLatin1String("N")) {
        set("frmNtwkMenu", QStringLiteral("Networks"), "Ntwk", 11, 183);
    }
    return t;
}

// Tells which wire end a coordinate column belongs to, or 0 for none. Columns 1 to 3 give 1 and
// columns 5 to 7 give 2; the Conn columns 4 and 8 give 0. The stepped-diameter view also gives 0,
// although its columns are laid out the same way.
int32_t ColumnWireEnd(const GridLayout& l, int32_t col) {
    if (l.menuType != QLatin1String("G")) {
        return 0;
    }
    for (int e = 1; e <= 2; ++e) {
        const int32_t first = l.EndCol[static_cast<size_t>(e)];
        if (col >= first && col <= first + 2) {
            return e;
        }
    }
    return 0;
}
