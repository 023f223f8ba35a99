#pragma once

// The antenna notes of the current description (withCurrent) or of a text file the user picks,
// opened for editing in a text window. Only descriptions kept as .QX or read from a NEC deck
// have notes.
void EditAntNotes(bool withCurrent);
