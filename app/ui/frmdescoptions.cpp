/*
 * Edits the description options in a tabbed dialog and reports to the caller what changed.
 * LoadDescOptions() supplies a view, from which the constructor decides what to hide or disable
 * and fill() sets the controls. On Ok, entries() gathers the raw control values and
 * ApplyDescOptions() judges them; a refusal keeps the dialog open, while success saves the window
 * position and open pages before closing. ShowDescOptions() runs all this modally and turns the
 * stored outcome into its output arguments.
 */
#include "app/ui/frmdescoptions.h"

#include "common/dialogport.h"
#include "common/formplacement.h"
#include "common/ui/formhelpers.h"
#include "common/ui/formposition.h"
#include "model/reporttexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Captions for field types 1 to 7, in that order, so type i uses entry i - 1. The & marks the Alt
// key letter, which should stay distinct among controls visible together.
const char* const kFieldCaptions[7] = {
    "&Total field only", "&Vert, Horiz, Total", "Vert, &Horiz", "RH, LH C&irc", "&RH Circ",
    "&LH Circ",          "Linear &Maj, Min"};

}  // namespace

frmDescOptions::frmDescOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDescOptions"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setProperty("helpContextId", 33);
    // The placement is saved with the remembered pages, and only after Ok.
    KeepOwnPlacement(this);
    // Loaded before any control is built, because the hiding further down, fill() and the choice
    // of pages all read it.
    m_view = LoadDescOptions();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("lblHeader"));
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    m_header->setFont(bold);
    m_header->setWordWrap(true);
    top->addWidget(m_header, 1);
    layout->addLayout(top);

    m_mainTabs = new QTabWidget(this);
    m_mainTabs->setObjectName(QStringLiteral("tabMain"));
    layout->addWidget(m_mainTabs);

    // General
    m_generalPage = new QWidget;
    auto* generalLayout = new QVBoxLayout(m_generalPage);
    auto* geometry = new QGroupBox(QStringLiteral("Tarvo Geometry Check"), m_generalPage);
    auto* geometryLayout = new QVBoxLayout(geometry);
    m_allowCalc = new QCheckBox(QStringLiteral("Allow calc if segment center &within another wire"),
                                geometry);
    m_allowCalc->setObjectName(QStringLiteral("chkAllowCalc"));
    geometryLayout->addWidget(m_allowCalc);
    geometryLayout->addWidget(
        new QLabel(QStringLiteral("(NEC-2 and -4; Always allowed with NEC-5)"), geometry));
    generalLayout->addWidget(geometry);
    generalLayout->addStretch();

    // Plot: Fields and 2D Misc
    m_plotPage = new QWidget;
    auto* plotLayout = new QVBoxLayout(m_plotPage);
    m_plotTabs = new QTabWidget(m_plotPage);
    m_plotTabs->setObjectName(QStringLiteral("tabPlot"));
    plotLayout->addWidget(m_plotTabs);

    auto* fieldsPage = new QWidget;
    auto* fieldsPageLayout = new QVBoxLayout(fieldsPage);
    auto* fields = new QGroupBox(QStringLiteral("Fields To Plot"), fieldsPage);
    fields->setObjectName(QStringLiteral("fraFields"));
    auto* grid = new QGridLayout(fields);
    // The three headings are kept as members because a ground wave renames the first and hides the
    // other two.
    m_fieldHeader = new QLabel(QStringLiteral("2D Far Field"), fields);
    m_header3D = new QLabel(QStringLiteral("3D Plot"), fields);
    m_headerTable = new QLabel(QStringLiteral("FF Table"), fields);
    QFont underlined = font();
    underlined.setUnderline(true);
    for (QLabel* l : {m_fieldHeader, m_header3D, m_headerTable}) {
        l->setFont(underlined);
    }
    grid->addWidget(m_fieldHeader, 0, 0);
    grid->addWidget(m_header3D, 0, 1);
    grid->addWidget(m_headerTable, 0, 2);
    auto* fieldGroup = new QButtonGroup(this);
    // i is the field type, the button id and the grid row, as row 0 holds the headings. The arrays
    // start at 0, hence i - 1: type 3 sits in grid row 3 and in m_fieldOptions[2].
    for (int i = 1; i <= 7; ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(kFieldCaptions[i - 1]), fields);
        option->setObjectName(QStringLiteral("optFFPol%1").arg(i));
        fieldGroup->addButton(option, i);
        auto* l3 = new QLabel(FieldType3DCaption(i), fields);
        auto* lt = new QLabel(FieldTypeTableCaption(i), fields);
        grid->addWidget(option, i, 0);
        grid->addWidget(l3, i, 1);
        grid->addWidget(lt, i, 2);
        m_fieldOptions[size_t(i - 1)] = option;
        m_labels3D[size_t(i - 1)] = l3;
        m_labelsTable[size_t(i - 1)] = lt;
        // clicked comes from the user's choice and not from setChecked(), so fill() sets the unit
        // text itself.
        connect(option, &QRadioButton::clicked, this,
                [this] { m_ringUnit->setText(QStringLiteral("dBref")); });
    }
    fieldsPageLayout->addWidget(fields);
    fieldsPageLayout->addStretch();
    m_plotTabs->addTab(fieldsPage, QStringLiteral("Fields"));

    auto* miscPage = new QWidget;
    auto* miscLayout = new QVBoxLayout(miscPage);
    auto* ring = new QGroupBox(QStringLiteral("Outer Ring"), miscPage);
    auto* ringLayout = new QHBoxLayout(ring);
    // These two exclude each other because they share the parent ring. The field type buttons have
    // another parent and a group of their own, so the two choices do not disturb one another.
    m_auto = new QRadioButton(QStringLiteral("&Automatic"), ring);
    m_auto->setObjectName(QStringLiteral("optAutomatic"));
    m_user = new QRadioButton(QStringLiteral("&User selected"), ring);
    m_user->setObjectName(QStringLiteral("optUserSelected"));
    m_ring = new QLineEdit(ring);
    m_ring->setObjectName(QStringLiteral("txtOuterRing"));
    m_ring->setMaximumWidth(80);
    m_ringUnit = new QLabel(QStringLiteral("dBref"), ring);
    ringLayout->addWidget(m_auto);
    ringLayout->addWidget(m_user);
    ringLayout->addWidget(m_ring);
    ringLayout->addWidget(m_ringUnit);
    ringLayout->addStretch();
    miscLayout->addWidget(ring);
    auto* range = new QGroupBox(QStringLiteral("Plot Range"), miscPage);
    range->setObjectName(QStringLiteral("fraPlotRange"));
    m_rangeFrame = range;
    auto* rangeLayout = new QGridLayout(range);
    m_startLabel = new QLabel(range);
    m_endLabel = new QLabel(range);
    m_start = new QLineEdit(range);
    m_start->setObjectName(QStringLiteral("txtStart"));
    m_end = new QLineEdit(range);
    m_end->setObjectName(QStringLiteral("txtEnd"));
    m_start->setMaximumWidth(80);
    m_end->setMaximumWidth(80);
    m_full = new QCheckBox(QStringLiteral("Full Range"), range);
    m_full->setObjectName(QStringLiteral("chkFullRange"));
    rangeLayout->addWidget(m_startLabel, 0, 0, Qt::AlignRight);
    rangeLayout->addWidget(m_start, 0, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("deg."), range), 0, 2);
    rangeLayout->addWidget(m_full, 0, 3);
    rangeLayout->addWidget(m_endLabel, 1, 0, Qt::AlignRight);
    rangeLayout->addWidget(m_end, 1, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("deg."), range), 1, 2);
    // The empty fifth column takes the spare width, which keeps the boxes and their units together
    // on the left.
    rangeLayout->setColumnStretch(4, 1);
    miscLayout->addWidget(range);
    auto* lin = new QHBoxLayout;
    lin->addWidget(new QLabel(QStringLiteral("Linear plot scale range"), miscPage));
    m_lin = new QLineEdit(miscPage);
    m_lin->setObjectName(QStringLiteral("txtLinScale"));
    m_lin->setMaximumWidth(80);
    lin->addWidget(m_lin);
    lin->addWidget(new QLabel(QStringLiteral("dB"), miscPage));
    lin->addWidget(new QLabel(QStringLiteral("(V. 5 plot style only)"), miscPage));
    lin->addStretch();
    miscLayout->addLayout(lin);
    miscLayout->addStretch();
    m_plotTabs->addTab(miscPage, QStringLiteral("2D Misc"));

    m_mainTabs->addTab(m_generalPage, QStringLiteral("General"));
    m_mainTabs->addTab(m_plotPage, QStringLiteral("Plot"));
    // Ok and Cancel stand at the top, yet are made last so that Tab reaches them after the
    // options.
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("cmdOk"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter in one of the text boxes triggers Ok.
    m_ok->setDefault(true);
    top->addWidget(m_ok);
    top->addWidget(m_cancel);

    // toggled also fires when code changes the check mark, unlike the clicked signals used for the
    // ring buttons below.
    connect(m_full, &QCheckBox::toggled, this, [this] { fullRangeClicked(); });
    connect(m_auto, &QRadioButton::clicked, this, [this] {
        m_ring->clear();
        m_ring->setEnabled(false);
    });
    // Choosing a user ring offers the text from UserOuterRingText(). When fill() checks this
    // button no click is sent, so the text from the loaded entries stays in the box.
    connect(m_user, &QRadioButton::clicked, this, [this] {
        m_ring->setEnabled(true);
        m_ring->setText(UserOuterRingText());
    });
    // setText() sends textChanged too, so m_filling keeps the values put in by fill() from
    // counting as the user's edits. Once set, m_anglesEdited stays set even if the old text is
    // typed back in.
    for (QLineEdit* box : {m_start, m_end}) {
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (!m_filling) {
                m_anglesEdited = true;
            }
        });
    }
    connect(m_ok, &QPushButton::clicked, this, [this] { apply(); });
    // Nothing is applied or saved on this path, so the window position and pages remembered
    // earlier stay as they were.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        reject();
    });

    // A ground wave offers the first three field types only.
    if (m_view.groundWave) {
        m_fieldHeader->setText(QStringLiteral("2D Gnd Wave"));
        m_header3D->hide();
        m_headerTable->hide();
        // Rows 1 to 3 lose just their 3D and table captions and keep their buttons. The rows below
        // are left to the next loop.
        for (int i = 1; i <= 3; ++i) {
            m_labels3D[size_t(i - 1)]->hide();
            m_labelsTable[size_t(i - 1)]->hide();
        }
    }
    // With visibleRows 3 this hides rows 4 to 7; with 7 it hides nothing. Hidden buttons still
    // exist, so fill() and entries() can go through all seven.
    for (int i = m_view.visibleRows + 1; i <= 7; ++i) {
        m_fieldOptions[size_t(i - 1)]->hide();
        m_labels3D[size_t(i - 1)]->hide();
        m_labelsTable[size_t(i - 1)]->hide();
    }
    fill();

    // Pages as last left: plot page x 10 + main page.
    const FormPlacement placement = RestoreFormPos(this, QString(), false, 2);
    // With nothing remembered, 12 opens main page 2 (Plot) and plot page 1 (Fields). A remembered
    // 21 gives General, with 2D Misc behind it. The clamps bring odd digits into range: 35 becomes
    // main page 2 and plot page 2. Tab indexes start at 0, hence the - 1 below.
    const int pages = placement.extra.value_or(12);
    const int mainPage = std::clamp(pages % 10, 1, 2);
    const int plotPage = std::clamp((pages / 10) % 10, 1, 2);
    m_plotTabs->setCurrentIndex(plotPage - 1);
    // Disabling the frame disables everything in it, and fullRangeClicked() cannot bring the angle
    // boxes back while the frame is off. entries() still reads their values.
    if (m_view.traceView || m_view.plot3D) {
        m_rangeFrame->setEnabled(false);
    }
    if (m_view.traceView) {
        // removeTab() does not delete the page, so m_allowCalc remains valid for entries(). The
        // remembered main page is not used in this case, as Plot is the one left.
        m_mainTabs->removeTab(m_mainTabs->indexOf(m_generalPage));
        m_mainTabs->setCurrentWidget(m_plotPage);
    } else {
        m_mainTabs->setCurrentIndex(mainPage - 1);
    }
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Description Options")));
}

// Copies m_view into the controls. m_filling must be true for as long as text is being set, and
// m_anglesEdited is cleared at the end so that editing is counted from here on.
void frmDescOptions::fill() {
    m_filling = true;
    const DescOptionsEntries& e = m_view.entries;
    m_allowCalc->setChecked(e.allowCalc);
    // A type outside 1 to 7 would index past the array. It checks no button, and entries() then
    // returns 0 unless the user picks one.
    if (e.fieldType >= 1 && e.fieldType <= 7) {
        m_fieldOptions[size_t(e.fieldType - 1)]->setChecked(true);
    }
    m_ringUnit->setText(QStringLiteral("dBref"));
    m_startLabel->setText(QStringLiteral("Start ") + m_view.angleWord);
    m_endLabel->setText(QStringLiteral("End ") + m_view.angleWord);
    if (e.userRing) {
        m_user->setChecked(true);
        m_ring->setEnabled(true);
        m_ring->setText(e.ringText);
    } else {
        m_auto->setChecked(true);
        m_ring->clear();
        m_ring->setEnabled(false);
    }
    m_start->setText(e.startText);
    m_end->setText(e.endText);
    m_full->setChecked(e.fullRange);
    // Called directly because toggled stays silent when setChecked() does not change the state, as
    // with a new, unchecked box and fullRange false.
    fullRangeClicked();
    m_lin->setText(e.linScaleText);
    m_header->setText(m_view.header);
    m_anglesEdited = false;
    m_filling = false;
}

void frmDescOptions::fullRangeClicked() {
    const bool partial = !m_full->isChecked();
    m_start->setEnabled(partial);
    m_end->setEnabled(partial);
}

// Collects the controls as they stand, with texts unparsed, since checking them is left to
// ApplyDescOptions(). fieldType is 0 when no button is checked.
DescOptionsEntries frmDescOptions::entries() const {
    DescOptionsEntries e;
    e.allowCalc = m_allowCalc->isChecked();
    e.fieldType = 0;
    for (int i = 1; i <= 7; ++i) {
        if (m_fieldOptions[size_t(i - 1)]->isChecked()) {
            e.fieldType = i;
        }
    }
    e.userRing = m_user->isChecked();
    e.ringText = m_ring->text();
    e.fullRange = m_full->isChecked();
    e.startText = m_start->text();
    e.endText = m_end->text();
    e.anglesEdited = m_anglesEdited;
    e.linScaleText = m_lin->text();
    return e;
}

// Packs the open pages into the number the constructor unpacks: 2D Misc has index 1, so with
// General open the result is (1 + 1) * 10 + 1 = 21. Once the General tab has been removed, the
// last digit is 2.
int frmDescOptions::pagesValue() const {
    const int mainPage = m_mainTabs->currentWidget() == m_generalPage ? 1 : 2;
    return (m_plotTabs->currentIndex() + 1) * 10 + mainPage;
}

// Returns false after a refusal, with the user's entries still in the controls for correction.
// m_outcome holds the latest attempt even if it failed, so it has meaning for a caller only
// together with the cancelled state.
bool frmDescOptions::apply() {
    m_outcome = ApplyDescOptions(entries());
    if (!m_outcome.ok) {
        MsgBox(m_outcome.message, mb::OKOnly | mb::Exclamation, QStringLiteral("Data Error"));
        return false;
    }
    m_cancelled = false;
    // Saved before accept(), while the dialog is still on screen.
    SaveFormPos(this, pagesValue());
    accept();
    return true;
}

void ShowDescOptions(bool& cancelled, int32_t& changed, bool& fieldTypeChanged,
                     bool& tableKindChanged) {
    frmDescOptions dlg(controlCenterWindow());
    RestoreFocus(nullptr);
    const int code = dlg.exec();
    // Both tests are needed: Esc rejects the dialog without going through the Cancel button's
    // handler, so there the exec() code is what tells.
    cancelled = dlg.cancelled() || code != QDialog::Accepted;
    const DescOptionsOutcome& o = dlg.outcome();
    // A cancelled dialog reports 0 and false throughout, whatever an earlier refused attempt left
    // in the outcome.
    changed = cancelled ? 0 : o.changed;
    fieldTypeChanged = !cancelled && o.fieldTypeChanged;
    tableKindChanged = !cancelled && o.tableKindChanged;
}
