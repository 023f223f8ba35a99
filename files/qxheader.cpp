/*
 * Converts the fixed-layout main record of an antenna description between its bytes, the
 * DescHeaderRecord struct and the DescRec that the program works on. Saving runs DescToFileHeader
 * and then writeDescHeader or packDescHeader; loading runs readDescHeader and then
 * FileHeaderToDesc. The record holds some values twice, in an older and a newer form, so saving
 * fills both and loading picks one by version or by range. ReconcileHeaderLetters keeps the paired
 * letters in step in both directions, but FileHeaderToDesc does not call it, so a loader has to
 * run it with mode "R" beforehand. RecordValuesUsable is a separate check on the finished DescRec.
 */
#include "files/qxheader.h"

#include "common/binaryio.h"
#include "common/cp1252.h"
#include "common/settingsstore.h"
#include "common/vberror.h"
#include "model/loadvalueforms.h"

#include <algorithm>
#include <cmath>

namespace {

void putText(BinaryWriter& w, const QString& text, int width) {
    w.putFixedText(text, width);
}

// The byte count comes from the field's declared width N, so changing a FixedText width in the
// struct moves everything read after it.
template <int N>
void getText(BinaryReader& r, FixedText<N>& field) {
    field = r.getFixedText(N);
}

// Case-sensitive, and false for an empty or longer string, so a blank letter falls through to the
// caller's default.
bool oneOf(const QString& letter, const char* letters) {
    return letter.size() == 1 && QLatin1String(letters).contains(letter[0]);
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// count.
int16_t clamp16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
}

}  // namespace

// The order and width of these calls are the file format. They must match readDescHeader call for
// call, since nothing in the record marks where a field starts. The widths add up to 170 bytes.
void writeDescHeader(const DescHeaderRecord& h, BinaryWriter& w) {
    w.putInt16(h.itemRecords16);
    w.putInt16(h.mediaCount);
    putText(w, h.boundaryType, 1);
    w.putFloat(h.frequencyMHz);
    putText(w, h.oldPlotType, 1);
    w.putFloat(h.plotAngle);
    w.putFloat(h.plotStep2D);
    {
        // The braces end this object's life once the title is written, so the name it carries
        // applies to that field alone.
        const Cp1252Field field(QStringLiteral("the title"));
        putText(w, h.title, 30);
    }
    w.putInt16(h.wireCount16);
    w.putInt16(h.sourceCount);
    w.putInt16(h.loadCount);
    putText(w, h.groundType, 1);
    w.putInt16(h.radialCount);
    w.putFloat(h.radialDiameter);
    w.putInt16(h.radialGauge);
    w.putInt16(h.fileId);
    putText(w, h.unitsLetter, 1);
    putText(w, h.plotRange, 1);
    putText(w, h.oldFieldTypeLetter, 1);
    w.putFloat(h.outerRing);
    w.putFloat(h.startAngle);
    w.putFloat(h.endAngle);
    putText(w, h.oldLoadType, 1);
    w.putFloat(h.groundWaveDistance);
    w.putBytes(QByteArray(reinterpret_cast<const char*>(h.spareSingle.data()), 4));
    putText(w, h.lnetValueType, 1);
    w.putFloat(h.plotStep2DCopy);
    w.putFloat(h.refLevel);
    w.putFloat(h.wireResistivity);
    w.putFloat(h.wirePermeability);
    // These two zeros, the 32-bit zero after wireCount and the seven closing bytes only hold their
    // places. The reader skips the same widths, so whatever a file has there is lost on the next
    // save.
    w.putInt16(0);
    w.putInt16(0);
    w.putFloat(h.altZ0);
    w.putInt16(h.version);
    putText(w, h.diaUnits, 1);
    putText(w, h.loadValueType, 1);
    w.putInt16(h.fieldTypeNumber);
    w.putInt16(h.lineCount);
    putText(w, h.plotType, 1);
    putText(w, h.analysisType, 1);
    w.putInt32(h.itemRecords);
    w.putInt32(h.wireCount);
    w.putInt32(0);
    w.putFloat(h.plotStep3D);
    w.putInt32(h.optionFlags);
    w.putInt32(h.writerVersionCode);
    w.putFloat(h.linPlotScaleDb);
    w.putInt16(h.xfmrCount);
    w.putInt16(h.netCount);
    w.putInt16(h.lnetCount);
    w.putInt16(h.virtSegCount);
    w.putInt16(h.spareCount);
    putText(w, h.analysisTypeExt, 1);
    w.putBytes(QByteArray(7, '\0'));
}

QByteArray packDescHeader(const DescHeaderRecord& h) {
    BinaryWriter w;
    writeDescHeader(h, w);
    return w.bytes();
}

DescHeaderRecord readDescHeader(BinaryReader& r) {
    // Checked once up front, so a short record raises the error before any field is taken from it.
    if (r.remaining() < kQXRecordLength) {
        raiseError(vberr::InputPastEnd);
    }
    DescHeaderRecord h;
    h.itemRecords16 = r.getInt16();
    h.mediaCount = r.getInt16();
    getText(r, h.boundaryType);
    h.frequencyMHz = r.getFloat();
    getText(r, h.oldPlotType);
    h.plotAngle = r.getFloat();
    h.plotStep2D = r.getFloat();
    getText(r, h.title);
    h.wireCount16 = r.getInt16();
    h.sourceCount = r.getInt16();
    h.loadCount = r.getInt16();
    getText(r, h.groundType);
    h.radialCount = r.getInt16();
    h.radialDiameter = r.getFloat();
    h.radialGauge = r.getInt16();
    h.fileId = r.getInt16();
    getText(r, h.unitsLetter);
    getText(r, h.plotRange);
    getText(r, h.oldFieldTypeLetter);
    h.outerRing = r.getFloat();
    h.startAngle = r.getFloat();
    h.endAngle = r.getFloat();
    getText(r, h.oldLoadType);
    h.groundWaveDistance = r.getFloat();
    // Moved as raw bytes rather than as a number, so the bit pattern comes back exactly as it was
    // stored.
    const QByteArray spare = r.getBytes(4);
    std::copy(spare.begin(), spare.end(), h.spareSingle.begin());
    getText(r, h.lnetValueType);
    h.plotStep2DCopy = r.getFloat();
    h.refLevel = r.getFloat();
    h.wireResistivity = r.getFloat();
    h.wirePermeability = r.getFloat();
    r.getInt16();
    r.getInt16();
    h.altZ0 = r.getFloat();
    h.version = r.getInt16();
    getText(r, h.diaUnits);
    getText(r, h.loadValueType);
    h.fieldTypeNumber = r.getInt16();
    h.lineCount = r.getInt16();
    getText(r, h.plotType);
    getText(r, h.analysisType);
    h.itemRecords = r.getInt32();
    h.wireCount = r.getInt32();
    r.getInt32();
    h.plotStep3D = r.getFloat();
    h.optionFlags = r.getInt32();
    h.writerVersionCode = r.getInt32();
    h.linPlotScaleDb = r.getFloat();
    h.xfmrCount = r.getInt16();
    h.netCount = r.getInt16();
    h.lnetCount = r.getInt16();
    h.virtSegCount = r.getInt16();
    h.spareCount = r.getInt16();
    getText(r, h.analysisTypeExt);
    r.getBytes(7);
    return h;
}

int32_t Max5Lng(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    return std::max({a, b, c, d, e});
}

// Undoes the placeholder that DescToFileHeader stores for a description without sources: a count
// of 1 with the flag set becomes 0. A count of 2 or more is kept even if the flag is set. Below
// version 47 the header is left untouched, flag bit included.
void ApplyNoSourceFlag(DescHeaderRecord& header) {
    if (header.version < 47) {
        return;
    }
    if (header.sourceCount == 1 && (header.optionFlags & kNoSourceFlag) != 0) {
        header.sourceCount = 0;
    }
    header.optionFlags &= ~kNoSourceFlag;
}

// Mode "R" is the loading direction: a newer letter that is not valid is derived from its older
// counterpart. Any other mode is the saving direction, where the older letters are derived from
// the newer ones. The load count, twoPi, d and the frequency are used only when saving.
void ReconcileHeaderLetters(DescHeaderRecord& header, const QString& mode, int32_t loadCount,
                            double twoPi, Description& d, float freqMHz) {
    if (mode == QLatin1String("R")) {
        if (!oneOf(header.loadValueType, "ZRL")) {
            // An older "S" covers both "R" and "L", so it cannot tell them apart and is taken as
            // "L".
            header.loadValueType = header.oldLoadType == "S" ? "L" : "Z";
        }
        if (!oneOf(header.plotType, "AE3")) {
            header.plotType = header.oldPlotType == "A" ? "A" : "E";
        }
        return;
    }
    header.oldLoadType = header.loadValueType == "Z" ? "Z" : "S";
    // This works on the load tables of d itself, so saving can change the description in memory.
    // That is why DescToFileHeader takes d by non-const reference.
    if (header.loadValueType == "R") {
        // The file carries the RLC values; the Laplace table is brought in line with them.
        ConvertZType(QStringLiteral("R"), QStringLiteral("L"), loadCount, twoPi, freqMHz,
                     ZTables::loads(d), 0, 0, QString());
    }
    header.oldPlotType = header.plotType == "A" ? "A" : "E";
}

// Counts that exceed 16 bits are saturated in their short fields. Wires and item records also have
// 32-bit fields: 40000 wires are stored as 40000 in wireCount and 32767 in wireCount16.
void DescToFileHeader(Description& d, DescHeaderRecord& h, double twoPi, float freqMHz,
                      int32_t fileId) {
    const DescRec& r = d.DescRecord;
    // With SourceKind 1 and no sources the file gets a source count of 1 plus kNoSourceFlag, which
    // ApplyNoSourceFlag turns back into 0 on loading.
    const bool noSources = d.SourceKind == 1 && r.NSources == 0;
    h.mediaCount = clamp16(r.NMedia);
    h.boundaryType = r.BoundaryLetter.text();
    h.frequencyMHz = r.FreqMHz;
    h.plotAngle = r.PlotAngle;
    h.plotStep2D = r.Step2D;
    h.title = r.Title.text();
    h.wireCount = r.NWires;
    h.wireCount16 = clamp16(std::min(r.NWires, 32767));
    h.sourceCount = noSources ? int16_t{1} : clamp16(r.NSources);
    h.loadCount = clamp16(r.NLoads);
    h.groundType = r.GroundLetter.text();
    h.radialCount = clamp16(r.NRadials);
    h.radialDiameter = r.RadialDia;
    h.radialGauge = clamp16(r.RadialGauge);
    h.unitsLetter = r.UnitsLetter.text();
    h.plotRange = r.RangeLetter.text();
    h.outerRing = r.OuterRing;
    h.startAngle = r.StartAngle;
    h.endAngle = r.EndAngle;
    h.groundWaveDistance = r.GndWaveDist;
    h.spareSingle = r.Spare88;
    h.plotStep2DCopy = r.Step2D;
    h.refLevel = r.RefLevel;
    h.wireResistivity = r.LossRho;
    h.wirePermeability = r.LossPerm;
    h.altZ0 = r.AltZ0;
    h.version = kQXLayoutVersion;
    h.diaUnits = r.DiaUnitsLetter.text();
    h.loadValueType = r.LoadTypeLetter.text();
    h.lnetValueType = r.LNetTypeLetter.text();
    h.fieldTypeNumber = clamp16(r.FieldsToPlot);
    h.lineCount = clamp16(r.NTLines);
    h.xfmrCount = clamp16(r.NXfmrs);
    h.lnetCount = clamp16(r.NLNets);
    h.spareCount = clamp16(r.Spare456);
    h.netCount = clamp16(r.NNets);
    h.virtSegCount = clamp16(r.NVirtSegs);
    h.plotType = r.PlotTypeLetter.text();
    h.analysisType = r.AnalysisLetter.text();
    // "X" is stored as "H" with extension "X", and "H" as "H" with extension "H". Other letters,
    // such as "M", leave the extension empty.
    h.analysisTypeExt = FixedText<1>();
    if (r.AnalysisLetter == "X") {
        h.analysisType = "H";
        h.analysisTypeExt = "X";
    } else if (r.AnalysisLetter == "H") {
        h.analysisTypeExt = "H";
    }
    h.plotStep3D = r.Step3D;
    // The flag is set or cleared explicitly, so a stale bit in OptionBits cannot turn a real
    // single source into none at the next load.
    h.optionFlags = noSources ? (r.OptionBits | kNoSourceFlag) : (r.OptionBits & ~kNoSourceFlag);
    h.writerVersionCode = r.WriterVersion;
    h.linPlotScaleDb = r.LinScaleRange;
    // The largest of the five counts, not their sum: 12 wires, 2 sources and 1 load give 12.
    h.itemRecords = Max5Lng(r.NWires, r.NSources, r.NLoads, r.NMedia, r.NTLines);
    h.itemRecords16 = clamp16(std::min(h.itemRecords, 32767));
    h.fileId = static_cast<int16_t>(fileId);
    const int n = r.FieldsToPlot;
    h.oldFieldTypeLetter = n == 1 ? "T" : (n == 2 || n == 3) ? "A" : "T";
    // Must come after loadValueType and plotType are set, because the older letters are derived
    // from them.
    ReconcileHeaderLetters(h, QStringLiteral("S"), r.NLoads, twoPi, d, freqMHz);
}

// Also changes h: the source count and the option flags are normalised in place before they are
// copied.
void FileHeaderToDesc(DescHeaderRecord& h, DescRec& r, const QString& defaultAnalysis) {
    ApplyNoSourceFlag(h);
    // Needed for versions below 47, where ApplyNoSourceFlag returns early; OptionBits therefore
    // never receives this bit.
    h.optionFlags &= ~kNoSourceFlag;
    r.NMedia = h.mediaCount;
    r.BoundaryLetter = h.boundaryType.text();
    r.FreqMHz = h.frequencyMHz;
    r.PlotAngle = h.plotAngle;
    // Taken from the first of the two stored 2D steps; plotStep2DCopy is not consulted on loading.
    r.Step2D = h.plotStep2D;
    r.Title = h.title.text();
    // Only version 50 and later are trusted to hold the 32-bit count; older records use the 16-bit
    // one.
    r.NWires = h.version >= 50 ? h.wireCount : h.wireCount16;
    r.NSources = h.sourceCount;
    r.NLoads = h.loadCount;
    r.NRadials = h.radialCount;
    r.GroundLetter = h.groundType.text();
    r.RadialDia = h.radialDiameter;
    r.RadialGauge = h.radialGauge;
    r.UnitsLetter = h.unitsLetter.text();
    r.RangeLetter = h.plotRange.text();
    r.OuterRing = h.outerRing;
    r.StartAngle = h.startAngle;
    r.EndAngle = h.endAngle;
    r.GndWaveDist = h.groundWaveDistance;
    r.Spare88 = h.spareSingle;
    r.RefLevel = h.refLevel;
    r.LossRho = h.wireResistivity;
    r.LossPerm = h.wirePermeability;
    r.AltZ0 = h.altZ0;
    r.FileVersion = h.version;
    r.DiaUnitsLetter = h.diaUnits.text();
    r.LoadTypeLetter = h.loadValueType.text();
    r.LNetTypeLetter = h.lnetValueType.text();
    r.NTLines = h.lineCount;
    r.NXfmrs = h.xfmrCount;
    r.NNets = h.netCount;
    r.NLNets = h.lnetCount;
    r.NVirtSegs = h.virtSegCount;
    r.PlotTypeLetter = h.plotType.text();
    // An "H" without a valid extension does not say which of "H" and "X" was meant, so the
    // caller's default decides. A main letter other than "H" or "M" becomes "H".
    if (h.analysisType == "H") {
        r.AnalysisLetter =
            oneOf(h.analysisTypeExt, "HX") ? h.analysisTypeExt.text() : defaultAnalysis;
    } else if (h.analysisType == "M") {
        r.AnalysisLetter = "M";
    } else {
        r.AnalysisLetter = "H";
    }
    r.Step3D = h.plotStep3D;
    r.OptionBits = h.optionFlags;
    r.WriterVersion = h.writerVersionCode;
    r.LinScaleRange = h.linPlotScaleDb;
    // The number wins when it lies in 1 to 7. Otherwise the older letter decides, more coarsely:
    // "A" is written for both 2 and 3 but reads back as 2, and an unknown letter gives 1.
    if (h.fieldTypeNumber >= 1 && h.fieldTypeNumber <= 7) {
        r.FieldsToPlot = h.fieldTypeNumber;
    } else if (h.oldFieldTypeLetter == "T") {
        r.FieldsToPlot = 1;
    } else if (h.oldFieldTypeLetter == "A") {
        r.FieldsToPlot = 2;
    } else {
        r.FieldsToPlot = 1;
    }
}

// The setting is compared without regard to case, so "x" gives "X"; an empty or different value
// gives "H".
QString DefaultAnalysisLetter() {
    const QString letter = cfg().NEC4GndType.toUpper();
    return letter == QLatin1String("X") ? letter : QStringLiteral("H");
}

bool RecordValuesUsable(const DescRec& rec) {
    // This has to precede the angle test: a NaN compares false with the limit and would pass
    // there.
    for (const float v : {rec.FreqMHz, rec.PlotAngle, rec.StartAngle, rec.Step2D, rec.Step3D,
                          rec.EndAngle, rec.OuterRing, rec.RefLevel, rec.RadialDia, rec.LossRho,
                          rec.LossPerm, rec.GndWaveDist, rec.AltZ0, rec.LinScaleRange}) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    // The limit applies to the magnitude and is inclusive: -3600 passes, 3600.5 does not. The
    // other values need only be finite.
    constexpr float kAngleLimit = 3600.0f;
    for (const float a : {rec.PlotAngle, rec.StartAngle, rec.EndAngle}) {
        if (std::fabs(a) > kAngleLimit) {
            return false;
        }
    }
    return true;
}
