#pragma once

#include <QString>

#include <cstdint>

// The near-field report (kind 108): safety notice, power and largest field, and one row per
// field point with coordinates and the field components (with phases in the wide format); for a
// single line also the line integral and the unit vectors of the line's axes. Values the result
// table does not hold are left blank.
QString MakeNearFieldReport(bool withNotice, bool delimited, bool narrow);

// NearFieldData(index, point) scaled, in dBuV/m when the dBuVperM option is on.
QString FormatNFValue(int32_t index, int32_t point, float scale, bool delimited);
// NearFieldData(index, point) as a length in the user's units.
QString FormatNFLength(int32_t index, int32_t point, bool delimited);
