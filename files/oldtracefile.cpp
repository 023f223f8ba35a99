/*
 * Reads a trace file of the older layout into a TraceReadResult and tells from a path's extension
 * which reader it belongs to. The parser checks the header's file id, takes the counts from the
 * summary record and then copies the data records into one pattern table. A wrong id gives an
 * invalid status, while missing data records raise an error.
 */
#include "common/binaryio.h"
#include "common/filechoice.h"
#include "common/filehelpers.h"
#include "common/vberror.h"
#include "files/descfilekinds.h"
#include "files/tracefile.h"
#include "model/sourcedata.h"

namespace {

// A data record holds four columns of ten floats, one column after the other.
constexpr int kPointsPerRecord = 10;
// Offset of N, the number of data records, in the summary record of these files.
constexpr int kDataRecordCountOffset = 90;

}  // namespace

TraceReadResult ParseOldTraceFile(const QByteArray& bytes) {
    TraceReadResult res;
    res.currentLayout = false;
    res.shape = 0;
    res.cuts = 1;
    // A file too short for the description header cannot carry its file id.
    if (bytes.size() < 2 * kTraceRecordLength) {
        res.status = tracestatus::Invalid;
        return res;
    }
    BinaryReader head(bytes, 0);
    res.record1 = readDescHeader(head);
    if (res.record1.fileId != kTraceFileId) {
        res.status = tracestatus::Invalid;
        return res;
    }
    BinaryReader summary(bytes, kTraceRecordLength);
    res.record2 = readTraceSummary(summary);
    BinaryReader countAt(bytes, kTraceRecordLength + kDataRecordCountOffset);
    const int32_t records = std::max<int32_t>(0, countAt.getInt16());
    const int32_t n = std::max<int32_t>(0, res.record2.tracePointCount);
    // The counts come from the file: the records they name must be there before anything is
    // sized from them.
    if (bytes.size() < static_cast<qsizetype>(records + 2) * kTraceRecordLength) {
        // An error rather than a status: the id has already matched, so this is a trace file that
        // has been cut short.
        raiseError(vberr::InputPastEnd,
                   QStringLiteral("The trace file holds fewer data records than it names"));
    }
    res.pointCount = n;
    res.step = res.record1.plotStep2D;
    res.start = res.record1.startAngle;
    res.stop = res.record1.endAngle;
    // A stored power of 0 is replaced by 1.
    res.power = res.record2.totalPower == 0 ? 1.0f : res.record2.totalPower;
    res.pattern.ReDim(0, n, 0, 20, 1, 1);
    for (int32_t i = 0; i < records; ++i) {
        const qsizetype base = static_cast<qsizetype>(i + 2) * kTraceRecordLength;
        for (int32_t j = 0; j < kPointsPerRecord; ++j) {
            // Points are numbered through the records: record 2, slot 3 is point 23. Slot 0 of the
            // first record is passed over, and so are the unused slots after point n in the last
            // one.
            const int32_t k = kPointsPerRecord * i + j;
            if (k == 0 || k > n) {
                continue;
            }
            for (int32_t c = 0; c <= 3; ++c) {
                // Column c starts 40 bytes after the one before it, so slot 3 of column 2 lies at
                // byte 92 of the record.
                BinaryReader r(bytes, base + 4 * (j + kPointsPerRecord * c));
                const float v = r.getFloat();
                // Column 0 is kept as stored; the other three are limited by ClampDb.
                res.pattern(k, c, 1) = c == 0 ? v : ClampDb(v);
            }
        }
    }
    for (int32_t c = 0; c <= 3; ++c) {
        // Row 0 has no data in the file and is filled with 1 in the four columns.
        res.pattern(0, c, 1) = 1.0f;
    }
    return res;
}

int32_t TraceReaderOf(const QString& path) {
    const QString ext = GetFileExt(path).toUpper();
    if (ext == QLatin1String("PF") || ext == QLatin1String("PF3")) {
        return 1;
    }
    if (ext == QLatin1String("ENT")) {
        return 2;
    }
    // Numbered extensions are matched by pattern after the fixed names; an extension that fits
    // none gives 0.
    if (ExtensionAllowed(ext, QStringLiteral("P#"))) {
        return 1;
    }
    if (ExtensionAllowed(ext, QStringLiteral("F#"))) {
        return 2;
    }
    return 0;
}
