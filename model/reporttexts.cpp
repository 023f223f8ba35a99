/*
 * Builds the shared texts and factors of the reports: heading lines, unit names, complex and angle
 * values, power scaling and the average-gain label. Most of it reads program-wide state, such as
 * the current description, the last results and the settings, so the answers change with that
 * state. ShowAvgGain goes through AvgGainTexts to ModelHasLoss, which may convert load values on a
 * copy, and hands the texts to the handler set by setAvgGainLabelHandler.
 */
#include "model/reporttexts.h"

#include "state/calcstate.h"
#include "state/resultstate.h"
#include "common/mathhelpers.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/versions.h"
#include "model/wireloss.h"
#include "model/loadvalueforms.h"

#include <QDateTime>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace {

// Empty until setAvgGainLabelHandler fills it, hence the test in ShowAvgGain.
AvgGainLabelHandler& avgGainHandler() {
    static AvgGainLabelHandler handler;
    return handler;
}

// Compares the whole string, so an empty or longer text matches no letter and falls to the
// caller's default.
bool letterIs(const QString& letter, char c) {
    return letter.compare(QString(QLatin1Char(c)), Qt::CaseInsensitive) == 0;
}

// value rounded (halves away from zero) to maxDec decimals, trailing zeros dropped down to
// minDec decimals: the "0.0##" kind of pattern.
QString formatDecimals(double value, int32_t minDec, int32_t maxDec, bool dotDecimal) {
    maxDec = std::clamp(maxDec, 0, 15);
    minDec = std::clamp(minDec, 0, maxDec);
    if (!std::isfinite(value)) {
        return GeneralFormDbl(value, dotDecimal);
    }
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, maxDec));
    // Above this the cast to long long could overflow, so the general form is used instead.
    if (scaled >= 9e18) {
        return GeneralFormDbl(value, dotDecimal);
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(scaled));
    std::string digits(buf, res.ptr);
    // Pads so that at least one digit stays before the decimal sign: 0.22 with maxDec 2 gives
    // "22", then "022", split into "0" and "22".
    if (static_cast<int>(digits.size()) <= maxDec) {
        digits.insert(0, static_cast<std::size_t>(maxDec + 1) - digits.size(), '0');
    }
    std::string intPart = digits.substr(0, digits.size() - static_cast<std::size_t>(maxDec));
    std::string frac = digits.substr(digits.size() - static_cast<std::size_t>(maxDec));
    while (static_cast<int>(frac.size()) > minDec && frac.back() == '0') {
        frac.pop_back();
    }
    QString text = QString::fromStdString(intPart);
    if (!frac.empty()) {
        text += DecimalChar(dotDecimal) + QString::fromStdString(frac);
    }
    if (value < 0 && scaled != 0) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

// ConvertZType on a copy, so that a query leaves the description alone.
void convertToZ(Description& copy, const QString& fromType, bool lnets) {
    // The count and the table must be of the same kind: NLNets goes with the lnets table, NLoads
    // with the loads table. The conversion uses the current frequency, not one taken from the
    // copy.
    const int count = lnets ? copy.DescRecord.NLNets : copy.DescRecord.NLoads;
    ConvertZType(fromType, QStringLiteral("Z"), count, kTwoPi, calcState().CurFreqMHz,
                 lnets ? ZTables::lnets(copy) : ZTables::loads(copy), 0, 0, QString());
}

// Resistance counts as loss only strictly between the bounds; values at or below 1e-6, negative
// ones included, and values from 1e6 up do not.
bool lossyR(float r) {
    return r > 1e-6f && r < 1e6f;
}

}  // namespace

QString AddInstanceSuffix(const QString& title) {
    const int32_t n = startValues().instanceNumber;
    // Instance 2 appends " - (2)"; numbers below 2 leave the title alone.
    return n >= 2 ? title + QStringLiteral(" - (") + QString::number(n) + QLatin1Char(')') : title;
}

QString PgmTitle(bool shortForm) {
    return AddInstanceSuffix(startValues().PgmName +
                             (shortForm ? QStringLiteral("  v. ") : QStringLiteral(" ver. ")) +
                             PgmVersionText());
}

void MakeListHeading(VArray<QString, 1>& lines) {
    if (!lines.isAllocated()) {
        lines.ReDim(1, 4);
    } else if (lines.UBound(1) < 4) {
        lines.ReDimPreserve(4);
    }
    // Centres by the program name alone: 10 characters get 25 - 5 = 20 blanks, 50 or more get
    // none.
    const int blanks = std::max(0, 25 - static_cast<int>(startValues().PgmName.size()) / 2);
    lines(1) = QString(blanks, QLatin1Char(' ')) + PgmTitle(false);
    lines(2) = QString();
    lines(3) = TitleDateTimeLine(kCurrentTitleMarker);
    lines(4) = QString();
}

QString TitleDateTimeLine(const QString& title) {
    QString t = title;
    if (title.compare(kCurrentTitleMarker, Qt::CaseInsensitive) == 0) {
        // A title never assigned holds NULs; they stand as blanks so the columns keep their place.
        t = curDesc().DescRecord.Title.text();
        t.replace(QChar(0), QLatin1Char(' '));
    }
    // Read once, so that the date and the time belong to the same moment even at midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    return t + QString(15, QLatin1Char(' ')) + locale.toString(now.date(), QLocale::ShortFormat) +
           QString(5, QLatin1Char(' ')) + locale.toString(now.time(), QLocale::ShortFormat);
}

QString UnitsName(const DescRec& rec) {
    const QString& u = rec.UnitsLetter;
    if (letterIs(u, 'L')) {
        return QStringLiteral("Millimeters");
    }
    if (letterIs(u, 'F')) {
        return QStringLiteral("Feet");
    }
    if (letterIs(u, 'I')) {
        return QStringLiteral("Inches");
    }
    if (letterIs(u, 'W')) {
        return QStringLiteral("Wavelengths");
    }
    // N yields an empty name, unlike an unknown or empty letter, which falls through to meters.
    if (letterIs(u, 'N')) {
        return QString();
    }
    return QStringLiteral("Meters");
}

QString UnitsName() {
    return UnitsName(curDesc().DescRecord);
}

// Feet and inches both give diameters in inches. Only with W does DiaUnitsLetter decide; every
// other letter, N included, gives millimeters.
QString DiaUnitsName(const DescRec& rec) {
    const QString& u = rec.UnitsLetter;
    if (letterIs(u, 'F') || letterIs(u, 'I')) {
        return QStringLiteral("Inches");
    }
    if (!letterIs(u, 'W')) {
        return QStringLiteral("Millimeters");
    }
    if (letterIs(rec.DiaUnitsLetter, 'L')) {
        return QStringLiteral("Millimeters");
    }
    if (letterIs(rec.DiaUnitsLetter, 'I')) {
        return QStringLiteral("Inches");
    }
    return QStringLiteral("Wavelengths");
}

QString DiaUnitsName() {
    return DiaUnitsName(curDesc().DescRecord);
}

QString FormatComplex(CplxSng z, int32_t digitsRe, int32_t digitsIm, bool capitalJ,
                      bool dotDecimal) {
    // The sign is written apart from the number, so the imaginary part goes in as its absolute
    // value; otherwise a negative one would show two minus signs.
    return FormatSigDigits(z.re, digitsRe, dotDecimal) +
           (z.im < 0 ? QStringLiteral(" - ") : QStringLiteral(" + ")) +
           (capitalJ ? QStringLiteral("J ") : QStringLiteral("j ")) +
           FormatSigDigits(std::fabs(z.im), digitsIm, dotDecimal);
}

QString FormatValueAtAngle(float value, float angle, int32_t digits, int32_t decimals,
                           const QString& unit, bool dotDecimal) {
    QString text = FormatSigDigits(value, digits, dotDecimal);
    if (!unit.isEmpty()) {
        text += QLatin1Char(' ') + unit;
    }
    // When decimals are allowed, one always stays: 45 with decimals 2 reads "45.0", with decimals
    // 0 it reads "45".
    const int32_t minDec = decimals <= 0 ? 0 : 1;
    return text + QStringLiteral(" at ") +
           formatDecimals(SngToDbl(angle), minDec, std::max(decimals, 0), dotDecimal) +
           QStringLiteral(" deg.");
}

// Both factors start at 1 and the warning empty, so every early way out leaves values that change
// nothing. A setting Pwr of zero or less means no scaling and gives no warning.
void GetPowerScale(float& fieldFactor, QString& warning, float& powerRatio) {
    powerRatio = 1.0f;
    fieldFactor = 1.0f;
    warning.clear();
    if (curDesc().SourceKind == 1) {
        return;
    }
    const CalcResults& run = calcResults();
    if (run.ResultsNotValid) {
        int32_t n = 0;
        // The text arrives in the shared MsgParts, so it is copied out at once.
        LoadMessage(522, n);
        warning = MsgParts[0];
    } else if (cfg().Pwr > 0.0f) {
        if (run.TotalSrcPower > kMinSourcePower) {
            powerRatio = cfg().Pwr / run.TotalSrcPower;
        } else {
            warning = kNoPowerScaleWarning;
        }
    }
    // Fields go with the square root of power: 100 W wanted from 25 W gives powerRatio 4 and
    // fieldFactor 2.
    fieldFactor = std::sqrt(powerRatio);
}

// Returns a number even on a fault: too little source power leaves out the power ratio, and a zero
// distance leaves out the division. Only the warning tells, so a caller passing null cannot
// notice.
float FieldAtRefPower(float value, float scale, float totalPower, float refPower, float distance,
                      QString* warning) {
    bool fault = false;
    float ratio = 1.0f;
    if (totalPower > kMinSourcePower) {
        ratio = refPower / totalPower;
    } else {
        fault = true;
    }
    float result = value * 1000.0f * scale;
    if (distance != 0.0f) {
        result /= distance;
    } else {
        fault = true;
    }
    if (warning != nullptr) {
        *warning = fault ? kNoPowerScaleWarning : QString();
    }
    return result * std::sqrt(ratio);
}

void AvgGainTexts(QString& avgGain, QString& lossInModel) {
    const float g = calcResults().AvgGain;
    // Guards the logarithm; without a positive gain both texts come back empty. A gain of 0.95
    // reads 0.950 and -0.22 dB.
    if (g > 0.0f) {
        avgGain = QStringLiteral("Average Gain = ") + formatDecimals(SngToDbl(g), 3, 3, false) +
                  QStringLiteral(" = ") + formatDecimals(SngToDbl(10.0f * Log10(g)), 2, 2, false) +
                  QStringLiteral(" dB");
        lossInModel = ModelHasLoss() ? QStringLiteral("Model contains loss") : QString();
    } else {
        avgGain.clear();
        lossInModel.clear();
    }
}

void ShowAvgGain() {
    QString gain;
    QString loss;
    AvgGainTexts(gain, loss);
    if (avgGainHandler()) {
        // Empty texts are passed on too, so the receiver can clear an outdated label.
        avgGainHandler()(gain, loss);
    }
}

void setAvgGainLabelHandler(AvgGainLabelHandler handler) {
    avgGainHandler() = std::move(handler);
}

// Stops at the first sign of loss, with the checks that need no copy of the description first.
bool ModelHasLoss(const Description& d) {
    const DescRec& r = d.DescRecord;
    // The wire-loss row is program-wide and not part of d, so it affects the answer for any
    // description passed in.
    if (wireLossState().CurWireLossRow != 1 || letterIs(r.GroundLetter, 'R')) {
        return true;
    }
    if (r.NLoads > 0) {
        Description copy = d;
        const QString type = r.LoadTypeLetter;
        // Types R and L are converted first, because the loop below reads resistances from LoadZ;
        // other types are read as they stand.
        if (letterIs(type, 'R') || letterIs(type, 'L')) {
            convertToZ(copy, type.toUpper(), false);
        }
        for (int i = 1; i <= r.NLoads; ++i) {
            if (lossyR(copy.LoadZ(i).R)) {
                return true;
            }
        }
    }
    if (r.NLNets > 0) {
        Description copy = d;
        if (letterIs(r.LNetTypeLetter, 'R')) {
            convertToZ(copy, QStringLiteral("R"), true);
        }
        for (int i = 1; i <= r.NLNets; ++i) {
            // Either of the two branches is enough to make the network lossy.
            if (lossyR(copy.LNetZ(1, i).R) || lossyR(copy.LNetZ(2, i).R)) {
                return true;
            }
        }
    }
    for (int i = 1; i <= r.NTLines; ++i) {
        // Any non-zero value counts here, without the bounds of lossyR.
        if (d.TLData(4, i) != 0.0f) {
            return true;
        }
    }
    for (int i = 1; i <= r.NNets; ++i) {
        // Rows 1, 3 and 5 are tested with the same bounds as the load resistances.
        if (lossyR(d.NetY(1, i)) || lossyR(d.NetY(3, i)) || lossyR(d.NetY(5, i))) {
            return true;
        }
    }
    return false;
}

bool ModelHasLoss() {
    return ModelHasLoss(curDesc());
}
