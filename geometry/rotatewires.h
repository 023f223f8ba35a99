#pragma once

#include <cstdint>
#include <vector>

// Turning wires about a line parallel to the X, Y or Z axis.

// axis 1..3; c1, c2: the centre's two off-axis coordinates in metres ((y, z) for X, (x, z) for
// Y, (x, y) for Z); angle in degrees (degrees set) or radians, positive right-handed about the
// positive axis. first > 0: wires first..first + count - 1; first 0: the given zero-based rows
// (the first count of them when count > 0).
void RotateWires(int axis, double c1, double c2, double angle, bool degrees, int first, int count,
                 const std::vector<int>* rows);

// The parameter gathering of the Wires window's rotate command (with the values of the last
// accepted rotation offered again until ForgetRotateParams). c1, c2 in metres, angle signed.
struct RotateParams {
    int32_t axis = 3;
    float c1 = 0;
    float c2 = 0;
    float angle = 0;
    int32_t count = 0;
    bool selected = false;
};
bool GetRotateParams(RotateParams& p);
void ForgetRotateParams();
// Rotates the working rows and completes the change ("rotate wires").
void ApplyWireRotation(const RotateParams& p, bool complete);
// The command: GetRotateParams, then ApplyWireRotation.
void RunRotateWires(bool& cancel);
