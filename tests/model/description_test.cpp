/*
 * Checks the in-memory model of an antenna description: the packed image of its record, the tables
 * that hold wires, sources, loads and networks, and the lookups for units and object types. Data
 * rows of the tables count from 1, and DescArrayTools changes a table together with its count in
 * DescRecord. ObjPos is shared by several object types, so its size follows other rules than the
 * tables of a single type. The tests fill rows with recognisable values, run one operation and
 * look at where those values ended up.
 */
#include "model/description.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies the bytes because fields of the packed image can lie at odd offsets, such as 267, where
// reading through a cast float pointer would be undefined. The range is not checked, so the caller
// has to verify the image size first.
float floatAt(const QByteArray& b, int offset) {
    float f = 0;
    std::memcpy(&f, b.constData() + offset, 4);
    return f;
}

int32_t intAt(const QByteArray& b, int offset) {
    int32_t v = 0;
    std::memcpy(&v, b.constData() + offset, 4);
    return v;
}

// The fields set here are given values other than zero or empty, so a field that packing or
// unpacking skips comes back different and breaks the round trip.
DescRec sampleRecord() {
    DescRec r;
    r.FileVersion = 50;
    r.NWires = 3;
    r.NSources = 2;
    r.NLoads = 4;
    r.NMedia = 1;
    r.NTLines = 5;
    r.NRadials = 6;
    r.FieldsToPlot = 7;
    r.OptionBits = 1;
    r.FreqMHz = 14.2f;
    r.PlotAngle = 10.5f;
    r.StartAngle = -20;
    r.Step2D = 2;
    r.Step3D = 5;
    r.EndAngle = 270;
    r.OuterRing = 1304;
    r.RefLevel = 3.5f;
    r.RadialDia = 0.002f;
    r.RadialGauge = 12;
    r.LossRho = 1.7e-8f;
    r.LossPerm = 1;
    r.GndWaveDist = 1000;
    r.Spare88 = {1, 2, 3, 4};
    r.AltZ0 = 75;
    r.Reserved128 = QString(128, QLatin1Char('r'));
    r.Title = QStringLiteral("Dipole");
    r.UnitsLetter = "F";
    r.DiaUnitsLetter = "I";
    r.RangeLetter = "P";
    r.PlotTypeLetter = "E";
    r.GroundLetter = "R";
    r.AnalysisLetter = "H";
    r.BoundaryLetter = "X";
    r.LoadTypeLetter = "L";
    r.LNetTypeLetter = "R";
    r.WriterVersion = 70000123;
    r.LinScaleRange = 40;
    r.NXfmrs = 8;
    r.NNets = 9;
    r.NLNets = 10;
    r.NVirtSegs = 11;
    r.Spare456 = 12;
    r.Reserved312 = QStringLiteral("x\u00e9\u20ac");  // é and € take one byte each
    return r;
}

TEST(DescRecordImage, FieldsAtTheirPackedOffsets) {
    const DescRec r = sampleRecord();
    const QByteArray b = packDescRecord(r);
    // Must stop the test on failure, since the reads below go straight to fixed offsets in the
    // buffer.
    ASSERT_EQ(b.size(), kDescRecPackedSize);
    EXPECT_EQ(intAt(b, 4), 3);
    EXPECT_FLOAT_EQ(floatAt(b, 36), 14.2f);
    EXPECT_EQ(intAt(b, 72), 12);
    EXPECT_EQ(b.mid(88, 4), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_FLOAT_EQ(floatAt(b, 92), 75.0f);
    // A short title still takes its 30 bytes, blank-padded.
    EXPECT_EQ(b.mid(224, 30), QByteArray("Dipole") + QByteArray(24, ' '));
    // The title ends at 224 + 30 = 254, where nine one-byte letters begin. The last,
    // LNetTypeLetter, is at 262, so the integer that follows starts at 263 without any alignment
    // gap.
    EXPECT_EQ(b.at(254), 'F');
    EXPECT_EQ(b.at(262), 'R');
    EXPECT_EQ(intAt(b, 263), 70000123);
    EXPECT_FLOAT_EQ(floatAt(b, 267), 40.0f);
    EXPECT_EQ(intAt(b, 287), 12);
    // The text uses one byte per character, as in Windows-1252: é is E9 and € is 80. In UTF-8
    // these two would take five bytes. The field starts at 291 and its 312 bytes bring the image
    // to 603.
    EXPECT_EQ(b.mid(291, 3), QByteArray("x\xe9\x80"));
}

TEST(DescRecordImage, RoundTripKeepsEveryField) {
    const DescRec r = sampleRecord();
    DescRec back;
    ASSERT_TRUE(unpackDescRecord(packDescRecord(r), back));
    EXPECT_TRUE(back == r);
    // A never-assigned record packs and reads back too (its texts are NUL bytes).
    DescRec empty;
    const QByteArray b = packDescRecord(empty);
    EXPECT_EQ(b.size(), kDescRecPackedSize);
    EXPECT_TRUE(unpackDescRecord(b, back));
    EXPECT_TRUE(back == empty);
    // A short image is refused and leaves the record alone.
    EXPECT_FALSE(unpackDescRecord(b.left(602), back));
    // The image was cut to 602 bytes, one less than a full record. The size has to be tested
    // before any field is written, or the target would be left half filled.
    EXPECT_TRUE(back == empty);
}

// A table without data still has bounds 0 to 0, so row 0 can be addressed, while extent() reports
// no data rows. ObjPos starts with room for 50 objects although every count is zero.
TEST(DescTables, EmptyDescriptionHasRowZero) {
    Description d;
    EXPECT_EQ(d.LoadZ.LBound(), 0);
    EXPECT_EQ(d.LoadZ.UBound(), 0);
    EXPECT_EQ(d.WireDia.extent(), 0);
    EXPECT_EQ(ObjectCount(objtype::Load, d.DescRecord), 0);
    EXPECT_EQ(d.ObjPos.UBound(4), 50);
}

TEST(DescArrayTools, ResizeKeepsRowsAndObjPosCounts) {
    Description d;
    DescArrayTools tools;
    tools.ResizeSources(d, 3, false);
    d.SrcValue(1) = {2.0f, 45.0f};
    d.SrcType(1) = "V";
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 4;
    // This row lies beyond the new size and is dropped by the shrink below, while row 1 has to
    // survive it.
    d.SrcValue(3) = {9.0f, 0.0f};
    tools.ResizeSources(d, 1, false);
    EXPECT_EQ(d.DescRecord.NSources, 1);
    EXPECT_EQ(d.SrcValue.UBound(), 1);
    EXPECT_EQ(d.SrcValue(1), (SrcVal{2.0f, 45.0f}));
    EXPECT_EQ(d.SrcType(1), "V");
    // Row 0 of ObjPos holds the number of objects of a type, stored as a float. Resizing has to
    // keep it equal to the count in DescRecord.
    EXPECT_EQ(d.ObjPos(objtype::Source, 1, 1, 0), 1.0f);
    EXPECT_EQ(d.ObjPos(objtype::Source, objfield::Wire, 1, 1), 4.0f);
    EXPECT_EQ(d.ObjPos.UBound(4), 50);

    // Loads grown past the capacity grow ObjPos in steps of 50; it never shrinks.
    tools.ResizeLoads(d, 120, false);
    // 120 loads need three steps of 50, hence 150. The source entry checked below must survive the
    // move to the larger array, because all types share it.
    EXPECT_EQ(d.ObjPos.UBound(4), 150);
    EXPECT_EQ(d.ObjPos(objtype::Load, 1, 1, 0), 120.0f);
    EXPECT_EQ(d.ObjPos(objtype::Source, objfield::Wire, 1, 1), 4.0f);
    tools.ResizeLoads(d, 2, false);
    EXPECT_EQ(d.ObjPos.UBound(4), 150);
    // The tables that belong to loads alone do shrink to the new count, unlike ObjPos.
    EXPECT_EQ(d.LoadLaplace.UBound(3), 2);

    // Erasing leaves all-zero rows.
    tools.ResizeWires(d, 10, false);
    d.WireDia(2) = 0.5f;
    // Row 2 lies within the four rows kept, so its zero comes from the erase argument and not from
    // the shrinking.
    tools.ResizeWires(d, 4, true);
    EXPECT_EQ(d.WireDia.UBound(), 4);
    for (int w = 1; w <= 4; ++w) {
        EXPECT_EQ(d.WireDia(w), 0.0f);
    }
}

TEST(DescArrayTools, ClosingUpWiresKeepsTheRightRows) {
    Description d;
    DescArrayTools tools;
    tools.ResizeWires(d, 5, false);
    // Each value is derived from the wire number, so it tells which wire a row came from: 30
    // segments mean wire 3.
    for (int w = 1; w <= 5; ++w) {
        d.WireEnds(1, 1, w) = static_cast<float>(w);
        d.WireSegs(w) = w * 10;
        d.WireDia(w) = static_cast<float>(w) / 1000.0f;
    }
    tools.ShiftWireRows(d, 5, {1, 3}, 0, 0);  // remove wires 2 and 4
    // Wires 1, 3 and 5 move up into rows 1 to 3, giving 10, 30 and 50 segments.
    const int expected[] = {1, 3, 5};
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(d.WireEnds(1, 1, row), static_cast<float>(expected[row - 1]));
        EXPECT_EQ(d.WireSegs(row), expected[row - 1] * 10);
    }
    // Rows after the kept ones still hold stale copies until the table is shrunk.
    EXPECT_EQ(d.WireSegs(4), 40);
    EXPECT_EQ(d.WireSegs(5), 50);

    // Row 1 goes and the old wire 3 moves up from row 2, hence 30 segments. The count falls from 5
    // to 4, which shows that ShiftWireRows had not changed it: a caller has to shrink the table
    // itself.
    tools.DeleteOneWire(d, 1);
    EXPECT_EQ(d.DescRecord.NWires, 4);
    EXPECT_EQ(d.WireSegs(1), 30);
}

TEST(DescArrayTools, InsertDefaultWires) {
    Description d;
    DescArrayTools tools;
    // Into an empty table: defaults.
    tools.InsertDefaultWires(d, 0, 2, 1);
    // The rows are read only if they exist, so a wrong count ends the test here.
    ASSERT_EQ(d.DescRecord.NWires, 2);
    for (int w = 1; w <= 2; ++w) {
        EXPECT_EQ(d.WireDia(w), 0.001f);
        EXPECT_EQ(d.WireSegs(w), 1);
        EXPECT_EQ(d.WireGauge(w), -1);
        EXPECT_EQ(d.WireStatus(w), 2);
        EXPECT_EQ(d.WireInsul(1, w), 1.0f);
        EXPECT_EQ(d.WireLossData(2, w), 1.0f);
    }
    // At row 1 of a filled table: the attributes of the first old wire.
    d.WireDia(1) = 0.004f;
    d.WireSegs(1) = 21;
    // These values tell copied attributes from fresh ones: the new row takes over diameter and
    // segments, but its end coordinates start at 0 and its status is 2, not the 0 set here.
    d.WireEnds(3, 2, 1) = 7.0f;
    d.WireLength(1) = 7.0f;
    d.WireStatus(1) = 0;
    tools.InsertDefaultWires(d, 2, 1, 1);
    ASSERT_EQ(d.DescRecord.NWires, 3);
    EXPECT_EQ(d.WireDia(1), 0.004f);
    EXPECT_EQ(d.WireSegs(1), 21);
    EXPECT_EQ(d.WireEnds(3, 2, 1), 0.0f);
    EXPECT_EQ(d.WireStatus(1), 2);
    EXPECT_EQ(d.WireEnds(3, 2, 2), 7.0f);  // the old wire 1 moved down
    // Past the end: the attributes of the wire before the gap.
    tools.InsertDefaultWires(d, 3, 1, 99);
    // Row 99 is far beyond the table of 3 wires, so the new wire is appended as row 4 without
    // leaving a gap.
    ASSERT_EQ(d.DescRecord.NWires, 4);
    EXPECT_EQ(d.WireSegs(4), d.WireSegs(3));
}

TEST(DescArrayTools, CopyRows) {
    Description d;
    DescArrayTools tools;
    tools.ResizeMedia(d, 2, false);
    d.MedCond(2) = 0.005f;
    d.MedDielC(2) = 13;
    d.MedCoord(2) = 10;
    d.MedHeight(2) = -1;
    // The source row comes first, then the target. Only the two material constants are copied;
    // position and height stay with the target row, so its 0 values remain.
    tools.CopyMediumRow(d, 2, 1);
    EXPECT_EQ(d.MedCond(1), 0.005f);
    EXPECT_EQ(d.MedDielC(1), 13.0f);
    EXPECT_EQ(d.MedCoord(1), 0.0f);
    EXPECT_EQ(d.MedHeight(1), 0.0f);

    tools.ResizeLNets(d, 2, false);
    d.LNetZ(2, 1) = {5, -7};
    d.LNetRLCType(1, 1) = "T";
    d.LNetRLC(2, 3, 1) = 1e-12f;
    d.ObjPos(objtype::LNet, objfield::PosPct, 2, 1) = 33;
    // Here the whole network is copied, including its entries in ObjPos, which a copy of the LNet
    // tables alone would miss.
    tools.CopyLNetRow(d, 1, 2);
    EXPECT_EQ(d.LNetZ(2, 2), (ZVal{5, -7}));
    EXPECT_EQ(d.LNetRLCType(1, 2), "T");
    EXPECT_EQ(d.LNetRLC(2, 3, 2), 1e-12f);
    EXPECT_EQ(d.ObjPos(objtype::LNet, objfield::PosPct, 2, 2), 33.0f);
}

// Factors turn metres into the display unit. The diameter letter counts only when lengths are in
// wavelengths; otherwise the length unit decides, so "F" with "L" still gives inches. In
// wavelengths the factor is 1 / wavelength, for example 0.25 at 4 m. The letter may be lower case,
// and an unknown one such as "X" falls back to metres and millimetres.
TEST(DescModel, UnitFactors) {
    struct Case {
        const char* units;
        const char* dia;
        float wavelength;
        float len;
        const char* lenText;
        float diaFactor;
        const char* diaText;
    };
    const Case cases[] = {
        {"M", "I", 1, 1, "m", 1000, "mm"},
        {"L", "I", 1, 1000, "mm", 1000, "mm"},
        {"F", "L", 1, 3.28084f, "ft", 39.37008f, "in"},
        {"I", "L", 1, 39.37008f, "in", 39.37008f, "in"},
        {"w", "W", 2, 0.5f, "wl", 0.5f, "wl"},
        {"W", "L", 2, 0.5f, "wl", 1000, "mm"},
        {"W", "I", 4, 0.25f, "wl", 39.37008f, "in"},
        {"X", "W", 1, 1, "m", 1000, "mm"},
    };
    for (const Case& c : cases) {
        Description d;
        d.DescRecord.UnitsLetter = c.units;
        d.DescRecord.DiaUnitsLetter = c.dia;
        d.Wavelength = c.wavelength;
        SetUnitFactors(d);
        EXPECT_EQ(d.LenFactor, c.len) << c.units;
        EXPECT_EQ(d.LenUnitText, QLatin1String(c.lenText)) << c.units;
        EXPECT_EQ(d.DiaFactor, c.diaFactor) << c.units << c.dia;
        EXPECT_EQ(d.DiaUnitText, QLatin1String(c.diaText)) << c.units << c.dia;
    }
    Description d;
    d.DescRecord.UnitsLetter = "F";
    SetUnitFactors(d);
    // The double factor is 1 / 0.3048 in full precision, so it has to be calculated as a double
    // and not widened from the float.
    EXPECT_EQ(d.LenFactorDbl, 3.2808398950131235);
}

TEST(DescModel, ObjectTypes) {
    EXPECT_EQ(ObjectEndCount(objtype::Source, false), 1);
    EXPECT_EQ(ObjectEndCount(objtype::Source, true), 2);
    EXPECT_EQ(ObjectEndCount(objtype::Load, true), 1);
    EXPECT_EQ(ObjectEndCount(objtype::Net, false), 2);
    EXPECT_EQ(ObjectEndCount(7, false), 0);
    // With the flag set, a source gives back its own type text instead of the general "S".
    EXPECT_EQ(ObjectTypeLetter(objtype::Source, true, "J"), "J");
    EXPECT_EQ(ObjectTypeLetter(objtype::LNet), "LN");
    EXPECT_EQ(ObjectTypeLetter(0), "");
    const char* letters[] = {"S", "L", "T", "X", "LN", "N"};
    for (int t = 1; t <= 6; ++t) {
        EXPECT_EQ(ObjectTypeFromLetter(letters[t - 1], false), t);
        EXPECT_EQ(ObjectTypeLetter(t), letters[t - 1]);
    }
    // "J" names a source only when the caller allows it through the flag. The lookup is
    // case-sensitive, so "ln" finds nothing and gives 0, the value for no type.
    EXPECT_EQ(ObjectTypeFromLetter("J", false), 0);
    EXPECT_EQ(ObjectTypeFromLetter("J", true), 1);
    EXPECT_EQ(ObjectTypeFromLetter("ln", true), 0);
    Description d;
    DescArrayTools().ResizeTLines(d, 1, false);
    // Only end 2 of the line is marked as an open stub. End 1 shows that the ends are judged
    // separately, and the Xfmr query that the same row number under another type is not affected.
    d.ObjPos(objtype::TLine, objfield::Stub, 2, 1) = static_cast<float>(kStubOpen);
    EXPECT_TRUE(IsStubEnd(objtype::TLine, 1, 2, d.ObjPos));
    EXPECT_FALSE(IsStubEnd(objtype::TLine, 1, 1, d.ObjPos));
    EXPECT_FALSE(IsStubEnd(objtype::Xfmr, 1, 2, d.ObjPos));
}

}  // namespace
