#pragma once

#include "common/varray.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The working copy of the near-field set-up that the "Near Field Analysis" dialog edits, and the
// conversions between it and the dialog's boxes. Box i (1..9) holds row r (1 start, 2 stop,
// 3 step) of coordinate c as i = 3(c - 1) + r; the single line uses rows 1 and 2 (its ends).
struct NFEditState {
    VArray<float, 2> grid{1, 3, 1, 3};
    VArray<float, 2> line{1, 3, 1, 3};
    QString gridField = QStringLiteral("E");
    QString coords = QStringLiteral("C");  // "S" spherical, "C" Cartesian
    QString lineField = QStringLiteral("E");
    int32_t linePoints = 0;
    bool lineMode = false;
};

// The set-up as it stands.
NFEditState NFEditFromSetup();
// Stores the grid (lineMode false) or the single line; the other part is kept as it was.
void NFEditStore(const NFEditState& s);

// Column heads: distance, zenith and azimuth angle (or bearing) of a spherical grid, else X, Y, Z
// in the user's length unit.
QStringList NFColumnHeads(const NFEditState& s, bool bearing, const QString& unit);
// The nine box texts (boxes of the step row are empty for the line) and the point-count text.
QStringList NFBoxTexts(const NFEditState& s, bool bearing, float lenFactor);
// Reads the boxes back into s; false (s unchanged) when a box in use is not a number.
bool NFReadBoxes(const QStringList& boxes, const QString& linePoints, bool bearing, float lenFactor,
                 NFEditState& s);
// Converts the three rows of the grid between Cartesian and spherical coordinates.
void NFConvertGrid(NFEditState& s, bool toSpherical);
// Points of the grid, -1 above the limit.
int32_t NFEditGridPoints(const NFEditState& s, int32_t limit);
