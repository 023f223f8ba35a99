#pragma once

#include <QString>

// The typical grounds offered by the Ground Characteristics dialog, and its OK check. The
// table's values are kept as the texts shown (with the local decimal separator) and read back
// from them, so that matching and the values returned do not depend on the separator.

inline constexpr int kTypicalGroundRows = 11;
// The row drawn in bold (average ground).
inline constexpr int kAverageGroundRow = 5;

struct TypicalGroundRow {
    QString description;
    QString conductivity;  // S/m, as shown
    QString dielectric;
};

// Rows 1 to 11.
TypicalGroundRow TypicalGround(int row);
// The first row whose two values, read as 32-bit floats, equal the pair; 0 (Direct Entry) when
// none does.
int MatchTypicalGround(float conductivity, float dielectric);

struct GroundChoice {
    bool ok = false;
    QString message;  // "Conductivity: " or "Dielectric Constant: " and the validator's reason
    float conductivity = 0;
    float dielectric = 0;
};

// The OK processing: both boxes are checked whichever option is chosen (conductivity above 0,
// dielectric constant at least 1); the pair is then the boxes' values for Direct Entry (row 0)
// or the chosen row's values.
GroundChoice AcceptGroundDialog(int row, const QString& conductivityText,
                                const QString& dielectricText);
