/*
 * Unpacks a ZIP archive member by member and stops at the first failure. Each name is normalised
 * and checked, its parent folder is created, and its bytes are streamed into a QSaveFile that
 * replaces the target only on commit. Members written before a failure stay on disk, and the final
 * folder checks run only when the whole loop has succeeded.
 */
#include "common/unzipfile.h"
#include "common/filewrite.h"
#include "common/ownfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

namespace {

// A member name that stays inside the destination folder, or an empty text.
QString safeMemberPath(const QString& name) {
    QString n = name;
    // Backslashes become slashes first, so "a\..\b" is split into parts and its ".." is found
    // below.
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/'))) {
        return QString();
    }
    const QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        if (p == QLatin1String("..")) {
            return QString();
        }
    }
    // Empty parts vanish, so "a//b/" becomes "a/b/"; the final slash is kept because UnzipFile
    // recognises folder members by it.
    return parts.join(QLatin1Char('/')) +
           (n.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
}

int32_t extractMember(zip_t* za, zip_uint64_t index, const QString& target) {
    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (!zf) {
        return zip_error_code_zip(zip_get_error(za));
    }
    QSaveFile out(target);
    int32_t result = 0;
    if (!out.open(QIODevice::WriteOnly)) {
        result = ZIP_ER_WRITE;
    } else {
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(zf, buffer, sizeof buffer);
            if (n < 0) {
                result = zip_error_code_zip(zip_file_get_error(zf));
                break;
            }
            if (n == 0) {
                break;
            }
            if (out.write(buffer, n) != n) {
                result = ZIP_ER_WRITE;
                break;
            }
        }
        if (result != 0) {
            // After cancelWriting, commit discards the temporary file, so an existing target keeps
            // its old contents.
            out.cancelWriting();
            out.commit();
        } else if (!CommitSaveFile(out)) {
            result = ZIP_ER_WRITE;
        } else {
            // What is unpacked into the program's scratch folder goes with it by the record.
            RecordOwnFile(target);
        }
    }
    zip_fclose(zf);
    return result;
}

}  // namespace

int32_t UnzipFile(const QString& archivePath, const QString& destFolder) {
    QString dest = destFolder;
    if (dest.isEmpty()) {
        dest = QCoreApplication::applicationDirPath();
    }
    // Targets are built by plain concatenation: without the slash, "out" and "a.txt" would give
    // "outa.txt".
    if (!dest.endsWith(QLatin1Char('/'))) {
        dest += QLatin1Char('/');
    }
    if (!QFileInfo(archivePath).isFile()) {
        return -100;
    }
    int zerr = 0;
    zip_t* za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &zerr);
    if (!za) {
        // The fallback code keeps a failed open from returning 0, which means success.
        return zerr != 0 ? zerr : ZIP_ER_OPEN;
    }
    int32_t result = 0;
    QDir().mkpath(dest);
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count && result == 0; ++i) {
        const char* raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString member = safeMemberPath(raw ? QString::fromUtf8(raw) : QString());
        if (member.isEmpty()) {
            result = ZIP_ER_INVAL;
            break;
        }
        const QString target = dest + member;
        if (member.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(target);
            continue;
        }
        // An archive need not list its folders as members, and QSaveFile does not create them.
        QDir().mkpath(QFileInfo(target).absolutePath());
        result = extractMember(za, zip_uint64_t(i), target);
    }
    zip_discard(za);
    if (result != 0) {
        return result;
    }
    const QDir folder(dest);
    if (!folder.exists()) {
        return -101;
    }
    // Only files directly in the folder count, including ones that were there before the call;
    // files in subfolders do not.
    if (folder.entryList(QDir::Files | QDir::Hidden).isEmpty()) {
        return -102;
    }
    return 0;
}
