/*
 * Changes a description that came from a Kesta file in place and collects a numbered list of notes
 * about it. Two passes, sources and then loads, ask FindEndJunction where each item sits and split
 * it, add a centre segment to its wire or leave it alone. The codes passed in by the reader and
 * the flags gathered in the passes then add their notes. The finished report is shown at once or
 * held in the file state. Wire connections must be up to date before the call, because the
 * junction search relies on them.
 */
#include "files/kestaconverter.h"

#include "common/enginecaps.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "files/fileservices.h"
#include "model/descarraytools.h"
#include "model/segtable.h"
#include "state/filestate.h"

#include <cmath>
#include <vector>

namespace {

// The message text with the values put in place of its "@@" marks, in order.
QString note(int32_t msgNo, const QStringList& values = {}) {
    // LoadMessage leaves the pieces of the text in the shared MsgParts, so they are joined before
    // another message is loaded. Three pieces and two values give piece, value, piece, value,
    // piece; a mark without a value simply disappears.
    int32_t count = 0;
    LoadMessage(msgNo, count);
    QString text;
    for (int32_t i = 0; i < count; ++i) {
        text += MsgParts[static_cast<std::size_t>(i)];
        if (i + 1 < count && i < values.size()) {
            text += values[i];
        }
    }
    return text;
}

}  // namespace

void KestaConverter::AddConversionNote(const QString& text, int32_t limit, int32_t& index,
                                       QStringList& lines) {
    // A full report drops the note silently and leaves index alone, so the conversion itself goes
    // on.
    if (index >= limit) {
        return;
    }
    // Grows the list up to index, so a caller may start with a shorter one.
    while (lines.size() <= index) {
        lines.append(QString());
    }
    lines[index] = text;
    ++index;
}

QStringList KestaConverter::ConvertKestaDesc(Description& d, int32_t mediaCode, float newPlotStep,
                                             int32_t radialsCode, const QString& title) {
    DescRec& r = d.DescRecord;
    r.Title = title;

    // Element 0 is unused so that line numbers are indexes.
    QStringList lines(KestaReportLimit + 1);
    const QStringList heading = fileServices().MakeListHeading();
    for (int i = 0; i < 4 && i < heading.size(); ++i) {
        lines[i + 1] = heading[i];
    }
    lines[5] = QStringLiteral("         --------------- KESTA FILE CONVERSION ---------------");
    int32_t index = 7;
    // One mark for each wire number, with element 0 unused. It is shared by both passes, so a
    // source and a load at the same wire's centre add one segment, not two.
    std::vector<bool> marked(static_cast<std::size_t>(std::max(r.NWires, 0)) + 1, false);
    bool sourceNoWire = false;
    bool loadNoWire = false;
    DescArrayTools tools;

    if (!engineState().CurCEIsNEC5) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool isSource = pass == 0;
            const int t = isSource ? objtype::Source : objtype::Load;
            const int kind = isSource ? 105 : 106;
            // Taken before the loop because r.NLoads grows when a load is split. With two loads,
            // splitting the first makes a third, and the pass still ends at 2 instead of splitting
            // the new half again.
            const int32_t count = isSource ? r.NSources : r.NLoads;
            for (int j = 1; j <= count; ++j) {
                if (!isSource) {
                    d.LoadConn(j) = QStringLiteral("S");
                }
                // An item on no wire has no junction to look for. It is just remembered here, so
                // that the report gets one line for sources and one for loads, however many there
                // are.
                if (d.ObjPos(t, objfield::Wire, 1, j) == 0.0f) {
                    (isSource ? sourceNoWire : loadNoWire) = true;
                    continue;
                }
                int32_t wire = 0;
                int32_t end = 0;
                int32_t otherWire = 0;
                int32_t otherEnd = 0;
                FindEndJunction(kind, j, d.ObjPos, d.WireConn, wire, end, otherWire, otherEnd);
                if (otherWire == 0) {
                    const float pos = d.ObjPos(t, objfield::PosPct, 1, j);
                    // The position must be less than 1 away from 50: 49.5 counts as the centre, 49
                    // does not. A wire of 10 segments becomes one of 11, whose middle segment lies
                    // at the centre.
                    if (otherEnd == -2 && std::fabs(pos - 50.0f) < 1.0f && wire >= 1 &&
                        wire <= r.NWires && !marked[static_cast<std::size_t>(wire)]) {
                        d.WireSegs(wire) += 1;
                        AddConversionNote(note(409, {QString::number(wire)}), KestaReportLimit,
                                          index, lines);
                        marked[static_cast<std::size_t>(wire)] = true;
                    }
                    continue;
                }
                if (isSource) {
                    AddConversionNote(note(407, {QString::number(j)}), KestaReportLimit, index,
                                      lines);
                    const bool current =
                        d.SrcType(j).compare(QLatin1String("I"), Qt::CaseInsensitive) == 0;
                    d.SrcType(j) = current ? QStringLiteral("J") : QStringLiteral("W");
                    continue;
                }
                const int k = r.NLoads + 1;
                AddConversionNote(note(408, {QString::number(wire), QString::number(end)}),
                                  KestaReportLimit, index, lines);
                // The new load is appended as number k, which keeps the numbers of the existing
                // loads. The row must exist before the halves are stored in it.
                tools.ResizeLoads(d, k, false);
                if (r.LoadTypeLetter != "L") {
                    // Each side of the junction takes half: a load of 100 + j40 becomes two of 50
                    // + j20.
                    d.LoadZ(j).R /= 2.0f;
                    d.LoadZ(j).X /= 2.0f;
                    d.LoadZ(k) = d.LoadZ(j);
                } else {
                    for (int p = 0; p <= 5; ++p) {
                        // Just the first set of coefficients is halved; the second is copied as it
                        // stands.
                        d.LoadLaplace(1, p, j) /= 2.0f;
                        d.LoadLaplace(1, p, k) = d.LoadLaplace(1, p, j);
                        d.LoadLaplace(2, p, k) = d.LoadLaplace(2, p, j);
                    }
                }
                d.ObjPos(objtype::Load, objfield::Wire, 1, k) = static_cast<float>(otherWire);
                // The second half sits at the very end of the other wire that meets the junction:
                // end 1 is 0 percent, end 2 is 100.
                d.ObjPos(objtype::Load, objfield::PosPct, 1, k) = otherEnd == 1 ? 0.0f : 100.0f;
                d.LoadConn(k) = QStringLiteral("S");
            }
        }
    }

    // The code is a sum, so 3 passes this test and the next one and gives both notes.
    if (mediaCode > 1) {
        AddConversionNote(note(401), KestaReportLimit, index, lines);
    }
    if (mediaCode == 1 || mediaCode == 3) {
        AddConversionNote(note(402), KestaReportLimit, index, lines);
    }
    if (newPlotStep != 0.0f) {
        AddConversionNote(note(403, {GeneralFormSng(newPlotStep)}), KestaReportLimit, index, lines);
    }
    if (radialsCode == 1) {
        AddConversionNote(note(404), KestaReportLimit, index, lines);
    } else if (radialsCode == 2) {
        AddConversionNote(note(405), KestaReportLimit, index, lines);
    }
    if (sourceNoWire) {
        AddConversionNote(note(406, {QStringLiteral("source ")}), KestaReportLimit, index, lines);
    }
    if (loadNoWire) {
        AddConversionNote(note(406, {QStringLiteral("load ")}), KestaReportLimit, index, lines);
    }
    if (r.GroundLetter.text().compare(QLatin1String("R"), Qt::CaseInsensitive) == 0) {
        r.AnalysisLetter = "M";
    }

    QStringList report = lines.mid(1, std::min<qsizetype>(index, lines.size() - 1));
    FileState& fs = fileState();
    // The start-up code sets the kind beforehand; the held lines then wait in the file state
    // instead of opening a window.
    if (fs.StartupReportKind == 2) {
        fs.HeldImportReport = report;
    } else {
        ShowImportReport(2, report);
    }
    return report;
}
