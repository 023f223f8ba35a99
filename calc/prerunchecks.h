#pragma once

#include <cstdint>

// The last checks before a calculation starts; each refusal is one message box and result -1.

// kind 1 far-field checks, 2 near-field checks, other values only the common checks.
void CheckBeforeRun(int32_t kind, int16_t& result);
void FarFieldPreRunCheck(int16_t& result);
// True when the near-field steps are acceptable; with show a refusal also says so.
bool NFBelowGroundCheck(bool show);
