/*
 * Runs two modal dialogs that edit a transmission line: one for its impedance and velocity factor,
 * one for its length. In both, a Show function builds the form on the stack, calls fill() before
 * exec() and copies a result out only if the user didn't cancel. The forms compute into their own
 * m_new members, so the caller's values stay as they were after Cancel. Filling the widgets raises
 * the same signals as typing does: the first dialog masks them with m_loading, the second lets
 * them count as edits.
 */
#include "editors/ui/frmtldialogs.h"

#include "common/dialogport.h"
#include "common/numformat.h"
#include "editors/tldialogs.h"
#include "model/description.h"
#include "model/reporttexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The entry boxes and the Result labels share this one format, so a pair that was just filled in
// reads the same in both.
QString plainNumber(float v) {
    return FormatSigDigits(v, 0);
}

}  // namespace

// ---- Z0 and velocity factor ----------------------------------------------------------------

frmTLZ0VF::frmTLZ0VF(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmTLZ0VF"));
    setProperty("helpContextId", 180);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Transmission Line Z0, VF")));
    // touched() returns at once while this is set, so nothing is computed from controls that are
    // still being created.
    m_loading = true;
    auto* ways = new QButtonGroup(this);
    const char* captions[3] = {"&Direct Entry", "&Specify TL Type", "&Two Parallel Conductors"};
    const char* names[3] = {"optDirect", "optType", "optParallel"};
    for (int i = 0; i < 3; ++i) {
        m_opt[i] = new QRadioButton(QLatin1String(captions[i]), this);
        m_opt[i]->setObjectName(QLatin1String(names[i]));
        // The ids 0, 1 and 2 are the way numbers that chooseWay() takes, and they match the m_opt
        // order that UpdateTLZ0VFResult() tests.
        ways->addButton(m_opt[i], i);
    }
    m_txtZ0 = makeEntry(QStringLiteral("txtZ0"));
    m_txtVF = makeEntry(QStringLiteral("txtVF"));
    m_cboType = new QComboBox(this);
    m_cboType->setObjectName(QStringLiteral("cboTLType"));
    m_txtDia = makeEntry(QStringLiteral("txtDia"));
    m_txtSpacing = makeEntry(QStringLiteral("txtSpacing"));
    m_txtPVF = makeEntry(QStringLiteral("txtPVF"));
    m_lblUnits = new QLabel(this);
    m_lblZ0 = new QLabel(this);
    m_lblZ0->setObjectName(QStringLiteral("lblZ0"));
    m_lblVF = new QLabel(this);
    m_lblVF->setObjectName(QStringLiteral("lblVF"));
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(m_opt[0], 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Z0"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Vel. Factor"), this), 1, 1);
    grid->addWidget(m_txtZ0, 2, 0);
    grid->addWidget(m_txtVF, 2, 1);
    grid->addWidget(m_opt[1], 3, 0, 1, 3);
    grid->addWidget(m_cboType, 4, 0, 1, 2);
    grid->addWidget(m_opt[2], 5, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Wire Diameter"), this), 6, 0);
    grid->addWidget(new QLabel(QStringLiteral("Wire Spacing"), this), 6, 1);
    grid->addWidget(new QLabel(QStringLiteral("Vel. Fact. (opt.)"), this), 6, 2);
    grid->addWidget(m_txtDia, 7, 0);
    grid->addWidget(m_txtSpacing, 7, 1);
    grid->addWidget(m_txtPVF, 7, 2);
    grid->addWidget(m_lblUnits, 8, 0, 1, 3);
    auto* result = new QGroupBox(QStringLiteral("Result"), this);
    auto* rg = new QGridLayout(result);
    rg->addWidget(new QLabel(QStringLiteral("Z0"), result), 0, 0);
    rg->addWidget(new QLabel(QStringLiteral("Vel. Factor"), result), 0, 1);
    rg->addWidget(m_lblZ0, 1, 0);
    rg->addWidget(m_lblVF, 1, 1);
    grid->addWidget(result, 9, 0, 1, 3);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    // idClicked doesn't come from setChecked(), which is why fill() calls chooseWay(0) itself.
    // Switching the way counts as a change even when the computed pair stays equal, but unlike
    // touched() it leaves m_editPending alone.
    connect(ways, &QButtonGroup::idClicked, this, [this](int way) {
        chooseWay(way);
        if (!m_loading) {
            m_changed = true;
        }
    });
    for (QLineEdit* e : {m_txtZ0, m_txtVF, m_txtDia, m_txtSpacing, m_txtPVF}) {
        connect(e, &QLineEdit::textChanged, this, [this] { touched(); });
    }
    // The signal also comes from clear() and from the first addItem() in fill(), where m_loading
    // swallows it.
    connect(m_cboType, &QComboBox::currentIndexChanged, this, [this] { touched(); });
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { tryClose(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cancelAndClose(); });
    m_loading = false;
}

void frmTLZ0VF::fill(float z0, float vf, bool focusZ0) {
    // Setting the boxes fires textChanged, which would otherwise mark the pair as changed before
    // the user did anything.
    m_loading = true;
    m_cancelled = false;
    m_focusZ0 = focusZ0;
    m_opt[0]->setChecked(true);
    m_txtZ0->setText(plainNumber(z0));
    m_txtVF->setText(plainNumber(vf));
    m_lblZ0->setText(plainNumber(z0));
    m_lblVF->setText(plainNumber(vf));
    m_lblUnits->setText(QStringLiteral("(Diameter, Spacing in ") + curDesc().DiaUnitText +
                        QStringLiteral(".)"));
    // The list keeps the order of the table, since the combo index is what CableTypeZ0VF() is
    // given.
    m_cboType->clear();
    for (const CableType& c : CableTypeTable()) {
        m_cboType->addItem(QLatin1String(c.name));
    }
    m_cboType->setCurrentIndex(0);
    // With m_loading still set, this call just enables the right boxes and returns before it
    // computes or moves the focus.
    chooseWay(0);
    // The incoming pair stands as the result until a calculation succeeds; a failed one leaves it
    // in place.
    m_newZ0 = z0;
    m_newVF = vf;
    m_loading = false;
    m_changed = false;
    m_editPending = false;
}

// The inputs of the other ways are disabled but keep their text, so switching back brings up what
// was typed there.
void frmTLZ0VF::chooseWay(int way) {
    m_txtZ0->setEnabled(way == 0);
    m_txtVF->setEnabled(way == 0);
    m_cboType->setEnabled(way == 1);
    for (QLineEdit* e : {m_txtDia, m_txtSpacing, m_txtPVF}) {
        e->setEnabled(way == 2);
    }
    if (m_loading) {
        return;
    }
    // Silent, because the boxes of a way just chosen may still be empty.
    UpdateTLZ0VFResult(false);
    // For the two conductors the focus goes to the spacing, although the diameter box stands to
    // its left in the grid.
    QWidget* focus = way == 0   ? static_cast<QWidget*>(m_txtZ0)
                     : way == 1 ? static_cast<QWidget*>(m_cboType)
                                : static_cast<QWidget*>(m_txtSpacing);
    focus->setFocus();
}

void frmTLZ0VF::touched() {
    if (m_loading) {
        return;
    }
    // m_changed goes out to the caller, while m_editPending decides within the dialog what Escape
    // does. Neither compares values: typing a digit and deleting it again leaves both set.
    UpdateTLZ0VFResult(false);
    m_changed = true;
    m_editPending = true;
}

// The checked button picks the calculation, with direct entry as the fallback. The labels show
// whatever the calculation left in z0 and vf, which start at 0, but m_newZ0 and m_newVF are stored
// only on success. After a failure they still hold the last pair that worked, so a caller has to
// go by the return value.
bool frmTLZ0VF::UpdateTLZ0VFResult(bool show) {
    float z0 = 0;
    float vf = 0;
    QString message;
    bool ok = true;
    if (m_opt[1]->isChecked()) {
        CableTypeZ0VF(m_cboType->currentIndex(), z0, vf);
    } else if (m_opt[2]->isChecked()) {
        // The spacing goes in before the diameter, the reverse of their order on screen. Both are
        // strings, so the compiler wouldn't notice a swap.
        int32_t error = 0;
        ParallelWireZ0(m_txtSpacing->text(), m_txtDia->text(), m_txtPVF->text(), z0, vf, error,
                       message);
        ok = error == 0;
    } else {
        ok = DirectZ0VF(m_txtZ0->text(), m_txtVF->text(), z0, vf, message);
    }
    m_lblZ0->setText(plainNumber(z0));
    m_lblVF->setText(plainNumber(vf));
    if (ok) {
        m_newZ0 = z0;
        m_newVF = vf;
    } else if (show) {
        MsgBox(message, mb::OKOnly | mb::Exclamation);
    }
    return ok;
}

// Repeats the live calculation on the boxes as they stand, this time with its message if it fails.
bool frmTLZ0VF::validateEntries() {
    return UpdateTLZ0VFResult(true);
}

void frmTLZ0VF::showEvent(QShowEvent* event) {
    GeomDialogBase::showEvent(event);
    QLineEdit* box = m_focusZ0 ? m_txtZ0 : m_txtVF;
    // Posted to the event loop, so that it runs after the show handling has done its own focus
    // work. With box as the context object the call is dropped if the box is destroyed first.
    QTimer::singleShot(0, box, [box] {
        box->setFocus();
        box->selectAll();
    });
}

void ShowTLZ0VFDialog(float z0, float vf, float& newZ0, float& newVF, bool focusZ0, bool& changed,
                      bool& cancelled, QWidget* owner) {
    frmTLZ0VF form(owner);
    form.fill(z0, vf, focusZ0);
    form.exec();
    // changed may be true after a cancel too, and newZ0 and newVF aren't written then, so a caller
    // has to look at cancelled first.
    cancelled = form.cancelled();
    changed = form.changed();
    if (!cancelled) {
        newZ0 = form.newZ0();
        newVF = form.newVF();
    }
}

// ---- Length --------------------------------------------------------------------------------

frmTLLength::frmTLLength(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmTLLength"));
    setProperty("helpContextId", 180);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Transmission Line Length")));
    m_txtLength = makeEntry(QStringLiteral("txtLength"));
    m_optUnits = new QRadioButton(QStringLiteral("(&Units)"), this);
    m_optUnits->setObjectName(QStringLiteral("optUnits"));
    m_optDegrees = new QRadioButton(QStringLiteral("&Degrees"), this);
    m_optDegrees->setObjectName(QStringLiteral("optDegrees"));
    m_chkActual = new QCheckBox(QStringLiteral("&Actual Distance Between Ends"), this);
    m_chkActual->setObjectName(QStringLiteral("chkActual"));
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    auto* grid = new QGridLayout;
    grid->addWidget(m_txtLength, 0, 0, 2, 1);
    grid->addWidget(m_optUnits, 0, 1);
    grid->addWidget(m_optDegrees, 1, 1);
    grid->addWidget(m_chkActual, 2, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
    // Every change counts as an edit, the dialog's own filling included: Escape then goes to
    // Cancel rather than closing.
    auto edited = [this] { m_editPending = true; };
    connect(m_txtLength, &QLineEdit::textChanged, this, edited);
    // toggled also fires from setChecked(), so filling counts as an edit; clicked doesn't, so
    // filling never pulls the focus into the box.
    for (QRadioButton* o : {m_optUnits, m_optDegrees}) {
        connect(o, &QRadioButton::toggled, this, edited);
        connect(o, &QRadioButton::clicked, this, [this] {
            m_txtLength->setFocus();
            m_txtLength->selectAll();
        });
    }
    connect(m_chkActual, &QCheckBox::toggled, this, [this] {
        m_editPending = true;
        // Has to come before setFocus(), since a disabled box takes no focus.
        applyEnabling();
        if (!m_chkActual->isChecked()) {
            m_txtLength->setFocus();
            m_txtLength->selectAll();
        }
    });
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { tryClose(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cancelAndClose(); });
}

// The actual distance replaces a typed length, so the box and both unit buttons are off while it
// is checked. What they hold stays and comes back into use on unchecking.
void frmTLLength::applyEnabling() {
    const bool typed = !m_chkActual->isChecked();
    m_txtLength->setEnabled(typed);
    m_optUnits->setEnabled(typed);
    m_optDegrees->setEnabled(typed);
}

void frmTLLength::fill(float length, bool actualDistanceNotAllowed) {
    // Kept so that validateEntries() can tell a new length from the one the dialog opened with.
    m_length = length;
    m_unchanged = false;
    m_cancelled = false;
    // A stored 0 is the actual distance: it opens checked where it is allowed.
    m_chkActual->setChecked(!actualDistanceNotAllowed && length == 0);
    m_chkActual->setEnabled(!actualDistanceNotAllowed);
    // The sign carries the unit: 12.5 checks the length unit button, -90 checks degrees. A 0
    // checks degrees as well, which matters where the actual distance isn't allowed and the box
    // can be typed in.
    const bool units = length > 0;
    (units ? m_optUnits : m_optDegrees)->setChecked(true);
    m_optUnits->setText(curDesc().LenUnitText);
    m_txtLength->setText(plainNumber(ShownTLLength(length, !units)));
    // Called outright, because a check box that keeps its state emits no toggled signal and the
    // enabling would stay as it was.
    applyEnabling();
    m_txtLength->selectAll();
    m_editPending = true;
}

bool frmTLLength::validateEntries() {
    float stored = 0;
    QString message;
    if (!StoreTLLength(m_txtLength->text(), m_optDegrees->isChecked(), m_chkActual->isChecked(),
                       stored, message)) {
        MsgBox(message, mb::OKOnly);
        return false;
    }
    // Reached only when StoreTLLength() accepted the entry, so a refused one leaves the former
    // result in place.
    m_newLength = stored;
    // An exact comparison: an entry that is stored as the same float counts as unchanged even if
    // it was retyped.
    m_unchanged = stored == m_length;
    return true;
}

void frmTLLength::showEvent(QShowEvent* event) {
    GeomDialogBase::showEvent(event);
    // While the actual distance is checked the box is disabled, and the focus request does
    // nothing.
    QTimer::singleShot(0, m_txtLength, [this] {
        m_txtLength->setFocus();
        m_txtLength->selectAll();
    });
}

void ShowTLLengthDialog(float length, bool actualDistanceNotAllowed, float& newLength,
                        bool& unchanged, QWidget* owner) {
    frmTLLength form(owner);
    form.fill(length, actualDistanceNotAllowed);
    form.exec();
    // cancelled() has to be part of this: fill() sets m_unchanged to false, so a cancelled dialog
    // would otherwise pass for a new length.
    unchanged = form.cancelled() || form.unchanged();
    if (!unchanged) {
        newLength = form.newLength();
    }
}
