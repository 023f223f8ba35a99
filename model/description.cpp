/*
 * Holds the program's one current description and the basic rules for its record, units and item
 * types. The description is built on first use with empty tables and can be replaced as a whole.
 * Packing and unpacking walk the record field by field in the same order, which is the stored
 * layout, so the two must change together. The unit factors are derived values: they have to be
 * set again after a change of units letters or, for wavelength units, of the wavelength. The
 * remaining functions translate between item type numbers, letters, counts and ends.
 */
#include "model/description.h"

#include "common/binaryio.h"
#include "common/cp1252.h"
#include "common/helperlib.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"

#include <memory>

Description::Description() {
    // Sizing each group for 0 items at once lets later code work with the tables before anything
    // has been loaded.
    DescArrayTools tools;
    tools.ResizeWires(*this, 0, true);
    tools.ResizeSources(*this, 0, true);
    tools.ResizeLoads(*this, 0, true);
    tools.ResizeMedia(*this, 0, true);
    tools.ResizeTLines(*this, 0, true);
    tools.ResizeXfmrs(*this, 0, true);
    tools.ResizeLNets(*this, 0, true);
    tools.ResizeNets(*this, 0, true);
    // The second dimension runs 0..0, so column 0 exists even without wires; in WireConn below,
    // the wire range 1..0 is empty.
    WireSegRange.ReDim(1, 2, 0, 0);
    WireConn.ReDim(1, 3, 1, 2, 1, 0);
    PlaneWave.ReDim(1, 7);
}

namespace {
std::unique_ptr<Description>& descHolder() {
    // A static inside the function is created at the first call, so other static objects may use
    // the description during start-up whatever their own order.
    static std::unique_ptr<Description> d = std::make_unique<Description>();
    return d;
}
}  // namespace

Description& curDesc() {
    return *descHolder();
}

void resetCurDesc() {
    // The new description is built before the old one is destroyed. References obtained earlier
    // from curDesc() dangle afterwards and must be fetched again.
    descHolder() = std::make_unique<Description>();
}

QByteArray packDescRecord(const DescRec& r) {
    // The sizes add up to the packed size: 22 four-byte numbers (88), 4 spare bytes, AltZ0 (4),
    // 128 and 30 characters, 9 letters, 7 numbers (28) and 312 characters make 603. Adding,
    // dropping or resizing a field breaks existing images.
    BinaryWriter w;
    w.putInt32(r.FileVersion);
    w.putInt32(r.NWires);
    w.putInt32(r.NSources);
    w.putInt32(r.NLoads);
    w.putInt32(r.NMedia);
    w.putInt32(r.NTLines);
    w.putInt32(r.NRadials);
    w.putInt32(r.FieldsToPlot);
    w.putInt32(r.OptionBits);
    w.putFloat(r.FreqMHz);
    w.putFloat(r.PlotAngle);
    w.putFloat(r.StartAngle);
    w.putFloat(r.Step2D);
    w.putFloat(r.Step3D);
    w.putFloat(r.EndAngle);
    w.putFloat(r.OuterRing);
    w.putFloat(r.RefLevel);
    w.putFloat(r.RadialDia);
    w.putInt32(r.RadialGauge);
    w.putFloat(r.LossRho);
    w.putFloat(r.LossPerm);
    w.putFloat(r.GndWaveDist);
    w.putBytes(QByteArray(reinterpret_cast<const char*>(r.Spare88.data()), 4));
    w.putFloat(r.AltZ0);
    w.putFixedText(r.Reserved128, 128);
    {
        // The inner braces end this object's life right after the title, so it does not extend to
        // the texts that follow.
        const Cp1252Field field(QStringLiteral("the title"));
        w.putFixedText(r.Title, 30);
    }
    w.putFixedText(r.UnitsLetter, 1);
    w.putFixedText(r.DiaUnitsLetter, 1);
    w.putFixedText(r.RangeLetter, 1);
    w.putFixedText(r.PlotTypeLetter, 1);
    w.putFixedText(r.GroundLetter, 1);
    w.putFixedText(r.AnalysisLetter, 1);
    w.putFixedText(r.BoundaryLetter, 1);
    w.putFixedText(r.LoadTypeLetter, 1);
    w.putFixedText(r.LNetTypeLetter, 1);
    // This number starts at byte 263, which is not a multiple of four; the structure in memory has
    // alignment gaps there, so it cannot simply be copied as a block.
    w.putInt32(r.WriterVersion);
    w.putFloat(r.LinScaleRange);
    w.putInt32(r.NXfmrs);
    w.putInt32(r.NNets);
    w.putInt32(r.NLNets);
    w.putInt32(r.NVirtSegs);
    w.putInt32(r.Spare456);
    w.putFixedText(r.Reserved312, 312);
    return w.bytes();
}

bool unpackDescRecord(const QByteArray& bytes, DescRec& out) {
    // Longer input is accepted and the bytes past the record are ignored.
    if (bytes.size() < kDescRecPackedSize) {
        return false;
    }
    BinaryReader in(bytes);
    // Filled as a local copy and assigned to out only at the end, so a refused image leaves the
    // caller's record as it was.
    DescRec r;
    r.FileVersion = in.getInt32();
    r.NWires = in.getInt32();
    r.NSources = in.getInt32();
    r.NLoads = in.getInt32();
    r.NMedia = in.getInt32();
    r.NTLines = in.getInt32();
    r.NRadials = in.getInt32();
    r.FieldsToPlot = in.getInt32();
    r.OptionBits = in.getInt32();
    r.FreqMHz = in.getFloat();
    r.PlotAngle = in.getFloat();
    r.StartAngle = in.getFloat();
    r.Step2D = in.getFloat();
    r.Step3D = in.getFloat();
    r.EndAngle = in.getFloat();
    r.OuterRing = in.getFloat();
    r.RefLevel = in.getFloat();
    r.RadialDia = in.getFloat();
    r.RadialGauge = in.getInt32();
    r.LossRho = in.getFloat();
    r.LossPerm = in.getFloat();
    r.GndWaveDist = in.getFloat();
    const QByteArray spare = in.getBytes(4);
    for (int i = 0; i < 4; ++i) {
        // The cast keeps bytes above 127 intact where char is signed: 0xFF is stored as 255.
        r.Spare88[static_cast<std::size_t>(i)] = static_cast<uint8_t>(spare[i]);
    }
    r.AltZ0 = in.getFloat();
    r.Reserved128 = in.getFixedText(128);
    r.Title = in.getFixedText(30);
    r.UnitsLetter = in.getFixedText(1);
    r.DiaUnitsLetter = in.getFixedText(1);
    r.RangeLetter = in.getFixedText(1);
    r.PlotTypeLetter = in.getFixedText(1);
    r.GroundLetter = in.getFixedText(1);
    r.AnalysisLetter = in.getFixedText(1);
    r.BoundaryLetter = in.getFixedText(1);
    r.LoadTypeLetter = in.getFixedText(1);
    r.LNetTypeLetter = in.getFixedText(1);
    r.WriterVersion = in.getInt32();
    r.LinScaleRange = in.getFloat();
    r.NXfmrs = in.getInt32();
    r.NNets = in.getInt32();
    r.NLNets = in.getInt32();
    r.NVirtSegs = in.getInt32();
    r.Spare456 = in.getInt32();
    r.Reserved312 = in.getFixedText(312);
    out = r;
    return true;
}

void SetUnitFactors(Description& d) {
    // Upper-casing lets small letters select the same units.
    const QString units = d.DescRecord.UnitsLetter.text().toUpper();
    const QString diaUnits = d.DescRecord.DiaUnitsLetter.text().toUpper();
    if (units == QLatin1String("L")) {
        // Factors multiply metres to give the shown value: 2.5 m becomes 2500 mm. To go back from
        // shown units, divide.
        d.LenFactor = 1000.0f;
        d.LenFactorDbl = 1000.0;
        d.LenUnitText = QStringLiteral("mm");
        d.DiaFactor = 1000.0f;
        d.DiaUnitText = QStringLiteral("mm");
    } else if (units == QLatin1String("F")) {
        d.LenFactor = 3.28084f;
        // The double carries more digits than the float, for conversions that must not lose
        // precision. With feet, diameters are shown in inches.
        d.LenFactorDbl = 3.2808398950131235;
        d.LenUnitText = QStringLiteral("ft");
        d.DiaFactor = 39.37008f;
        d.DiaUnitText = QStringLiteral("in");
    } else if (units == QLatin1String("I")) {
        d.LenFactor = 39.37008f;
        d.LenFactorDbl = 39.37007874015748;
        d.LenUnitText = QStringLiteral("in");
        d.DiaFactor = 39.37008f;
        d.DiaUnitText = QStringLiteral("in");
    } else if (units == QLatin1String("W")) {
        // Needs a non-zero, current Wavelength. At 20 m the factor is 0.05, so a 10 m wire shows
        // as 0.5 wl.
        d.LenFactor = 1.0f / d.Wavelength;
        // Widened from the float, so unlike the fixed units this factor gains no real precision.
        d.LenFactorDbl = SngToDbl(d.LenFactor);
        d.LenUnitText = QStringLiteral("wl");
        // The diameter letter matters only for wavelength units; the other choices fix the
        // diameter unit themselves.
        if (diaUnits == QLatin1String("L")) {
            d.DiaFactor = 1000.0f;
            d.DiaUnitText = QStringLiteral("mm");
        } else if (diaUnits == QLatin1String("I")) {
            d.DiaFactor = 39.37008f;
            d.DiaUnitText = QStringLiteral("in");
        } else {
            d.DiaFactor = 1.0f / d.Wavelength;
            d.DiaUnitText = QStringLiteral("wl");
        }
    } else {
        // Metres with millimetre diameters serve any other letter too, a blank one included.
        d.LenFactor = 1.0f;
        d.LenFactorDbl = 1.0;
        d.LenUnitText = QStringLiteral("m");
        d.DiaFactor = 1000.0f;
        d.DiaUnitText = QStringLiteral("mm");
    }
}

void SetUnitFactors() {
    SetUnitFactors(curDesc());
}

int32_t ObjectCount(int t, const DescRec& record) {
    switch (t) {
        case objtype::Source:
            return record.NSources;
        case objtype::Load:
            return record.NLoads;
        case objtype::TLine:
            return record.NTLines;
        case objtype::Xfmr:
            return record.NXfmrs;
        case objtype::LNet:
            return record.NLNets;
        case objtype::Net:
            return record.NNets;
        default:
            return 0;
    }
}

int32_t ObjectEndCount(int t, bool split) {
    switch (t) {
        case objtype::Source:
            // The split flag matters for sources alone; the other types ignore it.
            return split ? 2 : 1;
        case objtype::Load:
            return 1;
        case objtype::TLine:
        case objtype::Xfmr:
        case objtype::LNet:
        case objtype::Net:
            return 2;
        default:
            return 0;
    }
}

QString ObjectTypeLetter(int t, bool useGiven, const QString& given) {
    switch (t) {
        case objtype::Source:
            // The given letter is returned unchecked, so an empty one comes back empty.
            return useGiven ? given : QStringLiteral("S");
        case objtype::Load:
            return QStringLiteral("L");
        case objtype::TLine:
            return QStringLiteral("T");
        case objtype::Xfmr:
            return QStringLiteral("X");
        case objtype::LNet:
            return QStringLiteral("LN");
        case objtype::Net:
            return QStringLiteral("N");
        default:
            return QString();
    }
}

int32_t ObjectTypeFromLetter(const QString& letter, bool acceptSourceTypes) {
    // The position in this list must match the objtype numbers: "LN" at index 4 gives 5, which is
    // LNet. Matching is case-sensitive.
    static const char* const letters[] = {"S", "L", "T", "X", "LN", "N"};
    for (int t = 1; t <= 6; ++t) {
        if (letter == QLatin1String(letters[t - 1])) {
            return t;
        }
    }
    // The particular source letter is lost here. To turn the type back into "J", say, the caller
    // must keep the letter and pass it to ObjectTypeLetter.
    if (acceptSourceTypes && (letter == QLatin1String("I") || letter == QLatin1String("V") ||
                              letter == QLatin1String("J") || letter == QLatin1String("W"))) {
        return objtype::Source;
    }
    return 0;
}

bool IsStubEnd(int t, int item, int end, const VArray<float, 4>& placements) {
    return t == objtype::TLine && GetStubEndCode(item, end, placements) != 0;
}
