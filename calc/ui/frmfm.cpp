/*
 * Builds and runs the set-up dialog for a frequency sweep or, with fewer controls, an SWR sweep.
 * The controls hold ticks and limit texts, while m_entries holds what they cannot: full file
 * names, the file count and the edited mark. Each toggle leads to refresh(), which joins both
 * through entries() and sets the enabling from the result. Ok hands the same joined entries to
 * ValidateAndStoreSweepSetup and closes the dialog only if they were stored. m_loading marks
 * changes made by the code, so that they neither open a file choice nor count as the user's.
 */
#include "calc/ui/frmfm.h"

#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/filechoice.h"
#include "common/filehelpers.h"
#include "common/mathhelpers.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "common/ui/ctlhelpers.h"
#include "common/ui/dialogkeys.h"
#include "common/ui/formhelpers.h"
#include "model/description.h"
#include "model/enginerestrictions.h"
#include "model/reporttexts.h"
#include "state/calcstate.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// Makes a label that looks like a sunken text box: the file name can be read but not typed, so it
// changes only through a file choice or Clear Entries. The parent owns the label.
QLabel* nameField(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAutoFillBackground(true);
    l->setBackgroundRole(QPalette::Base);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

}  // namespace

// The order matters: controls are created and placed, then adjusted to the font, then connected,
// and only then filled. The closing refresh() and the reset of the changed mark rely on all of
// this being done.
frmFM::frmFM(bool swrMode, bool is3D, QWidget* parent)
    : CancellableDialog(parent), m_swrMode(swrMode), m_is3D(is3D) {
    setObjectName(QStringLiteral("frmFM"));
    // The SWR sweep's dialog is explained with the SWR sweep, not with the frequency sweep.
    setProperty("helpContextId", swrMode ? 0 : 55);
    if (swrMode) {
        setProperty("helpTopic", QStringLiteral("sweeps.html#swr-sweep"));
    }
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setModal(true);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Frequency Sweep")));

    fraFSOn = new QFrame(this);
    lblFSOn = new QLabel(QStringLiteral("Frequency Sweep"), fraFSOn);
    optFSOff = new QRadioButton(QStringLiteral("Off"), fraFSOn);
    optFSOn = new QRadioButton(QStringLiteral("On"), fraFSOn);
    optFSOff->setChecked(true);
    fraFSLimits = new QGroupBox(QStringLiteral("Frequency Selection"), this);
    lblFStart = new QLabel(QStringLiteral("Start Frequency (MHz)"), fraFSLimits);
    lblFStop = new QLabel(QStringLiteral("Stop Frequency (MHz)"), fraFSLimits);
    lblFStep = new QLabel(QStringLiteral("Frequency Step (MHz)"), fraFSLimits);
    txtFStart = new QLineEdit(fraFSLimits);
    txtFStop = new QLineEdit(fraFSLimits);
    txtFStep = new QLineEdit(fraFSLimits);
    chkReadFromFile = new QCheckBox(QStringLiteral("Read Frequencies From File"), fraFSLimits);
    lblFreqFileSelect = new QLabel(QStringLiteral("Select"), fraFSLimits);
    cmdFreqFileSelect = new QPushButton(QStringLiteral("..."), fraFSLimits);
    lblFreqFileNameLabel = new QLabel(QStringLiteral("File Name"), fraFSLimits);
    lblFreqFileName = nameField(fraFSLimits, QStringLiteral("lblFreqFileName"));
    cmdEditFSFile = new QPushButton(QStringLiteral("Edit File"), fraFSLimits);
    for (QWidget* w :
         std::initializer_list<QWidget*>{chkReadFromFile, cmdFreqFileSelect, cmdEditFSFile}) {
        w->setProperty("helpContextId", 56);
    }
    fraField = new QGroupBox(QStringLiteral("Field"), this);
    lblField = new QLabel(QStringLiteral("Field To Calculate"), fraField);
    optFarField = new QRadioButton(QStringLiteral("Far Field"), fraField);
    optNearField = new QRadioButton(QStringLiteral("Near Field"), fraField);
    optFarField->setChecked(true);
    fraOutput = new QGroupBox(QStringLiteral("Output"), this);
    lblFileNames = new QLabel(QStringLiteral("File Name"), fraOutput);
    lblOutputSelect = new QLabel(QStringLiteral("Select"), fraOutput);
    chkPatternPlot = new QCheckBox(QStringLiteral("Pattern Plots"), fraOutput);
    lblPatternPlotFileName = nameField(fraOutput, QStringLiteral("lblPatternPlotFileName"));
    cmdPlotFileSelect = new QPushButton(QStringLiteral("..."), fraOutput);
    chkDataFile = new QCheckBox(QStringLiteral("Data File"), fraOutput);
    lblDataFileName = nameField(fraOutput, QStringLiteral("lblDataFileName"));
    cmdDataFileSelect = new QPushButton(QStringLiteral("..."), fraOutput);
    fraDataFileContents = new QGroupBox(QStringLiteral("Data File Contents"), fraOutput);
    chkFieldStrengthTable =
        new QCheckBox(QStringLiteral("Field Strength Table"), fraDataFileContents);
    chkSourceData = new QCheckBox(QStringLiteral("Source Data (Incl. SWR)"), fraDataFileContents);
    chkLoadData = new QCheckBox(QStringLiteral("Load Data"), fraDataFileContents);
    chkCurrents = new QCheckBox(QStringLiteral("Currents"), fraDataFileContents);
    chkPatternAnalysis =
        new QCheckBox(QStringLiteral("Pattern Analysis (Tot Fld)"), fraDataFileContents);
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdClear = new QPushButton(QStringLiteral("Clear &Entries"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);

    const QList<QWidget*> named = {optFSOff,
                                   optFSOn,
                                   txtFStart,
                                   txtFStop,
                                   txtFStep,
                                   chkReadFromFile,
                                   cmdFreqFileSelect,
                                   cmdEditFSFile,
                                   optFarField,
                                   optNearField,
                                   chkPatternPlot,
                                   cmdPlotFileSelect,
                                   chkDataFile,
                                   cmdDataFileSelect,
                                   chkFieldStrengthTable,
                                   chkSourceData,
                                   chkLoadData,
                                   chkCurrents,
                                   chkPatternAnalysis,
                                   cmdOk,
                                   cmdClear,
                                   cmdCancel};
    // Runs parallel to the list above: entry i names widget i. A control added to one list must be
    // added to the other at the same place, or the names shift.
    const QStringList names = {"optFSOff",
                               "optFSOn",
                               "txtFStart",
                               "txtFStop",
                               "txtFStep",
                               "chkReadFromFile",
                               "cmdFreqFileSelect",
                               "cmdEditFSFile",
                               "optFarField",
                               "optNearField",
                               "chkPatternPlot",
                               "cmdPlotFileSelect",
                               "chkDataFile",
                               "cmdDataFileSelect",
                               "chkFieldStrengthTable",
                               "chkSourceData",
                               "chkLoadData",
                               "chkCurrents",
                               "chkPatternAnalysis",
                               "cmdOk",
                               "cmdClear",
                               "cmdCancel"};
    for (int i = 0; i < named.size(); ++i) {
        named[i]->setObjectName(names[i]);
    }
    fraFSOn->setObjectName(QStringLiteral("fraFSOn"));
    fraFSLimits->setObjectName(QStringLiteral("fraFSLimits"));
    fraField->setObjectName(QStringLiteral("fraField"));
    fraOutput->setObjectName(QStringLiteral("fraOutput"));
    fraDataFileContents->setObjectName(QStringLiteral("fraDataFileContents"));
    for (QPushButton* b : {cmdFreqFileSelect, cmdEditFSFile, cmdPlotFileSelect, cmdDataFileSelect,
                           cmdOk, cmdClear, cmdCancel}) {
        // A QPushButton in a dialog is otherwise an auto-default button and would answer Enter
        // when focused; here keys are handled in keyPressEvent().
        b->setAutoDefault(false);
    }
    // The "Select" heads stand above the buttons; the buttons show that they open a file choice.
    for (QPushButton* b : {cmdFreqFileSelect, cmdPlotFileSelect, cmdDataFileSelect}) {
        b->setToolTip(QStringLiteral("Select"));
    }

    // Positions are in twips and relative to the parent widget, so controls in a frame count from
    // that frame's corner. At 15 twips per pixel this frame lands at 16, 8 with a size of 209 by
    // 17.
    place(fraFSOn, 240, 120, 3135, 255);
    place(lblFSOn, 120, 0, 1695, 255);
    place(optFSOff, 1920, 0, 615, 255);
    place(optFSOn, 2520, 0, 615, 255);
    place(fraFSLimits, 240, 480, 3975, 2775);
    place(lblFStart, 120, 360, 2040, 285);
    place(lblFStop, 120, 720, 2040, 285);
    place(lblFStep, 120, 1080, 2040, 285);
    place(txtFStart, 2160, 360, 1575, 285);
    place(txtFStop, 2160, 720, 1575, 285);
    place(txtFStep, 2160, 1080, 1575, 285);
    place(chkReadFromFile, 240, 1560, 2895, 255);
    place(lblFreqFileSelect, 3240, 1680, 615, 255);
    place(cmdFreqFileSelect, 3360, 1920, 375, 255);
    place(lblFreqFileNameLabel, 120, 1920, 960, 255);
    place(lblFreqFileName, 1080, 1920, 2175, 255);
    place(cmdEditFSFile, 1080, 2400, 1575, 255);
    place(fraField, 240, 3480, 3975, 855);
    place(lblField, 120, 360, 1560, 255);
    place(optFarField, 1680, 360, 1000, 255);
    place(optNearField, 2760, 360, 1100, 255);
    place(fraOutput, 4320, 480, 4815, 3855);
    place(lblFileNames, 1680, 120, 1500, 255);
    place(lblOutputSelect, 3960, 120, 615, 255);
    place(chkPatternPlot, 120, 360, 1500, 255);
    place(lblPatternPlotFileName, 1680, 360, 2175, 255);
    place(cmdPlotFileSelect, 3960, 360, 375, 255);
    place(chkDataFile, 120, 840, 1500, 255);
    place(lblDataFileName, 1680, 840, 2175, 255);
    place(cmdDataFileSelect, 3960, 840, 375, 255);
    place(fraDataFileContents, 120, 1560, 2655, 2175);
    place(chkFieldStrengthTable, 120, 360, 2415, 255);
    place(chkSourceData, 120, 720, 2415, 255);
    place(chkLoadData, 120, 1080, 2415, 255);
    place(chkCurrents, 120, 1440, 2415, 255);
    place(chkPatternAnalysis, 120, 1800, 2415, 255);
    place(cmdOk, 3960, 4440, 1215, 495);
    place(cmdClear, 600, 4560, 1215, 255);
    place(cmdCancel, 7320, 4560, 1215, 255);
    // Both adjustments start from the places just given, and the second one also needs the data
    // file contents frame as the first leaves it. What the output frame grows by is then added to
    // the bottom buttons and the window height.
    fitCaptions();
    const int grown = keepHeadsBelowTitle();
    for (QPushButton* b : {cmdOk, cmdClear, cmdCancel}) {
        b->move(b->x(), b->y() + grown);
    }
    const double tpp = twipsPerPixel(this);
    setFixedSize(static_cast<int>(9270 / tpp), static_cast<int>(5055 / tpp) + grown);

    for (QLineEdit* t : {txtFStart, txtFStop, txtFStep}) {
        t->installEventFilter(this);
        // textEdited is sent for typing but not for setText(), so filling the boxes by code does
        // not count as a change.
        connect(t, &QLineEdit::textEdited, this, [this] { m_changedByUser = true; });
    }
    for (QWidget* w :
         {static_cast<QWidget*>(cmdFreqFileSelect), static_cast<QWidget*>(cmdPlotFileSelect),
          static_cast<QWidget*>(cmdDataFileSelect), static_cast<QWidget*>(chkPatternPlot),
          static_cast<QWidget*>(chkDataFile), static_cast<QWidget*>(chkReadFromFile)}) {
        // These widgets are watched for the mouse button itself, which their toggled and clicked
        // signals do not tell.
        w->installEventFilter(this);
    }
    for (QRadioButton* o : {optFSOff, optFSOn, optFarField, optNearField}) {
        connect(o, &QRadioButton::toggled, this, [this] { refresh(); });
    }
    for (QCheckBox* c :
         {chkFieldStrengthTable, chkSourceData, chkLoadData, chkCurrents, chkPatternAnalysis}) {
        connect(c, &QCheckBox::toggled, this, [this] { refresh(); });
    }
    // Ticked with the left mouse button while no file is named: choose the file at once.
    const auto fileRow = [this](QCheckBox* box, QLabel* field, void (frmFM::*choose)()) {
        connect(box, &QCheckBox::toggled, this, [this, box, field, choose](bool on) {
            // The mark is taken and cleared at once, so that a later toggle by key is not mistaken
            // for a mouse click. A box ticked by key opens no file choice; a name still lacking at
            // Ok is reported by the validation.
            const bool mouse = m_leftMouseDown;
            m_leftMouseDown = false;
            if (on && mouse && !m_loading && field->text().isEmpty()) {
                (this->*choose)();
            }
            (void)box;
            // Needed after the choice as well, since the file name it brings can enable further
            // controls, such as Edit File.
            refresh();
        });
    };
    fileRow(chkPatternPlot, lblPatternPlotFileName, &frmFM::choosePlotFile);
    fileRow(chkDataFile, lblDataFileName, &frmFM::chooseDataFile);
    fileRow(chkReadFromFile, lblFreqFileName, &frmFM::chooseFreqFile);
    connect(cmdEditFSFile, &QPushButton::clicked, this, &frmFM::editFreqFile);
    connect(cmdClear, &QPushButton::clicked, this, &frmFM::clearEntries);
    connect(cmdOk, &QPushButton::clicked, this, &frmFM::tryOk);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFM::cancel);

    // Loading comes after the connections, so the toggles it causes already reach the handlers;
    // m_loading keeps those from acting as if the user had clicked.
    loadControls();
    refresh();
    if (m_swrMode) {
        // Comes last of the layout steps because it replaces the window size and the button places
        // set above.
        applySwrLayout();
    }
    // The refresh() call above runs outside loading and therefore sets the mark. Without this
    // reset Escape would never close a freshly opened dialog.
    m_changedByUser = false;
}

// Captions wider in this font than their places: the data file contents take the room of their
// frame, and the field choice puts its label above the two options when one row cannot hold all.
void frmFM::fitCaptions() {
    const double tpp = twipsPerPixel(this);
    const auto px = [tpp](int twips) { return static_cast<int>(twips / tpp); };
    // The frame takes the full inner width of the output frame: 4815 less 120 on either side is
    // 4575.
    place(fraDataFileContents, 120, 1560, 4575, 2175);
    for (QCheckBox* c :
         {chkFieldStrengthTable, chkSourceData, chkLoadData, chkCurrents, chkPatternAnalysis}) {
        // Widens a box whose caption needs more room and never narrows one.
        c->resize(std::max(c->width(), c->sizeHint().width()), c->height());
    }
    const int gap = px(120);
    const int labelWidth = lblField->fontMetrics().horizontalAdvance(lblField->text()) + gap;
    const int farWidth = optFarField->sizeHint().width();
    const int nearWidth = optNearField->sizeHint().width();
    const int inner = fraField->width() - px(120);
    const int left = px(120);
    // Example at 15 twips per pixel: the frame is 265 pixels wide, so inner is 257. A label of 100
    // with options of 60 and 70 needs 8+100+8+60+8+70 = 254 and stays in one row; options of 70
    // and 75 need 269 and go below the label.
    const int oneRow = left + labelWidth + gap + farWidth + gap + nearWidth;
    if (oneRow <= inner) {
        lblField->setGeometry(left, px(360), labelWidth, px(255));
        optFarField->setGeometry(left + labelWidth + gap, px(360), farWidth, px(255));
        // QRect::right() is the last pixel inside the rectangle, so 1 is added to reach the edge
        // before the gap.
        optNearField->setGeometry(optFarField->geometry().right() + 1 + gap, px(360), nearWidth,
                                  px(255));
        return;
    }
    // The taller frame still fits between its neighbours: the frequency frame ends at 3255 and
    // this one runs from 3300 to 4395, above the Ok button at 4440.
    place(fraField, 240, 3300, 3975, 1095);
    lblField->setGeometry(left, px(300), labelWidth, px(255));
    optFarField->setGeometry(left, px(660), farWidth, px(255));
    optNearField->setGeometry(left + farWidth + 2 * gap, px(660), nearWidth, px(255));
}

// The output frame's column heads and its file rows start below the frame's title in this font;
// when they then reach the data file contents, that frame, the output frame and the window grow.
int frmFM::keepHeadsBelowTitle() {
    // How far the heads reach into the title: with the contents starting at pixel 20 and the heads
    // at 8, everything listed below moves down by 12.
    const int down = fraOutput->contentsRect().top() - lblFileNames->y();
    if (down <= 0) {
        return 0;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblFileNames, lblOutputSelect, chkPatternPlot, lblPatternPlotFileName,
             cmdPlotFileSelect, chkDataFile, lblDataFileName, cmdDataFileSelect}) {
        w->move(w->x(), w->y() + down);
    }
    const int gap = static_cast<int>(120 / twipsPerPixel(this));
    // Measures whether the moved Data File row, with two gaps below it, runs into the contents
    // frame. At 15 twips per pixel that frame starts at 104 and the row ends at 73 plus the shift:
    // a shift of 12 gives 85+16-104 = -3 and nothing grows, while a shift of 20 gives 5.
    const int spill = chkDataFile->geometry().bottom() + 1 + 2 * gap - fraDataFileContents->y();
    if (spill > 0) {
        fraDataFileContents->move(fraDataFileContents->x(), fraDataFileContents->y() + spill);
        fraOutput->resize(fraOutput->width(), fraOutput->height() + spill);
        // Only this growth is returned, not the shift of the rows, because the window needs more
        // height only when the output frame does.
        return spill;
    }
    return 0;
}

// Converts twips to pixels with the dialog's own scale and drops fractions. The position counts
// from the parent of w, whatever its depth in the dialog.
void frmFM::place(QWidget* w, int left, int top, int width, int height) {
    const double tpp = twipsPerPixel(this);
    w->setGeometry(static_cast<int>(left / tpp), static_cast<int>(top / tpp),
                   static_cast<int>(width / tpp), static_cast<int>(height / tpp));
}

// The label may show a shortened name without its default folder, so its text must never be read
// back as a file name. The full name stays in m_entries and appears as the tool tip; other code
// only asks whether the label is empty.
void frmFM::showName(QLabel* field, const QString& name, const QString& folder) {
    const QString shown = StripDefaultFolder(name, folder);
    field->setToolTip(name);
    field->setText(ShortenPathToWidth(
        shown, static_cast<int>(field->width() * twipsPerPixel(field)),
        [field](const QString& t) { return static_cast<double>(ScaledTextWidth(t, field)); }, 100));
}

void frmFM::loadControls() {
    // The toggled handlers still run while the controls are filled, but with this mark they open
    // no file choice and do not set m_changedByUser.
    m_loading = true;
    m_entries = LoadSweepSetupEntries(m_swrMode, m_is3D);
    const SweepSetupEntries& e = m_entries;
    cmdOk->setText(m_swrMode ? QStringLiteral("&Run") : QStringLiteral("&Ok"));
    // In SWR mode the output controls stay as they were built, and refresh() hides them.
    if (!m_swrMode) {
        optFSOn->setChecked(e.on);
        optFSOff->setChecked(!e.on);
        optNearField->setChecked(e.nearField);
        optFarField->setChecked(!e.nearField);
        chkPatternPlot->setChecked(e.patternPlot);
        chkDataFile->setChecked(e.dataFile);
        chkFieldStrengthTable->setChecked(e.fieldTable);
        chkSourceData->setChecked(e.sourceData);
        chkLoadData->setChecked(e.loadData);
        chkCurrents->setChecked(e.currents);
        chkPatternAnalysis->setChecked(e.patternAnalysis);
        showName(lblDataFileName, e.dataFileName, cfg().OF7Path);
        showName(lblPatternPlotFileName, e.plotFileName, cfg().EN7Path);
    }
    chkReadFromFile->setChecked(e.readFromFile);
    txtFStart->setText(e.startText);
    txtFStop->setText(e.stopText);
    txtFStep->setText(e.stepText);
    showName(lblFreqFileName, e.freqFileName, workFileNames().outputFolderNoSlash);
    m_loading = false;
}

void frmFM::refresh() {
    // refresh() can untick the source data box, whose toggled signal calls refresh() again. The
    // inner call ends here and the outer one finishes its work.
    if (m_refreshing) {
        return;
    }
    m_refreshing = true;
    // Any refresh outside loading counts as a change by the user. Code that refreshes without one
    // has to reset the mark afterwards, as the constructor does.
    if (!m_loading) {
        m_changedByUser = true;
    }
    const SweepSetupEntries e = entries();
    const bool nearBlocked =
        (GetEngineRestrictions(-1, QString(), QString())& restrict ::NearField) != 0;
    const SweepSetupEnabling en = SweepSetupEnablingFor(e, nearBlocked, curDesc().SourceKind == 1);
    fraFSLimits->setEnabled(en.limitsFrame);
    for (QWidget* w : {static_cast<QWidget*>(lblFStart), static_cast<QWidget*>(lblFStop),
                       static_cast<QWidget*>(lblFStep), static_cast<QWidget*>(txtFStart),
                       static_cast<QWidget*>(txtFStop), static_cast<QWidget*>(txtFStep)}) {
        w->setEnabled(en.limitBoxes);
    }
    chkReadFromFile->setEnabled(en.readFromFile);
    lblFreqFileNameLabel->setEnabled(en.freqFileName);
    lblFreqFileName->setEnabled(en.freqFileName);
    cmdFreqFileSelect->setEnabled(en.freqFileSelect);
    lblFreqFileSelect->setEnabled(en.freqFileSelect);
    cmdEditFSFile->setEnabled(en.editFile);
    // The frames are only ever hidden here and never shown again, which is enough because the mode
    // is fixed for the life of the dialog.
    if (en.hideOutputs) {
        fraDataFileContents->hide();
        fraField->hide();
        fraOutput->hide();
        fraFSOn->hide();
    } else {
        // The on/off choice is always usable, or a sweep that is switched off could not be
        // switched on again.
        for (QWidget* w : {static_cast<QWidget*>(lblFSOn), static_cast<QWidget*>(optFSOn),
                           static_cast<QWidget*>(optFSOff), static_cast<QWidget*>(fraFSOn)}) {
            w->setEnabled(true);
        }
        fraDataFileContents->setEnabled(en.contentsFrame);
        fraField->setEnabled(en.fieldFrame);
        fraOutput->setEnabled(en.outputFrame);
        for (QWidget* w : {static_cast<QWidget*>(optFarField), static_cast<QWidget*>(lblField),
                           static_cast<QWidget*>(chkDataFile), static_cast<QWidget*>(lblFileNames),
                           static_cast<QWidget*>(lblOutputSelect)}) {
            // One flag serves these controls of two frames, because the field frame, the output
            // frame and the data file box are all enabled exactly when the sweep is on.
            w->setEnabled(en.fieldFrame);
        }
        optNearField->setEnabled(en.nearField);
        chkPatternPlot->setEnabled(en.patternPlot);
        cmdPlotFileSelect->setEnabled(en.plotSelect);
        lblPatternPlotFileName->setEnabled(en.plotFileName);
        lblDataFileName->setEnabled(en.dataFileName);
        cmdDataFileSelect->setEnabled(en.dataSelect);
        chkFieldStrengthTable->setEnabled(en.fieldTable);
        chkLoadData->setEnabled(en.loadData);
        chkCurrents->setEnabled(en.currents);
        chkSourceData->setEnabled(en.sourceData);
        // With a plane wave the tick is removed as well as the box disabled, so that the dialog
        // does not show a choice which the store would drop.
        if (curDesc().SourceKind == 1) {
            chkSourceData->setChecked(false);
        }
        chkPatternAnalysis->setEnabled(en.patternAnalysis);
    }
    m_refreshing = false;
}

SweepSetupEntries frmFM::entries() const {
    // Starts from m_entries because the file names, the file count and the edited mark have no
    // control to be read from. Everything a control does hold is then overwritten, so the result
    // is current even between two refreshes.
    SweepSetupEntries e = m_entries;
    e.swrMode = m_swrMode;
    e.is3D = m_is3D;
    e.on = optFSOn->isChecked();
    e.nearField = optNearField->isChecked();
    e.patternPlot = chkPatternPlot->isChecked();
    e.dataFile = chkDataFile->isChecked();
    e.fieldTable = chkFieldStrengthTable->isChecked();
    e.sourceData = chkSourceData->isChecked();
    e.loadData = chkLoadData->isChecked();
    e.currents = chkCurrents->isChecked();
    e.patternAnalysis = chkPatternAnalysis->isChecked();
    e.readFromFile = chkReadFromFile->isChecked();
    e.startText = txtFStart->text();
    e.stopText = txtFStop->text();
    e.stepText = txtFStep->text();
    return e;
}

void frmFM::applySwrLayout() {
    // A maximised or minimised window keeps its layout, as a fixed size would work against that
    // state.
    if (windowState() != Qt::WindowNoState) {
        return;
    }
    const double tpp = twipsPerPixel(this);
    setFixedSize(static_cast<int>(4290 / tpp), static_cast<int>(4040 / tpp));
    setWindowTitle(AddInstanceSuffix(QStringLiteral("SWR Sweep Parameters")));
    // The frame and the buttons share the same edges: 120 on the left, and 120+3975 = 2880+1215 =
    // 4095 on the right.
    place(fraFSLimits, 120, 120, 3975, 2775);
    place(cmdOk, 1560, 3000, 1095, 495);
    place(cmdClear, 120, 3120, 1215, 255);
    place(cmdCancel, 2880, 3120, 1215, 255);
}

void frmFM::chooseFreqFile() {
    m_changedByUser = true;
    // The tick is set under m_loading so that the toggled handler does not open a second file
    // choice. When the handler itself called this method the box is already ticked and nothing is
    // sent.
    m_loading = true;
    chkReadFromFile->setChecked(true);
    m_loading = false;
    FileSpecArgs args;
    args.defaultFolder = workFileNames().outputFolder;
    args.helpTopic = QStringLiteral("sweeps.html#frequency-file");
    QString chosen = m_entries.freqFileName;
    // A cancelled choice is treated like an empty name. The choice works on a copy, so m_entries
    // still holds the earlier file.
    const QString name = GetFileSpec(chosen, args) ? chosen : QString();
    if (name.isEmpty()) {
        // After a cancel the tick stays if an earlier file is still named, and goes if there is
        // none to read from.
        if (lblFreqFileName->text().isEmpty()) {
            chkReadFromFile->setChecked(false);
        }
        refresh();
        return;
    }
    bool ok = false;
    bool edited = false;
    int32_t count = 0;
    TakeFreqSweepFile(name, ok, count, edited, m_swrMode);
    // The mark is only ever raised here: choosing a second file must not hide that one was edited
    // before, since the store uses it to decide whether the finished sweep is still valid.
    if (edited) {
        m_entries.freqFileEdited = true;
    }
    if (ok) {
        m_entries.freqFileName = name;
        m_entries.fileCount = count;
        showName(lblFreqFileName, name, workFileNames().outputFolderNoSlash);
    } else {
        // A file that is not accepted also drops the earlier name, unlike a cancel, so the tick is
        // removed with it.
        m_entries.freqFileName.clear();
        lblFreqFileName->clear();
        chkReadFromFile->setChecked(false);
    }
    refresh();
}

void frmFM::choosePlotFile() {
    m_changedByUser = true;
    m_loading = true;
    // Pressing the select button implies wanting the plots, so the box is ticked before the choice
    // opens; m_loading keeps its handler quiet.
    chkPatternPlot->setChecked(true);
    m_loading = false;
    FileSpecArgs args;
    args.save = true;
    args.defaultFolder = cfg().EN7Path;
    args.filter = QStringLiteral("Freq swp plot files (*.P#)|*.p1");
    args.withoutExtension = true;
    args.helpTopic = QStringLiteral("sweeps.html#frequency-sweep");
    QString chosen;
    if (GetFileSpec(chosen, args)) {
        // Only the base made from the chosen name is kept, and it is what the validation checks
        // and stores.
        m_entries.plotFileName = SweepPlotBase(chosen);
        showName(lblPatternPlotFileName, m_entries.plotFileName, cfg().EN7Path);
    } else if (lblPatternPlotFileName->text().isEmpty()) {
        chkPatternPlot->setChecked(false);
    }
    refresh();
}

void frmFM::chooseDataFile() {
    m_changedByUser = true;
    FileSpecArgs args;
    args.save = true;
    args.defaultFolder = cfg().OF7Path;
    args.helpTopic = QStringLiteral("sweeps.html#frequency-sweep");
    QString chosen;
    // Choosing a name replaces the old one. A cancel keeps it, and the box is unticked only when
    // no name was there at all.
    if (GetFileSpec(chosen, args)) {
        m_entries.dataFileName = chosen;
        showName(lblDataFileName, m_entries.dataFileName, cfg().OF7Path);
    } else if (lblDataFileName->text().isEmpty()) {
        chkDataFile->setChecked(false);
    }
    refresh();
}

void frmFM::editFreqFile() {
    sweepPort().editFileModal(m_entries.freqFileName);
    // Counts as edited as soon as the editor returns, whether or not the text was altered. The
    // name stays the same, so the name comparison at the store would not notice new frequencies;
    // the file itself is read again there.
    m_entries.freqFileEdited = true;
    m_changedByUser = true;
}

void frmFM::clearEntries() {
    if (!ConfirmClearSweepEntries()) {
        return;
    }
    // Comes before the controls are emptied, so that no refresh on the way meets the old file
    // names.
    ClearSweepEntries(m_entries);
    // Unticking the boxes one after another sends a toggle for each; under m_loading none of them
    // passes for the user's own.
    m_loading = true;
    optFSOff->setChecked(true);
    optFarField->setChecked(true);
    for (QCheckBox* c : {chkReadFromFile, chkPatternPlot, chkDataFile, chkFieldStrengthTable,
                         chkSourceData, chkLoadData, chkCurrents, chkPatternAnalysis}) {
        c->setChecked(false);
    }
    for (QLabel* l : {lblFreqFileName, lblPatternPlotFileName, lblDataFileName}) {
        l->clear();
    }
    for (QLineEdit* t : {txtFStart, txtFStop, txtFStep}) {
        // The start box is left empty here and does not fall back to the description's frequency,
        // as it can when the dialog is loaded.
        t->clear();
    }
    m_loading = false;
    refresh();
    m_changedByUser = true;
}

void frmFM::tryOk() {
    SweepSetupEntries e = entries();
    const SweepSetupOutcome out = ValidateAndStoreSweepSetup(e);
    // The validation works on a local copy and may change these two. They are taken back before
    // the test for errors, so that the next attempt starts from the current file count.
    m_entries.freqFileEdited = e.freqFileEdited;
    m_entries.fileCount = e.fileCount;
    // With errors the dialog stays open with all its entries, and the list shown through the port
    // tells what to mend.
    if (out.keepOpen) {
        return;
    }
    m_settingsChanged = out.settingsChanged;
    m_onOffChanged = out.onOffChanged;
    done(QDialog::Accepted);
}

void frmFM::cancel() {
    // Set before the dialog ends, because ShowFrequencySweepDialog reads it as soon as exec()
    // returns.
    m_cancelled = true;
    // The error list of an earlier Ok may still be open and would otherwise outlast the dialog it
    // belongs to.
    sweepSetupPort().closeErrorList();
    done(QDialog::Rejected);
}

void frmFM::reject() {
    // Escape closes only an unchanged dialog; closing the window counts as Cancel.
    if (!m_changedByUser) {
        // Goes through cancel() rather than the base class, so that the cancelled mark is set and
        // the error list closed.
        cancel();
    }
}

void frmFM::keyPressEvent(QKeyEvent* event) {
    // The shared key handling gets each key first and calls the same methods as the buttons. Only
    // a key it does not take goes on to QDialog.
    if (!DialogKeyPress(
            event, m_changedByUser, cmdCancel, [this] { tryOk(); }, [this] { cancel(); })) {
        QDialog::keyPressEvent(event);
    }
}

bool frmFM::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonDblClick)) {
        // Selecting waits until the event has been dealt with, because the line edit's own
        // handling of the click would otherwise undo it. With box as the context the call is
        // dropped if the box is destroyed first.
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    // In SWR mode Tab after the last limit goes straight to Run; the step is the last limit, so
    // Tab from the stop frequency still reaches it.
    if (box == txtFStep && m_swrMode && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab arrives as Key_Backtab and so still goes backwards.
        if (key->key() == Qt::Key_Tab) {
            SafeSetFocus(cmdOk);
            // Reporting the key as handled stops Qt from moving the focus on from Run.
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool left = mouse->button() == Qt::LeftButton;
        if (watched == chkPatternPlot || watched == chkDataFile || watched == chkReadFromFile) {
            // Remembers the button for the toggled signal, which follows on release. A press with
            // another button sets it to false, and the event itself still goes on to the check
            // box.
            m_leftMouseDown = left;
        } else if (left && static_cast<QWidget*>(watched)->isEnabled()) {
            // The Select buttons act on a left mouse press only, never on keys.
            if (watched == cmdFreqFileSelect) {
                chooseFreqFile();
                // The press is consumed, so the button never goes down and sends no clicked
                // signal; the choice has already been made by then.
                return true;
            }
            if (watched == cmdPlotFileSelect) {
                choosePlotFile();
                return true;
            }
            if (watched == cmdDataFileSelect) {
                chooseDataFile();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmFM::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_swrMode) {
        const CalcState& s = calcState();
        // Looks at the stored set-up and not at the boxes, where the start may be a substitute.
        // With 14, 14.35 and 0.05 stored, or a frequency file in use, the sweep can run at once
        // and Run gets the focus; with a step of 0 the focus stays where Qt puts it.
        if ((s.SweepOptions & sweepbit::FromFile) != 0 ||
            (s.SweepStartMHz > 0 && s.SweepStopMHz > 0 && s.SweepStepMHz > 0)) {
            SafeSetFocus(cmdOk);
        }
    }
}

// Runs the dialog modally on the stack and copies the three results out before it is destroyed.
// All of them are overwritten, whatever the caller had in them.
void frmFM::ShowFrequencySweepDialog(bool swrMode, bool& settingsChanged, bool& cancelled,
                                     bool& onOffChanged, bool is3D, QWidget* parent) {
    frmFM dialog(swrMode, is3D, parent);
    dialog.exec();
    cancelled = dialog.cancelled();
    settingsChanged = dialog.settingsChanged();
    onOffChanged = dialog.onOffChanged();
}
