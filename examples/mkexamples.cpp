// Builds "Desc1.zip", the example descriptions installed beside the program: each example is a
// small NEC card deck of ours, read by the program's own NEC import and written by its own
// description writer, then packed with the older examples' "Legacy.zip" and the first start's
// "LAST.QX" inside.

#include "common/programend.h"
#include "common/sessionlog.h"
#include "files/blockfileport.h"
#include "files/recordfileport.h"
#include "model/descops.h"
#include "model/description.h"
#include "nec/necimport.h"
#include "platform/outsidelib.h"
#include "state/fileport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>

namespace {

struct Example {
    const char* file;
    const char* deck;
    // The second SWR reference of the Control Center; 0 keeps the import's.
    float altZ0 = 0;
};

// Over real ground there is no sky wave at zero elevation, so an antenna over ground opens with
// an elevation cut (0 to 180 degrees, azimuth 0) rather than the import's azimuth cut at 0 degrees.
#define kElevationCut "RP 0 181 1 1000 90 0 1 0\n"

// Free-space and over-ground antennas of the kinds a new user tries first.
constexpr Example kExamples[] = {
    {"Dipole.QX",
     "CM Dipole 20 m free space\nCE\n"
     "GW 1 21 0 -5.03 0 0 5.03 0 0.001\nGE 0\n"
     "EX 0 1 11 0 1 0\nFR 0 1 0 0 14.15 0\nEN\n"},
    {"Dipole over ground.QX",
     "CM Dipole 20 m 10 m high\nCM over average ground\nCE\n"
     "GW 1 21 0 -5.03 10 0 5.03 10 0.001\nGE 1\nGN 2 0 0 0 13 0.005\n"
     "EX 0 1 11 0 1 0\nFR 0 1 0 0 14.15 0\n" kElevationCut "EN\n"},
    {"Vertical.QX",
     "CM Ground plane vertical 20 m\nCM four sloping radials, average ground\nCE\n"
     "GW 1 10 0 0 3 0 0 8.1 0.001\n"
     "GW 2 9 0 0 3 4.3 0 0.2 0.001\n"
     "GW 3 9 0 0 3 -4.3 0 0.2 0.001\n"
     "GW 4 9 0 0 3 0 4.3 0.2 0.001\n"
     "GW 5 9 0 0 3 0 -4.3 0.2 0.001\n"
     "GE 1\nGN 2 0 0 0 13 0.005\n"
     "EX 0 1 1 0 1 0\nFR 0 1 0 0 14.2 0\n" kElevationCut "EN\n"},
    {"Yagi 3 el.QX",
     "CM Yagi 3 elements 10 m\nCE\n"
     "GW 1 21 -2 -2.7 0 -2 2.7 0 0.00635\n"
     "GW 2 21 0 -2.53 0 0 2.53 0 0.00635\n"
     "GW 3 21 1.6 -2.3 0 1.6 2.3 0 0.00635\n"
     "GE 0\nEX 0 2 11 0 1 0\nFR 0 1 0 0 28.4 0\nEN\n"},
    {"Quad loop.QX",
     "CM Square loop 20 m\nCE\n"
     "GW 1 9 0 -2.78 -2.78 0 2.78 -2.78 0.001\n"
     "GW 2 9 0 2.78 -2.78 0 2.78 2.78 0.001\n"
     "GW 3 9 0 2.78 2.78 0 -2.78 2.78 0.001\n"
     "GW 4 9 0 -2.78 2.78 0 -2.78 -2.78 0.001\n"
     "GE 0\nEX 0 1 5 0 1 0\nFR 0 1 0 0 14.2 0\nEN\n",
     // A one-wavelength loop is fed at about 125 ohms.
     125.0f},
};

constexpr Example kLegacy[] = {
    {"Inverted V.QX",
     "CM Inverted V 40 m\nCM apex 12 m, average ground\nCE\n"
     "GW 1 11 0 -7.64 5 0 0 12 0.001\n"
     "GW 2 11 0 0 12 0 7.64 5 0.001\n"
     "GE 1\nGN 2 0 0 0 13 0.005\n"
     "EX 0 1 11 0 1 0\nFR 0 1 0 0 7.1 0\n" kElevationCut "EN\n"},
};

constexpr char kReadMe[] =
    "Example descriptions\r\n"
    "\r\n"
    "Dipole.QX               half-wave dipole for 14.15 MHz in free space\r\n"
    "Dipole over ground.QX   the same dipole 10 m over average ground\r\n"
    "Vertical.QX             quarter-wave ground plane with four sloping radials\r\n"
    "Yagi 3 el.QX            three-element Yagi for 28.4 MHz\r\n"
    "Quad loop.QX            one-wavelength square loop for 14.2 MHz\r\n"
    "Legacy/Inverted V.QX    inverted V for 7.1 MHz\r\n";

bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush();
}

// Reads the deck through the program's import and writes the description in its own format.
bool makeDescription(const QString& folder, const Example& e) {
    const QString deck = folder + QStringLiteral("/deck.nec");
    if (!writeText(deck, QByteArray(e.deck))) {
        return false;
    }
    bool failed = true;
    int32_t refresh = 0;
    int32_t prepare = 0;
    ImportNecFile(deck, failed, refresh, prepare);
    QFile::remove(deck);
    if (failed) {
        std::fprintf(stderr, "mkexamples: the deck of %s was not read\n%s", e.file,
                     sessionLog().pendingLines.toLocal8Bit().constData());
        return false;
    }
    if (e.altZ0 > 0) {
        curDesc().DescRecord.AltZ0 = e.altZ0;
    }
    int32_t result = -1;
    SaveDescRecordFile(folder + QLatin1Char('/') + QString::fromLatin1(e.file), 0, result,
                       QString(), QString());
    if (result != 0) {
        std::fprintf(stderr, "mkexamples: %s was not written\n", e.file);
        return false;
    }
    return true;
}

// The internal default description as the program's last-description file, so that a new user's
// first start finds one, as an installation leaves it, and meets no warning about a missing one.
bool makeLastFile(const QString& folder) {
    NewDescription(QStringLiteral("Default"), true);
    NormalizeDescription(QString(), false, 0);
    int32_t result = -1;
    SaveDescRecordFile(folder + QStringLiteral("/LAST.QX"), 1, result, QString(), QString());
    if (result != 0) {
        std::fprintf(stderr, "mkexamples: LAST.QX was not written\n");
        return false;
    }
    return true;
}

bool pack(const QString& archive, const QString& folder, const QStringList& names) {
    int zerr = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!za) {
        return false;
    }
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        zip_source_t* src = zip_source_file(za, path.constData(), 0, -1);
        if (!src) {
            zip_discard(za);
            return false;
        }
        if (zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkexamples <Desc1.zip> <program folder>\n");
        return 2;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        return 1;
    }
    // The import reads settings: a private store, never the builder's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/config")));
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvo"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvo"));
    // The import's helpers are the program's own libraries, beside the program.
    setLibraryFolder(QString::fromLocal8Bit(argv[2]));
    static DescFilePort filePort(&recordFilePort());
    setFilePort(&filePort);
    workFileNames().tempFilePath = scratch.path() + QStringLiteral("/$NTEMP");

    const QString top = scratch.path() + QStringLiteral("/top");
    const QString legacy = scratch.path() + QStringLiteral("/legacy");
    QDir().mkpath(top);
    QDir().mkpath(legacy);
    QStringList names;
    for (const Example& e : kExamples) {
        if (!makeDescription(top, e)) {
            return 1;
        }
        names << QString::fromLatin1(e.file);
    }
    QStringList legacyNames;
    for (const Example& e : kLegacy) {
        if (!makeDescription(legacy, e)) {
            return 1;
        }
        legacyNames << QString::fromLatin1(e.file);
    }
    if (!makeLastFile(top)) {
        return 1;
    }
    names << QStringLiteral("LAST.QX");
    if (!writeText(top + QStringLiteral("/Examples.txt"), QByteArray(kReadMe))) {
        return 1;
    }
    names << QStringLiteral("Examples.txt");
    if (!pack(top + QStringLiteral("/Legacy.zip"), legacy, legacyNames)) {
        return 1;
    }
    names << QStringLiteral("Legacy.zip");
    // Written beside and renamed, so that a failed run leaves no half archive.
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString part = target + QStringLiteral(".part");
    if (!pack(part, top, names)) {
        QFile::remove(part);
        return 1;
    }
    QFile::remove(target);
    return QFile::rename(part, target) ? 0 : 1;
}
