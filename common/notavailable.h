#pragma once

#include <QString>

// What a port answers for a window or dialog this version does not have: the user is told
// "<what> is not available in this version." through the dialog port, and the session log gets
// the line with the caller that asked, so that a command never ends in silence.
void NotAvailable(const QString& what, const QString& caller);
