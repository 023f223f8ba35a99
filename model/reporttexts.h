#pragma once

#include "common/helperlib.h"
#include "common/varray.h"
#include "model/description.h"

#include <QString>

#include <cstdint>
#include <functional>

// Texts that reports, result windows, trace files and dialogs share: the program title, the
// heading of a listing, the title-date-time line, unit names, complex and value-at-angle texts,
// the power scaling of reports, the Control Center's average-gain line and the loss test.

// A title passed as this stands for the current description's title.
inline const QString kCurrentTitleMarker = QStringLiteral("@@@@@!");

// title + " - (" + instance number + ")" when the instance number is 2 or more.
QString AddInstanceSuffix(const QString& title);
// PgmName + " ver. " (short: "  v. ") + the program's short version, with the instance suffix.
QString PgmTitle(bool shortForm);
// Elements 1..4 (the array is made that long when it is shorter): the centred program title, an
// empty line, TitleDateTimeLine of the current title, an empty line.
void MakeListHeading(VArray<QString, 1>& lines);
// title (the description's 30-character title for the marker) + 15 blanks + short date + 5
// blanks + short time.
QString TitleDateTimeLine(const QString& title);

// Long names of the length and diameter units ("Meters", "Millimeters" ...).
QString UnitsName(const DescRec& rec);
QString UnitsName();
QString DiaUnitsName(const DescRec& rec);
QString DiaUnitsName();

// "50 + j 0", "1.5 - J 2" ...
QString FormatComplex(CplxSng z, int32_t digitsRe, int32_t digitsIm, bool capitalJ,
                      bool dotDecimal);
// "12.34 V at 45.0 deg.": the value to digits significant digits, the angle to at most decimals
// decimals (at least one unless decimals is 0).
QString FormatValueAtAngle(float value, float angle, int32_t digits, int32_t decimals,
                           const QString& unit, bool dotDecimal);

// Below this total source power (watts) a run has no power to scale by.
inline constexpr float kMinSourcePower = 1e-20f;
// Warning given instead of scaling results by a power ratio that cannot be formed.
inline const QString kNoPowerScaleWarning =
    QStringLiteral("**** WARNING: Total source power is zero. Results are not scaled. ****");

// The scaling that reports apply for the user's power level: powers scale with powerRatio,
// fields and currents with fieldFactor. A non-empty warning means the results must not be shown
// as valid (not valid, or no power to scale by); the factors are 1 then.
void GetPowerScale(float& fieldFactor, QString& warning, float& powerRatio);
// value x 1000 x scale / distance x sqrt(refPower / totalPower). With a total power at or below
// kMinSourcePower the power ratio stays 1, with a distance of 0 nothing is divided by it; warning
// (when given) then gets kNoPowerScaleWarning, else it is cleared.
float FieldAtRefPower(float value, float scale, float totalPower, float refPower, float distance,
                      QString* warning = nullptr);

// The two Control Center labels after a run: the average gain line and "Model contains loss".
void AvgGainTexts(QString& avgGain, QString& lossInModel);
// Puts AvgGainTexts into the Control Center's labels through the installed handler.
void ShowAvgGain();
using AvgGainLabelHandler = std::function<void(const QString& avgGain, const QString& loss)>;
void setAvgGainLabelHandler(AvgGainLabelHandler handler);

// Whether the model has loss: wire loss, real ground, resistive loads, L networks or networks,
// or lossy transmission lines. The description is not changed.
bool ModelHasLoss(const Description& d);
bool ModelHasLoss();
