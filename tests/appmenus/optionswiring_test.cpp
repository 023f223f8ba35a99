// The Control Center's Options menu as the running program reaches it: the menu items through
// the program's own ports (installProgramPorts), their dialogs answered by a scripted port.
#include "app/apptestfixture.h"

#include "app/ccmenus.h"
#include "app/dispatcher.h"
#include "app/folderchoice.h"
#include "app/ui/frmchoosepath.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programccmenu.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "editors/gridlayout.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "files/undo.h"
#include "model/descops.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Fixture that drives Options items through a real frmMainMenu. Each test follows the same path:
// queue the answers in the scripted port, trigger the item by name, then compare cfg(), the
// settings store and the requests the port noted.
class OptionsWiring : public ShellTest {
protected:
    // The order matters: the program's ports go in first, then the scripted port is built so that
    // it is the one answering dialogs, and the menu window comes last, over a fresh description. A
    // failed ASSERT here skips the test body but still runs TearDown, where resetting an empty
    // pointer does no harm.
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        resetUndoState();
        resetCCMenuState();
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        WorkFileNames& n = workFileNames();
        // Undo files go under the test's temporary folder, so a run leaves nothing in the user's
        // own. The folder is kept in two forms, without and with the closing slash, and both must
        // name the same place.
        n.undoFolder = dir.filePath(QStringLiteral("Undo"));
        n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
        QDir().mkpath(n.undoFolder);
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
        cc = std::make_unique<frmMainMenu>();
    }
    // Taken down in the reverse order of SetUp, so the window is gone before the ports its items
    // work through.
    void TearDown() override {
        cc.reset();
        dialogs.reset();
        removeProgramPorts();
        resetUndoState();
        ShellTest::TearDown();
    }
    // The item's handler, dialogs included, runs inside a->trigger(), so answers must be queued
    // before this call. A missing item fails the test, but the ASSERT leaves only this helper and
    // the caller goes on.
    void trigger(const char* name) {
        QAction* a = cc->menuItem(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
    std::unique_ptr<frmMainMenu> cc;
};

// Each single-value dialog stores only an entry that passes its check; a refused entry is
// explained and asked again, and Cancel keeps the setting.
TEST_F(OptionsWiring, SingleValueDialogsStoreOnlyCheckedEntries) {
    struct Case {
        const char* item;
        // A pointer to member lets one table cover different float settings; cfg().*c.setting both
        // presets and reads the field.
        float CfgSettings::*setting;
        float before;
        QStringList entries;  // then Cancel when the last one is refused
        float after;
        int refusals;
    };
    // Traced: with tolerance 1, "150" is refused with one message, the dialog asks again, and
    // "100" is stored. "-1" is refused and the Cancel behind it leaves 1. For the power level an
    // empty entry is valid and clears 50 to 0, while a typed "0" is refused and 50 stays.
    const Case cases[] = {
        {"mnuOptionsGndFileTol", &CfgSettings::GndFileTol, 1, {"12.5"}, 12.5f, 0},
        {"mnuOptionsGndFileTol", &CfgSettings::GndFileTol, 1, {"150", "100"}, 100, 1},
        {"mnuOptionsGndFileTol", &CfgSettings::GndFileTol, 1, {"-1"}, 1, 1},
        {"mnuOptionsGndFileTol", &CfgSettings::GndFileTol, 1, {"abc"}, 1, 1},
        {"mnuOptionsDef3DStep", &CfgSettings::Def3DStep, 5, {"10"}, 10, 0},
        {"mnuOptionsDef3DStep", &CfgSettings::Def3DStep, 5, {"0.5"}, 5, 1},
        {"mnuOptionsDef3DStep", &CfgSettings::Def3DStep, 5, {"11"}, 5, 1},
        {"mnuOptionsPowerLevel", &CfgSettings::Pwr, 0, {"100"}, 100, 0},
        {"mnuOptionsPowerLevel", &CfgSettings::Pwr, 50, {""}, 0, 0},
        {"mnuOptionsPowerLevel", &CfgSettings::Pwr, 50, {"-5"}, 50, 1},
        {"mnuOptionsPowerLevel", &CfgSettings::Pwr, 50, {"0"}, 50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.entries.join('|').toStdString());
        // A fresh script per case: an unused Cancel must not answer the next case.
        dialogs.reset();
        // The old port is destroyed before this one is built. Assigning straight over it would
        // construct the new port first, and the old one would end while the new one was already in
        // place.
        dialogs = std::make_unique<ScriptedDialogPort>();
        cfg().*c.setting = c.before;
        for (const QString& e : c.entries) {
            dialogs->answerInput(e);
        }
        // Queued in every case, but reached only when the last entry was refused; otherwise it
        // goes unused with this case's port.
        dialogs->cancelInput();
        trigger(c.item);
        EXPECT_FLOAT_EQ(cfg().*c.setting, c.after);
        EXPECT_EQ(dialogs->messages().size(), c.refusals)
            << dialogs->messages().join('|').toStdString();
    }
}

// An open Sources window heads its amplitudes as relative as soon as a power level is set, and
// as absolute again when it is cleared.
TEST_F(OptionsWiring, PowerLevelRecaptionsTheOpenSourcesWindow) {
    cfg().Pwr = 0;
    MM(6);
    frmMenus* win = editorWindows()->window(QStringLiteral("S"));
    ASSERT_NE(win, nullptr);
    // Asks the editor for its layout at every call, so a caption changed while the window stays
    // open is seen. The group is found from the amplitude column, not from a fixed position.
    const auto heading = [win] {
        const GridLayout& l = win->editor().layout();
        return l.groups[static_cast<size_t>(l.groupOf(l.AmplCol))].caption;
    };
    ASSERT_EQ(heading(), QStringLiteral("Amplitude"));
    // The second step builds on the first: clearing the level shows something only because 100 was
    // set just before.
    const struct {
        QString entry;
        QString heading;
    } steps[] = {{QStringLiteral("100"), QStringLiteral("Rel Amplitude")},
                 {QString(), QStringLiteral("Amplitude")}};
    for (const auto& step : steps) {
        dialogs->answerInput(step.entry);
        trigger("mnuOptionsPowerLevel");
        EXPECT_EQ(heading(), step.heading) << step.entry.toStdString();
    }
    win->close();
}

// The tolerance dialog does not promise a re-use that never happens: no ground file is kept.
TEST_F(OptionsWiring, GroundFileToleranceSaysItChangesNothing) {
    // Cancelling is enough, since the port notes the prompt whatever the answer is.
    dialogs->cancelInput();
    trigger("mnuOptionsGndFileTol");
    ASSERT_EQ(dialogs->asked().size(), 1);
    EXPECT_TRUE(dialogs->asked()[0].prompt.endsWith(
        QStringLiteral("keeps no ground file, so the tolerance has no effect here.")))
        << dialogs->asked()[0].prompt.toStdString();
}

// A step that does not divide 90 degrees is lowered to one that does, with a warning.
TEST_F(OptionsWiring, Default3DStepIsFittedToNinetyDegrees) {
    // 90 / 7 is no whole number, while 90 / 6 = 15, so 7 becomes 6. The single message is the
    // warning about that change, not a refusal: the entry is used and the dialog does not ask
    // again.
    dialogs->answerInput(QStringLiteral("7"));
    trigger("mnuOptionsDef3DStep");
    EXPECT_FLOAT_EQ(cfg().Def3DStep, 6.0f);
    EXPECT_EQ(dialogs->messages().size(), 1);
}

// The choices are numbered from 1 and stand for the flags 0, -1 and 1 in that order. The dialog
// must open on the current flag: with flag -1 it preselects 2, and answer 3 then stores 1. The
// last case cancels and keeps flag 1.
TEST_F(OptionsWiring, SteppedDiameterChoiceMapsToTheFlag) {
    struct Case {
        int32_t before;
        int answer;  // 0: cancel
        int32_t after;
        int preselected;
    };
    const Case cases[] = {{0, 2, -1, 1}, {-1, 3, 1, 2}, {1, 1, 0, 3}, {1, 0, 1, 3}};
    for (const Case& c : cases) {
        // Also empties the list of requests, so that the count of one below holds for this case
        // alone.
        dialogs->clear();
        cfg().SDCorrFlag = c.before;
        if (c.answer == 0) {
            dialogs->cancelChoice();
        } else {
            dialogs->answerChoice(c.answer);
        }
        trigger("mnuOptionsSDC");
        EXPECT_EQ(cfg().SDCorrFlag, c.after) << c.before << " " << c.answer;
        ASSERT_EQ(dialogs->asked().size(), 1);
        const ChoiceRequest& r = dialogs->asked()[0].choice;
        EXPECT_EQ(r.title, QStringLiteral("Stepped Diameter Correction"));
        EXPECT_EQ(r.selected, c.preselected);
        EXPECT_EQ(r.captions.size(), 3);
    }
}

// In Trace View the options that need a description or an engine do nothing at all.
TEST_F(OptionsWiring, TraceViewIgnoresDescriptionOptions) {
    shellState().TraceViewMode = true;
    for (const char* name : {"mnuOptionsGndFileTol", "mnuOptionsDef3DStep", "mnuOptionsSDC"}) {
        trigger(name);
    }
    EXPECT_TRUE(dialogs->asked().isEmpty());
    // The counterpart: the power level needs neither a description nor an engine, so it still asks
    // and stores in Trace View.
    dialogs->answerInput(QStringLiteral("25"));
    trigger("mnuOptionsPowerLevel");
    EXPECT_FLOAT_EQ(cfg().Pwr, 25.0f);
}

// Save As Default does three things here: it writes cfg() to the settings store, copies the
// current engine type into cfg().CalcEng7 and clears the mark for an unsaved folder change.
TEST_F(OptionsWiring, SaveAsDefaultWritesTheSettingsAndTheEngine) {
    cfg().GndFileTol = 7.5f;
    engineState().CurCEType = cetype::NEC2;
    ccMenuState().FolderChangeUnsaved = true;
    trigger("mnuOptionsSaveAsDefault");
    VVariant stored;
    // Read from the store rather than cfg(), which would hold 7.5 even if nothing had been
    // written.
    GetCfgValue(QStringLiteral("GndFileTol"), stored, settype::Single);
    EXPECT_DOUBLE_EQ(stored.toDouble(), 7.5);
    EXPECT_EQ(cfg().CalcEng7, cetype::NEC2);
    EXPECT_FALSE(ccMenuState().FolderChangeUnsaved);
}

// Options hold for the session; the next start (which reads the stored settings) gets them back
// only after Save As Default, as the manual tells the user.
TEST_F(OptionsWiring, OptionsLastTheSessionUnlessSavedAsDefault) {
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved as default" : "not saved");
        cfg().Pwr = 0;
        cfg().FreqOn2DPlot = false;
        // Both rounds start from a stored 0 and false, so neither depends on what the other left
        // behind.
        SaveAllCfg();
        dialogs.reset();
        dialogs = std::make_unique<ScriptedDialogPort>();
        dialogs->answerInput(QStringLiteral("100"));
        trigger("mnuOptionsPowerLevel");
        // Triggering a checkable item flips its mark, so the mark is first set to match the
        // setting; both then go from false to true.
        cc->menuItem(QStringLiteral("mnuOptionsShowFreq"))->setChecked(false);
        trigger("mnuOptionsShowFreq");
        ASSERT_FLOAT_EQ(cfg().Pwr, 100.0f);
        ASSERT_TRUE(cfg().FreqOn2DPlot);
        if (saved) {
            trigger("mnuOptionsSaveAsDefault");
        }
        // Memory is put back to the baseline before the stored settings are read, as at a new
        // start. In the saved round, 100 and true can then come only from the store.
        cfg().Pwr = 0;
        cfg().FreqOn2DPlot = false;
        ReadAllCfg();
        EXPECT_FLOAT_EQ(cfg().Pwr, saved ? 100.0f : 0.0f);
        EXPECT_EQ(cfg().FreqOn2DPlot, saved);
    }
}

// The setting holds the font as text, so the test turns it back into a FontChoice and compares the
// parts instead of relying on the text's form.
TEST_F(OptionsWiring, PrinterDataFontTakesTheFontDialogsChoice) {
    FontChoice f;
    f.name = QStringLiteral("DejaVu Sans");
    f.size = 10.5;
    f.bold = true;
    dialogs->answerFont(f);
    trigger("mnuOptionsPlotPrintingDataFont");
    FontChoice back;
    ASSERT_TRUE(FontFromText(cfg().PrinterDataFont, back)) << cfg().PrinterDataFont.toStdString();
    EXPECT_EQ(back.name, f.name);
    EXPECT_DOUBLE_EQ(back.size, 10.5);
    EXPECT_TRUE(back.bold);
    EXPECT_FALSE(back.italic);
    // Cancel keeps the font.
    const QString kept = cfg().PrinterDataFont;
    // No answer is queued this time; the port treats an unanswered font request as Cancel.
    trigger("mnuOptionsPlotPrintingDataFont");
    EXPECT_EQ(cfg().PrinterDataFont, kept);
}

// Two answers are used in turn: the file, then Yes to keeping it as the default. The Yes is why
// the path is expected in the store as well as in cfg().
TEST_F(OptionsWiring, ExternalEngineFileIsAskedAndOfferedAsDefault) {
    const QString program = dir.filePath(QStringLiteral("nec5prog"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    dialogs->answerFile({program});
    dialogs->answerMsgBox(mb::Yes);
    trigger("mnuOptionsCalcEngFile5");
    EXPECT_EQ(cfg().ExtNEC5FileSpec, program);
    VVariant stored;
    GetCfgValue(QStringLiteral("ExtNEC5FileSpec"), stored, settype::Text);
    EXPECT_EQ(stored.toText(), program);
    ASSERT_FALSE(dialogs->asked().isEmpty());
    EXPECT_TRUE(dialogs->asked()[0].file.title.startsWith(QStringLiteral("Select External NEC-5")));
    // Cancelling the next choice keeps the program.
    dialogs->clear();
    dialogs->cancelFile();
    trigger("mnuOptionsCalcEngFile5");
    EXPECT_EQ(cfg().ExtNEC5FileSpec, program);
}

// The folder chooser's checks: path length and a folder that takes files.
TEST(FolderChoice, RefusesLongAndUnwritableFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(FolderRefusal(dir.path(), 1024, true).isEmpty());
    // One slash and 1024 letters make 1025 characters, one over the limit; the first 1024 just
    // fit. The write check is off here because this folder does not exist.
    const QString longPath = QStringLiteral("/") + QString(1024, QLatin1Char('a'));
    EXPECT_TRUE(FolderRefusal(longPath.left(1024), 1024, false).isEmpty());
    EXPECT_EQ(FolderRefusal(longPath, 1024, false),
              QStringLiteral("Folder specification too long. Maximum length is 1025 "
                             "characters.\r\nMaximum length permitted is 1024."));
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // Root writes anywhere: the refusal is checked only where the folder really takes no file.
    QFile probe(locked + QStringLiteral("/probe"));
    const bool lockedTakesFiles = probe.open(QIODevice::WriteOnly);
    probe.close();
    const QString refusal = FolderRefusal(locked, 1024, true);
    // Write permission returns before the result is checked, so the folder is not left locked
    // however the check ends.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!lockedTakesFiles) {
        EXPECT_TRUE(
            refusal.startsWith(QStringLiteral("Unable to write to selected directory due "
                                              "to '")))
            << refusal.toStdString();
    }
}

// ApplyChosenFolder returns true only for a real change. A closing slash alone is none:
// "/data/Ant/" equals "/data/Ant". A new folder is stored with the slash added, so "/data/New"
// becomes "/data/New/".
TEST(FolderChoice, DescriptionFolderBecomesTheNextDialogsStart) {
    resetProgramEndState();
    resetCCMenuState();
    QString setting = QStringLiteral("/data/Ant/");
    EXPECT_FALSE(ApplyChosenFolder(QStringLiteral("EN"), QStringLiteral("/data/Ant"),
                                   QStringLiteral("/data/Ant/"), setting));
    EXPECT_EQ(setting, QStringLiteral("/data/Ant/"));
    EXPECT_FALSE(ccMenuState().FolderChangeUnsaved);
    // On Linux "ant" beside "Ant" is a folder of its own.
    EXPECT_TRUE(ApplyChosenFolder(QStringLiteral("EN"), QStringLiteral("/data/Ant"),
                                  QStringLiteral("/data/ant"), setting));
    EXPECT_EQ(setting, QStringLiteral("/data/ant/"));
    EXPECT_TRUE(ApplyChosenFolder(QStringLiteral("EN"), QStringLiteral("/data/Ant"),
                                  QStringLiteral("/data/New"), setting));
    EXPECT_EQ(setting, QStringLiteral("/data/New/"));
    EXPECT_EQ(workFileNames().descFolder, QStringLiteral("/data/New/"));
    EXPECT_EQ(workFileNames().descFileKind, -3);
    EXPECT_TRUE(ccMenuState().FolderChangeUnsaved);
    // Another folder leaves the description dialogs alone.
    resetCCMenuState();
    // The reset clears the unsaved mark but not the description folder, so "/data/New/" must still
    // be there after the "OF" folder changes.
    QString output = QStringLiteral("/data/Out/");
    EXPECT_TRUE(ApplyChosenFolder(QStringLiteral("OF"), QStringLiteral("/data/Out"),
                                  QStringLiteral("/data/Out2"), output));
    EXPECT_EQ(workFileNames().descFolder, QStringLiteral("/data/New/"));
    EXPECT_FALSE(ccMenuState().FolderChangeUnsaved);
}

// The chooser window: Ok takes the folder shown, a refused folder keeps the dialog open with its
// message, "D" goes to the folder saved as default.
TEST(FolderChooserWindow, OkRefusesAndDefaults) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedDialogPort dialogs;
    clearSettingsStore();
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    // Stored with a closing slash, yet the label and chosenPath() are expected to give the folder
    // without it.
    SetCfgValue(QStringLiteral("EN7Path"), VVariant(b + QLatin1Char('/')), settype::Text);
    {
        frmChoosePath w(QStringLiteral("description"), true, a, QStringLiteral("EN"), 1024);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Select description file folder"));
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblChoosePath"))->text(), a);
        QTest::keyClick(&w, Qt::Key_D);
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblChoosePath"))->text(), b);
        w.clickOk();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.chosenPath(), b);
    }
    {
        // A limit of 5 makes the temporary path too long without building a long one. The refusal
        // goes to the scripted port as a message, and the dialog's result never becomes Accepted.
        frmChoosePath w(QStringLiteral("description"), true, a, QStringLiteral("EN"), 5);
        w.clickOk();
        EXPECT_NE(w.result(), QDialog::Accepted);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Folder specification too")));
    }
    // The store outlives this test, so the default folder set above is removed for the tests that
    // follow.
    clearSettingsStore();
}

}  // namespace

namespace {

// The plot options change their settings through the program's options handler.
TEST_F(OptionsWiring, PlotOptionsChangeTheirSettings) {
    // Each setting starts opposite to what the first item sets, and the second item takes it back,
    // so an item that did nothing would be noticed.
    cfg().GridStyle = 0;
    trigger("mnuOptions2DScaleLinearDb");
    EXPECT_EQ(cfg().GridStyle, 1);
    trigger("mnuOptions2DScaleVarn");
    EXPECT_EQ(cfg().GridStyle, 0);
    cfg().Bear = false;
    trigger("mnuOptionsAngleConventionBearing");
    EXPECT_TRUE(cfg().Bear);
    trigger("mnuOptionsAngleConventionAngle");
    EXPECT_FALSE(cfg().Bear);
    const bool freq = cfg().FreqOn2DPlot;
    // The mark starts equal to the setting, whichever value that has; one trigger must then flip
    // both together.
    cc->menuItem(QStringLiteral("mnuOptionsShowFreq"))->setChecked(freq);
    trigger("mnuOptionsShowFreq");
    EXPECT_EQ(cfg().FreqOn2DPlot, !freq);
    EXPECT_EQ(cc->menuItem(QStringLiteral("mnuOptionsShowFreq"))->isChecked(), !freq);
    EXPECT_TRUE(dialogs->asked().isEmpty()) << dialogs->messages().join('|').toStdString();
}

}  // namespace
