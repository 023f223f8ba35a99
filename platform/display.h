#pragma once

#include <QString>

// Whether a window system can be reached before the GUI starts (the GUI library would abort the
// program otherwise). Returns true when one can; otherwise false with a sentence saying why.
bool displayAvailable(QString& why);
