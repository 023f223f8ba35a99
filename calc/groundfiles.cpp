/*
 * Turns the conductivity and permittivity of ground medium 1 into electrical constants at the
 * current frequency, and uses them to decide whether a run can reuse a ground-data file. The
 * magnitude of the complex permittivity forms the file name, so FindGroundFile can screen a folder
 * by name before opening anything. Candidates are then compared by the value stored inside, and
 * only the closest one is checked in full. The outcome goes into the shared CalcSettings record as
 * mode and name, where the near-field point counts are stored too.
 */
#include "calc/groundfiles.h"

#include "calc/rundriver.h"
#include "common/enginecaps.h"
#include "common/fileread.h"
#include "common/numformat.h"
#include "common/ownfiles.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/tarvoini.h"
#include "model/description.h"
#include "model/plotangles.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"
#include "state/resultstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

namespace {

// 2 pi times 1e6, so a frequency in MHz times this gives radians per second. The three constants
// below are in SI units.
constexpr double kOmegaPerMHz = 6283185.30717958;
constexpr double kEps0 = 8.854187817620399e-12;
constexpr double kMu0 = 1.256637061435916e-6;
constexpr double kEta0 = 376.73031346177027;

// Byte layout of one kind of ground-data file. A length of 0 marks a kind that FindGroundFile
// names but does not search for.
struct FileKind {
    QString ext;
    int valueOffset = 0;
    bool dbl = false;
    qint64 length = 0;
    qint64 copyOffset = 0;
    qint64 wordsOffset = 0;
};

// There is no bounds check: the caller must make sure that at + sizeof(T) lies within bytes.
// Copying avoids an unaligned read through a cast pointer.
template <typename T>
T readLE(const QByteArray& bytes, qint64 at) {
    T v{};
    std::memcpy(&v, bytes.constData() + at, sizeof(T));  // the machine is little-endian
    return v;
}

// Accepts a file only if its length is exact, its complex permittivity is repeated bit for bit at
// copyOffset, and the six words at wordsOffset match. In both searched kinds those words end the
// file, for example 8748 + 6 * 2 = 8760, so a truncated file fails.
bool validFile(const QString& path, const FileKind& k) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != k.length) {
        return false;
    }
    const QByteArray b = file.readAll();
    if (b.size() != k.length) {
        return false;
    }
    const int size = k.dbl ? 16 : 8;
    if (b.mid(k.valueOffset, size) != b.mid(k.copyOffset, size)) {
        return false;
    }
    static constexpr int kWords[6] = {11, 17, 9, 10, 5, 8};
    for (int i = 0; i < 6; ++i) {
        const int32_t w = k.dbl ? readLE<int32_t>(b, k.wordsOffset + 4 * i)
                                : readLE<int16_t>(b, k.wordsOffset + 2 * i);
        if (w != kWords[i]) {
            return false;
        }
    }
    return true;
}

float groundSigma() {
    const Description& d = curDesc();
    return GetGndCond1(d.MedCond, 500.0f, engineState().CurCEIsNEC4or5,
                       d.DescRecord.GroundLetter.text(), d.DescRecord.AnalysisLetter.text());
}

// Without a first medium the relative permittivity falls back to 1, that of free space.
float groundEpsR() {
    const Description& d = curDesc();
    return d.MedDielC.isAllocated() && d.MedDielC.UBound(1) >= 1 ? d.MedDielC(1) : 1.0f;
}

}  // namespace

// CurFreqMHz must not be 0, since the loss term divides by w. Example: 0.005 S/m and 13 at 14 MHz
// give epsC of about 13 - j6.42, so the magnitude is about 14.499 at -26.3 degrees and the
// impedance about 98.9 ohms at +13.1 degrees.
GroundConstants CalcGroundConstants(float sigma, float epsR) {
    GroundConstants g;
    const double w = kOmegaPerMHz * calcState().CurFreqMHz;
    const double x = w * kEps0 * epsR;
    const double m = w * kMu0;
    const std::complex<double> ec(epsR, -sigma / (w * kEps0));
    g.epsC = {static_cast<float>(ec.real()), static_cast<float>(ec.imag())};
    const double mag = std::abs(ec);
    const double arg = std::arg(ec) * 180.0 / M_PI;
    g.epsPolar = {static_cast<float>(mag), static_cast<float>(arg)};
    g.impedance = {static_cast<float>(kEta0 / std::sqrt(mag)), static_cast<float>(-0.5 * arg)};
    // Real and imaginary parts of the square root of j*m*(sigma + j*x). With sigma 0, r equals x,
    // so the attenuation vanishes and only the phase constant remains.
    const double r = std::sqrt(static_cast<double>(sigma) * sigma + x * x);
    g.propagation = {static_cast<float>(std::sqrt((r - x) * m / 2.0)),
                     static_cast<float>(std::sqrt((x + r) * m / 2.0))};
    return g;
}

float GroundWavelength() {
    const GroundConstants g = CalcGroundConstants(groundSigma(), groundEpsR());
    // A phase constant of 0 yields 0 instead of a division by zero.
    return g.propagation[1] > 0 ? static_cast<float>(2.0 * M_PI / g.propagation[1]) : 0.0f;
}

QString MakeGroundFileName(float epsMagnitude, const QString& ext) {
    const QString t = FormatExponential(epsMagnitude, 4, true).trimmed();  // d.ddddE+ee
    // The fixed positions used below need all ten characters; a shorter text gives the bare
    // extension.
    if (t.size() < 10) {
        return ext;
    }
    // Drops the decimal point and the E and writes the exponent sign as a letter: 1.4499E+01
    // becomes 14499P01, and 5.0000E-02 becomes 50000N02.
    return t.left(1) + t.mid(2, 4) +
           (t.at(7) == QLatin1Char('+') ? QStringLiteral("P") : QStringLiteral("N")) + t.right(2) +
           ext;
}

bool GroundFileNameValue(const QString& name, double& value) {
    // Five mantissa digits, a sign letter, two exponent digits and a four-character extension make
    // 12. The extension itself is not compared here.
    if (name.size() != 12) {
        return false;
    }
    bool ok1 = false;
    bool ok2 = false;
    const double mantissa = (name.left(1) + QLatin1Char('.') + name.mid(1, 4)).toDouble(&ok1);
    const int exponent = name.mid(6, 2).toInt(&ok2);
    // The digit tests are needed because toInt would also take a signed text such as "-1".
    if (!ok1 || !ok2 || !name.at(6).isDigit() || !name.at(7).isDigit()) {
        return false;
    }
    // Any letter other than P, in either case, counts as a negative exponent: 50000N02.EGD gives
    // 0.05.
    const bool positive = name.at(5).toUpper() == QLatin1Char('P');
    value = mantissa * std::pow(10.0, positive ? exponent : -exponent);
    return true;
}

// Writes epsErrorPct only when a file is reused; on the "W" paths the caller's value stays as it
// was.
void FindGroundFile(float& epsErrorPct) {
    CalcSettingsRecord& s = calcResults().CalcSettings;
    const int engine = engineState().CurCEType;
    FileKind k;
    if (engine == 0 || engine == 1) {
        k = {QStringLiteral(".EG1"), 4, false, 8760, 8692, 8748};
    } else if (engine == 2) {
        k = {QStringLiteral(".EGD"), 8, true, 17392, 17256, 17368};
    } else if (engine == 3 || engine == 4) {
        // The NEC-4 kinds check their own files; they are never offered.
        k = {engine == 3 ? QStringLiteral(".NGS") : QStringLiteral(".NGD"), 0, false, 0, 0, 0};
    } else {
        s.GroundFileMode = QStringLiteral("W");
        s.GroundFileName = QString();
        return;
    }
    const float sigma = groundSigma();
    const float epsR = groundEpsR();
    const GroundConstants g = CalcGroundConstants(sigma, epsR);
    const double mag = g.epsPolar[0];
    const double w = kOmegaPerMHz * calcState().CurFreqMHz;
    const QString forced =
        GetSpecialOption(QStringLiteral("ForceGndCalc"), VVariant(QString()), 6, 0).toText();
    if (forced.trimmed().compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0 || k.length == 0) {
        s.GroundFileName = MakeGroundFileName(g.epsPolar[0], k.ext);
        s.GroundFileMode = QStringLiteral("W");
        return;
    }
    // GndFileTol is a percentage; the comparisons below work with fractions.
    const double tol = cfg().GndFileTol * 0.01;
    const QDir folder(cfg().GF7Path);
    // A rejected file goes only when the program wrote it; any other is passed over from then
    // on, so that the search always ends.
    QSet<QString> rejected;
    auto reject = [&](const QString& name) {
        const QString path = folder.filePath(name);
        if (QString why; !RemoveOwnFile(OwnRoad::GroundFileRejected, path, &why)) {
            LogLine(QStringLiteral("*** Ground file ") + path +
                    QStringLiteral(" failed its check and is passed over: ") + why);
            rejected.insert(name);
        }
    };
    // Each round lists the folder afresh and picks the closest candidate. A round either returns
    // or rejects its choice, so the next one falls to the next best file.
    for (;;) {
        double best = 1e10;
        QString chosen;
        const QStringList names =
            folder.entryList({QStringLiteral("*") + k.ext}, QDir::Files, QDir::Name);
        for (const QString& name : names) {
            // Magnitudes cannot differ by more than the complex values do, so this name test loses
            // no file that the exact test would accept. The extra 0.0001 covers the rounding to
            // five digits, at most 0.00005 on a mantissa of at least 1.
            double value = 0;
            if (rejected.contains(name) || !GroundFileNameValue(name, value) ||
                std::abs(value - mag) / mag > tol + 0.0001) {
                continue;
            }
            const QString path = folder.filePath(name);
            // The list holds links to FIFOs and devices too: the open of a FIFO would hold the
            // run. Such a name is passed over and left alone.
            if (!CheckUserFile(path, UserFileKind::Description).ok()) {
                rejected.insert(name);
                continue;
            }
            QFile file(path);
            // A file that cannot be opened is skipped without being rejected; it is never chosen,
            // so it cannot keep the outer loop going.
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            // Reads just up to the end of the stored complex value: 12 bytes for .EG1, 24 for
            // .EGD.
            const QByteArray head = file.read(k.valueOffset + (k.dbl ? 16 : 8));
            const qint64 size = file.size();
            file.close();
            // Only a coarse screen before the value is read; validFile tests the exact length of
            // the chosen file.
            if (size < 8760 || head.size() < k.valueOffset + (k.dbl ? 16 : 8)) {
                reject(name);
                continue;
            }
            const double re =
                k.dbl ? readLE<double>(head, k.valueOffset) : readLE<float>(head, k.valueOffset);
            const double im = k.dbl ? readLE<double>(head, k.valueOffset + 8)
                                    : readLE<float>(head, k.valueOffset + 4);
            const double dr = re - epsR;
            // The wanted imaginary part is -sigma / (w * eps0), so subtracting it becomes an
            // addition.
            const double di = im + sigma / (w * kEps0);
            // Distance in the complex plane relative to the wanted magnitude. A file at 13.1 -
            // j6.42 against 13 - j6.42 gives 0.1 / 14.5, about 0.7 percent, which passes a 1
            // percent tolerance.
            const double u = std::sqrt(dr * dr + di * di) / mag;
            // The strict comparison keeps the first name in sorted order when two files are
            // equally close.
            if (u <= tol && u < best) {
                best = u;
                chosen = name;
                if (best == 0) {
                    break;
                }
            }
        }
        if (chosen.isEmpty()) {
            s.GroundFileName = MakeGroundFileName(g.epsPolar[0], k.ext);
            s.GroundFileMode = QStringLiteral("W");
            return;
        }
        // The full read is spent on the winner alone, not on every candidate.
        if (validFile(folder.filePath(chosen), k)) {
            s.GroundFileName = chosen;
            s.GroundFileMode = QStringLiteral("R");
            epsErrorPct = static_cast<float>(best * 100.0);
            return;
        }
        reject(chosen);
    }
}

void CountNFPoints() {
    CalcSettingsRecord& s = calcResults().CalcSettings;
    const NearFieldState& nf = nearFieldState();
    // Points along a line have a single axis, so the other two counts are cleared rather than left
    // from an earlier set-up.
    if (nf.setup.ModeLetter == QLatin1String("L")) {
        s.NFPointsAxis1 = nf.setup.LinePointCount;
        s.NFPointsAxis2 = 0;
        s.NFPointsAxis3 = 0;
        return;
    }
    // Element 0 receives the total, elements 1 to 3 the counts per axis.
    std::array<int32_t, 4> counts{};
    // The whole count, so that the pre-run check can name it.
    NFGridPoints(nf.NFRange, std::numeric_limits<int32_t>::max(), &counts);
    s.NFPointsAxis1 = counts[1];
    s.NFPointsAxis2 = counts[2];
    s.NFPointsAxis3 = counts[3];
    s.NFPointCount = counts[0];
}
