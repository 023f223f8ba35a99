/*
 * Checks the argument text handed to calculation engines, from fixed strings up to what a started
 * process really receives. Quoting is tested against splitWindowsCommandLine as its inverse, and
 * the last test has a fake engine write down its folder and arguments.
 */
#include "calc/calcengines.h"
#include "calc/processrunner.h"
#include "platform/commandline.h"
#include "procsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace proctest;

namespace {

TEST(CalcEngines, OwnEngineArguments) {
    EXPECT_EQ(ownEngineRunArgs(), QStringLiteral("/31 /P1"));
    EXPECT_EQ(engineVersionQueryArgs(), QStringLiteral("/31 /I1"));
    EXPECT_EQ(matrixProbeArgs(), QStringLiteral("/31 /I3"));
}

TEST(CalcEngines, QuotedArgumentsComeBackUnchanged) {
    EXPECT_EQ(quoteWindowsArgument("/home/u/Tarvo 7.0/ant.nec"), "\"/home/u/Tarvo 7.0/ant.nec\"");
    const char* names[] = {"plain", "with space", R"(a"b)", R"(dir\)",   R"(a\\"b)",   "",
                           R"(\)",  R"(a\b)",     R"(""")", "tab\there", R"(\\srv\x\)"};
    for (const char* name : names) {
        const std::string line = "\"/e\" " + quoteWindowsArgument(name) + " x";
        EXPECT_EQ(splitWindowsCommandLine(line), (std::vector<std::string>{"/e", name, "x"}))
            << line;
    }
}

// An external engine gets the deck and output names as two arguments, whatever they hold, and
// runs in its own folder.
TEST(CalcEngines, ExternalEngineSeesDeckAndOutputNames) {
    EngineFolder dir;
    const QString folder = dir.file(QStringLiteral("NEC 4.2"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString exe = folder + QStringLiteral("/nec42");
    // The link gives the engine a path inside this folder. No working folder is passed below, so
    // it runs here and finds its script here.
    ASSERT_TRUE(QFile::link(fakeEngine(), exe));
    {
        // The block closes the file, so the script is on disk before the engine starts.
        QFile f(folder + QStringLiteral("/FakeEngine.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("record rec.txt\n");
    }
    const QString deck = dir.file(QStringLiteral("my \"best\" antenna.nec"));
    const QString output = dir.file(QStringLiteral("odd\\"));
    std::int32_t h = 0;
    std::int32_t lastError = 0;
    std::int32_t timeoutCode = 0;
    // Waits for the engine to end, so rec.txt is complete when it is read.
    ProcessRunner::StartProcess(exe, externalEngineArgs(deck, output), h, false, true, QString(),
                                -1, 60000, 0, lastError, timeoutCode, false);
    ASSERT_NE(h, 0);
    EXPECT_EQ(readText(folder + QStringLiteral("/rec.txt")),
              folder + QLatin1Char('\n') + deck + QLatin1Char('\n') + output + QLatin1Char('\n'));
}

}  // namespace
