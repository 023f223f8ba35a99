// What the start does once the Control Center is up: the one-time notices, the held import
// report and the segmentation check, through the program's own ports.
#include "apptestfixture.h"

#include "app/startdesc.h"
#include "app/startupnotices.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "results/ui/frmshowlist.h"
#include "testsupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Runs the work that follows a start through the program's own ports and checks what the user
// would meet. The fixture puts those ports and a scripted dialog port in place before each test
// and takes them away afterwards. The tests fill the settings, the file state or the session log's
// folder, call the notice, report or logging code, and then read back the questions asked, the
// stored flags and the open windows. Windows are looked up by title among all top-level widgets,
// so one left open earlier could be taken for a new one.
class StartupFollowUps : public ShellTest {
protected:
    // The scripted port is created after the program's ports and destroyed before them, so it
    // stands in for the program's own dialogs only while it exists.
    void SetUp() override {
        ShellTest::SetUp();
        startValues().RegAppName = QStringLiteral("Tarvo");
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
    }
    void TearDown() override {
        dialogs.reset();
        removeProgramPorts();
        ShellTest::TearDown();
    }
    // Finds the first visible list window with exactly this title, or null. The visibility check
    // makes a closed window count as gone even if its widget still exists; the closing loop and
    // the "only once" check below depend on that.
    static frmShowList* listTitled(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* list = qobject_cast<frmShowList*>(w);
            if (list && list->isVisible() && list->list().title == title) {
                return list;
            }
        }
        return nullptr;
    }

    std::unique_ptr<ScriptedDialogPort> dialogs;
};

TEST_F(StartupFollowUps, NoticesAskOnlyForHighValuesUntilDone) {
    struct Case {
        const char* name;
        const char* key;
        const char* value;       // stored in "Cfg"
        const char* flagBefore;  // nullptr: never stored
        const char* answer;      // nullptr: not asked
        bool dontShow;
        const char* flagAfter;  // "" when still pending
    };
    // The two limits differ at the edge: a conductivity of 1 asks, while a tolerance of 1 is
    // settled silently and only 1.01 asks. A flag of "0" means done; an absent flag or "-1" still
    // lets the question come. Answering "N" writes "0" only together with the "don't show again"
    // tick.
    const Case cases[] = {
        {"conductivity of exactly 1 asks", "DGSig", "1", nullptr, "N", false, ""},
        {"declined but not to be shown again", "DGSig", "4", "-1", "N", true, "0"},
        {"conductivity below 1 is done", "DGSig", "0.99", nullptr, nullptr, false, "0"},
        {"done once stays done", "DGSig", "5", "0", nullptr, false, "0"},
        {"no number stays pending", "DGSig", "abc", nullptr, nullptr, false, ""},
        {"tolerance of exactly 1 is done", "GndFileTol", "1", nullptr, nullptr, false, "0"},
        {"tolerance above 1 asks", "GndFileTol", "1.01", nullptr, "N", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Flags and recorded questions must not carry over: the "0" left by the 0.99 row would
        // make the "abc" row fail, as that one expects no flag at all.
        clearSettingsStore();
        dialogs->clear();
        const bool first = QLatin1String(c.key) == QLatin1String("DGSig");
        const QString flag = first ? QStringLiteral("FPNotify1") : QStringLiteral("FPNotify2");
        // Stored as text, so that "abc" can be a value and the prompt can be compared with the
        // very characters given here.
        SetCfgValue(QString::fromLatin1(c.key), VVariant(QString::fromLatin1(c.value)),
                    settype::Text);
        if (c.flagBefore) {
            SetSettingsValue(flag, VVariant(QString::fromLatin1(c.flagBefore)));
        }
        if (c.answer) {
            dialogs->answerYesNoAll(QString::fromLatin1(c.answer), c.dontShow);
        }
        ShowStartupNotices();
        // Counts the questions of both notices, so the one whose value was not set must stay
        // silent too. A wrong count ends the test before the first request is indexed.
        ASSERT_EQ(dialogs->asked().size(), c.answer ? 1 : 0);
        if (c.answer) {
            const ScriptedDialogPort::Request& r = dialogs->asked()[0];
            EXPECT_EQ(r.title, QStringLiteral("Notice"));
            EXPECT_TRUE(
                r.prompt.startsWith(first ? QStringLiteral("The default ground conductivity is ") +
                                                QString::fromLatin1(c.value) +
                                                QStringLiteral(" S/m. This is unusually high.")
                                          : QStringLiteral("The ground file tolerance is ") +
                                                QString::fromLatin1(c.value) +
                                                QStringLiteral("%. This is unusually high;")))
                << r.prompt.toStdString();
            EXPECT_TRUE(r.prompt.endsWith(QStringLiteral(
                "in an earlier version of TARVO. Would you like to change it now?")));
        }
        EXPECT_EQ(GetSettingsValue(flag), QString::fromLatin1(c.flagAfter));
    }
}

// "Yes" opens the tolerance prompt; the value entered is stored and the notice is done.
TEST_F(StartupFollowUps, AYesChangesTheToleranceThroughItsPrompt) {
    // 25 is above the tolerance limit and 0.005 below the conductivity limit, so only the
    // tolerance notice uses the scripted "Y".
    SetCfgValue(QStringLiteral("GndFileTol"), VVariant(QStringLiteral("25")), settype::Text);
    SetCfgValue(QStringLiteral("DGSig"), VVariant(QStringLiteral("0.005")), settype::Text);
    dialogs->answerYesNoAll(QStringLiteral("Y"));
    dialogs->answerInputs({QStringLiteral("0.5")});
    ShowStartupNotices();
    ASSERT_EQ(dialogs->asked().size(), 2);
    EXPECT_EQ(dialogs->asked()[1].title, QStringLiteral("Ground File Tolerance"));
    VVariant stored;
    GetCfgValue(QStringLiteral("GndFileTol"), stored, settype::Single);
    EXPECT_FLOAT_EQ(float(stored.toDouble()), 0.5f);
    EXPECT_EQ(GetSettingsValue(QStringLiteral("FPNotify2")), QStringLiteral("0"));
    // The conductivity notice was never asked, yet its low value alone marks it done.
    EXPECT_EQ(GetSettingsValue(QStringLiteral("FPNotify1")), QStringLiteral("0"));
}

// The report the start-up description's import held back opens in the list window under its
// kind's title once the Control Center is shown, and only once.
TEST_F(StartupFollowUps, TheHeldImportReportOpensWithTheControlCenter) {
    struct Case {
        int32_t kind;
        const char* title;
    };
    for (const Case& c : {Case{1, "NEC File Input"}, Case{2, "Kesta File Conversion"}}) {
        SCOPED_TRACE(c.title);
        // A report an earlier test opened under the same title is not this start's.
        while (frmShowList* left = listTitled(QString::fromLatin1(c.title))) {
            left->close();
        }
        LoadDefaultDesc();
        // Stands in for an import during the start: the kind selects the window's title, and the
        // lines are its content.
        fileState().StartupReportKind = c.kind;
        fileState().HeldImportReport = {QStringLiteral("Report heading"),
                                        QStringLiteral("GW card 3 ignored")};
        shellState().StartingUp = true;
        startupPort().ShowControlCenter();
        frmShowList* list = listTitled(QString::fromLatin1(c.title));
        ASSERT_NE(list, nullptr);
        bool shown = false;
        // The cells of a row are joined first, so the check does not depend on which column holds
        // the text.
        for (const QStringList& row : list->list().rows) {
            shown = shown || row.join(QString()).contains(QStringLiteral("GW card 3 ignored"));
        }
        EXPECT_TRUE(shown);
        EXPECT_EQ(fileState().StartupReportKind, 0);
        EXPECT_TRUE(fileState().HeldImportReport.isEmpty());
        EXPECT_FALSE(shellState().StartingUp);
        // The first window has to be closed before the second call, or the lookup would find it
        // again and hide whether a new one opened.
        list->close();
        ShowHeldImportReport();
        EXPECT_EQ(listTitled(QString::fromLatin1(c.title)), nullptr);
    }
}

}  // namespace

// The session log turns unwritable while the program runs: the user is told by a notice the
// program opens by itself, which waits for nobody (the line that found the log unwritable does not
// wait for it) and takes no keyboard; one however many lines follow.
TEST_F(StartupFollowUps, ALogThatCannotBeWrittenIsToldByANoticeThatWaitsForNobody) {
    dialogs.reset();  // the program's own boxes
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Permissions are checked when a file is opened, so a log held open could go on taking lines
    // after the change below.
    sessionLog().reopenPerLine = true;
    OpenSessionLog(false, folder.path());
    const QString path = folder.filePath(QStringLiteral("LastRun.log"));
    if (!testsupport::setUnwritable(path, true)) {
        GTEST_SKIP() << "the log's file cannot be made unwritable here";
    }
    // Declared after the folder, so it runs first on every way out, a failed assertion included,
    // and the file is writable again before the folder is removed.
    const auto writable = qScopeGuard([&path] { testsupport::setUnwritable(path, false); });
    const auto notices = [] {
        QList<QMessageBox*> shown;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->isVisible() && box->windowTitle() == QStringLiteral("Session Log")) {
                shown << box;
            }
        }
        return shown;
    };
    // Getting through all twenty lines with nobody to answer shows that logging does not block on
    // the notice.
    for (int i = 0; i < 20; ++i) {
        LogLine(QStringLiteral("a line the log cannot take"));
    }
    // Waiting runs the event loop, which gives a notice opened later its chance to appear, for up
    // to 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices().isEmpty(); }, 30000));
    LogLine(QStringLiteral("one more"));
    // Lets a second notice, if the extra line had caused one, show up before the count.
    QCoreApplication::processEvents();
    const QList<QMessageBox*> shown = notices();
    ASSERT_EQ(shown.size(), 1);
    QMessageBox* box = shown.first();
    EXPECT_TRUE(box->text().contains(path)) << box->text().toStdString();
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
    box->close();
}
