// The AutoComplete/AutoSuggest setting window and the About text.
#include "app/ui/smalldialogs.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"

#include <gtest/gtest.h>

#include <QRadioButton>

namespace {

TEST(AutoCSWindow, ShowsAndStoresTheSettings) {
    resetSettingsGlobals();
    cfg().AutoComplete = QStringLiteral("YES");
    cfg().AutoSuggest = QStringLiteral("whatever");
    {
        frmAutoCS w;
        EXPECT_TRUE(w.optAutoComplete(0)->isChecked());
        EXPECT_TRUE(w.optAutoSuggest(2)->isChecked());
        // Ok without a change is no change, and the stored texts keep their meaning.
        EXPECT_FALSE(w.store());
    }
    {
        frmAutoCS w;
        w.optAutoComplete(2)->setChecked(true);
        w.optAutoSuggest(1)->setChecked(true);
        EXPECT_TRUE(w.store());
        EXPECT_EQ(cfg().AutoComplete, QString());
        EXPECT_EQ(cfg().AutoSuggest, QStringLiteral("no"));
    }
    resetSettingsGlobals();
}

TEST(AboutBox, NamesTheProgramAndVersionWithoutEngineNote) {
    const QString text = AboutText();
    EXPECT_TRUE(text.startsWith(startValues().PgmName + QStringLiteral(" v. ")));
    EXPECT_FALSE(text.contains(QStringLiteral("64 bit calc. eng.")));
}

}  // namespace
