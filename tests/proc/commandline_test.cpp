/*
 * Pins down how a command line is split into arguments by the Windows rules, and how ProcessRunner
 * joins a program and its arguments into such a line. The program name comes first in the result
 * and follows simpler rules than the arguments after it.
 */
#include "platform/commandline.h"
#include "calc/processrunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SplitCase {
    const char* line;
    std::vector<std::string> args;
};

TEST(WindowsCommandLine, SplitsAsAWindowsProgramSeesIt) {
    // In the last case the first quote opens, the one after b closes, and the one after the
    // backslash opens again and is never closed. The backslash stays, the blank before x is inside
    // quotes, and the whole line becomes one name.
    const SplitCase cases[] = {
        {R"("/opt/my engine/QXCalc" /31 /P1)", {"/opt/my engine/QXCalc", "/31", "/P1"}},
        {R"("/e" "deck file.nec" "out.txt")", {"/e", "deck file.nec", "out.txt"}},
        {R"("/e")", {"/e"}},
        {R"("/e" )", {"/e"}},
        {"\"/e\"\ta\t\tb", {"/e", "a", "b"}},
        {R"("/e" "" x)", {"/e", "", "x"}},
        {R"("/e" a\\b c\)", {"/e", R"(a\\b)", R"(c\)"}},  // no quote after: literal
        {R"("/e" a\"b)", {"/e", R"(a"b)"}},               // odd: literal quote
        {R"("/e" a\\\"b)", {"/e", R"(a\"b)"}},            // 3 -> 1 and a quote
        {R"("/e" a\\"b c")", {"/e", R"(a\b c)"}},         // 2 -> 1, quote opens
        {R"("/e" "a\\" b)", {"/e", R"(a\)", "b"}},        // quoted folder end
        {R"("/e" a"b c"d)", {"/e", "ab cd"}},
        {R"("/e" "a""b" c)", {"/e", R"(a"b)", "c"}},  // "" inside quotes
        {R"("/e" "unclosed arg)", {"/e", "unclosed arg"}},
        {R"(/plain/e x)", {"/plain/e", "x"}},
        {R"("/a b"c\"d x)", {R"(/a bc\d x)"}},  // name: no escapes, every quote toggles
    };
    for (const SplitCase& c : cases) {
        // The line is printed on failure, since the cases share one loop.
        EXPECT_EQ(splitWindowsCommandLine(c.line), c.args) << c.line;
    }
}

TEST(WindowsCommandLine, EngineCommandLinesAsBuilt) {
    // Empty arguments leave no blank after the quoted name.
    EXPECT_EQ(ProcessRunner::commandLine(QStringLiteral("/p/QXCalc"), QString()),
              QStringLiteral("\"/p/QXCalc\""));
    EXPECT_EQ(ProcessRunner::commandLine(QStringLiteral("/p/QXCalc"), QStringLiteral("/31 /P1")),
              QStringLiteral("\"/p/QXCalc\" /31 /P1"));
}

}  // namespace
