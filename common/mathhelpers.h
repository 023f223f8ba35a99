#pragma once

#include "common/helperlib.h"
#include "common/vvariant.h"

#include <QString>

#include <cstdint>
#include <functional>

// Small maths and text helpers used across the program. Angles are in degrees; arguments and
// results are 32-bit floats unless stated.

inline constexpr double Ln10 = 2.302585092994046;

// Angles and coordinates.
float NormalizeAngle(float angle);  // into (-180, 180]
// The compass bearing 90 - az (+360 once when negative), when onlyWhenBearingOn is false or the
// bearing display is on; otherwise az, into 0..360 when wrap is set.
float AzToBearing(float az, bool onlyWhenBearingOn, bool wrap);
// Where the bearing display setting comes from (the settings store installs it; default off).
void setBearingDisplaySource(std::function<bool()> source);
// The 1-based index of angle in a pattern table of the given step (halves to even).
int32_t AngleToIndex(const QString& plotType, float step, float angle, bool bearing);
double CosDeg(double angle);  // exactly 0 within 0.0001 of +-90
// r and the angle of (x, y) in (-180, 180], snapped to the axes.
void PolarAngleDeg(double x, double y, double& r, double& angle);
// Rectangular (x, y, z) <-> spherical (r, zenith from +z, azimuth from +x towards +y), in place.
void ConvertRectSpherical(float& x, float& y, float& z, float& r, float& zenith, float& azimuth,
                          bool toSpherical);
float VecLength(float x, float y, float z);

// Reflection, SWR and return loss of R + jX on a line of real impedance Z0.
float SwrToRho(float swr);  // swr -1 raises error 11
float RetLossToRho(float dB);
float SwrFromZ(float r, float x, float z0);
CplxSng ReflCoef(float r, float x, float z0);
float ReflCoefMag(float r, float x, float z0);
float ReturnLossDb(float r, float x, float z0);
CplxSng ReflCoefOfZ(float z0, CplxSng z);
float Log10(float x);  // zero or negative raises error 5

// Bits, values and texts.
bool AnyBitsSet(int32_t value, int32_t mask);
void ToggleBit(int32_t& flags, int32_t bit);  // bit outside 0..31 raises error 5
void SwapVariants(VVariant& a, VVariant& b);
// A number, or a text that reads as a local number; Empty is not.
bool IsNumber(const VVariant& v);
float TextToSingle(const QString& text);  // 0 when the text is refused as a 32-bit float
int32_t TextToInt(const QString& text);   // 0 when refused as a 32-bit integer
QString AlignRight(const QString& text, int32_t width);
QString AlignLeft(const QString& text, int32_t width);
// The path as it fits in width - margin twips; textWidth gives a text's scaled width in twips.
// Too long a path keeps its start and its file name: "/home/us. . file.txt".
QString ShortenPathToWidth(const QString& path, int32_t width,
                           const std::function<double(const QString&)>& textWidth, int32_t margin);
// A pseudo-random whole number in lo..hi (-2147483647..2147483647 with fullRange).
int32_t RandomLong(bool fullRange, int32_t lo, int32_t hi);
// A difference of two time-of-day readings, corrected across midnight.
float WrapMidnight(float seconds);

// The row buffer of a grid that reads its rows on demand.
class GridRowBuffer {
public:
    virtual ~GridRowBuffer() = default;
    virtual int32_t columnCount() const = 0;
    virtual int32_t requestedRows() const = 0;
    virtual void setValue(int32_t bufferRow, int32_t column, const VVariant& value) = 0;
    virtual void setBookmark(int32_t bufferRow, const VVariant& bookmark) = 0;
    virtual void setRowsReturned(int32_t count) = 0;
};
// Fills buffer rows from cell(row, column), from the row after (or before, readPriorRows)
// startLocation, or from the first (last) row when it is not a number.
void FillGridRowBuf(GridRowBuffer& buffer, const VVariant& startLocation, bool readPriorRows,
                    int32_t& row, int32_t lastRow, int32_t lastColumn,
                    const std::function<VVariant(int32_t row, int32_t column)>& cell);
