#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a command line into arguments the way a program built with the Microsoft C runtime sees
// it, so that engines receive the arguments their command lines were written for.
// The program name (first element) ends at the first blank or tab outside double quotes; its
// quotes are dropped and backslashes are kept as they stand. In the other arguments:
// - blanks and tabs outside double quotes separate arguments; a quoted "" is an empty argument;
// - 2n backslashes before a double quote give n backslashes, and the quote opens or closes a
//   quoted part; 2n+1 backslashes before a double quote give n backslashes and a literal quote;
// - backslashes not followed by a double quote are literal;
// - two double quotes inside a quoted part give one literal quote and the part stays open.
std::vector<std::string> splitWindowsCommandLine(std::string_view line);

// Quotes one argument so that splitWindowsCommandLine gives it back unchanged: in double quotes,
// with the backslashes before a quote (and before the closing quote) doubled and inner quotes
// escaped. A plain path comes out as the path in double quotes.
std::string quoteWindowsArgument(std::string_view arg);
