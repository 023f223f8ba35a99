/*
 * Converts between a Windows-style command line and its separate arguments, in both directions.
 * The splitter scans the line once with a single index, first the program name, then one argument
 * per pass of the outer loop; the quoting function writes text that this second stage undoes.
 */
#include "platform/commandline.h"

#include <cstddef>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> splitWindowsCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::size_t p = 0;
    const std::size_t n = line.size();

    // The program name knows no backslash escapes.
    std::string program;
    bool inQuotes = false;
    while (p < n && (inQuotes || !isBlank(line[p]))) {
        if (line[p] == '"') {
            inQuotes = !inQuotes;
        } else {
            program += line[p];
        }
        ++p;
    }
    // Pushed even when empty, so the result has at least one element, also for an empty line.
    args.push_back(program);

    for (;;) {
        while (p < n && isBlank(line[p])) {
            ++p;
        }
        if (p >= n) {
            break;
        }
        std::string arg;
        inQuotes = false;
        for (;;) {
            std::size_t slashes = 0;
            while (p < n && line[p] == '\\') {
                ++slashes;
                ++p;
            }
            // Three backslashes and a quote leave this true: one backslash is appended, then the
            // quote itself. After two backslashes outside quotes, one is appended and the quote
            // only opens a quoted part.
            bool copy = true;
            if (p < n && line[p] == '"') {
                if (slashes % 2 == 0) {
                    if (inQuotes && p + 1 < n && line[p + 1] == '"') {
                        ++p;  // "" inside quotes: a literal quote, the quotes stay open
                    } else {
                        copy = false;
                        inQuotes = !inQuotes;
                    }
                }
                slashes /= 2;
            }
            arg.append(slashes, '\\');
            // Tested after the backslashes are appended, so those at the end of an argument are
            // kept.
            if (p >= n || (!inQuotes && isBlank(line[p]))) {
                break;
            }
            if (copy) {
                arg += line[p];
            }
            ++p;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::string quoteWindowsArgument(std::string_view arg) {
    std::string out = "\"";
    std::size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            out.append(slashes * 2 + 1, '\\');
        } else {
            out.append(slashes, '\\');
        }
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');  // they stand before the closing quote
    out += '"';
    return out;
}
