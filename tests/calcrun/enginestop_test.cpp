#include "calc/rundriver.h"
#include "common/scripteddialogport.h"

#include <gtest/gtest.h>

namespace {

// Our engines stop with codes 201..206 when their solver cannot do the run; the user is told why
// in words, not by a bare number.
TEST(EngineStop, OwnEngineStopsAreExplained) {
    const std::pair<int, const char*> cases[] = {
        {201, "could not find its solver nec2c"},
        {202, "refused the calculation"},
        {203, "radial ground screen"},
        {204, "no length, no segments or no diameter"},
        {205, "lacks a table"},
        {206, "given no frequency"},
    };
    for (const auto& [stop, words] : cases) {
        ScriptedDialogPort port;
        ShowQXCalcError(-10, QStringLiteral("STOP Error %1").arg(stop), stop, false, 0);
        ASSERT_EQ(port.messages().size(), 1) << stop;
        EXPECT_TRUE(port.messages()[0].contains(QLatin1String(words))) << stop;
        EXPECT_TRUE(port.messages()[0].endsWith(QLatin1String("Cannot proceed."))) << stop;
    }
}

}  // namespace
