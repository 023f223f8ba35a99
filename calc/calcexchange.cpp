/*
 * Converts the engine's input and output data between structures in memory and the byte images of
 * the exchange files. The arrays are stored without bounds, so a reader sizes them from counts in
 * the header, from the bytes left over or from a shape the caller gives, and the order of writes
 * and reads must agree item by item. Encoders check array bounds against the counts before
 * writing; decoders fill a local structure and hand it over only when the whole image has been
 * accepted. Helpers report trouble by throwing, and the four coding functions turn that into false
 * with an error text.
 */
#include "calc/calcexchange.h"

#include "common/binaryio.h"
#include "common/vberror.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace {

// Element writers and readers of the array element types the files carry.
void putElem(BinaryWriter& out, float v) {
    out.putFloat(v);
}
void putElem(BinaryWriter& out, int32_t v) {
    out.putInt32(v);
}
void putElem(BinaryWriter& out, const Cplx& v) {
    // Real part first, then imaginary, in double precision: 16 bytes, the size elemSize gives for
    // this type.
    out.putDouble(v.re);
    out.putDouble(v.im);
}
void putElem(BinaryWriter& out, const CplxSng& v) {
    out.putFloat(v.re);
    out.putFloat(v.im);
}
void putElem(BinaryWriter& out, const ZVal& v) {
    out.putFloat(v.R);
    out.putFloat(v.X);
}

void getElem(BinaryReader& in, float& v) {
    v = in.getFloat();
}
void getElem(BinaryReader& in, int32_t& v) {
    v = in.getInt32();
}
// Serves the network table when it is stored in double precision. The writing side has no
// counterpart here, because encodeCalcInput picks the width of that table itself.
void getElem(BinaryReader& in, double& v) {
    v = in.getDouble();
}
void getElem(BinaryReader& in, Cplx& v) {
    v.re = in.getDouble();
    v.im = in.getDouble();
}
void getElem(BinaryReader& in, CplxSng& v) {
    v.re = in.getFloat();
    v.im = in.getFloat();
}
void getElem(BinaryReader& in, ZVal& v) {
    v.R = in.getFloat();
    v.X = in.getFloat();
}

// Bytes one element takes in the file, which getArray uses to judge how many elements can still
// follow. The pair types are spelled out to match what their getElem reads, whatever their layout
// in memory.
template <typename T>
constexpr qint64 elemSize() {
    if constexpr (std::is_same_v<T, Cplx>) {
        return 16;
    } else if constexpr (std::is_same_v<T, CplxSng> || std::is_same_v<T, ZVal>) {
        return 8;
    } else {
        return static_cast<qint64>(sizeof(T));
    }
}

// Multiplies the extents of the lower/upper pairs in b. {1, 3, 1, 2, 1, 5} gives 3 * 2 * 5 = 30,
// and a pair such as {1, 0} makes the product 0.
template <int R>
qint64 elementCount(const std::array<int, 2 * R>& b) {
    // Three counts from a file multiply past any 64-bit size: such a product stands for "more
    // than any file holds".
    constexpr qint64 kTooMany = std::numeric_limits<qint64>::max();
    qint64 n = 1;
    for (int d = 0; d < R; ++d) {
        // Widened to 64 bits before subtracting, since bounds near the ends of the int range would
        // overflow. An upper bound below the lower one counts as empty.
        const qint64 extent = std::max<qint64>(0, qint64(b[2 * d + 1]) - b[2 * d] + 1);
        // Dividing the limit tests the product before it is formed. Two extents of 2^31 still fit
        // as 2^62, but a third of 2 would pass the limit and returns kTooMany.
        if (extent != 0 && n > kTooMany / extent) {
            return kTooMany;
        }
        n *= extent;
    }
    return n;
}

// An array carries exactly the bounds its counts give (an unallocated one stands for an empty one).
template <typename T, int R>
bool hasBounds(const VArray<T, R>& a, const std::array<int, 2 * R>& b) {
    if (!a.isAllocated()) {
        return elementCount<R>(b) == 0;
    }
    // Lower bounds are compared as well as upper ones: the file does not record them, so an array
    // that starts elsewhere would come back with shifted indices.
    for (int d = 0; d < R; ++d) {
        if (a.LBound(d + 1) != b[2 * d] || a.UBound(d + 1) != b[2 * d + 1]) {
            return false;
        }
    }
    return true;
}

// Writes the elements in storage order with no length in front. An unallocated array adds no
// bytes, which matches bounds that give zero elements.
template <typename T, int R>
void putArray(BinaryWriter& out, const VArray<T, R>& a) {
    if (!a.isAllocated()) {
        return;
    }
    const T* p = a.data();
    for (std::size_t i = 0; i < a.size(); ++i) {
        putElem(out, p[i]);
    }
}

// Reads an array of the given bounds; its byte size is checked against what is left first, so
// that a count from a damaged file never allocates more than the file could fill.
template <typename T, int R>
void getArray(BinaryReader& in, VArray<T, R>& a, const std::array<int, 2 * R>& b) {
    for (int d = 0; d < R; ++d) {
        // An upper bound one below the lower is the normal empty array, such as {1, 0}. Anything
        // lower, such as {1, -1}, is refused here, because elementCount would take it for empty
        // and let it reach ReDim.
        if (qint64(b[2 * d + 1]) < qint64(b[2 * d]) - 1) {
            raiseError(vberr::InputPastEnd);
        }
    }
    // Dividing the bytes left keeps the comparison free of overflow even for kTooMany. With 80
    // bytes left and 16-byte elements, up to 5 elements pass.
    if (elementCount<R>(b) > in.remaining() / elemSize<T>()) {
        raiseError(vberr::InputPastEnd);
    }
    // Spreads the bounds array into the separate lower and upper arguments ReDim takes, for any
    // rank.
    std::apply([&a](auto... v) { a.ReDim(v...); }, b);
    T* p = a.data();
    for (std::size_t i = 0; i < a.size(); ++i) {
        getElem(in, p[i]);
    }
}

// Thrown inside this file and caught by the coding functions. It carries a finished message; the
// number reaches a caller only through decodeCalcOutput.
struct Failure {
    int number;
    QString text;
};

[[noreturn]] void fail(int number, const QString& text) {
    throw Failure{number, text};
}

// Check used by the encoders before they write. A failed condition leaves the try block with the
// text as the message.
void require(bool ok, const QString& what) {
    if (!ok) {
        fail(vberr::InvalidCall, what);
    }
}

std::array<int, 4> nearFieldBounds(const VArray<float, 2>& nf) {
    if (!nf.isAllocated()) {
        // Stands for ten values at zero points, so a missing table passes the shape test when the
        // settings ask for no points: 10 * 0 floats.
        return {1, 10, 1, 0};
    }
    return {nf.LBound(1), nf.UBound(1), nf.LBound(2), nf.UBound(2)};
}

// Bytes that follow the near-field table: 24 + 16 + 32 for the three parameter arrays, 3072 for
// the texts and 4 for the end marker, 3148 in all. Two network rows in single precision add 11 * 3
// * 4 = 132, as row 0 is stored too. Must be changed together with whatever encodeCalcInput writes
// after that table.
qint64 inputTailBytes(const CalcInputData& d) {
    qint64 n = 6 * 4 + 4 * 4 + 4 * 8 + 3 * 1024 + 4;
    if (d.NetRowCount > 0) {
        n += 11 * (qint64(d.NetRowCount) + 1) * (networkTableIsDouble(d.Settings) ? 8 : 4);
    }
    return n;
}

}  // namespace

// Bit 10 of the run options sets the stored width of the network table. The encoder, the decoder
// and inputTailBytes all ask here, so that they agree on its size; in memory the table is double
// either way.
bool networkTableIsDouble(const CalcSettingsRecord& settings) {
    return (settings.RunOptions & (1 << 10)) != 0;
}

// Works out the near-field layout from the number of floats alone. The first layout that fits
// wins, so the order of the tests matters, and both results stay untouched when none fits.
bool nearFieldShapeFromCount(qint64 floatCount, const CalcSettingsRecord& s,
                             int32_t& valuesPerPoint, int32_t& points) {
    // A line set-up leaves axes 2 and 3 at 0 and has its list count plus 6 points of 9 values.
    if (s.NFPointsAxis1 > 0 && s.NFPointsAxis2 == 0 && s.NFPointsAxis3 == 0 &&
        floatCount == 9 * (qint64(s.NFPointsAxis1) + 6)) {
        valuesPerPoint = 9;
        points = s.NFPointsAxis1 + 6;
        return true;
    }
    // The ordinary layout with ten values per point. A point count of 0 with no floats is accepted
    // here as an empty table.
    if (s.NFPointCount >= 0 && floatCount == 10 * qint64(s.NFPointCount)) {
        valuesPerPoint = 10;
        points = s.NFPointCount;
        return true;
    }
    // Last resort for a table of nine values whose settings do not confirm its length. It needs at
    // least 6 points, so 54 floats is the smallest match and 63 gives 7 points; the upper limit
    // keeps the cast from losing digits.
    if (floatCount >= 9 * 6 && floatCount % 9 == 0 && floatCount / 9 <= INT32_MAX) {
        valuesPerPoint = 9;
        points = static_cast<int32_t>(floatCount / 9);
        return true;
    }
    return false;
}

// Checks the data, builds the image and assigns bytes only at the end, so a refused input leaves
// the caller's buffer as it was and returns its reason in error.
bool encodeCalcInput(const CalcInputData& d, QByteArray& bytes, QString& error) {
    try {
        const CalcSettingsRecord& s = d.Settings;
        // The code fills a field of exactly four bytes; another length would shift everything
        // behind it.
        require(d.GroundModelCode.size() == 4 && d.GroundModelCode.toLatin1().size() == 4,
                QStringLiteral("The ground/model code must be four letters."));
        const QString textProblem = calcSettingsTextProblem(s);
        require(textProblem.isEmpty(), textProblem);
        // Covers the same counts that decodeCalcInput refuses when negative, so the encoder does
        // not write a file its own reader would reject.
        for (int32_t n : {d.MediaCount, d.WireCount, d.SourceCount, d.LoadCount, d.TLineCount,
                          d.NetRowCount, s.RunItemCount, s.RunSegmentCount, s.RunSourceCount,
                          s.FFPointsPerCut, s.FFColumnCount, s.FFCutCount}) {
            require(n >= 0, QStringLiteral("A count of the engine input is negative."));
        }
        require(d.RunCheckLength == 6 && d.FloatParamLength == 4 && d.DoubleParamLength == 4,
                QStringLiteral("The parameter array lengths must be 6, 4 and 4."));
        const QString mismatch = QStringLiteral("The %1 array does not match its count.");
        const int w = d.WireCount;
        require(hasBounds(d.WireEnds, {1, 3, 1, 2, 1, w}),
                mismatch.arg(QStringLiteral("wire end")));
        require(hasBounds(d.WireDia, {1, w}), mismatch.arg(QStringLiteral("wire diameter")));
        require(hasBounds(d.WireSegs, {1, w}), mismatch.arg(QStringLiteral("wire segment")));
        // Arrays indexed from 0 hold one element more than their count: two sources mean bounds 0
        // to 2. Even a count of 0 therefore needs an allocated array with element 0.
        require(hasBounds(d.SourceValues, {0, d.SourceCount}),
                mismatch.arg(QStringLiteral("source value")));
        require(hasBounds(d.SourceKinds, {0, d.SourceCount}),
                mismatch.arg(QStringLiteral("source kind")));
        require(hasBounds(d.Loads, {0, d.LoadCount}), mismatch.arg(QStringLiteral("load")));
        require(hasBounds(d.TLData, {1, 5, 0, d.TLineCount}),
                mismatch.arg(QStringLiteral("transmission line")));
        for (const VArray<float, 1>* m : {&d.MedCond, &d.MedDielC, &d.MedCoord, &d.MedHeight}) {
            require(hasBounds(*m, {0, d.MediaCount}), mismatch.arg(QStringLiteral("ground media")));
        }
        require(hasBounds(d.ObjSegTable, {1, 2, 0, s.RunItemCount}),
                mismatch.arg(QStringLiteral("item segment")));
        require(hasBounds(d.WireInsul, {1, 3, 1, w}), mismatch.arg(QStringLiteral("insulation")));
        require(hasBounds(d.SegmentCurrents, {1, s.RunSegmentCount}),
                mismatch.arg(QStringLiteral("segment current")));
        require(hasBounds(d.SourceResults, {0, s.RunSourceCount}),
                mismatch.arg(QStringLiteral("source result")));
        require(
            hasBounds(d.RawFarField, {0, s.FFPointsPerCut, 0, s.FFColumnCount, 1, s.FFCutCount}),
            mismatch.arg(QStringLiteral("far-field")));
        const std::array<int, 4> nf = nearFieldBounds(d.NearFieldData);
        int32_t nfValues = 0;
        int32_t nfPoints = 0;
        // The decoder has to infer this shape from the byte count, so the same inference is run
        // here and must return the actual bounds. A 10 by 9 table with 4 points on axis 1 and none
        // on the others would be read back as 9 by 10, and is refused.
        require(nf[0] == 1 && nf[2] == 1 &&
                    nearFieldShapeFromCount(qint64(nf[1]) * std::max(0, nf[3]), s, nfValues,
                                            nfPoints) &&
                    nfValues == nf[1] && nfPoints == nf[3],
                mismatch.arg(QStringLiteral("near-field")));
        if (d.NetRowCount > 0) {
            require(hasBounds(d.NetworkTable, {1, 11, 0, d.NetRowCount}),
                    mismatch.arg(QStringLiteral("network")));
        }
        for (const QByteArray& t : d.Texts) {
            // Each text gets a fixed slot of 1024 bytes, padded further down; a longer one would
            // make the padding length negative.
            require(t.size() <= 1024, QStringLiteral("An engine text is longer than 1024 bytes."));
        }

        // The sequence of writes from here on is the file layout. A field added, moved or widened
        // needs the same change in decodeCalcInput.
        BinaryWriter out;
        putCalcRunRecord(out, d.RunRecord);
        putMatrixAllocRecord(out, d.MatrixAlloc);
        out.putInt32(d.ProgressChannel);
        out.putInt32(d.AbortReadHandle);
        out.putInt32(d.DataChannel);
        out.putInt32(d.Word108);
        out.putInt32(d.Word112);
        out.putFloat(d.FixedConstant);
        out.putInt32(d.Word120);
        putCalcSettingsRecord(out, s);
        out.putBytes(d.GroundModelCode.toLatin1());
        for (int32_t v : {d.MediaCount, d.WireCount, d.SourceCount, d.LoadCount, d.RadialCount}) {
            out.putInt32(v);
        }
        for (float v : {d.RadialDia, d.GroundWaveDist, d.LossRho, d.LossPerm}) {
            out.putFloat(v);
        }
        for (int32_t v : {d.TLineCount, d.Word2508, d.NetRowCount, d.RunCheckLength,
                          d.FloatParamLength, d.DoubleParamLength, d.Word2528}) {
            out.putInt32(v);
        }
        putPlaneWaveRecord(out, d.PlaneWave);
        putArray(out, d.WireEnds);
        putArray(out, d.WireDia);
        putArray(out, d.WireSegs);
        putArray(out, d.SourceValues);
        putArray(out, d.SourceKinds);
        putArray(out, d.Loads);
        putArray(out, d.TLData);
        putArray(out, d.MedCond);
        putArray(out, d.MedDielC);
        putArray(out, d.MedCoord);
        putArray(out, d.MedHeight);
        putArray(out, d.ObjSegTable);
        putArray(out, d.WireInsul);
        putArray(out, d.SegmentCurrents);
        putArray(out, d.SourceResults);
        putArray(out, d.RawFarField);
        // This table's size is not stored but deduced from the bytes around it, so whatever is
        // written after it must be counted in inputTailBytes.
        putArray(out, d.NearFieldData);
        for (int32_t v : d.RunCheck) {
            out.putInt32(v);
        }
        for (float v : d.FloatParams) {
            out.putFloat(v);
        }
        for (double v : d.DoubleParams) {
            out.putDouble(v);
        }
        if (d.NetRowCount > 0) {
            const bool dbl = networkTableIsDouble(s);
            const double* p = d.NetworkTable.data();
            for (std::size_t i = 0; i < d.NetworkTable.size(); ++i) {
                if (dbl) {
                    out.putDouble(p[i]);
                } else {
                    // Without the double option the values are rounded to single precision, so
                    // they may not come back exactly.
                    out.putFloat(static_cast<float>(p[i]));
                }
            }
        }
        for (const QByteArray& t : d.Texts) {
            out.putBytes(t);
            // Fills the slot with zeros: a text of 1000 bytes gets 24. The decoder returns the
            // slot whole, padding included.
            out.putBytes(QByteArray(1024 - t.size(), '\0'));
        }
        out.putInt32(d.EndMarker);
        bytes = out.bytes();
        error.clear();
        return true;
    } catch (const Failure& f) {
        error = f.text;
    } catch (const VBError& e) {
        error = e.description();
    }
    return false;
}

// Reads the image in the order encodeCalcInput writes it. Everything goes into the local d, so
// data keeps its old content if any check fails.
bool decodeCalcInput(const QByteArray& bytes, CalcInputData& data, QString& error) {
    CalcInputData d;
    try {
        BinaryReader in(bytes);
        // Checked before the first read, so that a stub of a file gets its own message.
        if (bytes.size() < kCalcInputHeaderSize) {
            fail(vberr::InputPastEnd, QStringLiteral("The engine input file is too short."));
        }
        d.RunRecord = getCalcRunRecord(in);
        d.MatrixAlloc = getMatrixAllocRecord(in);
        d.ProgressChannel = in.getInt32();
        d.AbortReadHandle = in.getInt32();
        d.DataChannel = in.getInt32();
        d.Word108 = in.getInt32();
        d.Word112 = in.getInt32();
        d.FixedConstant = in.getFloat();
        d.Word120 = in.getInt32();
        d.Settings = getCalcSettingsRecord(in);
        d.GroundModelCode = QString::fromLatin1(in.getBytes(4));
        for (int32_t* v :
             {&d.MediaCount, &d.WireCount, &d.SourceCount, &d.LoadCount, &d.RadialCount}) {
            *v = in.getInt32();
        }
        for (float* v : {&d.RadialDia, &d.GroundWaveDist, &d.LossRho, &d.LossPerm}) {
            *v = in.getFloat();
        }
        for (int32_t* v : {&d.TLineCount, &d.Word2508, &d.NetRowCount, &d.RunCheckLength,
                           &d.FloatParamLength, &d.DoubleParamLength, &d.Word2528}) {
            *v = in.getInt32();
        }
        d.PlaneWave = getPlaneWaveRecord(in);

        const CalcSettingsRecord& s = d.Settings;
        // Two known values at different places in the header confirm that the fields lie where
        // this reader expects them, before any count is used to size a table. The float is stored
        // and compared as is, so exact equality is right.
        if (d.FixedConstant != kCalcInputConstant || s.EndMarker != kExchangeEndMarker) {
            fail(vberr::InvalidCall,
                 QStringLiteral("The engine input file was not written for this engine."));
        }
        // The parameter arrays have fixed sizes in the structure and in inputTailBytes, so a file
        // that declares other lengths could not be followed to its end.
        if (d.RunCheckLength != 6 || d.FloatParamLength != 4 || d.DoubleParamLength != 4) {
            fail(vberr::InvalidCall,
                 QStringLiteral("The engine input file has unexpected parameter array lengths."));
        }
        for (int32_t n : {d.MediaCount, d.WireCount, d.SourceCount, d.LoadCount, d.TLineCount,
                          d.NetRowCount, s.RunItemCount, s.RunSegmentCount, s.RunSourceCount,
                          s.FFPointsPerCut, s.FFColumnCount, s.FFCutCount}) {
            // getArray alone would not catch this: a source count of -1 gives the bounds {0, -1},
            // which it accepts as an empty array.
            if (n < 0) {
                fail(vberr::InvalidCall,
                     QStringLiteral("The engine input file holds a negative count."));
            }
        }
        const int w = d.WireCount;
        getArray(in, d.WireEnds, {1, 3, 1, 2, 1, w});
        getArray(in, d.WireDia, {1, w});
        getArray(in, d.WireSegs, {1, w});
        getArray(in, d.SourceValues, {0, d.SourceCount});
        getArray(in, d.SourceKinds, {0, d.SourceCount});
        getArray(in, d.Loads, {0, d.LoadCount});
        getArray(in, d.TLData, {1, 5, 0, d.TLineCount});
        getArray(in, d.MedCond, {0, d.MediaCount});
        getArray(in, d.MedDielC, {0, d.MediaCount});
        getArray(in, d.MedCoord, {0, d.MediaCount});
        getArray(in, d.MedHeight, {0, d.MediaCount});
        getArray(in, d.ObjSegTable, {1, 2, 0, s.RunItemCount});
        getArray(in, d.WireInsul, {1, 3, 1, w});
        getArray(in, d.SegmentCurrents, {1, s.RunSegmentCount});
        getArray(in, d.SourceResults, {0, s.RunSourceCount});
        getArray(in, d.RawFarField, {0, s.FFPointsPerCut, 0, s.FFColumnCount, 1, s.FFCutCount});
        // The near-field array has no count of its own: it takes what the fixed tail leaves.
        const qint64 nfBytes = in.remaining() - inputTailBytes(d);
        int32_t nfValues = 0;
        int32_t nfPoints = 0;
        if (nfBytes < 0 || nfBytes % 4 != 0 ||
            !nearFieldShapeFromCount(nfBytes / 4, s, nfValues, nfPoints)) {
            fail(vberr::InputPastEnd,
                 QStringLiteral("The near-field table of the engine input file does not fit."));
        }
        getArray(in, d.NearFieldData, {1, nfValues, 1, nfPoints});
        for (int32_t& v : d.RunCheck) {
            v = in.getInt32();
        }
        for (float& v : d.FloatParams) {
            v = in.getFloat();
        }
        for (double& v : d.DoubleParams) {
            v = in.getDouble();
        }
        if (d.NetRowCount > 0) {
            // The stored width decides the route: doubles are read straight into the table,
            // singles go through a temporary array so that getArray checks the size with 4 bytes
            // per element.
            if (networkTableIsDouble(s)) {
                getArray(in, d.NetworkTable, {1, 11, 0, d.NetRowCount});
            } else {
                VArray<float, 2> single;
                getArray(in, single, {1, 11, 0, d.NetRowCount});
                d.NetworkTable.ReDim(1, 11, 0, d.NetRowCount);
                for (std::size_t i = 0; i < single.size(); ++i) {
                    // Both arrays have the same bounds, so one flat index addresses the same
                    // element in each while it is widened.
                    d.NetworkTable.data()[i] = single.data()[i];
                }
            }
        }
        for (QByteArray& t : d.Texts) {
            t = in.getBytes(1024);
        }
        d.EndMarker = in.getInt32();
        // A marker in the last four bytes shows that the counts and the deduced near-field size
        // led to the real end of the file.
        if (d.EndMarker != kExchangeEndMarker || !in.atEnd()) {
            fail(vberr::InvalidCall,
                 QStringLiteral("The engine input file does not end where its counts say."));
        }
    } catch (const Failure& f) {
        error = f.text;
        return false;
    } catch (const VBError& e) {
        // getArray raises this number without a text of its own, so it is put into words that fit
        // the file.
        error = e.number() == vberr::InputPastEnd
                    ? QStringLiteral("The engine input file is shorter than its counts say.")
                    : e.description();
        return false;
    } catch (const std::exception&) {
        // A table the counts ask for that cannot be made: the file is refused, not the run.
        error = QStringLiteral("The engine input file asks for tables too large to hold.");
        return false;
    }
    data = std::move(d);
    error.clear();
    return true;
}

// Describes result arrays by their upper bounds, in the form decodeCalcOutput expects. An
// unallocated array gets values that stand for zero elements and that getArray accepts.
CalcOutputShape outputShapeOf(const VArray<CplxSng, 1>& seg, const VArray<Cplx, 1>& src,
                              const VArray<float, 3>& ff, const VArray<float, 2>& nf) {
    CalcOutputShape shape;
    shape.segments = seg.isAllocated() ? seg.UBound(1) : 0;
    // Sources are indexed from 0, so 0 would still mean one element; -1 gives the empty bounds {0,
    // -1}. Segments start at 1, where 0 is already empty.
    shape.sources = src.isAllocated() ? src.UBound(1) : -1;
    if (ff.isAllocated()) {
        shape.ffPoints = ff.UBound(1);
        shape.ffColumns = ff.UBound(2);
        shape.ffCuts = ff.UBound(3);
    } else {
        shape.ffPoints = -1;
        shape.ffColumns = -1;
        shape.ffCuts = 0;
    }
    if (nf.isAllocated()) {
        shape.nfValues = nf.UBound(1);
        shape.nfPoints = nf.UBound(2);
    } else {
        shape.nfValues = 0;
        shape.nfPoints = 0;
    }
    return shape;
}

// Checks the arrays against the run counts in the settings, then writes them in the order
// decodeCalcOutput reads. As with the input, bytes is assigned only on success.
bool encodeCalcOutput(const CalcOutputData& d, QByteArray& bytes, QString& error) {
    try {
        const CalcSettingsRecord& s = d.Settings;
        const QString mismatch = QStringLiteral("The %1 array does not match the run counts.");
        require(hasBounds(d.SegmentCurrents, {1, s.RunSegmentCount}) &&
                    hasBounds(d.RawChargeDensities, {1, s.RunSegmentCount}),
                mismatch.arg(QStringLiteral("segment")));
        require(hasBounds(d.SourceResults, {0, s.RunSourceCount}),
                mismatch.arg(QStringLiteral("source result")));
        require(
            hasBounds(d.RawFarField, {0, s.FFPointsPerCut, 0, s.FFColumnCount, 1, s.FFCutCount}),
            mismatch.arg(QStringLiteral("far-field")));
        // The port table matters only when there are rows. It then holds 3 columns and a row 0, so
        // 2 rows mean 3 * 3 elements.
        require(d.PortRowCount >= 0 &&
                    (d.PortRowCount == 0 || hasBounds(d.PortData, {0, 2, 0, d.PortRowCount})),
                mismatch.arg(QStringLiteral("port")));
        const QString textProblem = calcSettingsTextProblem(s);
        require(textProblem.isEmpty(), textProblem);

        BinaryWriter out;
        for (int32_t v : d.Header) {
            out.putInt32(v);
        }
        putCalcSettingsRecord(out, s);
        putCalcRunRecord(out, d.RunRecord);
        putArray(out, d.SegmentCurrents);
        putArray(out, d.SourceResults);
        putArray(out, d.RawFarField);
        // The reader sizes this table from the caller's shape, not from the settings written
        // above.
        putArray(out, d.NearFieldData);
        for (int32_t v : d.PatternLayoutWords) {
            out.putInt32(v);
        }
        for (int32_t v : d.RunCheck) {
            out.putInt32(v);
        }
        for (float v : d.FloatParams) {
            out.putFloat(v);
        }
        for (double v : d.DoubleParams) {
            out.putDouble(v);
        }
        out.putInt32(d.EngineWarningFlags);
        // Has to come before the table: it is the one array size that decodeCalcOutput takes from
        // the file itself.
        out.putInt32(d.PortRowCount);
        if (d.PortRowCount > 0) {
            putArray(out, d.PortData);
        }
        putArray(out, d.RawChargeDensities);
        bytes = out.bytes();
        error.clear();
        return true;
    } catch (const Failure& f) {
        error = f.text;
    } catch (const VBError& e) {
        error = e.description();
    }
    return false;
}

// Sizes the result arrays by the caller's shape, not by the counts in the settings it reads;
// outputCountsMatch compares the two. Success gives errNumber 0, while a failure sets the number
// and text and leaves data untouched.
bool decodeCalcOutput(const QByteArray& bytes, const CalcOutputShape& shape, CalcOutputData& data,
                      int32_t& errNumber, QString& error) {
    CalcOutputData d;
    try {
        BinaryReader in(bytes);
        for (int32_t& v : d.Header) {
            v = in.getInt32();
        }
        d.Settings = getCalcSettingsRecord(in);
        d.RunRecord = getCalcRunRecord(in);
        // An empty part of the shape, such as 0 segments or -1 sources, reads no bytes and leaves
        // an empty array.
        getArray(in, d.SegmentCurrents, {1, shape.segments});
        getArray(in, d.SourceResults, {0, shape.sources});
        getArray(in, d.RawFarField, {0, shape.ffPoints, 0, shape.ffColumns, 1, shape.ffCuts});
        getArray(in, d.NearFieldData, {1, shape.nfValues, 1, shape.nfPoints});
        for (int32_t& v : d.PatternLayoutWords) {
            v = in.getInt32();
        }
        for (int32_t& v : d.RunCheck) {
            v = in.getInt32();
        }
        for (float& v : d.FloatParams) {
            v = in.getFloat();
        }
        for (double& v : d.DoubleParams) {
            v = in.getDouble();
        }
        d.EngineWarningFlags = in.getInt32();
        d.PortRowCount = in.getInt32();
        // Tested before the table is sized, because -1 would otherwise pass for a file without
        // ports.
        if (d.PortRowCount < 0) {
            fail(vberr::BadRecordLength,
                 QStringLiteral("Negative port row count in the engine output file."));
        }
        if (d.PortRowCount > 0) {
            getArray(in, d.PortData, {0, 2, 0, d.PortRowCount});
        }
        getArray(in, d.RawChargeDensities, {1, shape.segments});
        // Leftover bytes mean that the file and the shape disagree, in which case values already
        // read may have come from the wrong places.
        if (!in.atEnd()) {
            fail(vberr::BadRecordLength,
                 QStringLiteral("The engine output file is longer than its contents."));
        }
    } catch (const Failure& f) {
        errNumber = f.number;
        error = f.text;
        return false;
    } catch (const VBError& e) {
        errNumber = e.number();
        // An error raised by number alone may carry no description, so the standard text for that
        // number fills in.
        error = e.description().isEmpty() ? vbErrorText(e.number()) : e.description();
        return false;
    } catch (const std::exception&) {
        errNumber = vberr::OutOfMemory;
        error = QStringLiteral("The engine output file asks for tables too large to hold.");
        return false;
    }
    data = std::move(d);
    errNumber = 0;
    error.clear();
    return true;
}

// True when the run counts in the settings agree with the shape used for reading. An unallocated
// source array has the shape value -1, so it does not match a source count of 0.
bool outputCountsMatch(const CalcSettingsRecord& s, const CalcOutputShape& shape) {
    return s.RunSegmentCount == shape.segments && s.RunSourceCount == shape.sources &&
           s.FFPointsPerCut == shape.ffPoints && s.FFColumnCount == shape.ffColumns &&
           s.FFCutCount == shape.ffCuts;
}
