#include "files/crashinfo.h"

#include "files/undo.h"

#include "common/binaryio.h"
#include "common/cp1252.h"
#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/ownfiles.h"
#include "common/vberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace {

const QString kTmpName = QStringLiteral("TMP.TMP");

// Reads past the end as zeros, as the file's own readers always have; a text longer than what
// is left is damage, not a short file.
class LenientReader {
public:
    explicit LenientReader(const QByteArray& bytes) : m_bytes(bytes) {}
    int32_t int32() {
        if (m_bytes.size() - m_pos < 4) {
            m_pos = m_bytes.size();
            return 0;
        }
        BinaryReader r(m_bytes, m_pos);
        m_pos += 4;
        return r.getInt32();
    }
    QString text(int32_t length) {
        if (length <= 0) {
            return QString();
        }
        if (m_pos >= m_bytes.size()) {
            return QString();
        }
        if (length > m_bytes.size() - m_pos) {
            raiseError(vberr::InputPastEnd);
        }
        const QString t = fromCp1252(m_bytes.mid(m_pos, length));
        m_pos += length;
        return t;
    }
    QString path(int32_t length) {
        const qsizetype at = m_pos;
        const QString t = text(length);
        return t.isEmpty() ? t : pathFromCp1252(m_bytes.mid(at, length));
    }

    qsizetype remaining() const { return m_bytes.size() - m_pos; }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

// The listed files into a new archive at compression level 9, flat (no folders in the names).
int32_t zipFiles(const QString& zipPath, const QStringList& files) {
    int zerr = 0;
    // A new archive only: whatever came by the name meanwhile is not written over.
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_EXCL, &zerr);
    if (za == nullptr) {
        return -1;
    }
    QStringList taken;
    for (const QString& path : files) {
        const QFileInfo info(path);
        if (!info.isFile()) {
            continue;
        }
        const QString name = info.fileName();
        if (taken.contains(name, Qt::CaseInsensitive)) {
            continue;
        }
        zip_source_t* src =
            zip_source_file(za, QFile::encodeName(info.absoluteFilePath()).constData(), 0, -1);
        if (src == nullptr) {
            continue;
        }
        const zip_int64_t index =
            zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            continue;
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        taken << name;
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        return -1;
    }
    return 0;
}

}  // namespace

void CrashInfo::CountFolderFiles(const QString& skipName, const QString& folder, int32_t& fileCount,
                                 int32_t& byteTotal, bool& skipFound) {
    fileCount = 0;
    byteTotal = 0;
    skipFound = false;
    const QDir dir(StripTrailingBackslash(folder));
    if (!dir.exists()) {
        return;
    }
    const QString skip = skipName.toUpper();
    uint32_t total = 0;
    int32_t count = 0;
    FileSizeReader sizes;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        const QString upper = info.fileName().toUpper();
        if (upper == skip) {
            skipFound = true;
            continue;
        }
        // Written outside the history (the change snapshot, the mark of changes not kept).
        if (upper == kTmpName || upper == UnkeptChangesMark().toUpper() ||
            upper == EndedKeepingWorkMark().toUpper() || upper == LastDescSeenNote().toUpper()) {
            continue;
        }
        ++count;
        // Low 32 bits, wrapping as the file's 32-bit field does.
        total += static_cast<uint32_t>(sizes.GetFileSizeOf(info.absoluteFilePath()));
    }
    fileCount = count;
    byteTotal = static_cast<int32_t>(total);
}

void CrashInfo::WriteCRInfo(const QString& fileName, const QString& folder, const QString& descText,
                            int32_t undoLevel, int32_t undoTotal, const QList<UndoEntry>& undoList,
                            int32_t& bytesWritten, int32_t& errNo) {
    bytesWritten = 0;
    errNo = 0;
    const QString path = folder + fileName;
    try {
        int32_t count = 0;
        int32_t total = 0;
        bool found = false;
        CountFolderFiles(fileName, folder, count, total, found);
        BinaryWriter w;
        w.putInt32(count);
        w.putInt32(total);
        const QByteArray desc = pathToCp1252(descText);
        w.putInt32(static_cast<int32_t>(desc.size()));
        w.putBytes(desc);
        w.putInt32(undoLevel);
        w.putInt32(undoTotal);
        w.putInt32(static_cast<int32_t>(undoList.size()));
        for (const UndoEntry& e : undoList) {
            const QByteArray caption = toCp1252(e.caption);
            w.putInt32(static_cast<int32_t>(caption.size()));
            w.putBytes(caption);
            w.putInt32(e.level);
            w.putInt32(e.kind);
            w.putInt32(e.subCode);
            w.putInt32(e.size);
        }
        // Only an earlier one of the program's gives way: a file of the user's by its name (a
        // link too) stays, and the undo history goes without one.
        if (const QString why = OwnReplaceRefusal(OwnRoad::UndoFiles, path); !why.isEmpty()) {
            raiseError(vberr::PathFileAccess, path + QStringLiteral(": ") + why);
        }
        // Written whole and renamed, so a crash while writing leaves no half file that could
        // pass the fingerprint.
        bool openFailed = false;
        if (!SaveWholeFile(path, w.bytes(), nullptr, &openFailed)) {
            raiseError(openFailed ? vberr::PathFileAccess : vberr::DeviceIO);
        }
        // The program's own, to go with its instance folder.
        RecordOwnFile(path);
        bytesWritten = static_cast<int32_t>(w.size());
    } catch (const VBError& e) {
        errNo = e.number();
    }
}

void CrashInfo::ReadCRInfo(const QString& path, bool headerOnly, int32_t& fileCount,
                           int32_t& byteTotal, QString& descText, int32_t& undoLevel,
                           int32_t& undoTotal, QList<UndoEntry>& undoList, int32_t& errNo) {
    errNo = 0;
    fileCount = 0;
    byteTotal = 0;
    descText.clear();
    try {
        QByteArray bytes;
        QFile file(path);
        if (file.exists()) {
            // A pipe by the name would hold the start until something writes to it.
            if (!QFileInfo(path).isFile()) {
                raiseError(vberr::PathFileAccess);
            }
            if (!file.open(QIODevice::ReadOnly)) {
                raiseError(vberr::PermissionDenied);
            }
            bytes = file.readAll();
        }
        LenientReader r(bytes);
        fileCount = r.int32();
        byteTotal = r.int32();
        descText = r.path(r.int32());
        if (headerOnly) {
            return;
        }
        undoLevel = r.int32();
        undoTotal = r.int32();
        undoList.clear();
        const int32_t n = r.int32();
        // Each entry takes at least 20 bytes: a larger count is damage, not a history.
        if (n < 0 || n > r.remaining() / 20) {
            raiseError(vberr::InputPastEnd);
        }
        for (int32_t i = 0; i < n; ++i) {
            UndoEntry e;
            e.caption = r.text(r.int32());
            e.level = r.int32();
            e.kind = r.int32();
            e.subCode = r.int32();
            e.size = r.int32();
            undoList.append(e);
        }
    } catch (const VBError& e) {
        errNo = e.number();
    }
}

QString CrashInfo::NextCrashDiagName(const QString& folder, const QString& prefix) {
    const QDir dir(StripTrailingBackslash(folder));
    if (!dir.exists()) {
        return QString();
    }
    QList<int> used;
    // Any entry takes its number: a pipe, a link or a folder by the name is the user's too.
    const QStringList names = dir.entryList(
        {prefix + QStringLiteral("_*.zip")},
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const qsizetype under = name.indexOf(QLatin1Char('_'));
        const qsizetype dot = name.indexOf(QLatin1String(".zip"), under + 1, Qt::CaseInsensitive);
        if (under < 0 || dot <= under + 1) {
            continue;
        }
        bool ok = false;
        const int n = name.mid(under + 1, dot - under - 1).toInt(&ok);
        if (ok) {
            used << n;
        }
    }
    for (int n = 1; n <= 200; ++n) {
        if (!used.contains(n)) {
            return prefix + QLatin1Char('_') + QString::number(n) + QStringLiteral(".zip");
        }
    }
    return QString();
}

void CrashInfo::MakeCrashDiagZip(const QString& undoFolder, const QString& outFolder,
                                 const QString& crName, const QString& logName,
                                 const QString& settingsName, QString& zipName, int32_t& result) {
    result = -1;
    zipName = NextCrashDiagName(outFolder, QStringLiteral("CrashDiag"));
    if (zipName.isEmpty()) {
        return;
    }
    QStringList files;
    int32_t count = 0;
    int32_t total = 0;
    int32_t level = 0;
    int32_t undoTotal = 0;
    QString desc;
    QList<UndoEntry> list;
    int32_t errNo = 0;
    ReadCRInfo(undoFolder + crName, true, count, total, desc, level, undoTotal, list, errNo);
    if (errNo == 0 && !desc.isEmpty()) {
        files << desc;
    }
    const QDir undo(StripTrailingBackslash(undoFolder));
    for (const QFileInfo& info : undo.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        files << info.absoluteFilePath();
    }
    files << outFolder + logName;
    if (!settingsName.isEmpty()) {
        files << outFolder + settingsName;
    }
    result = zipFiles(outFolder + zipName, files);
    if (result != 0) {
        zipName.clear();
    }
}
