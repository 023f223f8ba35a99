/*
 * Drives the control centre's menus through a real main window and checks what each item shows,
 * sends and changes. A triggered item goes through the window's handlers to a recording
 * dispatcher, a recording menu port or scripted dialogs, and the tests compare what these
 * collected with the expected codes, settings and texts. Settings and modes live in global state
 * that the fixture resets, and the two recording ports change part of it as a carried-out command
 * would, so that the marks can follow. Marks, captions and enabling are brought up to date when a
 * menu is about to show, visibility by a separate update call, so a test that changes state makes
 * the matching call before it looks. The last tests cover choices made while a command is running.
 */
#include "apptestfixture.h"

#include "app/ccgrid.h"
#include "app/ccmenus.h"
#include "app/commanddispatch.h"
#include "app/dispatcher.h"
#include "app/enginetable.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/startoptions.h"
#include "app/ui/frmmainmenu.h"
#include "calc/rundriver.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"
#include "common/ui/formhelpers.h"
#include "common/ui/qtdialogport.h"
#include "files/undo.h"
#include "plot/plot2d.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// One recorded command. The defaulted comparison lets whole lists be compared, so a test sees a
// missing, extra or reordered call as well as a wrong value.
struct Call {
    int32_t code;
    int32_t value;
    bool operator==(const Call&) const = default;
};

// Installs itself as the dispatcher port for as long as it lives and keeps the code and option of
// each command in the order sent. The result argument is left untouched.
class RecordingDispatcher : public SilentDispatcherPort {
public:
    RecordingDispatcher() { setDispatcherPort(this); }
    ~RecordingDispatcher() override { setDispatcherPort(nullptr); }
    void MM(int32_t code, int32_t option, MMResult&, bool, const VVariant&, bool,
            int32_t) override {
        calls << Call{code, option};
        // Command 121 really switches the mode, because the TraceView item takes its mark from the
        // mode after the command returns. With refuse set the call is still recorded but the mode
        // stays, which is how a test plays a command that was turned down.
        if (code == 121 && !refuse) {
            shellState().TraceViewMode = option != 0;
        }
    }
    QList<Call> calls;
    bool refuse = false;
};

// Stands in for what the menus ask of the rest of the program. Requests are recorded or counted
// instead of carried out, and the answers come from fields a test can set beforehand.
class RecordingMenuPort : public CCMenuPort {
public:
    RecordingMenuPort() { setCCMenuPort(this); }
    ~RecordingMenuPort() override { setCCMenuPort(nullptr); }
    void DoOptionCommand(int32_t code, int32_t value) override {
        options << Call{code, value};
        // These two options are written back to the settings because the items read their marks
        // from there once the call returns.
        if (code == 307) {
            cfg().Bear = value != 0;
        } else if (code == 310) {
            // The value is the mark as it stood before the click, so the setting becomes its
            // opposite: -1 (was on) gives false, 0 (was off) gives true.
            cfg().FreqOn2DPlot = value == 0;
        }
    }
    bool ChooseFolder(const QString& word, QString& setting, const QString& code) override {
        folders << word + QLatin1Char('|') + code;
        // The setting is overwritten even when folderChanges is false, so whether the caller
        // rebuilds anything can depend on the returned answer alone.
        setting = QStringLiteral("/new/");
        return folderChanges;
    }
    void SetOutputFolder(bool) override { ++outputFolderRebuilt; }
    // The replace flag is kept as the value of the call: 1 for replace, 0 for add.
    void RunWireOp(int32_t op, bool replace) override { wireOps << Call{op, replace ? 1 : 0}; }
    QStringList FileInfoList() override { return infoList; }
    int32_t LastFilePgmVerCode() override { return 0; }
    void RestoreDefaultFolder() override { ++defaultFolderRestored; }
    void EditAntNotes(bool current) override { notes << current; }
    void OpenFileInEditor(const QString& path, bool, bool) override { edited << path; }
    void ShowAbout() override { ++aboutShown; }
    bool EditPrinterDataFont(QString&) override { return false; }
    int defaultFolderRestored = 0;
    QList<bool> notes;
    QStringList edited;
    int aboutShown = 0;
    QList<Call> options;
    QList<Call> wireOps;
    QStringList folders;
    QStringList infoList;
    bool folderChanges = true;
    int outputFolderRebuilt = 0;
};

// Gives each test reset global state, the recording ports and one main window. The ports are
// members, so they are installed before SetUp runs and before a window can exist.
class CCMenus : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        resetStartOptions();
        resetRunDriverState();
        resetPlot2DData();
        resetUndoState();
        resetCCMenuState();
        resetAppGlobals();
        // Loaded after the resets, so that each test starts from the same default description.
        LoadDefaultDesc();
        InitCCGridTexts();
    }
    void TearDown() override {
        // The window goes first, while the ports and the state its handlers use are still there;
        // only then is the state cleared.
        cc.reset();
        resetUndoState();
        ShellTest::TearDown();
    }
    // The window is built on first use, so a test can change settings before it exists. Later
    // calls return the same window, and pointers to its items stay usable until TearDown.
    frmMainMenu& window() {
        if (!cc) {
            cc = std::make_unique<frmMainMenu>();
        }
        return *cc;
    }
    // A name that is not found is reported together with the name, and null is still returned; the
    // expectation does not end the test.
    QAction* item(const char* name) {
        QAction* a = window().menuItem(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Sends the signal Qt gives before a menu pops up, so the handlers refresh marks, captions and
    // enabling without a menu appearing on screen. The assertion leaves only this helper, not the
    // calling test.
    void open(const char* menu) {
        QMenu* m = window().findChild<QMenu*>(QString::fromLatin1(menu));
        ASSERT_NE(m, nullptr) << menu;
        emit m->aboutToShow();
    }
    // Makes exactly the given engines available. The numbers are engine types, the rows of the
    // engine table, and not positions in the menu: type 7, for example, is menu item 5. Rows are
    // cleared first, so nothing from an earlier call or from the defaults remains. The menu
    // changes only at the next UpdateMenuVisibility.
    static void setAvailable(std::initializer_list<int32_t> engines) {
        for (int32_t e = 0; e <= kEngineMenuMaxIndex; ++e) {
            startValues().EngineTable(e, enginecolx::Available) = VVariant(false);
        }
        for (int32_t e : engines) {
            startValues().EngineTable(e, enginecolx::Available) = VVariant(true);
        }
    }

    RecordingDispatcher dispatcher;
    RecordingMenuPort port;
    ScriptedDialogPort dialogs;
    // Declared last and so destroyed first, before the ports above take themselves out.
    std::unique_ptr<frmMainMenu> cc;
};

// In a caption one ampersand marks the access key of the letter after it, and a doubled one shows
// as a plain ampersand, as in "2D && 3D".
TEST_F(CCMenus, MenusAndItemsCarryTheirCaptions) {
    const std::pair<const char*, const char*> items[] = {
        {"mnuFile", "&File"},
        {"mnuFileOpen", "&Open Description. . ."},
        {"mnuFileSave", "&Save Description As. . ."},
        {"mnuFileImport", "&Import Wires From ASCII File"},
        {"mnuFileExitNoSave", "Exit &Without Saving. . ."},
        {"mnuFileExit", "E&xit"},
        {"mnuEdit", "&Edit"},
        {"mnuEditUndo", "&Undo"},
        {"mnuEditRedo", "&Redo"},
        {"mnuOptions", "&Options"},
        {"mnuOptionsCalcEngA", "&Calculating Engine"},
        {"mnuOptionsCalcEng_0", "(Not assigned)"},
        {"mnuOptionsCalcEng_5", "QXCalc5D (NEC-&5D)"},
        {"mnuOptionsCalcEng_8", "E&xternal NEC-5"},
        {"mnuOptionsShowConsoleSel_1", "&When not doing freq/SWR swp"},
        {"mnuOptionsFoldersDescription", "&Description (.QX) and Plot Files. . ."},
        {"mnuOptionsPrintQD", "Show C&harge Density"},
        {"mnuOptionsDefNEC4GndTypeChoice_0", "Extended Accuracy (GN&3)"},
        {"mnuOptionsIONCAPAngleChoice_0", "&Zero bearing ('North')"},
        {"mnuOptionsShowFreq", "Show Fre&q on 2D && 3D Plots"},
        {"mnuOptionsSaveAsDefault", "Save As &Default"},
        {"mnuOutputs", "Ou&tputs"},
        {"mnuOutputsAnalyze", "Plot &Analysis"},
        {"mnuSetups", "&Setups"},
        {"mnuView", "&View"},
        {"mnuViewTraceView", "&TraceView"},
        {"mnuUtil", "&Utilities"},
        {"mnuUtilNoQXCalc", "Stop at QXCalc Call"},
        {"mnuHelp", "&Help"},
        {"mnuHelpAbout", "&About TARVO"},
    };
    for (const auto& [name, caption] : items) {
        if (QAction* a = item(name)) {
            EXPECT_EQ(a->text(), QString::fromLatin1(caption)) << name;
        }
    }
    EXPECT_TRUE(item("mnuFileDivider1")->isSeparator());
    EXPECT_EQ(item("mnuEditUndo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
}

// From the keyboard each item of a menu is reached by a key of its own: an item without one is
// reached only with the arrows, and of two items with one key only the first.
TEST_F(CCMenus, EachItemOfAMenuHasAnAccessKeyOfItsOwn) {
    setAvailable({1, 2, 3, 4, 6, 7, 8});  // every engine the menu offers
    // The engine items are shown from the table only here, so this must follow the change of the
    // table and come before the walk.
    window().UpdateMenuVisibility();
    QStringList faults;
    // A std::function rather than a plain lambda, because the walk calls itself for submenus. It
    // gathers all faults instead of stopping at the first, so one run names each clash with its
    // full path.
    const std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
        // Captions and enabling are settled on opening, and the check below skips items by their
        // state, so the signal has to come before the items are read.
        emit menu->aboutToShow();
        // A fresh table for each menu: the same key in two different menus is no clash, since only
        // one menu listens at a time.
        QHash<QChar, QString> owners;
        for (QAction* a : menu->actions()) {
            if (!a->isVisible() || !a->isEnabled() || a->isSeparator()) {
                continue;
            }
            const QString name = path + QStringLiteral(" > ") + QString(a->text()).remove('&');
            // A doubled ampersand is no key mark, so it is masked by two characters. The same
            // length keeps the position valid in the real caption: in "Show Fre&q on 2D && 3D
            // Plots" the mark is found at 8 and the key read at 9 is "q".
            const qsizetype at =
                QString(a->text()).replace(QStringLiteral("&&"), "__").indexOf('&');
            // Catches both a caption with no mark and one that ends in the mark, where there is no
            // letter to read.
            if (at < 0 || at + 1 >= a->text().size()) {
                faults << name + QStringLiteral(": no access key");
            } else if (const QChar key = a->text()[at + 1].toLower(); owners.contains(key)) {
                faults << name + QStringLiteral(": its key is ") + owners.value(key) + "'s";
            } else {
                owners.insert(key, name);
            }
            if (a->menu()) {
                walk(a->menu(), name);
            }
        }
        emit menu->aboutToHide();
    };
    for (QAction* top : window().menuBar()->actions()) {
        if (top->menu()) {
            walk(top->menu(), QString(top->text()).remove('&'));
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The recorder is emptied before each item and its whole list compared, so an item that sends its
// command twice, or a second one with it, fails too.
TEST_F(CCMenus, ItemsSendTheirCommandCodes) {
    const std::pair<const char*, Call> items[] = {
        {"mnuFileOpen", {101, 0}},           {"mnuFileSave", {102, 0}},
        {"mnuFileAddDesc", {101, 1}},        {"mnuFileView", {113, 0}},
        {"mnuOutputsAnalyze", {114, 0}},     {"mnuOutputsGeomAndSegCk", {117, 3}},
        {"mnuOutputsSegCk", {117, 1}},       {"mnuOutputsGeomCk", {117, 2}},
        {"mnuOutputsShowDescrip", {118, 0}}, {"mnuSetupsFreqSwp", {115, 0}},
        {"mnuSetupsNearField", {116, 0}},    {"mnuUtilCalcTime", {212, 0}},
        {"mnuUtilGroundInfo", {205, 0}},     {"mnuUtilMemoryInfo", {208, 0}},
        {"mnuUtilCompVer", {213, 0}},        {"mnuUtilShowFolders", {202, 0}},
        {"mnuUtilInstances", {207, 0}},      {"mnuUtilIdentifyNEC5", {215, 0}},
    };
    for (const auto& [name, call] : items) {
        dispatcher.calls.clear();
        item(name)->trigger();
        EXPECT_EQ(dispatcher.calls, QList<Call>{call}) << name;
    }
    // The two import items go to the menu port as wire operation 30 and not through the
    // dispatcher; only the replace flag tells them apart.
    item("mnuFileImportReplace")->trigger();
    item("mnuFileImportAdd")->trigger();
    EXPECT_EQ(port.wireOps, (QList<Call>{{30, 1}, {30, 0}}));
}

// The value is not always the number in the item's name: mnuOptionsCalcEngFile4 sends 6 and
// mnuOptionsCalcEngFile5 sends 8.
TEST_F(CCMenus, ItemsSendTheirOptionCodes) {
    const std::pair<const char*, Call> items[] = {
        {"mnuOptionsAutoCS", {320, 0}},          {"mnuOptionsCalcEng_3", {317, 3}},
        {"mnuOptionsCalcEngFile4", {318, 6}},    {"mnuOptionsCalcEngFile5", {318, 8}},
        {"mnuOptionsDefGndConst", {309, 0}},     {"mnuOptionsGndFileTol", {313, 0}},
        {"mnuOptionsPowerLevel", {314, 0}},      {"mnuOptionsSDC", {315, 0}},
        {"mnuOptionsTableUnits", {311, 0}},      {"mnuOptions2DScaleVarn", {306, 0}},
        {"mnuOptions2DScaleLinearDb", {306, 1}}, {"mnuOptionsDef3DStep", {321, 0}},
        {"mnuOptionsSaveAsDefault", {316, 0}},
    };
    // Raised before the items run, so that the check after the loop shows it was lowered on the
    // way. Saving as default is the last item of the list.
    ccMenuState().FolderChangeUnsaved = true;
    for (const auto& [name, call] : items) {
        port.options.clear();
        item(name)->trigger();
        EXPECT_EQ(port.options, QList<Call>{call}) << name;
    }
    EXPECT_FALSE(ccMenuState().FolderChangeUnsaved);
}

TEST_F(CCMenus, ChoicesThatChangeNothingSendNoOption) {
    cfg().Bear = true;
    // Choosing what is already chosen must send nothing, yet the item has to stay marked even
    // though a click on a checkable item can toggle its mark.
    item("mnuOptionsAngleConventionBearing")->trigger();
    EXPECT_TRUE(port.options.isEmpty());
    EXPECT_TRUE(item("mnuOptionsAngleConventionBearing")->isChecked());
    item("mnuOptionsAngleConventionAngle")->trigger();
    // The port answers 307 with value 0 by clearing Bear, and the two marks checked next follow
    // from that.
    EXPECT_EQ(port.options, QList<Call>({{307, 0}}));
    EXPECT_TRUE(item("mnuOptionsAngleConventionAngle")->isChecked());
    EXPECT_FALSE(item("mnuOptionsAngleConventionBearing")->isChecked());

    port.options.clear();
    cfg().MiscFlags = 0;
    // The flags were changed behind the window's back, so the menu is opened to bring the marks in
    // line before the click.
    open("mnuOptions");
    item("mnuOptionsNFTableFormatNarrow")->trigger();
    EXPECT_TRUE(port.options.isEmpty());
    EXPECT_TRUE(item("mnuOptionsNFTableFormatNarrow")->isChecked());
    item("mnuOptionsNFTableFormatWide")->trigger();
    // The wide format is held as bit 1 of MiscFlags, hence 2; with the flags at 0 the format is
    // narrow.
    EXPECT_EQ(cfg().MiscFlags, 2);
    EXPECT_EQ(port.options, QList<Call>({{319, 0}}));
    EXPECT_TRUE(item("mnuOptionsNFTableFormatWide")->isChecked());
    EXPECT_FALSE(item("mnuOptionsNFTableFormatNarrow")->isChecked());
}

TEST_F(CCMenus, SettingItemsChangeTheSettings) {
    cfg().MiscFlags = 0;
    QAction* qd = item("mnuOptionsPrintQD");
    qd->trigger();
    EXPECT_TRUE(appGlobals().ShowChargeDensity);
    // Bit 9 holds the charge density choice, set when it is on.
    EXPECT_EQ(cfg().MiscFlags, 1 << 9);
    QAction* tips = item("mnuOptionsMessagesTooltips");
    open("mnuOptions");
    EXPECT_TRUE(tips->isChecked());
    tips->trigger();
    EXPECT_FALSE(appGlobals().ShowTooltips);
    // Bit 6 works the other way round: it is set when tooltips are off. Bit 9 has to survive the
    // change, so the flags are now 512 + 64 = 576.
    EXPECT_EQ(cfg().MiscFlags, (1 << 9) | (1 << 6));
    // The change reaches buttons that already exist, not just those built later.
    EXPECT_TRUE(window().cmdMMAction(1)->toolTip().isEmpty());
    item("mnuOptionsMessagesDescChanged")->trigger();  // was checked: the message goes off
    EXPECT_TRUE(cfg().MiscFlags & (1 << 5));

    // From here on each click sets one value of a group. Where a neighbour is checked too, its
    // mark has to be gone, so that no two choices of one setting appear marked.
    item("mnuOptionsShowConsoleSel_2")->trigger();
    EXPECT_EQ(cfg().ShowConsole, 2);
    EXPECT_FALSE(item("mnuOptionsShowConsoleSel_0")->isChecked());
    item("mnuOptionsDefNEC4GndTypeChoice_0")->trigger();
    EXPECT_EQ(cfg().NEC4GndType, QStringLiteral("X"));
    item("mnuOptionsSegCkMan")->trigger();
    EXPECT_EQ(cfg().SegCkDisp, 2);
    EXPECT_FALSE(item("mnuOptionsSegCkAuto")->isChecked());
    item("mnuOptionsIONCAPAngleChoice_1")->trigger();
    EXPECT_EQ(cfg().IONCAPAngle, 1);
    item("mnuOptionsWireNumbersPositionCentered")->trigger();
    EXPECT_EQ(cfg().VAWireNumbersPos, 0);
    item("mnuUtilNoQXCalc")->trigger();
    EXPECT_TRUE(runDriverState().StopAtEngineCall);

    // The handler receives the mark as it stood; the mark then follows the setting.
    cfg().FreqOn2DPlot = true;
    // The mark is put on by hand to match the setting. The click then sends -1, the port turns
    // that into FreqOn2DPlot false, and the mark ends up off.
    item("mnuOptionsShowFreq")->setChecked(true);
    item("mnuOptionsShowFreq")->trigger();
    EXPECT_EQ(port.options.last(), (Call{310, -1}));
    EXPECT_FALSE(item("mnuOptionsShowFreq")->isChecked());
}

TEST_F(CCMenus, FolderItemsRebuildOutputPathsOnlyWhenChanged) {
    item("mnuOptionsFoldersOutput")->trigger();
    // The port joins the word shown to the user and the folder code with a bar, so both are
    // checked in one string.
    EXPECT_EQ(port.folders, QStringList{QStringLiteral("docs & output|OF")});
    EXPECT_EQ(cfg().OF7Path, QStringLiteral("/new/"));
    EXPECT_EQ(port.outputFolderRebuilt, 1);
    // The same choice again, now reported as no change: the count must stay at 1, for the ground
    // folder as well.
    port.folderChanges = false;
    item("mnuOptionsFoldersOutput")->trigger();
    item("mnuOptionsFoldersGnd")->trigger();
    EXPECT_EQ(port.outputFolderRebuilt, 1);
    EXPECT_EQ(port.folders.last(), QStringLiteral("ground data|GF"));
}

TEST_F(CCMenus, TraceViewItemFollowsTheModeEvenWhenRefused) {
    QAction* tv = item("mnuViewTraceView");
    tv->trigger();
    // Switching on is sent as -1 and switching off as 0.
    EXPECT_EQ(dispatcher.calls.last(), (Call{121, -1}));
    EXPECT_TRUE(tv->isChecked());
    // The click toggles the mark by itself, but the mode does not move, so the handler has to put
    // the mark back on.
    dispatcher.refuse = true;
    tv->trigger();
    EXPECT_EQ(dispatcher.calls.last(), (Call{121, 0}));
    EXPECT_TRUE(tv->isChecked());
    // The mode changed by a request of another program, the mark left behind: the menu shows the
    // mode, and the item acts on the mode, never the other way.
    dispatcher.refuse = false;
    // Takes both modes with the mark set wrong. With the mode off and the mark forced on, opening
    // the menu clears the mark; forced on again and clicked, the item still sends -1, and mode and
    // mark end up on.
    for (const bool mode : {false, true}) {
        SCOPED_TRACE(mode ? "in the mode" : "out of it");
        shellState().TraceViewMode = mode;
        tv->setChecked(!mode);
        open("mnuView");
        EXPECT_EQ(tv->isChecked(), mode);
        // Set wrong a second time because opening the menu has just put it right; otherwise the
        // click would not show which of the two the item goes by.
        tv->setChecked(!mode);
        tv->trigger();
        EXPECT_EQ(dispatcher.calls.last(), (Call{121, mode ? 0 : -1}));
        EXPECT_EQ(tv->isChecked(), !mode);
    }
}

TEST_F(CCMenus, UndoItemsFollowTheUndoState) {
    // With nothing recorded yet, neither direction is offered.
    open("mnuEdit");
    EXPECT_FALSE(item("mnuEditUndo")->isEnabled());
    EXPECT_FALSE(item("mnuEditRedo")->isEnabled());
    UndoState& u = undoState();
    u.UndoList = {{QStringLiteral("change frequency"), 1, 3, 0, 0},
                  {QStringLiteral("change title"), 2, 1, 0, 0},
                  {QString(), 3, 0, 0, 0}};
    // The level lies between what can be undone and what can be redone. At 1, Undo names entry 0,
    // "change frequency", and Redo names entry 1, "change title".
    u.UndoLevel = 1;
    open("mnuEdit");
    EXPECT_TRUE(item("mnuEditUndo")->isEnabled());
    EXPECT_EQ(item("mnuEditUndo")->text(), QStringLiteral("&Undo change frequency"));
    EXPECT_TRUE(item("mnuEditRedo")->isEnabled());
    EXPECT_EQ(item("mnuEditRedo")->text(), QStringLiteral("&Redo change title"));
}

TEST_F(CCMenus, EngineMenuShowsTheAvailableEngines) {
    // With a single engine there is nothing to choose, so the whole submenu disappears.
    setAvailable({2});
    window().UpdateMenuVisibility();
    EXPECT_FALSE(item("mnuOptionsCalcEngA")->isVisible());

    setAvailable({2, 7});
    window().UpdateMenuVisibility();
    EXPECT_TRUE(item("mnuOptionsCalcEngA")->isVisible());
    for (int i = 0; i <= kEngineMenuMaxIndex; ++i) {
        // Types 2 and 7 are available. Type 2 sits at menu index 2, but type 7 sits at index 5, so
        // a loop that took types for indexes would fail here.
        const bool shown = i == 2 || i == 5;
        EXPECT_EQ(window().menuItem(QStringLiteral("mnuOptionsCalcEng_%1").arg(i))->isVisible(),
                  shown)
            << i;
    }
    appGlobals().MultipleEngines = true;
    engineState().CurCEType = 2;
    open("mnuOptions");
    EXPECT_TRUE(item("mnuOptionsCalcEng_2")->isChecked());
    // Item 5 was visible a moment ago and is now found disabled: showing an item and enabling it
    // are separate decisions, made at different times.
    EXPECT_FALSE(item("mnuOptionsCalcEng_5")->isEnabled());
}

// Visibility is checked before, during and after the mode, because items hidden for it have to
// come back when it ends.
TEST_F(CCMenus, TraceViewKeepsOnlyTaggedMenus) {
    window().UpdateMenuVisibility();
    EXPECT_FALSE(item("mnuOutputsAnalyze")->isVisible());
    EXPECT_TRUE(item("mnuUtil")->isVisible());
    EXPECT_TRUE(item("mnuFileSave")->isVisible());

    shellState().TraceViewMode = true;
    window().UpdateMenuVisibility();
    // A menu stays when something inside it is kept: File remains for Open and Exit although Save
    // goes.
    for (const char* kept : {"mnuFile", "mnuFileOpen", "mnuFileExit", "mnuOptionsPowerLevel",
                             "mnuOptionsAngleConventionAngle", "mnuViewTraceView"}) {
        EXPECT_TRUE(item(kept)->isVisible()) << kept;
    }
    for (const char* hidden : {"mnuFileSave", "mnuEdit", "mnuOutputs", "mnuSetups", "mnuUtil",
                               "mnuOptionsAutoCS", "mnuOptionsFoldersOutput"}) {
        EXPECT_FALSE(item(hidden)->isVisible()) << hidden;
    }
    shellState().TraceViewMode = false;
    window().UpdateMenuVisibility();
    EXPECT_TRUE(item("mnuFileSave")->isVisible());
    EXPECT_TRUE(item("mnuUtil")->isVisible());
}

// The start option brings the Outputs menu back in TraceView, but only for the analysis item; its
// neighbours stay hidden.
TEST_F(CCMenus, AnalysisItemWithTheSpecialOption) {
    startOptions().AnalyzeOn = true;
    shellState().TraceViewMode = true;
    window().UpdateMenuVisibility();
    EXPECT_TRUE(item("mnuOutputs")->isVisible());
    EXPECT_TRUE(item("mnuOutputsAnalyze")->isVisible());
    EXPECT_FALSE(item("mnuOutputsSegCk")->isVisible());
    plot2DData().PlotIs3D = true;
    // Whether the item is enabled is decided on opening, so the menu is opened again after each
    // change of the plot kind.
    open("mnuOutputs");
    EXPECT_FALSE(item("mnuOutputsAnalyze")->isEnabled());
    plot2DData().PlotIs3D = false;
    open("mnuOutputs");
    EXPECT_TRUE(item("mnuOutputsAnalyze")->isEnabled());
}

// Each level adds to the one below: 0 shows the folders and NEC-5 items, 1 adds the file info, 2
// adds the stop at the engine call.
TEST_F(CCMenus, UtilityItemsShowByLevel) {
    window().ShowUtilityMenus(0);
    EXPECT_TRUE(item("mnuUtilShowFolders")->isVisible());
    EXPECT_FALSE(item("mnuUtilQXFileInfo")->isVisible());
    EXPECT_FALSE(item("mnuUtilNoQXCalc")->isVisible());
    EXPECT_TRUE(item("mnuUtilIdentifyNEC5")->isVisible());
    window().ShowUtilityMenus(1);
    EXPECT_TRUE(item("mnuUtilQXFileInfo")->isVisible());
    EXPECT_FALSE(item("mnuUtilDivider2")->isVisible());
    window().ShowUtilityMenus(2);
    EXPECT_TRUE(item("mnuUtilNoQXCalc")->isVisible());
}

TEST(CCMenuTexts, EngineIndexMapping) {
    // The position is the menu index and the entry is the engine type. They part after 4: index 5
    // is type 7, 6 is type 5 and 7 is type 6.
    const int32_t engines[] = {0, 1, 2, 3, 4, 7, 5, 6, 8};
    for (int32_t i = 0; i <= kEngineMenuMaxIndex; ++i) {
        EXPECT_EQ(fcetCEIndexToTypeEnum(i), engines[i]);
        EXPECT_EQ(flngCETypeEnumToIndex(engines[i]), i);
    }
    // An index outside the menu gives -1, while an unknown type gives index 0, the "(Not
    // assigned)" item.
    EXPECT_EQ(fcetCEIndexToTypeEnum(-1), -1);
    EXPECT_EQ(fcetCEIndexToTypeEnum(9), -1);
    EXPECT_EQ(flngCETypeEnumToIndex(42), 0);
}

TEST(CCMenuTexts, VersionMessages) {
    const QString head = QStringLiteral("Last desc file read/written was written by ");
    EXPECT_EQ(LastRWFilePgmVerText(0), head + QStringLiteral("< v. 4.0.11"));
    EXPECT_EQ(LastRWFilePgmVerText(40000200),
              head + QStringLiteral("user following v. 4.0 instructions"));
    // This one negative code has a text of its own; its neighbour -99999999 and the lower
    // -200000000 both leave the bare opening words.
    EXPECT_EQ(LastRWFilePgmVerText(-100000000), head + QStringLiteral("RIR2UV v. "));
    EXPECT_EQ(LastRWFilePgmVerText(-99999999), head);
    EXPECT_EQ(LastRWFilePgmVerText(-200000000), head);
    // Only the start is compared, so the way the version number itself is written stays open here.
    EXPECT_TRUE(LastRWFilePgmVerText(70000101).startsWith(head + QStringLiteral("version ")));
}

TEST(CCMenuTexts, FileInfoMessages) {
    const QString crlf = QStringLiteral("\r\n");
    struct Case {
        QStringList list;
        QString text;
    };
    // The first entry is a heading and the second a number: negative is an error shown without its
    // sign, positive is the count of lines that follow, or a lone value when none do. A count of 2
    // with three lines drops "c"; a count of 5 with one line shows it and keeps the line break
    // after it.
    const Case cases[] = {
        {{}, QStringLiteral("gcolQXFileInfo is Empty")},
        {{QStringLiteral("H")}, QStringLiteral("H") + crlf + QStringLiteral("No info block found")},
        {{QStringLiteral("H"), QStringLiteral("-7")},
         QStringLiteral("H") + crlf + QStringLiteral("Error 7 reading block.")},
        {{QStringLiteral("H"), QStringLiteral("12")},
         QStringLiteral("H") + crlf + QStringLiteral("Single block data entry value = 12")},
        {{QStringLiteral("H"), QStringLiteral("2"), QStringLiteral("a"), QStringLiteral("b"),
          QStringLiteral("c")},
         QStringLiteral("H") + crlf + QStringLiteral("a") + crlf + QStringLiteral("b")},
        {{QStringLiteral("H"), QStringLiteral("5"), QStringLiteral("a")},
         QStringLiteral("H") + crlf + QStringLiteral("a") + crlf},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QXFileInfoText(c.list), c.text) << c.list.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(CCMenus, DiagnosticItemsShowTheirMessages) {
    // A heading with no second entry leads to the "No info block found" text, and the port's
    // version code of 0 to the "< v. 4.0.11" one.
    port.infoList = {QStringLiteral("Head")};
    item("mnuUtilQXFileInfo")->trigger();
    item("mnuUtilLastRWFilePgmVer")->trigger();
    // Asserted, since the lines below read both entries by index.
    ASSERT_EQ(dialogs.asked().size(), 2);
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Last File Read Info"));
    EXPECT_EQ(dialogs.asked()[0].prompt, QStringLiteral("Head\r\nNo info block found"));
    EXPECT_EQ(dialogs.asked()[1].title, QStringLiteral("Desc File Pgm Ver"));
    EXPECT_TRUE(dialogs.asked()[1].prompt.endsWith(QStringLiteral("< v. 4.0.11")));
}

}  // namespace

namespace {

TEST_F(CCMenus, PrinterLineWidthIsRoundedAndKeptOnCancel) {
    cfg().PrinterLineWidth = 4;
    // The answer is laid down before the click, because the dialog is asked and answered inside
    // trigger().
    dialogs.cancelInput();
    item("mnuOptionsPlotPrintingLineWidth")->trigger();
    EXPECT_EQ(cfg().PrinterLineWidth, 4);
    ASSERT_FALSE(dialogs.asked().isEmpty());
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Printer Line Width"));
    EXPECT_EQ(dialogs.asked()[0].defaultText, QStringLiteral("4"));
    dialogs.answerInput(QStringLiteral("6.5"));
    item("mnuOptionsPlotPrintingLineWidth")->trigger();
    // The tie goes down: 6.5 is stored as 6, where rounding halves up would give 7.
    EXPECT_EQ(cfg().PrinterLineWidth, 6);
}

// While a command runs (the user's, or a request's of another program), every item of the menus
// either waits for it (the exits, which the caption then tells), opens the manual, or is not
// carried out and says so: none is dropped unseen, and no setting changes beneath the command.
TEST_F(CCMenus, WhileACommandRunsEveryItemWaitsOrSaysItCannotRun) {
    setControlCenterWindow(&window());
    // A step to undo and one to redo, so that the Edit menu offers both.
    undoState().UndoList = {{QStringLiteral("change frequency"), 1, 3, 0, 0},
                            {QStringLiteral("change title"), 2, 1, 0, 0},
                            {QString(), 3, 0, 0, 0}};
    undoState().UndoLevel = 1;
    // The two items are enabled only on opening. Without it they would be disabled and the
    // collection below would pass them over.
    open("mnuEdit");
    // Every item the user can choose.
    QList<QAction*> items;
    for (QAction* a : window().findChildren<QAction*>()) {
        if (a->objectName().startsWith(QStringLiteral("mnu")) && a->menu() == nullptr &&
            !a->isSeparator() && a->isEnabled()) {
            items << a;
        }
    }
    ASSERT_FALSE(items.isEmpty());
    // The two exits and the command code each leaves waiting.
    const QHash<QString, int32_t> exits{{QStringLiteral("mnuFileExit"), 120},
                                        {QStringLiteral("mnuFileExitNoSave"), 119}};
    // Gathers the prompts of the "Busy" boxes asked since the given position, so that boxes from
    // earlier items do not count.
    const auto busyTold = [&](qsizetype from) {
        QStringList told;
        for (qsizetype i = from; i < dialogs.asked().size(); ++i) {
            if (dialogs.asked()[i].title == QStringLiteral("Busy")) {
                told << dialogs.asked()[i].prompt;
            }
        }
        return told;
    };
    for (const bool request : {false, true}) {
        for (QAction* a : items) {
            const QString name = a->objectName();
            SCOPED_TRACE(name.toStdString() + (request ? " in a request" : " in a command"));
            resetDispatchState();
            // Exactly one of the two busy marks is set in each pass: MMBusy for the user's own
            // command, AutomationBusy for a request.
            dispatchState().MMBusy = !request;
            shellState().AutomationBusy = request;
            // Set anew for each item, so that an ending added for one exit cannot pass for the
            // next one's.
            window().setWindowTitle(QStringLiteral("Velmora"));
            const qsizetype asked = dialogs.asked().size();
            // Copies of what the ports have recorded so far; an item that is refused must leave
            // each of them as it was.
            const QList<Call> calls = dispatcher.calls;
            const QList<Call> options = port.options;
            const QList<Call> wireOps = port.wireOps;
            const QStringList edited = port.edited;
            const QList<bool> notes = port.notes;
            const int about = port.aboutShown;
            const int restored = port.defaultFolderRestored;
            const bool checked = a->isChecked();
            a->trigger();
            const QStringList told = busyTold(asked);
            // An exit shows no box. Its code is kept as waiting, and the window title is what
            // tells the user.
            if (exits.contains(name)) {
                EXPECT_TRUE(told.isEmpty());
                EXPECT_EQ(dispatchState().ExitWaiting, exits.value(name));
                EXPECT_TRUE(window().windowTitle().endsWith(QString::fromUtf8(kExitWaitsCaption)))
                    << window().windowTitle().toStdString();
            } else if (name == QStringLiteral("mnuHelpContents")) {
                EXPECT_TRUE(told.isEmpty());
            } else {
                // The message quotes the caption without key marks and dots: "&Open Description. .
                // ." becomes "Open Description". text() returns a copy, so the item keeps its own
                // caption.
                const QString caption =
                    a->text().remove(QLatin1Char('&')).remove(QStringLiteral(". . .")).trimmed();
                ASSERT_EQ(told.size(), 1) << "dropped without a word";
                EXPECT_TRUE(told.first().contains(QLatin1Char('"') + caption + QLatin1Char('"')))
                    << told.first().toStdString();
                // The box has to say who is busy: another program is named for a request and must
                // not be named for the user's own command.
                EXPECT_EQ(told.first().contains(QStringLiteral("another program")), request);
                EXPECT_EQ(dispatcher.calls, calls);
                EXPECT_EQ(port.options, options);
                EXPECT_EQ(port.wireOps, wireOps);
                EXPECT_EQ(port.edited, edited);
                EXPECT_EQ(port.notes, notes);
                EXPECT_EQ(port.aboutShown, about);
                EXPECT_EQ(port.defaultFolderRestored, restored);
                // The click itself may have toggled the mark, so a refused item has to put it
                // back, or the menu would show a setting that never changed.
                EXPECT_EQ(a->isChecked(), checked);
                EXPECT_EQ(dispatchState().ExitWaiting, 0);
            }
        }
    }
    // The exit left waiting goes no further in this process.
    resetDispatchState();
    shellState().AutomationBusy = false;
    // TearDown destroys the window, so the global pointer to it is cleared first.
    setControlCenterWindow(nullptr);
}

// A request that waits for the user's answer to its question ends only when he gives it: what he
// chooses meanwhile (a menu item, an action button, a row) is refused naming that question, which
// comes to the front, instead of bidding him wait or being dropped without a word.
TEST_F(CCMenus, ItemRefusedWhileARequestAsksTheUserNamesTheQuestion) {
    setControlCenterWindow(&window());
    // Shown for real, because the test later checks which window is active.
    window().show();
    // Fills the table, so that the row clicked below has a name to be quoted by.
    window().RefreshCCGrid();
    const struct {
        const char* name;
        QString caption;
        std::function<void()> choose;
        QString logged;  // what the log names it by
    } cases[] = {
        {"menu item", QStringLiteral("Open Description"),
         [this] { item("mnuFileOpen")->trigger(); }, QStringLiteral("Menu item")},
        {"FF Plot button", QStringLiteral("FF Plot"),
         [this] { window().findChild<QPushButton*>(QStringLiteral("cmdMMAction_11"))->click(); },
         QStringLiteral("Button")},
        // Named as its second column reads, not by the marker before it.
        {"row", QStringLiteral("Frequency"),
         [this] {
             emit window().findChild<QTableWidget*>(QStringLiteral("Grid1"))->cellClicked(1, 0);
         },
         QStringLiteral("Table row")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.caption.trimmed().isEmpty());
        resetDispatchState();
        dispatcher.calls.clear();
        shellState().AutomationBusy = true;
        // Together with the busy mark this makes the state of a request that is itself waiting on
        // a box.
        boxWait() = BoxWait::Automation;
        {
            // This and the question live only for the inner block, so both are gone before the
            // wait state is put back below.
            const UserAnswersQuestions asks;
            QMessageBox question(QMessageBox::Question, QStringLiteral("Description Changed"),
                                 QStringLiteral("Do you want to save it?"),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // The question must not take the focus by appearing. The main window is made active
            // next, so if the question is active later, the refused choice brought it forward.
            question.setAttribute(Qt::WA_ShowWithoutActivating);
            MarkRequestsQuestion(&question);
            question.show();
            window().activateWindow();
            const qsizetype asked = dialogs.asked().size();
            const qsizetype logFrom = sessionLog().pendingLines.size();
            // Runs the choice to its end, box included, since the scripted dialogs answer at once.
            c.choose();
            EXPECT_EQ(dialogs.asked().size(), asked + 1) << "dropped without a word";
            // Guards the reads of last(), so that a missing box is reported as such and the
            // remaining checks still run.
            const bool boxed = dialogs.asked().size() > asked;
            const QString told = boxed ? dialogs.asked().last().prompt : QString();
            EXPECT_EQ(boxed ? dialogs.asked().last().title : QString(), QStringLiteral("Busy"));
            EXPECT_TRUE(told.contains(QLatin1Char('"') + c.caption.trimmed() + QLatin1Char('"')))
                << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("\"Description Changed\"")))
                << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("your answer"))) << told.toStdString();
            // The usual advice to wait for the command would mislead here, since the command is
            // itself waiting for the user.
            EXPECT_FALSE(told.contains(QStringLiteral("once the command has ended")))
                << told.toStdString();
            // Looks only at the log text added by this choice, for example "Button not carried
            // out, a command runs: FF Plot".
            EXPECT_TRUE(sessionLog().pendingLines.mid(logFrom).contains(
                c.logged + QStringLiteral(" not carried out, a command runs: ") + c.caption))
                << sessionLog().pendingLines.mid(logFrom).toStdString();
            // The box stands in front of the question: the key that closes it must not reach
            // the question (Enter would answer Yes), so the question waits until the box is
            // closed.
            EXPECT_TRUE(boxed && dialogs.asked().last().waited);
            // Windows become active through later events, so the test waits for it instead of
            // asking once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return question.isActiveWindow(); }));
            EXPECT_TRUE(dispatcher.calls.isEmpty());
        }
        // Put back before the next case, which raises both marks again for itself.
        boxWait() = BoxWait::User;
        shellState().AutomationBusy = false;
    }
    resetDispatchState();
    setControlCenterWindow(nullptr);
}

}  // namespace
