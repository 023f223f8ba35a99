#pragma once

#include <cstdint>

// Moves the mouse pointer by dx, dy pixels from where it is.
void MoveCursorBy(int32_t dx, int32_t dy);
