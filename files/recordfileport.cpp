/*
 * Connects the program's file port to QXRecordFile. The ".QX" calls each make a fresh
 * QXRecordFile, hand their arguments on and turn its results into the port's own status values.
 * The block-format calls touch no file: they log a line and report a failure value. The port keeps
 * no data of its own between calls.
 */
#include "files/recordfileport.h"

#include "common/sessionlog.h"
#include "files/qxrecordfile.h"
#include "state/patternlayout.h"

namespace {

void notBlockFormat(const QString& what) {
    LogLine(QStringLiteral("*** Error: the record-format file port reads no block file (") + what +
            QStringLiteral(")"));
}

}  // namespace

void RecordFilePort::CheckQXFileForEngine(const QString& fileName, const QString& tempFilePath,
                                          bool addMode, int32_t& restrictionBits, int32_t& status) {
    QXRecordFile().CheckQXFileForEngine(fileName, tempFilePath, addMode, restrictionBits, status);
}

void RecordFilePort::CheckBlockFileForEngine(const QString& fileName, const QString& tempFilePath,
                                             bool addMode, int32_t& restrictionBits,
                                             int32_t& status) {
    (void)tempFilePath;
    (void)addMode;
    notBlockFormat(QStringLiteral("CheckBlockFileForEngine ") + fileName);
    // The outputs are set even though nothing was checked, so the caller sees no leftover
    // restriction bits beside the failure status.
    restrictionBits = 0;
    status = -1;
}

void RecordFilePort::ReadQXFile(const DescReadRequest& request, int32_t& status,
                                QString& plotType) {
    QXRecordFile::ReadArgs args;
    args.path = request.fileName;
    args.addMode = request.addMode;
    args.tempFileBase = request.tempFilePath;
    args.def3DStep = request.def3DStep;
    // The request says whether ends are matched, the reader whether matching is inhibited, hence
    // the negation.
    args.inhibitMatch = !request.endMatching;
    status = QXRecordFile().ReadQXFile(args).result;
    // The plot type is taken from the layout only after a full read; on any other status the
    // caller's plotType stays as it was.
    if (status == 0) {
        plotType = patternLayout().PlotTypeLetter;
    }
}

QByteArray DescriptionFileContent() {
    return QXRecordFile().DescriptionContent();
}

bool FileHoldsDescriptionAtHand(const QByteArray& bytes) {
    return QXRecordFile().HoldsDescriptionAtHand(bytes);
}

qsizetype DescriptionStampAt(const QByteArray& bytes) {
    return QXRecordFile().StampAtIfDescriptionAtHand(bytes);
}

// With stampAt 100 and a stamp of 8 bytes, bytes 0 to 99 and those from 108 on must agree. The
// size tests come first because first() and sliced() need positions inside the data; a stampAt of
// -1 gives false.
bool SameButTheStamp(const QByteArray& a, const QByteArray& b, qsizetype stampAt) {
    constexpr qsizetype length = QXRecordFile::kStampLength;
    return stampAt >= 0 && a.size() == b.size() && a.size() >= stampAt + length &&
           a.first(stampAt) == b.first(stampAt) &&
           a.sliced(stampAt + length) == b.sliced(stampAt + length);
}

bool WriteDescriptionFileQuietly(const QString& path, QString& errText) {
    return QXRecordFile().WriteQXFileQuietly(path, errText);
}

void RecordFilePort::WriteQXFile(const QString& fileName, int32_t flag, int32_t& result,
                                 const QString& text1, const QString& text2) {
    bool cancelled = false;
    const int32_t written =
        QXRecordFile().WriteQXFile(fileName, flag != 0, cancelled, text1, text2);
    // cancelled counts only when the write failed.
    result = written == 0 ? 0 : (cancelled ? 1 : -1);
}

void RecordFilePort::ReadBlockFile(const DescReadRequest& request, int32_t& status,
                                   QString& plotType) {
    (void)plotType;
    notBlockFormat(QStringLiteral("ReadBlockFile ") + request.fileName);
    status = 1;
}

int32_t RecordFilePort::WriteBlockFile(const QString& fileName, int32_t kind,
                                       const std::optional<std::array<int32_t, 4>>& options,
                                       const QString& noteText) {
    (void)kind;
    (void)options;
    (void)noteText;
    notBlockFormat(QStringLiteral("WriteBlockFile ") + fileName);
    return -1;
}

WiresGridPos RecordFilePort::GetWiresGridState() {
    return {};
}

RecordFilePort& recordFilePort() {
    // Built at the first call and shared by all callers.
    static RecordFilePort port;
    return port;
}
