/*
 * Converts sources and item positions of the current description when the kind of engine changes.
 * SplitToConventional first retypes the split sources and places them again, then hands its report
 * text to SingleSegWiresToVirtual, which moves items off one-segment wires and deletes the wires
 * it replaced. ConventionalToSplit goes the other way for sources at matching wire ends, but
 * changes only their type. All of them edit the current description in place and read its wire
 * connection table, which must be up to date beforehand.
 */
#include "model/splitsources.h"

#include "common/dialogport.h"
#include "common/shellport.h"
#include "common/vbconv.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/rowops.h"
#include "model/virtsegusers.h"
#include "model/wireconn.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// NaN and values beyond the 32-bit range fail the negated comparison and give 0, which matches no
// wire number.
int32_t roundedField(float x) {
    if (!(std::fabs(x) < 2147483647.0f)) {
        return 0;
    }
    return CLng(x);
}

QString joinNumbers(const std::vector<int>& numbers) {
    QStringList parts;
    for (int n : numbers) {
        parts << QString::number(n);
    }
    return parts.join(QStringLiteral(", "));
}

QString sourceReport(const std::vector<int>& sources, const QString& change) {
    return QStringLiteral("The following source ") +
           (sources.size() == 1 ? QStringLiteral("number") : QStringLiteral("numbers")) +
           QStringLiteral(" will be changed from ") + change + QStringLiteral(" type: ") +
           joinNumbers(sources) + QLatin1Char('.');
}

// A source is placed by its own type letter, since split and conventional ones differ; other items
// use the one letter of their kind.
QString placeLetter(const Description& d, int t, int item) {
    return t == objtype::Source ? d.SrcType(item) : ObjectTypeLetter(t);
}

}  // namespace

void SplitToConventional(int32_t& result, bool report) {
    result = splitresult::Unchanged;
    Description& d = curDesc();
    std::vector<int> changed;
    for (int i = 1; i <= d.DescRecord.NSources; ++i) {
        if (!IsSplitSource(d, i, objtype::Source)) {
            continue;
        }
        changed.push_back(i);
        // The type has to change before PlaceObjectEnds below, which is given the new letter.
        d.SrcType(i) =
            d.SrcType(i) == QLatin1String("J") ? QStringLiteral("I") : QStringLiteral("V");
        // A conventional source sits in one place only, so the wire of its second end is cleared.
        d.ObjPos(objtype::Source, objfield::Wire, 2, i) = 0;
        bool error = false;
        PlaceObjectEnds(d, d.SrcType(i), i, error);
    }
    QString text;
    if (!changed.empty()) {
        result = splitresult::Moved;
        if (report) {
            text = sourceReport(changed, QStringLiteral("split to conventional")) +
                   QStringLiteral("\r\n");
        }
    }
    // Kept apart from result, so that the maximum below cannot lose a Moved already set by the
    // sources.
    int32_t wires = splitresult::Unchanged;
    SingleSegWiresToVirtual(report, text, wires);
    result = std::max(result, wires);
    // Reached only when no wire was deleted; WiresDeleted skips this call.
    if (result == splitresult::Moved) {
        shell().MMChangeComplete(-6, 0, 0);
    }
    if (report && !text.isEmpty()) {
        MsgBox(text, mb::OKOnly | mb::Exclamation);
    }
}

// The wires are noted first, then the items on them are moved, and the wires are deleted last, so
// the noted wire numbers stay valid throughout. Result is only ever raised here, so the caller
// must set it beforehand.
void SingleSegWiresToVirtual(bool report, QString& reportText, int32_t& result) {
    Description& d = curDesc();
    struct Noted {
        int wire;
        int joined;  // 1 end 1, 2 end 2, 0 neither
    };
    std::vector<Noted> noted;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        if (d.WireSegs(w) != 1) {
            continue;
        }
        int s = 0;
        for (int end = 1; end <= 2; ++end) {
            int32_t partner = 0;
            int32_t partnerEnd = 0;
            EndJunctionPartner(w, end, d.WireConn, partner, partnerEnd);
            if (partner != -2) {
                // Adding the end numbers encodes both ends in one value: 0 none joined, 1 or 2
                // that end alone, 3 both. Anything but a partner of -2 counts as joined.
                s += end;
            }
        }
        // Wires joined at both ends need no change, as their items already have a junction on
        // either side.
        if (s != 3) {
            noted.push_back({w, s});
        }
    }

    std::vector<int> deleteWires;
    std::vector<int> virtSegs;
    for (const Noted& n : noted) {
        int32_t virtSeg = 0;
        for (int t = objtype::Source; t <= objtype::Net; ++t) {
            const int count = ObjectCount(t, d.DescRecord);
            const int ends = ObjectEndCount(t, false);
            for (int i = 1; i <= count; ++i) {
                bool touched = false;
                for (int e = 1; e <= ends; ++e) {
                    if (roundedField(d.ObjPos(t, objfield::Wire, e, i)) != n.wire) {
                        continue;
                    }
                    touched = true;
                    if (n.joined == 1 || n.joined == 2) {
                        // The item stays on its wire and slides to the joined end: 0 percent for
                        // end 1, 100 for end 2.
                        d.ObjPos(t, objfield::PosPct, e, i) = n.joined == 1 ? 0.0f : 100.0f;
                        result = std::max(result, splitresult::Moved);
                        continue;
                    }
                    // Created when the first item end is found on the wire, then shared by all
                    // further ends there, so items that shared the wire stay together. A free wire
                    // carrying no item gets none and is not deleted.
                    if (virtSeg == 0) {
                        virtSeg = NextFreeVirtSeg(d, 1);
                        deleteWires.push_back(n.wire);
                        virtSegs.push_back(virtSeg);
                    }
                    // A negative wire number stands for a virtual segment: -3 is virtual segment
                    // 3.
                    d.ObjPos(t, objfield::Wire, e, i) = static_cast<float>(-virtSeg);
                    d.ObjPos(t, objfield::PosPct, e, i) = 50.0f;
                }
                // Placed once after all ends are updated, so an item with both ends on this wire
                // is never placed half moved.
                if (touched) {
                    bool error = false;
                    PlaceObjectEnds(d, placeLetter(d, t, i), i, error);
                }
            }
        }
    }
    // Items that merely slid to a joined end leave through here: result says Moved, but the report
    // gets no line.
    if (deleteWires.empty()) {
        return;
    }
    // A copy is passed because the report below still needs the list as it was built.
    std::vector<int> wires = deleteWires;
    // The user chose an engine, not these wires: no deletion question.
    DeleteWiresInList(wires, true);
    result = splitresult::WiresDeleted;
    if (report) {
        // Text from the split sources already ends in a line break, so this one leaves a blank
        // line between the two parts.
        if (!reportText.isEmpty()) {
            reportText += QStringLiteral("\r\n");
        }
        const bool one = deleteWires.size() == 1;
        reportText += (one ? QStringLiteral("Wire ") : QStringLiteral("Wires ")) +
                      joinNumbers(deleteWires) + QStringLiteral(" converted to virtual ") +
                      (one ? QStringLiteral("segment ") : QStringLiteral("segments ")) +
                      joinNumbers(virtSegs) + QLatin1Char('.');
    }
}

void ConventionalToSplit(bool report) {
    Description& d = curDesc();
    std::vector<int> changed;
    for (int i = 1; i <= d.DescRecord.NSources; ++i) {
        const QString letter = d.SrcType(i);
        if (letter != QLatin1String("I") && letter != QLatin1String("V")) {
            continue;
        }
        const int32_t w = roundedField(d.ObjPos(objtype::Source, objfield::Wire, 1, i));
        // Skips sources without a wire and those on virtual segments, whose wire number is
        // negative.
        if (w <= 0 || w > d.DescRecord.NWires) {
            continue;
        }
        // Read as a junction position along the wire: with 10 segments, 0 is end 1, 10 is end 2,
        // and 1 to 9 lie inside and are skipped.
        const int32_t k = roundedField(d.ObjPos(objtype::Source, objfield::WireSeg, 1, i));
        int end = 0;
        if (k < 1) {
            end = 1;
        } else if (k == d.WireSegs(w)) {
            end = 2;
        } else {
            continue;
        }
        int32_t p = 0;
        int32_t pEnd = 0;
        EndJunctionPartner(w, end, d.WireConn, p, pEnd);
        // Without exactly one continuing wire there is no second segment to share the source.
        if (p <= 0 || p > d.DescRecord.NWires) {
            continue;
        }
        const float diaRatio = d.WireDia(w) / d.WireDia(p);
        const float lenRatio = GetSegLength(w, d.DescRecord.NWires, d.WireLength, d.WireSegs) /
                               GetSegLength(p, d.DescRecord.NWires, d.WireLength, d.WireSegs);
        // Written as negated "less than" so that a NaN ratio, such as 0 / 0, is rejected too.
        // Diameters 2.000 and 2.001 differ by 0.0005 and pass; 2.000 and 2.004 differ by 0.002 and
        // do not.
        if (!(std::fabs(1.0f - diaRatio) < 0.001f) || !(std::fabs(1.0f - lenRatio) < 0.001f)) {
            continue;
        }
        changed.push_back(i);
        // Only the letter changes; wire and position stay as they were until the caller places the
        // items.
        d.SrcType(i) = letter == QLatin1String("I") ? QStringLiteral("J") : QStringLiteral("W");
    }
    if (report && !changed.empty()) {
        MsgBox(sourceReport(changed, QStringLiteral("conventional to split")),
               mb::OKOnly | mb::Exclamation);
    }
}
