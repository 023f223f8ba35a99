// The menu bar of the Control Center.
#include "app/ccmenus.h"
#include "app/dispatcher.h"
#include "app/enginetable.h"
#include "app/inputdialog.h"
#include "app/shellglobals.h"
#include "app/startoptions.h"
#include "app/startup.h"
#include "app/ui/frmmainmenu.h"
#include "calc/rundriver.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/helpcaller.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "common/startvalues.h"
#include "common/vbconv.h"
#include "files/ui/undomenus.h"
#include "files/undo.h"
#include "nec/necdeckwriter.h"
#include "plot/plot2d.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <string>

namespace {

// Bit numbers within cfg().MiscFlags, handed to BitIsSet and SetBitTo. Two of them are stored the
// other way round from their menu marks: the description-changed and tooltip bits mean "off" when
// set, while the wide-table and charge-density bits mean "on".
constexpr int kNFWideBit = 1;
constexpr int kNoDescChangedMsgBit = 5;
constexpr int kTooltipsOffBit = 6;
constexpr int kChargeDensityBit = 9;

// The one dynamic property that tagMenus writes and the visibility methods read. It holds either
// the letter T (kept in TraceView) or a digit (the lowest utility level that shows the item).
const char* const kTag = "tag";

// Both the menu and its own action get the name, because menuItem searches QAction objects only.
// Without the name on the action a whole submenu could not be tagged, given a help page, hidden or
// disabled like an ordinary item.
QMenu* namedMenu(QMenu* menu, const char* name) {
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

QMenu* subMenu(QMenu* parent, const char* name, const char* caption) {
    return namedMenu(parent->addMenu(QString::fromLatin1(caption)), name);
}

// A divider needs a name too: the visibility methods pick actions by name prefix, and an unnamed
// one would stay on show between hidden items.
QAction* divider(QMenu* menu, const char* name) {
    QAction* a = menu->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Gives the name of one choice in a numbered group: "mnuOptionsCalcEng" with 3 becomes
// "mnuOptionsCalcEng_3". The same form is spelled out by hand in setOptionsMarks for the ground
// type choices, so a change here must be made there as well.
QString indexed(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(index);
}

// Makes a menu act as a set of exclusive choices. The index is the position in the menu, so the
// menu may hold nothing but the choices, in the order of their values. Choosing the item already
// marked is covered: Qt clears its mark on the click, and this sets it again.
void checkOnly(const QList<QAction*>& items, int index) {
    for (int i = 0; i < items.size(); ++i) {
        items[i]->setChecked(i == index);
    }
}

// True for the items whose visibility UpdateMenuVisibility may switch as a group. The Utilities
// menu and its items are left out, since ShowUtilityMenus governs the items by level and a blanket
// "show" would undo that.
bool namedMnu(const QString& name) {
    return name.startsWith(QStringLiteral("mnu"), Qt::CaseInsensitive) &&
           !name.startsWith(QStringLiteral("mnuUtil"), Qt::CaseInsensitive);
}

}  // namespace

// Searches the window's whole tree of children, case-sensitively, and gives null when no action
// has the name. Apart from the help loops in buildMenus, the callers here use the result without a
// test, so renaming or removing an item means changing every place that spells its name.
QAction* frmMainMenu::menuItem(const QString& name) const {
    return findChild<QAction*>(name);
}

// The order matters: tagMenus and the two help tables look items up by name, so every menu must
// have been built before them.
void frmMainMenu::buildMenus() {
    buildFileMenu();
    buildOptionsMenu();
    buildOtherMenus();
    tagMenus();
    struct HelpId {
        const char* name;
        int id;
    };
    // Help page numbers, for whole menus as well as single items. They are only stored on the
    // actions as a property here; an item that is not listed gets none.
    static constexpr HelpId kHelpIds[] = {{"mnuFile", 53},
                                          {"mnuFileEdit", 45},
                                          {"mnuFileView", 45},
                                          {"mnuFileEditAntNotes", 19},
                                          {"mnuFileEditCurrentAntNotes", 19},
                                          {"mnuFileAddDesc", 27},
                                          {"mnuFileImport", 73},
                                          {"mnuEdit", 40},
                                          {"mnuOptions", 109},
                                          {"mnuOptionsFolders", 54},
                                          {"mnuOptionsSDC", 150},
                                          {"mnuOptionsSegCk", 136},
                                          {"mnuOutputs", 112},
                                          {"mnuOutputsSegCk", 136},
                                          {"mnuSetups", 137},
                                          {"mnuSetupsFreqSwp", 55},
                                          {"mnuView", 188},
                                          {"mnuUtil", 185},
                                          {"mnuUtilShowFolders", 54},
                                          {"mnuHelp", 70}};
    // A name without an action is passed over, so unlike the lists in tagMenus this table may name
    // an item that does not exist.
    for (const HelpId& h : kHelpIds) {
        if (QAction* a = menuItem(QString::fromLatin1(h.name))) {
            a->setProperty("helpContextId", h.id);
        }
    }
    // Items explained on another page than the menu's own.
    struct HelpPlace {
        const char* name;
        const char* topic;
    };
    static constexpr HelpPlace kHelpPlaces[] = {
        {"mnuOptionsCalcEngA", "engines.html#choosing"},
        {"mnuOptionsCalcEngFile", "engines.html#engine-file"},
        {"mnuOptionsShowConsole", "engines.html#console"},
        {"mnuOptionsPowerLevel", "sources.html#power"},
        {"mnuUtilCalcTime", "controlcenter.html#utilities-menu"}};
    for (const HelpPlace& h : kHelpPlaces) {
        if (QAction* a = menuItem(QString::fromLatin1(h.name))) {
            a->setProperty("helpTopic", QString::fromLatin1(h.topic));
        }
    }
}

// Builds the File and Edit menus. Each item is created, named and then connected through onItem;
// the name is what the rest of the class finds it by.
void frmMainMenu::buildFileMenu() {
    QMenu* file = namedMenu(menuBar()->addMenu(QStringLiteral("&File")), "mnuFile");
    // Runs just before the menu appears, at each opening. The Outputs, Setups and View menus do
    // the same.
    connect(file, &QMenu::aboutToShow, this, [] { CheckDecimalDelimChange(); });
    auto add = [this](QMenu* menu, const char* name, const char* caption,
                      std::function<void()> fn) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        onItem(a, std::move(fn));
        return a;
    };
    // Open and Add share command 101; the second argument of 1 is what tells adding from opening.
    add(file, "mnuFileOpen", "&Open Description. . .", [] { MM(101); });
    add(file, "mnuFileSave", "&Save Description As. . .", [] { MM(102); });
    add(file, "mnuFileAddDesc", "&Add Description. . .", [] { MM(101, 1); });
    add(file, "mnuFileDefaultFolder", "Restore &Default Folder",
        [] { ccMenuPort().RestoreDefaultFolder(); });
    divider(file, "mnuFileDivider1");
    QMenu* import = subMenu(file, "mnuFileImport", "&Import Wires From ASCII File");
    // Both import items run operation 30; the flag is false to add to the wires and true to
    // replace them.
    add(import, "mnuFileImportAdd", "&Add to Existing Wires. . .",
        [] { ccMenuPort().RunWireOp(30, false); });
    add(import, "mnuFileImportReplace", "&Replace Existing Wires. . .",
        [] { ccMenuPort().RunWireOp(30, true); });
    divider(file, "mnuFileDivider2");
    add(file, "mnuFileEditCurrentAntNotes", "Edit &Current Ant Notes",
        [] { ccMenuPort().EditAntNotes(true); });
    add(file, "mnuFileEditAntNotes", "Edit Antenna &Notes. . .",
        [] { ccMenuPort().EditAntNotes(false); });
    add(file, "mnuFileView", "&View File. . .", [] { MM(113); });
    add(file, "mnuFileEdit", "&Edit File. . .",
        [] { ccMenuPort().OpenFileInEditor(QString(), true, true); });
    divider(file, "mnuFileDivider3");
    add(file, "mnuFileExitNoSave", "Exit &Without Saving. . .", [] { ExitFromWindows(119); });
    add(file, "mnuFileExit", "E&xit", [] { ExitFromWindows(120); });

    QMenu* edit = namedMenu(menuBar()->addMenu(QStringLiteral("&Edit")), "mnuEdit");
    // Refreshed at each opening, because what can be undone changes between openings.
    connect(edit, &QMenu::aboutToShow, this, [this] { SetUndoMenus(this); });
    QAction* undo = add(edit, "mnuEditUndo", "&Undo", [] {
        UndoRedo(QStringLiteral("U"), QStringLiteral("frmMainMenu.mnuEditUndo_Click"));
    });
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = add(edit, "mnuEditRedo", "&Redo", [] {
        UndoRedo(QStringLiteral("R"), QStringLiteral("frmMainMenu.mnuEditRedo_Click"));
    });
    // Takes all the key combinations the platform uses for redo, whereas Undo is bound to the one
    // combination given above.
    redo->setShortcuts(QKeySequence::Redo);
    // Needs both actions in place, hence after the second add. The shortcuts work without the menu
    // ever being opened, so waiting for the first aboutToShow would be too late.
    SetUndoMenus(this);
    KeepUndoKeysCurrent(this);
}

// Builds the Options menu. Qt flips a checkable item's mark before its handler runs, so the
// handlers either read the mark as the new choice or set it again from the setting. Most marks are
// also refreshed by setOptionsMarks at each opening; the console, charge density, zero angle and
// frequency marks are not, and rely on their starting value here and on their own handlers.
void frmMainMenu::buildOptionsMenu() {
    auto add = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> fn,
                      bool checkable = false) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        onItem(a, std::move(fn));
        return a;
    };
    // Makes a handler that sends one option command. Code and value are captured by copy, as the
    // handler runs long after this function has returned.
    auto option = [](int32_t code, int32_t value = 0) {
        return [code, value] { ccMenuPort().DoOptionCommand(code, value); };
    };
    QMenu* opt = namedMenu(menuBar()->addMenu(QStringLiteral("&Options")), "mnuOptions");
    connect(opt, &QMenu::aboutToShow, this, [this] { setOptionsMarks(); });

    QMenu* angle = subMenu(opt, "mnuOptionsAngleConvention", "&Angle Convention");
    // Sets both marks from the setting, so that exactly one is on whichever item was clicked.
    auto angleMarks = [this] {
        menuItem(QStringLiteral("mnuOptionsAngleConventionBearing"))->setChecked(cfg().Bear);
        menuItem(QStringLiteral("mnuOptionsAngleConventionAngle"))->setChecked(!cfg().Bear);
    };
    add(
        angle, "mnuOptionsAngleConventionBearing", "Compass &Bearing",
        [angleMarks] {
            // With Bear already true, a click on this item makes Qt clear its mark; change is
            // false, angleMarks puts the mark back and no command is sent. With Bear false the
            // command goes out, and the marks are set again afterwards from whatever the setting
            // has become.
            const bool change = !cfg().Bear;
            angleMarks();
            if (change) {
                ccMenuPort().DoOptionCommand(307, -1);
                angleMarks();
            }
        },
        true);
    add(
        angle, "mnuOptionsAngleConventionAngle", "&CCW From X Axis",
        [angleMarks] {
            const bool change = cfg().Bear;
            angleMarks();
            if (change) {
                // Command 307 takes 0 for this convention and -1 for compass bearing.
                ccMenuPort().DoOptionCommand(307, 0);
                angleMarks();
            }
        },
        true);
    add(opt, "mnuOptionsAutoCS", "A&utoComplete/Suggest. . .", option(320));

    QMenu* eng = subMenu(opt, "mnuOptionsCalcEngA", "&Calculating Engine");
    // Indexed by place in the menu, 0 to 8. The loop below runs up to and including
    // kEngineMenuMaxIndex, so raising that constant needs a caption for each new place. The
    // unassigned places keep the numbering intact.
    static const char* const kEngineCaptions[] = {
        "(Not assigned)",    "QXCalc (NEC-&2)",    "QXCalcD (NE&C-2D)",
        "QXCalc4 (NEC-&4S)", "QXCalc4D (NEC-4&D)", "QXCalc5D (NEC-&5D)",
        "(Not assigned)",    "&External NEC-4.2",  "E&xternal NEC-5"};
    for (int i = 0; i <= kEngineMenuMaxIndex; ++i) {
        QAction* a = eng->addAction(QString::fromLatin1(kEngineCaptions[i]));
        a->setObjectName(indexed("mnuOptionsCalcEng", i));
        a->setCheckable(true);
        onItem(a, [this, i] {
            // The mark follows the engine in use, not the click.
            menuItem(indexed("mnuOptionsCalcEng", i))
                ->setChecked(flngCETypeEnumToIndex(engineState().CurCEType) == i);
            // Sent after the mark has been set, so the mark still shows the engine in use before
            // the command. A switch becomes visible at the next opening, when setOptionsMarks goes
            // over the engine marks.
            ccMenuPort().DoOptionCommand(317, i);
        });
    }
    QMenu* engFile =
        subMenu(opt, "mnuOptionsCalcEngFile", "External Calculating En&gine File. . .");
    // The value sent is not the place in the engine menu: NEC-4.2 sends 6 here but stands at place
    // 7 in kEngineCaptions. The two must not be interchanged.
    add(engFile, "mnuOptionsCalcEngFile4", "External NEC-&4.2. . .", option(318, 6));
    add(engFile, "mnuOptionsCalcEngFile5", "External NEC-&5. . .", option(318, 8));

    QMenu* console = subMenu(opt, "mnuOptionsShowConsole", "Show &Ext Calc Eng Console. . .");
    static const char* const kConsole[] = {"&Never", "&When not doing freq/SWR swp", "&Always"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = console->addAction(QString::fromLatin1(kConsole[i]));
        a->setObjectName(indexed("mnuOptionsShowConsoleSel", i));
        a->setCheckable(true);
        // Set once while building, since setOptionsMarks leaves this group alone; from then on the
        // handler keeps the marks in step with the setting.
        a->setChecked(cfg().ShowConsole == i);
        onItem(a, [console, i] {
            // The stored value is the place in the menu, 0 to 2, so reordering the captions would
            // change the meaning of settings already saved.
            cfg().ShowConsole = i;
            checkOnly(console->actions(), i);
        });
    }
    add(opt, "mnuOptionsDefGndConst", "Default G&round Const. . .", option(309));

    QMenu* folders = subMenu(opt, "mnuOptionsFolders", "&Folders");
    // Makes the handler for one folder. The pointer to member says which path setting is offered
    // to ChooseFolder, so one lambda serves all five; it is resolved on cfg() at the click and not
    // while building.
    auto folder = [](const char* word, QString CfgSettings::*setting, const char* code,
                     bool output = false) {
        return [word, setting, code, output] {
            CCMenuPort& port = ccMenuPort();
            // SetOutputFolder follows only when ChooseFolder returned true and the folder is the
            // one for output, the only call below that passes true. A false return leaves the
            // output folder as it was.
            if (port.ChooseFolder(QString::fromLatin1(word), cfg().*setting,
                                  QString::fromLatin1(code)) &&
                output) {
                port.SetOutputFolder(false);
            }
        };
    };
    add(folders, "mnuOptionsFoldersDescription", "&Description (.QX) and Plot Files. . .",
        folder("description", &CfgSettings::EN7Path, "EN"));
    add(folders, "mnuOptionsFoldersOutput", "Docs and &Output Files. . .",
        folder("docs & output", &CfgSettings::OF7Path, "OF", true));
    add(folders, "mnuOptionsFoldersIONCAP", "&IONCAP/VOACAP Files. . .",
        folder("IONCAP/VOACAP", &CfgSettings::IV7Path, "IV"));
    add(folders, "mnuOptionsFoldersAppData", "&Misc App Data Files",
        folder("misc app data", &CfgSettings::AD7Path, "AD"));
    add(folders, "mnuOptionsFoldersGnd", "&Ground Data Files",
        folder("ground data", &CfgSettings::GF7Path, "GF"));
    add(opt, "mnuOptionsGndFileTol", "Ground File To&lerance. . .", option(313));
    QAction* qd = add(
        opt, "mnuOptionsPrintQD", "Show C&harge Density",
        [this] {
            // Qt has flipped the mark already, so it holds the new choice. That choice is kept in
            // three places, the saved flags, the program's globals and the state of the NEC file
            // writer, and all three must be set together before the change is announced.
            const bool on = menuItem(QStringLiteral("mnuOptionsPrintQD"))->isChecked();
            SetBitTo(on, cfg().MiscFlags, kChargeDensityBit);
            appGlobals().ShowChargeDensity = on;
            // The NEC files the user saves ask for the charges too.
            necDeckState().ShowChargeDensityOn = on;
            shell().MMChangeComplete(104, 0, 0);
        },
        true);
    // The starting mark comes from the global. setOptionsMarks does not refresh it, so only a
    // click changes it afterwards.
    qd->setChecked(appGlobals().ShowChargeDensity);

    QMenu* msgs = subMenu(opt, "mnuOptionsMessages", "&Messages On/Off");
    add(
        msgs, "mnuOptionsMessagesDescChanged", "Show &Description Changed",
        [this] {
            const bool on = menuItem(QStringLiteral("mnuOptionsMessagesDescChanged"))->isChecked();
            // Inverted on purpose: the bit means "do not show", so a marked item clears it.
            // setOptionsMarks inverts it again when it reads the flag.
            SetBitTo(!on, cfg().MiscFlags, kNoDescChangedMsgBit);
        },
        true);
    add(
        msgs, "mnuOptionsMessagesTooltips", "Show &Tooltips",
        [this] {
            // The new choice goes into the global and, inverted, into the saved flags before
            // SetActionButtonTips is called, so the buttons are updated with the new state already
            // in place.
            const bool on = menuItem(QStringLiteral("mnuOptionsMessagesTooltips"))->isChecked();
            appGlobals().ShowTooltips = on;
            SetBitTo(!on, cfg().MiscFlags, kTooltipsOffBit);
            SetActionButtonTips();
        },
        true);

    QMenu* gnd4 = subMenu(opt, "mnuOptionsDefNEC4GndType", "Default NEC-&4 Ground Type");
    static const char* const kGnd4[] = {"Extended Accuracy (GN&3)", "High Accuracy (GN&2)"};
    for (int i = 0; i < 2; ++i) {
        QAction* a = gnd4->addAction(QString::fromLatin1(kGnd4[i]));
        a->setObjectName(indexed("mnuOptionsDefNEC4GndTypeChoice", i));
        a->setCheckable(true);
        onItem(a, [gnd4, i] {
            // The first choice stores X, the second H. setOptionsMarks takes anything other than X
            // as the second choice.
            cfg().NEC4GndType = i == 0 ? QStringLiteral("X") : QStringLiteral("H");
            checkOnly(gnd4->actions(), i);
        });
    }

    QMenu* segCk = subMenu(opt, "mnuOptionsSegCk", "&Segmentation Check");
    // Makes the handler for one segmentation check mode. It stores the value and then sets all
    // three marks from it, which also restores the mark Qt clears when the current mode is chosen
    // again.
    auto segCkChoice = [this](int32_t value) {
        return [this, value] {
            cfg().SegCkDisp = value;
            setSegCkMarks();
        };
    };
    add(segCk, "mnuOptionsSegCkAuto", "&Auto - Show All", segCkChoice(0), true);
    add(segCk, "mnuOptionsSegCkAutoNoCons", "Auto - M&inimum Warnings Only", segCkChoice(1), true);
    add(segCk, "mnuOptionsSegCkMan", "&Manual", segCkChoice(2), true);

    QMenu* printing = subMenu(opt, "mnuOptionsPlotPrinting", "Pl&ot Printing");
    add(printing, "mnuOptionsPlotPrintingLineWidth", "Printed Plot Line &Width. . .",
        [this] { editPrinterLineWidth(); });
    add(printing, "mnuOptionsPlotPrintingDataFont", "Printed Plot Data &Font. . .", [] {
        // The dialog works on a copy, so the setting stays as it was when EditPrinterDataFont
        // returns false.
        QString font = cfg().PrinterDataFont;
        if (ccMenuPort().EditPrinterDataFont(font)) {
            cfg().PrinterDataFont = font;
        }
    });
    add(opt, "mnuOptionsPowerLevel", "&Power Level. . .", option(314));
    add(opt, "mnuOptionsSDC", "Stepped D&iameter Correction. . .", option(315));

    QMenu* ioncap = subMenu(opt, "mnuOptionsIONCAPAngle", "IONCAP/&VOACAP File Zero Angle");
    static const char* const kIoncap[] = {"&Zero bearing ('North')", "Pattern &Maximum", "&Prompt"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = ioncap->addAction(QString::fromLatin1(kIoncap[i]));
        a->setObjectName(indexed("mnuOptionsIONCAPAngleChoice", i));
        a->setCheckable(true);
        a->setChecked(cfg().IONCAPAngle == i);
        onItem(a, [ioncap, i] {
            // Stored as the place in the menu, like the console choice. The marks are set here
            // because setOptionsMarks does not cover this group.
            cfg().IONCAPAngle = i;
            checkOnly(ioncap->actions(), i);
        });
    }
    divider(opt, "mnuOptionsDivider0");
    add(opt, "mnuOptionsTableUnits", "Far Field Ta&ble Units. . .", option(311));

    QMenu* nf = subMenu(opt, "mnuOptionsNFTableFormat", "&Near Field Table Format");
    auto nfMarks = [this] {
        const bool wide = BitIsSet(cfg().MiscFlags, kNFWideBit);
        menuItem(QStringLiteral("mnuOptionsNFTableFormatWide"))->setChecked(wide);
        menuItem(QStringLiteral("mnuOptionsNFTableFormatNarrow"))->setChecked(!wide);
    };
    // Makes the handler for either table format. With the wide bit clear, choosing Wide gives
    // changed = true, sets the bit and sends command 319; choosing Narrow gives changed = false
    // and only puts its mark back.
    auto nfChoice = [nfMarks](bool wide) {
        return [nfMarks, wide] {
            // Must be worked out before SetBitTo, after which the bit would equal the choice and
            // the command would not be sent.
            const bool changed = BitIsSet(cfg().MiscFlags, kNFWideBit) != wide;
            SetBitTo(wide, cfg().MiscFlags, kNFWideBit);
            nfMarks();
            if (changed) {
                ccMenuPort().DoOptionCommand(319, 0);
            }
        };
    };
    add(nf, "mnuOptionsNFTableFormatNarrow", "&Narrow (magnitude only)", nfChoice(false), true);
    add(nf, "mnuOptionsNFTableFormatWide", "&Wide (includes phase)", nfChoice(true), true);
    divider(opt, "mnuOptionsDivider2");

    QMenu* scale = subMenu(opt, "mnuOptions2DScale", "&2D, 3D Plot Scale");
    // These two items only send their command and set no marks themselves. The flip Qt makes on
    // the clicked item is put right by setOptionsMarks at the next opening.
    add(scale, "mnuOptions2DScaleVarn", "&Varn Type", option(306, 0), true);
    add(scale, "mnuOptions2DScaleLinearDb", "&Linear dB", option(306, 1), true);
    QAction* freq = add(
        opt, "mnuOptionsShowFreq", "Show Fre&q on 2D && 3D Plots",
        [this] {
            // The mark has already been flipped, so the old one is its opposite: going from off to
            // on, isChecked() is true and 0 is sent; going from on to off, -1 is sent.
            QAction* a = menuItem(QStringLiteral("mnuOptionsShowFreq"));
            // The handler takes the mark as it was before this choice.
            ccMenuPort().DoOptionCommand(310, a->isChecked() ? 0 : -1);
            // Taken from the setting after the command, so the mark goes back if the command left
            // the setting unchanged.
            a->setChecked(cfg().FreqOn2DPlot);
        },
        true);
    freq->setChecked(cfg().FreqOn2DPlot);
    add(opt, "mnuOptionsDef3DStep", "Default &3D Step Size. . .", option(321));
    divider(opt, "mnuOptionsDivider3");

    QMenu* wn = subMenu(opt, "mnuOptionsWireNumbers", "View Antenna &Wire Numbers");
    // The wire number items write only the setting. Their marks, two pairs that exclude each
    // other, come from setOptionsMarks when the menu is next opened.
    add(
        wn, "mnuOptionsWireNumbersOn", "Initially &On", [] { cfg().VAWireNumbersOn = true; }, true);
    add(
        wn, "mnuOptionsWireNumbersOff", "Initially O&ff", [] { cfg().VAWireNumbersOn = false; },
        true);
    QMenu* pos = subMenu(wn, "mnuOptionsWireNumbersPosition", "Initial &Position");
    add(
        pos, "mnuOptionsWireNumbersPositionCentered", "&Centered",
        [] { cfg().VAWireNumbersPos = 0; }, true);
    add(
        pos, "mnuOptionsWireNumbersPositionOffset", "&Offset", [] { cfg().VAWireNumbersPos = 1; },
        true);
    divider(opt, "mnuOptionsDivider4");
    // The flag for an unsaved folder change is cleared after the save command, not before it.
    add(opt, "mnuOptionsSaveAsDefault", "Save As &Default", [] {
        ccMenuPort().DoOptionCommand(316, 0);
        ccMenuState().FolderChangeUnsaved = false;
    });
}

// Builds the Outputs, Setups, View, Utilities and Help menus. The handlers look up items by name
// when they run, so an aboutToShow handler may be connected before the items it names have been
// added.
void frmMainMenu::buildOtherMenus() {
    auto add = [this](QMenu* menu, const char* name, const char* caption,
                      std::function<void()> fn) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        onItem(a, std::move(fn));
        return a;
    };
    QMenu* out = namedMenu(menuBar()->addMenu(QStringLiteral("Ou&tputs")), "mnuOutputs");
    // Plot Analysis is enabled or disabled at each opening according to the plot at hand: it is
    // not offered for a 3D plot. Whether the item is visible at all is decided separately in
    // UpdateMenuVisibility.
    connect(out, &QMenu::aboutToShow, this, [this] {
        CheckDecimalDelimChange();
        menuItem(QStringLiteral("mnuOutputsAnalyze"))->setEnabled(!plot2DData().PlotIs3D);
    });
    add(out, "mnuOutputsAnalyze", "Plot &Analysis", [] { MM(114); });
    // One command serves the three checks: 1 asks for segmentation, 2 for geometry and 3 for both.
    add(out, "mnuOutputsGeomAndSegCk", "Geom And Seg &Check", [] { MM(117, 3); });
    add(out, "mnuOutputsSegCk", "&Segmentation Check", [] { MM(117, 1); });
    add(out, "mnuOutputsGeomCk", "&Geometry Check", [] { MM(117, 2); });
    add(out, "mnuOutputsShowDescrip", "Show &Description", [] { MM(118); });

    QMenu* setups = namedMenu(menuBar()->addMenu(QStringLiteral("&Setups")), "mnuSetups");
    connect(setups, &QMenu::aboutToShow, this, [] { CheckDecimalDelimChange(); });
    add(setups, "mnuSetupsFreqSwp", "&Frequency Sweep. . .", [] { MM(115); });
    add(setups, "mnuSetupsNearField", "&Near Field. . .", [] { MM(116); });

    QMenu* view = namedMenu(menuBar()->addMenu(QStringLiteral("&View")), "mnuView");
    // The mark is renewed at each opening, because the mode can change by other ways than this
    // item.
    connect(view, &QMenu::aboutToShow, this, [this] {
        CheckDecimalDelimChange();
        menuItem(QStringLiteral("mnuViewTraceView"))->setChecked(shellState().TraceViewMode);
    });
    QAction* tv = add(view, "mnuViewTraceView", "&TraceView", [this] {
        // The mode decides, not the mark: a request of another program may have changed it.
        MM(121, shellState().TraceViewMode ? 0 : -1);
        // Qt flipped the mark on the click, so it is set again from the mode that holds after the
        // command. If the mode did not change, neither does the mark.
        menuItem(QStringLiteral("mnuViewTraceView"))->setChecked(shellState().TraceViewMode);
    });
    tv->setCheckable(true);
    tv->setChecked(shellState().TraceViewMode);

    QMenu* util = namedMenu(menuBar()->addMenu(QStringLiteral("&Utilities")), "mnuUtil");
    // The path is read at the click, so a value set after the menus were built is the one used.
    add(util, "mnuUtilEditINI", "Edit .&INI file",
        [] { ccMenuPort().OpenFileInEditor(startValues().IniFilePath, true, true); });
    add(util, "mnuUtilCalcTime", "Calculation &Time", [] { MM(212); });
    add(util, "mnuUtilGroundInfo", "&Ground Info", [] { MM(205); });
    add(util, "mnuUtilMemoryInfo", "&Memory Info", [] { MM(208); });
    add(util, "mnuUtilCompVer", "Component &Version Numbers", [] { MM(213); });
    add(util, "mnuUtilShowFolders", "Show &Folders", [] { MM(202); });
    add(util, "mnuUtilInstances", "Show Running Instanc&es", [] { MM(207); });
    add(util, "mnuUtilIdentifyNEC5", "Identify NEC-&5 Version", [] { MM(215); });
    divider(util, "mnuUtilDivider1");
    // The text is made at the click, from the file details held at that moment.
    add(util, "mnuUtilLastRWFilePgmVer", "Last RW File Pgm Ver", [] {
        MsgBox(LastRWFilePgmVerText(ccMenuPort().LastFilePgmVerCode()), mb::OKOnly,
               QStringLiteral("Desc File Pgm Ver"));
    });
    add(util, "mnuUtilQXFileInfo", "Show Q&X File Info", [] {
        MsgBox(QXFileInfoText(ccMenuPort().FileInfoList()), mb::OKOnly,
               QStringLiteral("Last File Read Info"));
    });
    divider(util, "mnuUtilDivider2");
    // Here the mark itself is the choice and is copied to the run driver. The Utilities menu has
    // no refresh on opening, so a change of StopAtEngineCall made elsewhere would not show in the
    // mark.
    QAction* stop = add(util, "mnuUtilNoQXCalc", "Stop at QXCalc Call", [this] {
        runDriverState().StopAtEngineCall =
            menuItem(QStringLiteral("mnuUtilNoQXCalc"))->isChecked();
    });
    stop->setCheckable(true);
    stop->setChecked(runDriverState().StopAtEngineCall);

    QMenu* help = namedMenu(menuBar()->addMenu(QStringLiteral("&Help")), "mnuHelp");
    add(help, "mnuHelpContents", "&Contents",
        [] { HelpCaller().ShowHelp(appGlobals().HelpFilePath, VVariant()); });
    add(help, "mnuHelpAbout", "&About TARVO", [] { ccMenuPort().ShowAbout(); });
}

// Marks the items for the two visibility methods. An item has room for one tag, so it belongs
// either to the TraceView set or to the utility levels. Every name listed must exist, since the
// result of menuItem is used untested.
void frmMainMenu::tagMenus() {
    static const char* const kTraceView[] = {"mnuFile",
                                             "mnuFileOpen",
                                             "mnuFileDivider1",
                                             "mnuFileView",
                                             "mnuFileEdit",
                                             "mnuFileDivider3",
                                             "mnuFileExit",
                                             "mnuOptions",
                                             "mnuOptionsAngleConvention",
                                             "mnuOptionsAngleConventionBearing",
                                             "mnuOptionsAngleConventionAngle",
                                             "mnuOptionsFolders",
                                             "mnuOptionsFoldersDescription",
                                             "mnuOptionsPowerLevel",
                                             "mnuOptionsTableUnits",
                                             "mnuOptionsDivider2",
                                             "mnuOptionsSaveAsDefault",
                                             "mnuView",
                                             "mnuViewTraceView"};
    // A submenu must be listed along with its items: UpdateMenuVisibility hides untagged menus,
    // and the items in a hidden menu cannot be reached. Compass Bearing, for instance, needs both
    // mnuOptions and mnuOptionsAngleConvention in the list.
    for (const char* name : kTraceView) {
        menuItem(QString::fromLatin1(name))->setProperty(kTag, QStringLiteral("T"));
    }
    // The Outputs menu is kept in TraceView only for the sake of Plot Analysis, so both get the
    // tag or neither does.
    if (startOptions().AnalyzeOn) {
        menuItem(QStringLiteral("mnuOutputs"))->setProperty(kTag, QStringLiteral("T"));
        menuItem(QStringLiteral("mnuOutputsAnalyze"))->setProperty(kTag, QStringLiteral("T"));
    }
    // Pairs a utility item with the lowest level at which it is shown, as text so that it can
    // share the property with the letter tag.
    struct Level {
        const char* name;
        const char* level;
    };
    // Each divider carries the level of the items below it, so that no divider is left at the end
    // of the menu when those items are hidden. The NEC-5 version item is not listed, so
    // ShowUtilityMenus leaves it as it is.
    static constexpr Level kLevels[] = {
        {"mnuUtilEditINI", "0"},    {"mnuUtilCalcTime", "0"}, {"mnuUtilGroundInfo", "0"},
        {"mnuUtilMemoryInfo", "0"}, {"mnuUtilCompVer", "0"},  {"mnuUtilShowFolders", "0"},
        {"mnuUtilInstances", "0"},  {"mnuUtilDivider1", "1"}, {"mnuUtilLastRWFilePgmVer", "1"},
        {"mnuUtilQXFileInfo", "1"}, {"mnuUtilDivider2", "2"}, {"mnuUtilNoQXCalc", "2"}};
    for (const Level& l : kLevels) {
        menuItem(QString::fromLatin1(l.name))->setProperty(kTag, QString::fromLatin1(l.level));
    }
}

// Shows the utility items up to the given level and hides those above it. At level 1 the items
// tagged 0 and 1 and the first divider are shown, while the second divider and the engine stop
// item, tagged 2, are hidden.
void frmMainMenu::ShowUtilityMenus(int level) {
    for (QAction* a : findChildren<QAction*>()) {
        if (!a->objectName().startsWith(QStringLiteral("mnuUtil"), Qt::CaseInsensitive)) {
            continue;
        }
        // An item without a tag gives an empty text, which does not convert, so its visibility is
        // not touched. The Utilities menu's own action is such a case; UpdateMenuVisibility
        // handles it.
        bool numeric = false;
        const int tag = a->property(kTag).toString().toInt(&numeric);
        if (numeric) {
            a->setVisible(level >= tag);
        }
    }
}

// Works out the visibility afresh each time: first everything is shown, then what does not apply
// is hidden. That order lets a switch out of TraceView bring back what the switch into it hid,
// with no record of the earlier state.
void frmMainMenu::UpdateMenuVisibility() {
    const QList<QAction*> all = findChildren<QAction*>();
    for (QAction* a : all) {
        if (namedMnu(a->objectName())) {
            a->setVisible(true);
        }
    }
    for (const char* name : {"mnuOptionsAutoCS", "mnuOptionsDefNEC4GndType",
                             "mnuOptionsFoldersIONCAP", "mnuOptionsIONCAPAngle"}) {
        menuItem(QString::fromLatin1(name))->setVisible(true);
    }
    // Has to follow the loop above, which has just made this item visible with all the others.
    menuItem(QStringLiteral("mnuOutputsAnalyze"))->setVisible(startOptions().AnalyzeOn);
    const bool traceView = shellState().TraceViewMode;
    // namedMnu leaves out the Utilities menu, so neither loop reaches it and it is switched here
    // by hand.
    menuItem(QStringLiteral("mnuUtil"))->setVisible(!traceView);
    // In TraceView only items tagged T stay. The engine submenu has no such tag and goes with the
    // rest, so the engines are sorted out only in the other branch, where the first loop has made
    // all of them visible again.
    if (traceView) {
        for (QAction* a : all) {
            if (namedMnu(a->objectName()) && a->property(kTag).toString() != QStringLiteral("T")) {
                a->setVisible(false);
            }
        }
    } else {
        UpdateEngineMenu();
    }
    SyncTraceViewControls();
}

// Shows the engines marked available in the start values, and hides the whole submenu when there
// are fewer than two, as there is then nothing to choose between.
void frmMainMenu::UpdateEngineMenu() {
    // An engine counts as available when its row lies within the table and its entry is a number
    // other than zero. The range is tested before the table is read; an entry that is not numeric
    // counts as not available.
    auto available = [](int32_t engine) {
        if (engine < kEngineRowFirst || engine > kEngineRowLast) {
            return false;
        }
        const VVariant& v = startValues().EngineTable(engine, enginecolx::Available);
        return v.isNumeric() && v.toDouble() != 0.0;
    };
    int count = 0;
    // Here e is passed directly as an engine type, while the loop further down goes by place in
    // the menu and converts each place to its type first.
    for (int32_t e = 0; e <= kEngineMenuMaxIndex; ++e) {
        count += available(e) ? 1 : 0;
    }
    QAction* menu = menuItem(QStringLiteral("mnuOptionsCalcEngA"));
    if (count < 2) {
        menu->setVisible(false);
        return;
    }
    for (int i = 0; i <= kEngineMenuMaxIndex; ++i) {
        menuItem(indexed("mnuOptionsCalcEng", i))->setVisible(available(fcetCEIndexToTypeEnum(i)));
    }
    menu->setVisible(true);
}

// Sets the three marks from the setting, whoever changed it. A value outside 0 to 2 leaves all
// three clear.
void frmMainMenu::setSegCkMarks() {
    const int32_t v = cfg().SegCkDisp;
    menuItem(QStringLiteral("mnuOptionsSegCkAuto"))->setChecked(v == 0);
    menuItem(QStringLiteral("mnuOptionsSegCkAutoNoCons"))->setChecked(v == 1);
    menuItem(QStringLiteral("mnuOptionsSegCkMan"))->setChecked(v == 2);
}

// Brings the marks in line with the settings each time the Options menu opens, so that changes
// made by commands or from outside the menu are shown. A new checkable option needs a line here
// unless its handler alone can keep the mark right.
void frmMainMenu::setOptionsMarks() {
    CfgSettings& c = cfg();
    // The engine marks matter only when there are several engines; otherwise they are left as they
    // are.
    if (appGlobals().MultipleEngines) {
        const int current = flngCETypeEnumToIndex(engineState().CurCEType);
        for (int i = 0; i <= kEngineMenuMaxIndex; ++i) {
            menuItem(indexed("mnuOptionsCalcEng", i))->setChecked(i == current);
        }
        // The place of engine type 7 is greyed at each opening, not hidden; its visibility is the
        // business of UpdateEngineMenu.
        menuItem(indexed("mnuOptionsCalcEng", flngCETypeEnumToIndex(7)))->setEnabled(false);
    }
    setSegCkMarks();
    menuItem(QStringLiteral("mnuOptionsAngleConventionBearing"))->setChecked(c.Bear);
    menuItem(QStringLiteral("mnuOptionsAngleConventionAngle"))->setChecked(!c.Bear);
    const bool wide = BitIsSet(c.MiscFlags, kNFWideBit);
    menuItem(QStringLiteral("mnuOptionsNFTableFormatWide"))->setChecked(wide);
    menuItem(QStringLiteral("mnuOptionsNFTableFormatNarrow"))->setChecked(!wide);
    // Compared without regard to case, so "x" counts too. Any other text, an empty one included,
    // marks the second choice.
    const bool extended = c.NEC4GndType.compare(QStringLiteral("X"), Qt::CaseInsensitive) == 0;
    menuItem(QStringLiteral("mnuOptionsDefNEC4GndTypeChoice_0"))->setChecked(extended);
    menuItem(QStringLiteral("mnuOptionsDefNEC4GndTypeChoice_1"))->setChecked(!extended);
    menuItem(QStringLiteral("mnuOptionsMessagesDescChanged"))
        ->setChecked(!BitIsSet(c.MiscFlags, kNoDescChangedMsgBit));
    menuItem(QStringLiteral("mnuOptionsMessagesTooltips"))
        ->setChecked(!BitIsSet(c.MiscFlags, kTooltipsOffBit));
    // Only a GridStyle of 1 marks the linear scale; every other value falls to the first type, so
    // one of the two is marked whatever is stored.
    menuItem(QStringLiteral("mnuOptions2DScaleLinearDb"))->setChecked(c.GridStyle == 1);
    menuItem(QStringLiteral("mnuOptions2DScaleVarn"))->setChecked(c.GridStyle != 1);
    menuItem(QStringLiteral("mnuOptionsWireNumbersOn"))->setChecked(c.VAWireNumbersOn);
    menuItem(QStringLiteral("mnuOptionsWireNumbersOff"))->setChecked(!c.VAWireNumbersOn);
    menuItem(QStringLiteral("mnuOptionsWireNumbersPositionOffset"))
        ->setChecked(c.VAWireNumbersPos != 0);
    menuItem(QStringLiteral("mnuOptionsWireNumbersPositionCentered"))
        ->setChecked(c.VAWireNumbersPos == 0);
}

// Asks for the line width of printed plots and stores it as a whole number. The rule and its limit
// have the dialog accept 1 to 10, the range the prompt names, so a change of range must be made in
// both places.
void frmMainMenu::editPrinterLineWidth() {
    InputRequest r;
    r.title = QStringLiteral("Printer Line Width");
    r.prompt = QStringLiteral("Enter line width for printed plots, from 1 (narrowest) ") +
               QStringLiteral("to 10 (widest). Fractional amounts will be rounded.");
    r.label = QStringLiteral("Line width");
    r.value = QString::fromStdString(std::to_string(cfg().PrinterLineWidth));
    // A whole or fractional number from 1 to 10, rounded afterwards.
    r.dataType = QualDataType::Single;
    r.rule = QualBoundCode::OneToLimit;
    r.limit1 = VVariant(int32_t{10});
    r.helpId = 109;
    InputAnswer a;
    // The setting changes only when the dialog was accepted with a numeric answer. Rounding comes
    // last: 2.6 is stored as 3, and a number between 1 and 10 stays in that range once rounded.
    if (GetInput(r, a) && a.value.isNumeric()) {
        cfg().PrinterLineWidth = CLng(a.value.toDouble());
    }
}
