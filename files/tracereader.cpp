/*
 * Turns the bytes of a pattern trace file into a point, column and cut array, derives the columns
 * the file does not store, and hands the result to the program as the current pattern or as an
 * added trace. Parsing walks the blocks twice or more: first to check the structure and find the
 * shape, then to place the values; a file without a recognised summary block takes a separate path
 * that asks the user and rebuilds the header. Parsing changes no program state, so a refused file
 * leaves the current result alone. Completion must come before applying, because applying moves
 * the pattern away or reduces it to a trace. Row 0 of cut 1 carries the flags telling which
 * columns hold data, and the later steps rely on them.
 */
#include "common/binaryio.h"
#include "common/cp1252.h"
#include "common/dialogport.h"
#include "common/fileread.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/sessionlog.h"
#include "common/vberror.h"
#include "files/tracefile.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/fieldtypes.h"
#include "model/plotangles.h"
#include "model/qxwf27lib.h"
#include "model/sourcedata.h"
#include "model/wireloss.h"
#include "nec/resulttables.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Offset points at the code byte and length counts the whole block, so offset + length is the
// first byte after it. The header block is not put in the list.
struct BlockRef {
    qsizetype offset = 0;
    int code = 0;
    int length = 0;
};

uint8_t byteAt(const QByteArray& bytes, qsizetype pos) {
    return static_cast<uint8_t>(bytes[pos]);
}

// Does no range check of its own: callers first make sure that the bytes lie inside the file or
// block.
int16_t int16At(const QByteArray& bytes, qsizetype pos) {
    BinaryReader r(bytes, pos);
    return r.getInt16();
}

float floatAt(const QByteArray& bytes, qsizetype pos) {
    BinaryReader r(bytes, pos);
    return r.getFloat();
}

bool near(float a, float b) {
    return std::fabs(a - b) < 0.001f;
}

// Columns of a shape's component codes; 0 for a code the shape does not take.
int32_t columnOfCode(int32_t shape, int code, bool currentLayout) {
    // The same column can come from different codes by shape: column 4 is code 10 in a far-field
    // file and code 97 in a ground-wave file. For shape 2, code 71 gives 71 - 69 = 2.
    switch (shape) {
        case 0:
            switch (code) {
                case 1:
                case 2:
                case 3:
                    return code;
                case 10:
                    return 4;
                case 11:
                    return 5;
                default:
                    return 0;
            }
        case 1:
            switch (code) {
                case 96:
                    return 6;
                case 97:
                    return 4;
                case 98:
                    return 5;
                case 99:
                    return 9;
                case 100:
                    return 7;
                case 101:
                    return 8;
                case 141:
                    return currentLayout ? 1 : 0;
                default:
                    return 0;
            }
        case 2:
            return code >= 70 && code <= 72 ? code - 69 : 0;
        case 3:
            return code >= 73 && code <= 75 ? code - 72 : 0;
        default:
            return 0;
    }
}

// Holds a 3-D pattern read as an added trace until its cuts are taken out. Applying a primary
// trace or an added 2-D one erases it.
VArray<float, 3> g_recalled;
ProgramRecalledPatternMath g_defaultMath;
// Not owned. Null selects g_defaultMath, so an installed object must outlive its use or be
// replaced by null first.
RecalledPatternMath* g_math = nullptr;

}  // namespace

// The analysis letter is written only in the last case and otherwise keeps what the caller passed
// in, so callers load it with the present letter first. Free space is tested first and wins when a
// text holds several of the words.
void GroundLetterFromText(const QString& text, QString& groundLetter, QString& analysisLetter) {
    const QString t = text.toUpper();
    if (t.contains(QStringLiteral("FREE SPACE"))) {
        groundLetter = QStringLiteral("F");
    } else if (t.contains(QStringLiteral("IDEAL")) || t.contains(QStringLiteral("PERFECT"))) {
        groundLetter = QStringLiteral("P");
    } else {
        groundLetter = QStringLiteral("R");
        analysisLetter = QStringLiteral(" ");
    }
}

TraceReadResult ParseTraceFile(const QByteArray& bytes,
                               const std::function<int32_t(int32_t)>& columnCount) {
    TraceReadResult res;
    const qsizetype fileLength = bytes.size();
    // Returns the result with whatever was filled in so far, so a refused file can still report
    // its shape.
    const auto refuse = [&res](int32_t status) -> TraceReadResult& {
        res.status = status;
        return res;
    };
    if (fileLength == 0) {
        return refuse(tracestatus::Invalid);
    }

    // First walk: the block structure, the shape and the summary.
    std::vector<BlockRef> blocks;
    // Zero means that the first block has not been met yet; that block is taken as the header
    // whatever its code.
    qsizetype headerLength = 0;
    int32_t shape = -1;
    // Offset of the first value inside a component block. It starts at the ground-wave length and
    // drops to 27 once a block with code 1 to 3 turns up.
    int h = kTraceHeaderGroundWave;
    bool elevationCuts = false;
    bool azimuthCuts = false;
    bool groundWaveTotal = false;
    bool current = false;
    for (qsizetype off = 0; off < fileLength;) {
        // A block holds at least its own code and length fields.
        if (fileLength - off < 3) {
            return refuse(tracestatus::Invalid);
        }
        const int code = byteAt(bytes, off);
        const int len = int16At(bytes, off + 1);
        // A length under 3, negative ones included, would stall the walk or send it backwards.
        // After this test each listed block lies wholly inside the file, so later reads need
        // checking only against the block's own length.
        if (len < 3 || len > fileLength - off) {
            return refuse(tracestatus::Invalid);
        }
        if (headerLength == 0) {
            headerLength = len;
        } else {
            if (code >= 1 && code <= 3) {
                // The first component block decides the shape; later codes do not change it, but a
                // valid summary block does.
                if (shape == -1) {
                    shape = 0;
                }
                h = kTraceHeaderFarField;
                // The cut kind is at offset 11, so a block needs at least 12 bytes to have one.
                if (len > 11) {
                    const int kind = byteAt(bytes, off + 11);
                    elevationCuts = elevationCuts || kind == 1;
                    azimuthCuts = azimuthCuts || kind == 0;
                }
            } else if (code >= 96 && code <= 98) {
                shape = shape == -1 ? 1 : shape;
            } else if (code >= 70 && code <= 72) {
                shape = shape == -1 ? 2 : shape;
            } else if (code >= 73 && code <= 75) {
                shape = shape == -1 ? 3 : shape;
            } else if (code == kTraceGroundWaveTotalCode) {
                groundWaveTotal = true;
            } else if (code == kTraceSummaryCode && len >= 340) {
                // Records of a short summary block read as zeros past its end.
                QByteArray records = bytes.mid(off + 3, len - 3);
                // Brings the data to exactly two records of 170 bytes. A 513-byte block gives 510
                // bytes, cut to 340; a 340-byte block gives 337 and gets three zero bytes.
                records.resize(2 * kTraceRecordLength, '\0');
                BinaryReader r(records);
                const DescHeaderRecord rec1 = readDescHeader(r);
                const TraceSummaryRecord rec2 = readTraceSummary(r);
                // Both the file id and the version range must match. Otherwise the block is passed
                // over and the file is treated as one without a summary.
                if (rec1.fileId == kTraceFileId && rec2.recordVersion >= 100 &&
                    rec2.recordVersion <= 209) {
                    current = true;
                    res.record1 = rec1;
                    res.record2 = rec2;
                    shape = rec2.dataShape;
                    // The shape is stored before refusing so that the caller can tell which kind
                    // of data it could not show.
                    if (shape != 0 && shape != 1) {
                        res.shape = shape;
                        return refuse(tracestatus::NotViewable);
                    }
                }
            }
            blocks.push_back({off, code, len});
        }
        off += len;
    }
    // Refuses a file with no known component, a current ground-wave file without its total block,
    // and data other than far field without a valid summary. Past this point a file that is not
    // current therefore has shape 0.
    if (shape == -1 || (shape == 1 && current && !groundWaveTotal) || (shape != 0 && !current)) {
        return refuse(tracestatus::Invalid);
    }
    res.currentLayout = current;

    DescHeaderRecord& rec1 = res.record1;
    TraceSummaryRecord& rec2 = res.record2;
    // Set when the block chosen below already holds column 1; if it stays false the total is
    // computed from columns 2 and 3.
    bool totalFlag = false;
    // Set when the angles run downwards in the file. The values are then stored back to front so
    // that the pattern's angles rise.
    bool reversed = false;
    float step = 0;
    QString letter;
    if (!current) {
        int32_t n = 0;
        LoadMessage(299, n);
        if (MsgBox(MsgParts[0], mb::YesNo | mb::Exclamation, QStringLiteral("Non-Tarvo File")) !=
            mb::Yes) {
            return refuse(tracestatus::Declined);
        }
        // The user is asked only when both kinds of cut are present, since one 2-D trace can hold
        // just one of them. With no elevation cut the letter falls to A.
        if (elevationCuts && azimuthCuts) {
            LoadMessage(300, n);
            ChoiceRequest request;
            request.title = QStringLiteral("Choose Plot Type");
            request.prompt = MsgParts[0];
            request.captions = {QStringLiteral("&Elevation"), QStringLiteral("&Azimuth")};
            request.selected = 1;
            ChoiceResult choice;
            if (!dialogs().getChoice(request, choice)) {
                return refuse(tracestatus::Declined);
            }
            letter = choice.selected == 2 ? QStringLiteral("A") : QStringLiteral("E");
        } else {
            letter = elevationCuts && !azimuthCuts ? QStringLiteral("E") : QStringLiteral("A");
        }
        rec1.plotType = letter;
        rec1.groundType = QStringLiteral(" ");

        // Second walk: the header texts and the first block that fits the plot type.
        const int versionLen = byteAt(bytes, 3 < headerLength ? 3 : 0);
        const int titleLen = headerLength > 4 ? byteAt(bytes, 4) : 0;
        const int groundLen = headerLength > 5 ? byteAt(bytes, 5) : 0;
        // Eight fixed bytes are followed by the version, title and ground texts. Lengths of 5, 10
        // and 4 need a header of at least 27 bytes.
        if (headerLength < 8 || 8 + versionLen + titleLen + groundLen > headerLength) {
            return refuse(tracestatus::Invalid);
        }
        rec1.title = fromCp1252(bytes.mid(8 + versionLen, titleLen)).left(30);
        if (groundLen != 0) {
            QString g;
            QString a = rec1.analysisType.text();
            GroundLetterFromText(fromCp1252(bytes.mid(8 + versionLen + titleLen, groundLen)), g, a);
            rec1.groundType = g;
            rec1.analysisType = a;
        }
        bool found = false;
        // The first block that matches the plot type supplies the frequency, angles and point
        // count for the whole trace.
        for (const BlockRef& b : blocks) {
            // The fixed fields read below end at offset 26, so a block of 27 bytes is the shortest
            // that can be read.
            if (b.code < 1 || b.code > 3 || b.length < kTraceHeaderFarField) {
                continue;
            }
            const int kind = byteAt(bytes, b.offset + 11);
            if ((letter == QStringLiteral("A") && kind != 0) ||
                (letter == QStringLiteral("E") && kind != 1)) {
                continue;
            }
            h = kTraceHeaderFarField;
            const int t1 = byteAt(bytes, b.offset + 3);
            const int t2 = byteAt(bytes, b.offset + 4);
            rec1.frequencyMHz = floatAt(bytes, b.offset + 7);
            const float fixed = floatAt(bytes, b.offset + 12);
            // An azimuth cut stores its fixed angle from the zenith, while the record wants the
            // elevation: 70 becomes 20. The fixed azimuth of an elevation cut is taken as it is.
            rec1.plotAngle = letter == QStringLiteral("A") ? 90.0f - fixed : fixed;
            res.mirrorFlags = byteAt(bytes, b.offset + 16);
            const int16_t n16 = int16At(bytes, b.offset + 17);
            rec2.tracePointCount = n16;
            rec1.startAngle = floatAt(bytes, b.offset + 19);
            rec1.plotStep2D = floatAt(bytes, b.offset + 23);
            // The second text lies behind the header, the values and the first text. A negative
            // count is taken as 0 here so that the position cannot fall before the block; the
            // count itself is refused further down.
            const qsizetype textAt = b.offset + 27 + t1 + 4 * qsizetype(std::max<int>(n16, 0));
            if (t2 != 0 && textAt + t2 <= b.offset + b.length) {
                QString g;
                QString a = rec1.analysisType.text();
                GroundLetterFromText(fromCp1252(bytes.mid(textAt, t2)), g, a);
                rec1.groundType = g;
                rec1.analysisType = a;
            }
            step = rec1.plotStep2D;
            rec1.plotStep2DCopy = std::fabs(step);
            // The end angle belongs to the last point, hence n16 - 1 steps: 181 points from -90 at
            // step 1 end at 90.
            rec1.endAngle = rec1.startAngle + step * static_cast<float>(n16 - 1);
            // Elevation cuts are stored as zenith angles. Stored angles of -90 to 90 at step 1
            // become 180 to 0 at step -1, which the swap further down turns into 0 to 180 at step
            // 1.
            if (letter == QStringLiteral("E")) {
                rec1.startAngle = 90.0f - rec1.startAngle;
                rec1.endAngle = 90.0f - rec1.endAngle;
                step = -step;
                rec1.plotStep2D = step;
            }
            totalFlag = b.code == 1;
            found = true;
            break;
        }
        if (!found) {
            return refuse(tracestatus::Invalid);
        }
        // A version below 10 makes applyTraceView clear the line, transformer and network counts,
        // which a file without a summary cannot supply.
        rec1.version = -1;
        rec1.fieldTypeNumber = 1;
        rec1.unitsLetter = QStringLiteral("N");
        rec1.plotRange = QStringLiteral("P");
        rec1.oldFieldTypeLetter = QStringLiteral("T");
        rec1.outerRing = 1304.0f;
        rec1.wireResistivity = -1.0f;
        rec2.dataShape = static_cast<int16_t>(shape);
        if (rec1.plotStep2D < 0) {
            reversed = true;
            std::swap(rec1.startAngle, rec1.endAngle);
            rec1.plotStep2D = -rec1.plotStep2D;
        }
    }

    float start = 0;
    float stop = 0;
    NormalizeAngleRange(rec1.startAngle, rec1.endAngle, start, stop);
    res.power = rec2.totalPower == 0 ? 1.0f : rec2.totalPower;
    // A file without a valid summary is always read as a single cut, even when it holds several
    // blocks of the chosen kind.
    res.is3D = rec1.plotType == "3" && shape == 0 && current;
    res.shape = rec2.dataShape;

    const int32_t n = rec2.tracePointCount;
    if (n < 1) {
        return refuse(tracestatus::Invalid);
    }
    // The two halves share the point on the mirror axis, so 91 stored points give 181.
    const bool mirror = (res.mirrorFlags & 1) != 0;
    res.pointCount = mirror ? 2 * n - 1 : n;
    if (res.is3D && rec1.plotStep3D == 0) {
        rec1.plotStep3D = rec1.plotStep2D;
    }
    // A whole 3-D pattern is made of elevation cuts, so its plot type "3" selects blocks of cut
    // kind 1.
    letter = rec1.plotType == "3" ? QStringLiteral("E") : rec1.plotType.text();
    // A 3-D pattern with 73 points at 5 degrees has 72 cuts, at azimuths 0 to 355.
    res.cuts = res.is3D ? n - 1 : 1;
    // The counts come from the file: a cut count needs blocks long enough to hold its points.
    const qsizetype needed = h + 4 * qsizetype(n);
    const auto longEnough = std::count_if(blocks.begin(), blocks.end(), [&](const BlockRef& b) {
        return columnOfCode(shape, b.code, current) != 0 && b.length >= needed;
    });
    // This bounds the array allocated below by the data really present: 72 cuts need at least 36
    // blocks that are long enough.
    if (longEnough == 0 || res.cuts < 1 || res.cuts > 2 * longEnough) {
        return refuse(tracestatus::Invalid);
    }
    const int32_t m = columnCount ? columnCount(shape) : (shape == 1 ? 9 : 20);
    step = res.is3D ? rec1.plotStep3D : rec1.plotStep2D;
    res.step = step;
    VArray<float, 3>& p = res.pattern;
    p.ReDim(0, res.pointCount, 0, m, 1, res.cuts);
    // Missing values must start at the dB floor, since 0 would count as a real gain. Row 0 is left
    // alone, so these columns still count as having no data.
    if (!current) {
        for (int32_t col = 1; col <= m; ++col) {
            for (int32_t i = 1; i <= res.pointCount; ++i) {
                p(i, col, 1) = -99.99f;
            }
        }
    }

    // Data walk.
    bool anglesWritten = false;
    for (const BlockRef& b : blocks) {
        const int32_t col = columnOfCode(shape, b.code, current);
        if (col == 0 || col > m || b.length < needed) {
            continue;
        }
        int32_t cut = 1;
        if (shape == 0) {
            const int kind = byteAt(bytes, b.offset + 11);
            if ((letter == QStringLiteral("A") && kind != 0) ||
                (letter == QStringLiteral("E") && kind != 1)) {
                continue;
            }
            if (res.is3D) {
                // The fixed angle gives the cut number: 10 degrees at step 5 is 10 / 5 + 1 = 3.
                // Rounding absorbs float error in the angle, and a zero step puts the block in cut
                // 1. Non-finite values are dropped first because they have no integer conversion.
                const double at = step != 0 ? floatAt(bytes, b.offset + 12) / step + 1.0 : 1.0;
                if (!std::isfinite(at) || at < 0.5 || at > res.cuts + 0.5) {
                    continue;
                }
                cut = static_cast<int32_t>(std::nearbyint(at));
            }
        }
        BinaryReader r(bytes, b.offset + h);
        for (int32_t i = 1; i <= n; ++i) {
            // With 181 points in falling order, the first stored value goes to point 181 and the
            // last to point 1.
            const int32_t target = reversed ? n - i + 1 : i;
            float v = r.getFloat();
            if (!current && b.code >= 1 && b.code <= 3) {
                v = ClampDb(v);
            }
            p(target, col, cut) = v;
            // Angles are filled in once, along with the first block used and in that block's cut.
            // For a reversed trace the first value belongs to the stop angle, so the count runs
            // down from there.
            if (!anglesWritten) {
                p(target, 0, cut) = reversed ? stop - step * static_cast<float>(i - 1)
                                             : start + step * static_cast<float>(i - 1);
            }
        }
        anglesWritten = true;
        // The flag in cut 1 speaks for the column in the whole pattern; blocks of other cuts do
        // not set it.
        if (cut == 1) {
            p(0, col, 1) = 1.0f;
        }
    }

    if (!current) {
        // The two components are added as powers, so 0 dB and 0 dB give 3.01 dB. If just one was
        // stored, the other stands at -99.99 dB and adds practically nothing.
        if (!totalFlag && m >= 3 && (p(0, 2, 1) != 0 || p(0, 3, 1) != 0)) {
            for (int32_t i = 1; i <= res.pointCount; ++i) {
                p(i, 1, 1) =
                    static_cast<float>(10.0 * std::log10(std::pow(10.0, 0.1 * p(i, 3, 1)) +
                                                         std::pow(10.0, 0.1 * p(i, 2, 1))));
            }
            p(0, 1, 1) = 1.0f;
        }
        if (mirror) {
            const int32_t hh = n - 1;
            int half = 0;  // 1 the stored half is the second, 2 the first
            // A start at 180, or at 0 without a stop at 180, means that the mirrored points go in
            // front: 180 to 360 grows to 0 to 360, and 0 to 90 to 270 to 90. In the other case
            // they go behind: 0 to 180 grows to 0 to 360.
            if (near(start, 180) || (near(start, 0) && !near(stop, 180))) {
                half = 1;
                start = 360.0f - stop;
            } else if (near(stop, 180) || (near(stop, 360) && !near(start, 180))) {
                half = 2;
                stop = 360.0f - start;
            }
            if (half != 0) {
                float a = 0;
                float bb = 0;
                NormalizeAngleRange(start, stop, a, bb);
                start = a;
                stop = bb;
                for (int32_t col = 1; col <= m; ++col) {
                    if (p(0, col, 1) == 0) {
                        continue;
                    }
                    if (half == 1) {
                        // Moves the stored points to the upper half, from the top down because
                        // source and target overlap at point n. With n = 91, point 91 goes to 181
                        // before point 1 is written over it.
                        for (int32_t i = n; i >= 1; --i) {
                            p(hh + i, col, 1) = p(i, col, 1);
                        }
                    }
                    // Points i and 2n - i lie at equal distances from the axis at point n. With n
                    // = 91, points 1 and 181 pair up, as do 90 and 92.
                    for (int32_t i = 1; i <= hh; ++i) {
                        if (half == 1) {
                            p(i, col, 1) = p(2 * n - i, col, 1);
                        } else {
                            p(2 * n - i, col, 1) = p(i, col, 1);
                        }
                    }
                }
                // The range has grown, so the angles written during the data walk no longer fit
                // and all 2n - 1 are written anew.
                for (int32_t i = 1; i <= 2 * n - 1; ++i) {
                    p(i, 0, 1) = start + step * static_cast<float>(i - 1);
                }
            }
        }
    }
    res.start = start;
    res.stop = stop;
    return res;
}

// ---- Completion --------------------------------------------------------------------------------

bool ProgramRecalledPatternMath::fldConv1(float in1, float in2, float in3, float in4, float power,
                                          std::array<float, 15>& results) {
    try {
        qxwf27Lib().FORFldConv1(in1, in2, in3, in4, power, results);
    } catch (const VBError& e) {
        // A missing or broken library leaves the derived columns without data.
        results.fill(0);
        LogLine(QStringLiteral("*** Error ") + QString::number(e.number()) +
                QStringLiteral(" in CompleteRecalledPattern: ") + e.description());
        // CompleteRecalledPattern stops at the first false, so a failing library is logged once
        // per pattern and not once per point.
        return false;
    }
    return true;
}

// Errors are not caught here, unlike in fldConv1: a library failure on ground-wave data reaches
// the caller of the completion.
void ProgramRecalledPatternMath::vhtDbi(float in1, float in2, float in3, float power,
                                        float distance, std::array<float, 3>& results) {
    qxwf27Lib().FORVHTdBi(in1, in2, in3, power, distance, 0, results);
}

RecalledPatternMath& recalledPatternMath() {
    return g_math ? *g_math : g_defaultMath;
}

void setRecalledPatternMath(RecalledPatternMath* math) {
    g_math = math;
}

// Works in place. The far field needs columns 2 and 3, the ground wave 4, 5 and 6; without them
// the pattern stays as it was. converted reports that these inputs were present, and it stays true
// when the library then fails.
void CompleteRecalledPattern(int32_t mode, float power, VArray<float, 3>& p, float distance,
                             bool& fullInputs, bool& converted) {
    fullInputs = false;
    converted = false;
    if ((mode != 0 && mode != 1) || !p.isAllocated()) {
        return;
    }
    const int32_t n = p.UBound(1);
    const int32_t m = p.UBound(2);
    const auto has = [&](int32_t col) { return col <= m && p(0, col, 1) != 0; };
    // A pattern may have as few as 9 columns, so results for columns beyond the last one are
    // dropped.
    const auto store = [&](int32_t point, int32_t col, int32_t cut, float v) {
        if (col <= m) {
            p(point, col, cut) = v;
        }
    };
    RecalledPatternMath& math = recalledPatternMath();
    if (mode == 1) {
        fullInputs = has(7) && has(8) && has(9);
        converted = has(4) && has(5) && has(6);
        if (!converted) {
            return;
        }
        // Columns 4, 5 and 6 carry data here, so columns 1 to 3 exist and need no bound check.
        // Column 1 read from the file is replaced by the computed one.
        for (int32_t i = 1; i <= n; ++i) {
            std::array<float, 3> r{};
            math.vhtDbi(p(i, 5, 1), p(i, 4, 1), p(i, 6, 1), power, distance, r);
            p(i, 3, 1) = r[0];
            p(i, 2, 1) = r[1];
            p(i, 1, 1) = r[2];
        }
        p(0, 3, 1) = 1.0f;
        p(0, 2, 1) = 1.0f;
        p(0, 1, 1) = 1.0f;
        return;
    }
    fullInputs = has(4) && has(5);
    converted = has(2) && has(3);
    if (!converted) {
        return;
    }
    // Result argument 6 + k goes to column kColumns[k].
    static constexpr std::array<int32_t, 15> kColumns{6,  7,  15, 16, 8,  9,  17, 19,
                                                      18, 20, 14, 13, 10, 12, 11};
    for (int32_t cut = p.LBound(3); cut <= p.UBound(3); ++cut) {
        for (int32_t i = 1; i <= n; ++i) {
            std::array<float, 15> r{};
            // The vertical component is column 3 with its phase in 5, the horizontal is column 2
            // with its phase in 4. A pattern too narrow for the phases passes 0.
            if (!math.fldConv1(p(i, 3, cut), p(i, 2, cut), m >= 5 ? p(i, 5, cut) : 0.0f,
                               m >= 4 ? p(i, 4, cut) : 0.0f, power, r)) {
                // Leaves before the flags are set, so derived values already written for earlier
                // points do not count as data.
                return;
            }
            for (size_t k = 0; k < kColumns.size(); ++k) {
                const int32_t col = kColumns[k];
                // Without both phases only results 10 and 11, for columns 14 and 13, are kept; the
                // others need the phases.
                if (fullInputs || col == 13 || col == 14) {
                    store(i, col, cut, r[k]);
                }
            }
        }
    }
    for (int32_t col = 6; col <= std::min(m, 20); ++col) {
        if (col == 13 || col == 14 || fullInputs) {
            p(0, col, 1) = 1.0f;
        }
    }
}

// ---- Reading into the program ------------------------------------------------------------------

VArray<float, 3>& RecalledFarField() {
    return g_recalled;
}

namespace {

// The count follows the description now loaded as well as the file. With 9 columns a far-field
// pattern has no room for derived columns 10 to 20.
int32_t patternColumnCount(int32_t shape) {
    return shape == 1 || curDesc().SourceKind == 1 ? 9 : 20;
}

// Every column of the pattern's first cut as a trace.
TraceArray allColumnsTrace(const VArray<float, 3>& p, int32_t pointCount) {
    const int32_t m = p.UBound(2);
    TraceArray t(0, pointCount, 0, m);
    t(0, 0) = static_cast<float>(pointCount);
    for (int32_t j = 1; j <= pointCount; ++j) {
        t(j, 0) = p(j, 0, 1);
    }
    for (int32_t col = 1; col <= m; ++col) {
        const bool has = p(0, col, 1) != 0;
        // The mark for a column without data lies below the -99.99 floor, so a column that holds
        // nothing but floor values can still be told from an empty one.
        float maxValue = -100.99f;
        for (int32_t j = 1; j <= pointCount; ++j) {
            t(j, col) = p(j, col, 1);
            if (has) {
                maxValue = std::max(maxValue, p(j, col, 1));
            }
        }
        t(0, col) = maxValue;
    }
    return t;
}

// The whole file; a missing file is not created.
QByteArray readTraceBytes(const QString& path) {
    QByteArray bytes;
    const UserFileCheck read = ReadUserFile(path, UserFileKind::Trace, bytes);
    if (!read.ok()) {
        raiseError(read.vbErrorNumber(), read.refused() ? UserFileMessage(path, read) : QString());
    }
    return bytes;
}

// Trace View: the description becomes the file's summary (one wire, load and medium carrying
// the stored values) and the run figures take the stored ones.
void applyTraceView(TraceReadResult& r) {
    DescHeaderRecord& h = r.record1;
    TraceSummaryRecord& s = r.record2;
    // The header frequency stands in only when the summary has none; if both are 0, ValidFreqMHz
    // settles the value.
    if (s.traceFrequencyMHz != 0 || h.frequencyMHz == 0) {
        s.traceFrequencyMHz = ValidFreqMHz(s.traceFrequencyMHz);
    } else {
        s.traceFrequencyMHz = h.frequencyMHz;
    }
    Description& d = curDesc();
    DescArrayTools tools;
    // The arrays must have their one element before the assignments below write to index 1.
    tools.ResizeWires(d, 1, false);
    tools.ResizeLoads(d, 1, false);
    tools.ResizeMedia(d, 1, false);
    d.WireSegs(1) = s.wire1Segments;
    d.WireLength(1) = s.wire1Length;
    d.LoadZ(1) = ZVal{s.load1R, s.load1X};
    d.MedCond(1) = s.groundConductivity;
    d.MedDielC(1) = s.groundDielectric;
    d.LenUnitText = s.lengthUnitText.trimmed();
    d.DiaUnitText = s.diameterUnitText.trimmed();
    patternView().PlotStart = s.traceStartAngle;
    patternView().PlotStop = s.traceStopAngle;
    TraceViewSourceValues& held = traceViewSourceValues();
    held.R = s.source1R;
    held.X = s.source1X;
    held.Swr50 = s.swr50;
    held.SwrAlt = s.swrAltZ0;
    d.SourceKind = s.planeWaveAmplitude > 0 ? 1 : 0;
    if (d.SourceKind == 1) {
        d.PlaneWave(6) = s.planeWaveAmplitude;
    }
    h.frequencyMHz = s.traceFrequencyMHz;
    if (h.linPlotScaleDb < 1 || h.linPlotScaleDb > 100) {
        h.linPlotScaleDb = 40;
    }
    // This must happen before FileHeaderToDesc copies the header into the description.
    if (h.version < 10) {
        h.lineCount = 0;
        h.xfmrCount = 0;
        h.netCount = 0;
        h.lnetCount = 0;
    }
    FileHeaderToDesc(h, d.DescRecord, DefaultAnalysisLetter());
    d.DescRecord.FreqMHz = ValidFreqMHz(d.DescRecord.FreqMHz);
    calcState().CurFreqMHz = s.traceFrequencyMHz;
    // The limit is a thousandth of a wavelength in metres: at 30 MHz the wavelength is 9.99 m and
    // distances below 0.00999 m become 0.
    if (d.DescRecord.GndWaveDist <
        299792458.0 / (static_cast<double>(d.DescRecord.FreqMHz) * 1e9)) {
        d.DescRecord.GndWaveDist = 0;
    }
    SetActivePlotStep(patternView().Is3D, h.plotStep2D, h.plotStep3D, patternView().ActiveStep);
    // The summary itself is changed, so the corrected power is also what ApplyRecalledTrace keeps
    // in SavedTraceSummary.
    if (s.dataShape == 0 && s.totalPower <= 0) {
        s.totalPower = 1.0f;
    }
    calcResults().TotalSrcPower = s.totalPower;
    WireLossState& loss = wireLossState();
    const int32_t row = s.wireLossMaterialRow;
    // The stored row counts only when bit 0 is set and the row exists in the present table;
    // otherwise the material is looked up from the description.
    if ((s.summaryFlags & 1) != 0 && row >= 0 &&
        row < static_cast<int32_t>(loss.WireLossMaterials.size())) {
        loss.CurWireLossRow = row;
        loss.CurWireLossName = loss.WireLossMaterials[static_cast<size_t>(row)].shortName;
    } else {
        FindWireLossMaterial(d, true);
    }
}

}  // namespace

// On a refused file only status and shape are set, and the other outputs keep their old values. A
// file that cannot be read raises an error before status is touched.
void ReadTraceFile(const QString& path, int32_t& status, bool& is3D, float& step,
                   int32_t& pointCount, TraceArray& trace, bool asPrimary, float& power,
                   int32_t& shape) {
    shape = -1;
    const QByteArray bytes = readTraceBytes(path);
    TraceReadResult r = ParseTraceFile(bytes, patternColumnCount);
    status = r.status;
    shape = r.shape;
    if (status != tracestatus::Read) {
        return;
    }
    is3D = r.is3D;
    step = r.step;
    pointCount = r.pointCount;
    power = r.power;
    // A 3-D pattern read as an added trace is staged without its derived columns;
    // CompleteSliceTrace computes them for a single cut.
    if (!r.is3D || asPrimary) {
        // For ground-wave data the two stored lengths are the legs of a right triangle: 30 and 40
        // give a distance of 50.
        const float distance =
            r.shape == 1 ? std::hypot(r.record1.plotAngle, r.record1.groundWaveDistance) : 0.0f;
        bool fullInputs = false;
        bool converted = false;
        CompleteRecalledPattern(r.shape, r.power, r.pattern, distance, fullInputs, converted);
    }
    ApplyRecalledTrace(r, asPrimary, trace);
}

// The pattern is moved out of r for a primary or 3-D trace, so the caller must not use it
// afterwards. The layout letter is taken before ReconcileHeaderLetters gets the record, the
// letters of the trace entry after it.
void ApplyRecalledTrace(TraceReadResult& r, bool asPrimary, TraceArray& trace) {
    const QString letter =
        r.record1.plotType == "3" ? QStringLiteral("E") : r.record1.plotType.text();
    ReconcileHeaderLetters(r.record1, QStringLiteral("R"), r.record1.loadCount, kTwoPi, curDesc(),
                           calcState().CurFreqMHz);
    TraceInfoEntry entry;
    entry.GroundLetter = r.record1.groundType.text();
    entry.PlotTypeLetter = r.record1.plotType.text();
    if (asPrimary) {
        // Must be set before applyTraceView, which picks the active plot step by this flag.
        patternView().Is3D = r.is3D;
        if (tracePatternPort().traceViewOn()) {
            applyTraceView(r);
        }
        BuildFieldTypeTable(r.shape == 1 ? 1 : 0);
        // A new primary trace drops the entries of all added traces and becomes entry 0.
        traceInfo().resize(1);
        traceInfo()[0] = entry;
        SavedTraceSummary() = r.record2;
        patternLayout().PlotTypeLetter = letter;
        calcResults().FarFieldPattern = std::move(r.pattern);
        g_recalled.Erase();
        // Receives only counts and a letter, so the new pattern has to be in FarFieldPattern by
        // now.
        patternBuilder().FindPatternMaxima(r.pointCount, r.cuts, r.shape == 1 ? 1 : 0,
                                           entry.GroundLetter);
        return;
    }
    traceInfo().push_back(entry);
    // An added 3-D pattern leaves trace untouched; the caller finds it through RecalledFarField.
    if (r.is3D) {
        g_recalled = std::move(r.pattern);
        return;
    }
    trace = allColumnsTrace(r.pattern, r.pointCount);
    g_recalled.Erase();
}

// Converts between two meanings of row 0: in a trace it holds the column maxima, in a pattern the
// data flags. The slice becomes a one-cut pattern, is completed as far field and is turned back,
// which computes the maxima anew.
TraceArray CompleteSliceTrace(const TraceArray& slice, float power) {
    if (!slice.isAllocated()) {
        return slice;
    }
    // The point count is stored as a float in the array itself, so it is held to the rows that
    // exist.
    const int32_t n = std::clamp(static_cast<int32_t>(slice(0, 0)), 0, slice.UBound(1));
    const int32_t m = slice.UBound(2);
    VArray<float, 3> p(0, n, 0, m, 1, 1);
    for (int32_t t = 1; t <= n; ++t) {
        p(t, 0, 1) = slice(t, 0);
    }
    p(0, 0, 1) = 1.0f;
    for (int32_t col = 1; col <= m; ++col) {
        // A maximum of -100.99 marks an empty column, which is neither copied nor flagged; one of
        // exactly -99.99 is kept as data.
        if (slice(0, col) < -99.99f) {
            continue;
        }
        for (int32_t t = 1; t <= n; ++t) {
            p(t, col, 1) = slice(t, col);
        }
        p(0, col, 1) = 1.0f;
    }
    bool fullInputs = false;
    bool converted = false;
    CompleteRecalledPattern(0, power, p, 0, fullInputs, converted);
    return allColumnsTrace(p, n);
}

// Differs from ReadTraceFile in that the data is always completed as far field with distance 0. On
// a refused file only status is set.
void ReadOldTraceFile(const QString& path, int32_t& status, TraceArray& trace, bool primary,
                      float& power) {
    const QByteArray bytes = readTraceBytes(path);
    TraceReadResult r = ParseOldTraceFile(bytes);
    status = r.status;
    if (status != tracestatus::Read) {
        return;
    }
    power = r.power;
    bool fullInputs = false;
    bool converted = false;
    CompleteRecalledPattern(0, r.power, r.pattern, 0, fullInputs, converted);
    ApplyRecalledTrace(r, primary, trace);
}
