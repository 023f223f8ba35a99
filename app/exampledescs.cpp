/*
 * Unpacks the bundled example descriptions into the user's description folder when the archive's
 * write time, compared with the stored one, calls for it. Files go to a scratch folder first, and
 * only names the user does not have yet are copied on. The new write time is stored only after
 * everything succeeded, so a failed attempt is made again on the next call.
 */
#include "app/exampledescs.h"

#include "app/shellglobals.h"
#include "common/filehelpers.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/unzipfile.h"
#include "common/vvariant.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An empty folder becomes "/", which UnzipExampleDescs relies on to detect that no description
// folder is set.
QString slashed(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The halves are stored as signed 32-bit numbers, so a large one is negative in the settings:
// 4294967295 is kept as -1, and the cast turns it back. Text that is not a number gives 0.
uint32_t storedHalf(const QString& key) {
    bool ok = false;
    const qlonglong n = GetStatusValue(key).trimmed().toLongLong(&ok);
    return ok ? uint32_t(n) : 0;
}

// The description folder and the data folder as the settings hold them now: the example step
// runs before the settings are read into the program.
QString cfgFolder(const char* key, const QString& fallback) {
    VVariant v;
    GetCfgValue(QString::fromLatin1(key), v, settype::Text);
    const QString text = v.toText();
    return text.isEmpty() ? fallback : text;
}

// Passes on the unzip step's own error code; -3 means that the files were unpacked but not all
// could be copied.
int32_t unpackInto(const QString& archive, const QString& work, const QString& target) {
    const int32_t code = UnzipFile(archive, work);
    if (code != 0) {
        return code;
    }
    QDir().mkpath(target);
    return CopyNewExampleFiles(work, target, false) ? 0 : -3;
}

}  // namespace

bool CopyNewExampleFiles(const QString& sourceFolder, const QString& destFolder,
                         bool askWhenNewer) {
    (void)askWhenNewer;  // the program never replaces an example the user already has
    if (sourceFolder.isEmpty()) {
        return false;
    }
    const QDir src(sourceFolder);
    const QDir dst(destFolder);
    // Source and target are the same folder, so there is nothing to copy and that counts as
    // success.
    if (src.absolutePath().compare(dst.absolutePath(), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // Hidden files are listed too, and names compare without case, so that "DIPOLE.QX" is not
    // added beside the user's "dipole.qx".
    const QStringList present = dst.entryList(QDir::Files | QDir::Hidden);
    auto has = [&present](const QString& name) {
        for (const QString& p : present) {
            if (p.compare(name, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
        return false;
    };
    bool ok = true;
    for (const char* pattern : {"*.QX", "*.TXT"}) {
        const QStringList names = src.entryList({QString::fromLatin1(pattern)}, QDir::Files);
        for (const QString& name : names) {
            if (has(name)) {
                continue;
            }
            // One failed copy does not stop the rest; it only makes the final result false.
            if (!QFile::copy(src.filePath(name), dst.filePath(name))) {
                ok = false;
            }
        }
    }
    return ok;
}

int32_t UnzipExampleDescs() {
    const QString descFolder = slashed(cfgFolder("EN7Path", QString()));
    const QString dataFolder = slashed(cfgFolder("AD7Path", QDir::tempPath()));
    const QString source = appGlobals().ProgramDataFolder + QStringLiteral("Desc1.zip");
    const QString work = dataFolder + QStringLiteral("$$TEMP$$/");
    QString archive = source;
    int32_t code = 0;
    FileTimes times;
    if (!QFileInfo(source).isFile()) {
        code = -1;
    } else if (times.CompareFileWriteTime(source, QString(), storedHalf(QStringLiteral("HDesc")),
                                          storedHalf(QStringLiteral("LDesc"))) != 1) {
        return 0;
    } else if (descFolder == QLatin1String("/")) {
        code = -3;
    } else {
        // Leftovers of an interrupted run must go first, or they would be copied along as
        // examples.
        RemoveOwnFolder(OwnRoad::ExampleScratch, work);
        code = MakeOwnFolder(work) ? unpackInto(source, work, descFolder) : -3;
        if (code == 0) {
            // From here on the log line below names the inner archive if a step fails.
            archive = work + QStringLiteral("Legacy.zip");
            // The older examples are optional; their folder is made only when they come along.
            if (QFileInfo(archive).isFile()) {
                const QString legacyWork = work + QStringLiteral("Legacy/");
                code = unpackInto(archive, legacyWork, descFolder + QStringLiteral("Legacy/"));
                RemoveOwnFile(OwnRoad::ExampleScratch, archive);
            }
        }
        // Our own scratch folder: it goes whatever happened.
        RemoveOwnFolder(OwnRoad::ExampleScratch, work);
        if (code == 0) {
            uint32_t high = 0;
            uint32_t low = 0;
            times.GetFileWriteTime(source, high, low);
            SetStatusValue(QStringLiteral("HDesc"), VVariant(int32_t(high)), settype::Long);
            SetStatusValue(QStringLiteral("LDesc"), VVariant(int32_t(low)), settype::Long);
        }
    }
    if (code != 0) {
        LogLine(QStringLiteral("Failed to unzip ") + archive + QStringLiteral(". Error code = ") +
                QString::number(code) + QStringLiteral("."));
    }
    return code;
}
