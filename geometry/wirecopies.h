#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Transformed copies of wires: multiple copies offset and rotated from one another, cylindrical
// structures and reflections in the coordinate planes. Lists are zero-based rows. New wires are
// appended after the last wire; the completion moves them to the place asked for.

// copies 0 moves the listed wires in place; copies c > 0 appends c copies, copy h being the
// transform applied h times. offsets in metres, rotations in degrees (about X, then Y, then Z,
// through the origin); nullopt for none.
void TransformWires(const std::vector<int>& rows, int copies,
                    const std::optional<std::array<float, 3>>& offsets,
                    const std::optional<std::array<float, 3>>& rotations);

// Reflects the listed wires in the planes of the word (bit 1 YZ, 2 XZ, 3 XY), XY first, then XZ,
// then YZ, each plane reflecting the listed wires and the earlier images. failedPlanes receives
// the bits of the planes skipped because a listed wire lies in or crosses them.
void ReflectWires(const std::vector<int>& rows, int32_t planes, int32_t& failedPlanes);
// One plane (axis 1 x, 2 y, 3 z mirrored): appends the images at nextWire and adds their rows to
// the list.
void ReflectWiresInPlane(std::vector<int>& rows, int axis, int& nextWire, bool& failed);
// True when no listed wire lies in the plane or crosses it (an end on the plane passes).
bool WiresOnOneSide(const std::vector<int>& rows, int axis);

// The commands: mode 1 multiple copies, 2 cylindrical structure, 3 reflect.
void RunReplicateOrReflect(int mode, bool& cancel);

// The parameter gathering of the copy commands (the values last used by Make Multiple Copies are
// offered again until ForgetReplicateParams).
struct ReplicateParams {
    std::vector<int> rows;
    int copies = 0;
    std::array<float, 3> offsets{};    // metres
    std::array<float, 3> rotations{};  // degrees
    int listPosition = 1;
    bool copyItems = true;
};
bool GetReplicateParams(bool cylindrical, ReplicateParams& p);
struct ReflectParams {
    std::vector<int> rows;
    int32_t planes = 0;
    int listPosition = 1;
    bool copyItems = true;
    int copies = 0;
};
bool GetReflectParams(ReflectParams& p);
void ForgetReplicateParams();
