#pragma once

#include "common/varray.h"

#include <QString>

#include <cstdint>

// The near-field table set-up: the grid (field kind, coordinate system, ranges) and the single
// line of points.
struct NFSetupRecord {
    QString GridFieldKind = QStringLiteral("E");  // "E" or "H"
    QString GridCoordLetter =
        QStringLiteral("C");  // "S" spherical, "C" cylindrical, else rectangular
    int32_t LinePointCount = 0;
    QString LineFieldKind = QStringLiteral("E");
    QString ModeLetter = QStringLiteral("S");  // "S" grid by start, stop and step; "L" a line
};

struct NearFieldState {
    NFSetupRecord setup;
    VArray<float, 2> NFRange{1, 3, 1, 3};      // (coordinate; 1 start, 2 stop, 3 step)
    VArray<float, 2> NFLineRange{1, 3, 1, 3};  // the single line's, in the same order
};

NearFieldState& nearFieldState();
void resetNearFieldState();

// The grid's coordinate-system letter.
QString NFCoordLetter();
