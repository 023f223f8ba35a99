#pragma once

#include <QString>

// Writes one line to the session log. Never fails the caller.
void LogLine(const QString& text);
