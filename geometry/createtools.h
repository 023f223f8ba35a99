#pragma once

// Registers the helix, loop, wire-grid, meander and catenary tools with RunCreateStructure.
void installCreationTools();
