#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The values behind the transmission line dialogs: Z0 and velocity factor typed, taken from a
// cable list or computed for two parallel round conductors, and a line length in the user's
// length unit, in degrees or as the distance between the line's ends.

struct CableType {
    const char* name;
    float z0;
    float vf;
};

// The cable list in its order.
const std::array<CableType, 19>& CableTypeTable();
// 50 ohms and 0.66 outside the list.
void CableTypeZ0VF(int index, float& z0, float& vf);

// Z0 and VF typed directly: Z0 above 0, VF in (0, 1]. On failure the value shows 0 and message
// names the first bad entry ("Z0: " or "Vel. Factor: " and the checker's reason).
bool DirectZ0VF(const QString& z0Text, const QString& vfText, float& z0, float& vf,
                QString& message);

// Two parallel conductors of the given diameter (diameter unit, or "#" and an AWG gauge) and
// centre spacing (diameter unit, above the diameter); an empty VF is 1. error 0 success, 1
// spacing, 2 diameter, 3 velocity factor; z0 and vf 0 on failure.
void ParallelWireZ0(const QString& spacingText, const QString& diameterText, const QString& vfText,
                    float& z0, float& vf, int32_t& error, QString& message);

// A stored line length (metres above 0, minus degrees below 0) as the dialog's entry shows it.
float ShownTLLength(float stored, bool degrees);
// The stored form of a typed length: actual distance 0, else a positive number in the length
// unit or in degrees. False with the checker's reason when the entry is not a positive number.
bool StoreTLLength(const QString& text, bool degrees, bool actualDistance, float& stored,
                   QString& message);
