/*
 * Converts the records exchanged with the engine to and from their fixed disk layout. Each put
 * function has a get function that handles the same fields in the same order, and that order alone
 * defines the offsets, so a change to one must be made in the other and in the engine. The
 * settings record also carries texts, which are checked against their widths before anything is
 * written, padded with blanks on the way out and trimmed on the way in.
 */
#include "state/calcrecords.h"

#include "common/binaryio.h"
#include "common/vberror.h"

namespace {

// The order must match kCalcSettingsTextWidths, since both are walked with one index: entry 3,
// GroundFolderText, takes width 1024. The pointers lead into rec, so they are valid only as long
// as it lives.
std::array<const QString*, 11> textFields(const CalcSettingsRecord& rec) {
    return {&rec.GroundFileName,    &rec.DeckFileName,   &rec.OutputFileName,
            &rec.GroundFolderText,  &rec.TempFolderText, &rec.PgmVersionField,
            &rec.EngineVersionText, &rec.GroundFileMode, &rec.NFFieldLetter,
            &rec.NFCoordLetter,     &rec.Spare2335};
}

// The writable twin, used for reading; its order must stay the same as above or texts would land
// in the wrong fields.
std::array<QString*, 11> textFields(CalcSettingsRecord& rec) {
    return {&rec.GroundFileName,    &rec.DeckFileName,   &rec.OutputFileName,
            &rec.GroundFolderText,  &rec.TempFolderText, &rec.PgmVersionField,
            &rec.EngineVersionText, &rec.GroundFileMode, &rec.NFFieldLetter,
            &rec.NFCoordLetter,     &rec.Spare2335};
}

QString tooLongText(const QString& text, qsizetype bytes, int width) {
    return QStringLiteral(
               "The name or path \"%1\" is too long for the calculating engine (%2 bytes, "
               "at most %3).")
        .arg(text)
        .arg(bytes)
        .arg(width);
}

// Trims the bytes before decoding them. Blanks inside or in front stay, a field of nothing but
// padding gives an empty text, and a text that itself ended in a blank comes back without it.
QString dropTrailingPad(const QByteArray& bytes) {
    qsizetype n = bytes.size();
    while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == '\0')) {
        --n;
    }
    return QString::fromUtf8(bytes.left(n));
}

// True is -1, a word with all bits set; the reader takes any non-zero word as true.
int16_t boolWord(bool b) {
    return b ? int16_t(-1) : int16_t(0);
}

}  // namespace

QString calcSettingsTextProblem(const CalcSettingsRecord& rec) {
    const auto fields = textFields(rec);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const QByteArray utf8 = fields[i]->toUtf8();
        // Widths count UTF-8 bytes, not characters. A name of 10 characters, three of them
        // two-byte letters, takes 13 bytes and does not fit the 12 of GroundFileName, while
        // exactly 12 bytes would.
        if (utf8.size() > kCalcSettingsTextWidths[i]) {
            return tooLongText(*fields[i], utf8.size(), kCalcSettingsTextWidths[i]);
        }
    }
    return QString();
}

void putCalcSettingsRecord(BinaryWriter& out, const CalcSettingsRecord& rec) {
    // Checked before the first word goes out, so a refused record leaves no partial output. The
    // padding further down also relies on it, as its count would otherwise be negative.
    const QString problem = calcSettingsTextProblem(rec);
    if (!problem.isEmpty()) {
        raiseError(vberr::InvalidCall, problem);
    }
    // From here to Word176 there are 45 values of four bytes, 180 bytes in all. A value added,
    // dropped or moved shifts everything behind it.
    for (int32_t w : rec.EngineWords) {
        out.putInt32(w);
    }
    out.putInt32(rec.Word16);
    out.putInt32(rec.Word20);
    out.putInt32(rec.EngineInterfaceCode);
    out.putInt32(rec.Word28);
    out.putFloat(rec.CurFreqMHz);
    out.putInt32(rec.Word36);
    out.putInt32(rec.Word40);
    out.putInt32(rec.Word44);
    out.putInt32(rec.IRNGFCount);
    out.putInt32(rec.NFMaxPoint);
    for (float v : rec.NFSpec) {
        out.putFloat(v);
    }
    out.putInt32(rec.NFPointsAxis1);
    out.putInt32(rec.NFPointsAxis2);
    out.putInt32(rec.NFPointsAxis3);
    out.putInt32(rec.NFPointCount);
    out.putInt32(rec.FFPointsPerCut);
    out.putInt32(rec.FFColumnCount);
    out.putInt32(rec.FFCutCount);
    out.putInt32(rec.Word108);
    out.putInt32(rec.RunSourceCount);
    out.putInt32(rec.RunItemCount);
    out.putInt32(rec.RunSegmentCount);
    out.putFloat(rec.NFMaxField);
    for (float v : rec.PatternAngles) {
        out.putFloat(v);
    }
    out.putFloat(rec.AvgGain);
    out.putInt32(rec.Word148);
    out.putInt32(rec.Word152);
    out.putInt32(rec.PatternRequest);
    out.putInt32(rec.ReservedSegs);
    out.putInt32(rec.RunOptions);
    out.putInt32(rec.DescChangeLevel);
    out.putInt32(rec.EngineStatus);
    out.putInt32(rec.Word176);
    // Eight 16-bit words follow, at offsets 180 to 194, so the texts begin at 196. Writing one of
    // them with putInt32 would move all the texts by two bytes.
    out.putInt16(boolWord(rec.FFResultsValid));
    out.putInt16(boolWord(rec.NFResultsValid));
    out.putInt16(rec.Word184);
    out.putInt16(rec.ThetaCount);
    out.putInt16(rec.PhiCount);
    out.putInt16(rec.ShortSegFlag);
    out.putInt16(boolWord(rec.Run3D));
    out.putInt16(rec.Word194);
    const auto fields = textFields(rec);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        QByteArray utf8 = fields[i]->toUtf8();
        // Padding is added after encoding, so it counts bytes: "run.nec" in DeckFileName gets 32 -
        // 7 = 25 blanks. This keeps every later text at its fixed offset.
        utf8.append(QByteArray(kCalcSettingsTextWidths[i] - utf8.size(), ' '));
        out.putBytes(utf8);
    }
    // Written as the record holds it. A new record has 0 here, so the caller must set
    // kExchangeEndMarker before writing. It brings the size to 196 + 2140 + 4 = 2340 bytes.
    out.putInt32(rec.EndMarker);
}

CalcSettingsRecord getCalcSettingsRecord(BinaryReader& in) {
    // Tested once for the whole record, so a short input fails before any field is read.
    if (in.remaining() < CalcSettingsRecord::kDiskSize) {
        raiseError(vberr::InputPastEnd);
    }
    CalcSettingsRecord rec;
    for (int32_t& w : rec.EngineWords) {
        w = in.getInt32();
    }
    rec.Word16 = in.getInt32();
    rec.Word20 = in.getInt32();
    rec.EngineInterfaceCode = in.getInt32();
    rec.Word28 = in.getInt32();
    rec.CurFreqMHz = in.getFloat();
    rec.Word36 = in.getInt32();
    rec.Word40 = in.getInt32();
    rec.Word44 = in.getInt32();
    rec.IRNGFCount = in.getInt32();
    rec.NFMaxPoint = in.getInt32();
    for (float& v : rec.NFSpec) {
        v = in.getFloat();
    }
    rec.NFPointsAxis1 = in.getInt32();
    rec.NFPointsAxis2 = in.getInt32();
    rec.NFPointsAxis3 = in.getInt32();
    rec.NFPointCount = in.getInt32();
    rec.FFPointsPerCut = in.getInt32();
    rec.FFColumnCount = in.getInt32();
    rec.FFCutCount = in.getInt32();
    rec.Word108 = in.getInt32();
    rec.RunSourceCount = in.getInt32();
    rec.RunItemCount = in.getInt32();
    rec.RunSegmentCount = in.getInt32();
    rec.NFMaxField = in.getFloat();
    for (float& v : rec.PatternAngles) {
        v = in.getFloat();
    }
    rec.AvgGain = in.getFloat();
    rec.Word148 = in.getInt32();
    rec.Word152 = in.getInt32();
    rec.PatternRequest = in.getInt32();
    rec.ReservedSegs = in.getInt32();
    rec.RunOptions = in.getInt32();
    rec.DescChangeLevel = in.getInt32();
    rec.EngineStatus = in.getInt32();
    rec.Word176 = in.getInt32();
    rec.FFResultsValid = in.getInt16() != 0;
    rec.NFResultsValid = in.getInt16() != 0;
    rec.Word184 = in.getInt16();
    rec.ThetaCount = in.getInt16();
    rec.PhiCount = in.getInt16();
    rec.ShortSegFlag = in.getInt16();
    rec.Run3D = in.getInt16() != 0;
    rec.Word194 = in.getInt16();
    // rec is not const, so this picks the overload whose pointers can be written through.
    const auto fields = textFields(rec);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        *fields[i] = dropTrailingPad(in.getBytes(kCalcSettingsTextWidths[i]));
    }
    // Handed back as read; comparing it with kExchangeEndMarker is left to the caller.
    rec.EndMarker = in.getInt32();
    return rec;
}

void putCalcRunRecord(BinaryWriter& out, const CalcRunRecord& rec) {
    // Twelve words of four bytes make the 48 of kDiskSize. All have the same type, so the compiler
    // would not notice two swapped names.
    for (int32_t w : {rec.SegTotal, rec.ReservedSegs, rec.LoadCards, rec.NetworkCardsX2,
                      rec.SourcePorts, rec.InsulatedWires, rec.SegBound, rec.Word28, rec.Word32,
                      rec.Word36, rec.ReservedSegsSq, rec.Extra}) {
        out.putInt32(w);
    }
}

CalcRunRecord getCalcRunRecord(BinaryReader& in) {
    CalcRunRecord rec;
    // Pointers instead of values, so that the loop fills rec itself; the sequence is that of
    // putCalcRunRecord.
    for (int32_t* w : {&rec.SegTotal, &rec.ReservedSegs, &rec.LoadCards, &rec.NetworkCardsX2,
                       &rec.SourcePorts, &rec.InsulatedWires, &rec.SegBound, &rec.Word28,
                       &rec.Word32, &rec.Word36, &rec.ReservedSegsSq, &rec.Extra}) {
        *w = in.getInt32();
    }
    return rec;
}

void putMatrixAllocRecord(BinaryWriter& out, const MatrixAllocRecord& rec) {
    out.putInt32(rec.MatrixFlags);
    out.putInt32(rec.WSPad);
    // These four words take offsets 8 to 23, which puts BlockCount at 24.
    for (int32_t w : rec.Words8) {
        out.putInt32(w);
    }
    for (int32_t w : {rec.BlockCount, rec.AllocResult, rec.AllocErrNumber, rec.AllocErrType,
                      rec.Word40, rec.Word44}) {
        out.putInt32(w);
    }
}

MatrixAllocRecord getMatrixAllocRecord(BinaryReader& in) {
    MatrixAllocRecord rec;
    rec.MatrixFlags = in.getInt32();
    rec.WSPad = in.getInt32();
    for (int32_t& w : rec.Words8) {
        w = in.getInt32();
    }
    // The same six fields in the same order as in putMatrixAllocRecord, at offsets 24 to 44.
    for (int32_t* w : {&rec.BlockCount, &rec.AllocResult, &rec.AllocErrNumber, &rec.AllocErrType,
                       &rec.Word40, &rec.Word44}) {
        *w = in.getInt32();
    }
    return rec;
}

void putPlaneWaveRecord(BinaryWriter& out, const PlaneWaveRecord& rec) {
    // The five floats fill bytes 0 to 19 and the four integers 20 to 35. The two types need
    // separate loops, and the floats must come first.
    for (float v : {rec.Theta, rec.Phi, rec.PolAngle, rec.AxialRatio, rec.Amplitude}) {
        out.putFloat(v);
    }
    for (int32_t w : {rec.PolType, rec.Word24, rec.Flags, rec.Word32}) {
        out.putInt32(w);
    }
}

PlaneWaveRecord getPlaneWaveRecord(BinaryReader& in) {
    PlaneWaveRecord rec;
    // Reads back in the order of putPlaneWaveRecord. Floats and integers are equally wide, so a
    // mix-up would keep the size right but give meaningless values.
    for (float* v : {&rec.Theta, &rec.Phi, &rec.PolAngle, &rec.AxialRatio, &rec.Amplitude}) {
        *v = in.getFloat();
    }
    for (int32_t* w : {&rec.PolType, &rec.Word24, &rec.Flags, &rec.Word32}) {
        *w = in.getInt32();
    }
    return rec;
}
