#pragma once

#include <QtGlobal>

// The lines LogLine was given so far: tells a caller whether others wrote to the session log in
// the meantime.
quint64 SessionLogLineCount();
