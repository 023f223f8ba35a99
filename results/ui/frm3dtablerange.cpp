/*
 * Lets the user choose the slice type and angle range for a 3-D far field table. The scroll bars
 * hold point numbers, not angles; angleOf turns them into degrees with the active pattern step,
 * and sliceTypeChanged resets their limits whenever the slice type changes. Each way of closing
 * the dialog goes through finish, after which GetTableRange copies the choices out. A flag set
 * during construction keeps the initial settings from counting as edits by the user.
 */
#include "results/ui/frm3dtablerange.h"

#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/ui/dialogkeys.h"
#include "common/vvariant.h"
#include "model/description.h"
#include "model/plotangles.h"
#include "model/reporttexts.h"
#include "results/ioncapfile.h"
#include "state/patternlayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kSliceTypeKey = QStringLiteral("3DTableSliceType");

// Positions count from 1, so position 1 is 0 degrees. At a step of 5, position 3 is 10 degrees and
// position -17 is -90.
float angleOf(int value) {
    return static_cast<float>(value - 1) * patternView().ActiveStep;
}

}  // namespace

// The signals are connected before the initial values are set, so the handlers already run during
// construction. m_initialising has to stay true until the last of these settings, or the dialog
// would open marked as edited.
frm3DTableRange::frm3DTableRange(bool hideIONCAP, QWidget* parent) : CancellableDialog(parent) {
    setObjectName(QStringLiteral("frm3DTableRange"));
    setProperty("helpContextId", 51);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("3D Far Field Table")));
    auto* top = new QVBoxLayout(this);
    auto* prompt =
        new QLabel(QStringLiteral("Select whether to organize the data in azimuth or ") +
                       QStringLiteral("elevation 'slices', and what range of angles in ") +
                       QStringLiteral("each 'slice' to include in the table."),
                   this);
    prompt->setWordWrap(true);
    top->addWidget(prompt);
    auto* kind = new QGroupBox(QStringLiteral("Organize Data As"), this);
    auto* kl = new QVBoxLayout(kind);
    m_optEl = new QRadioButton(QStringLiteral("&Elevation Slices"), kind);
    m_optAz = new QRadioButton(QStringLiteral("&Azimuth Slices"), kind);
    kl->addWidget(m_optEl);
    kl->addWidget(m_optAz);
    top->addWidget(kind);
    m_range = new QGroupBox(this);
    auto* rl = new QGridLayout(m_range);
    m_full = new QCheckBox(QStringLiteral("&Full Range"), m_range);
    m_min = new QScrollBar(Qt::Horizontal, m_range);
    m_max = new QScrollBar(Qt::Horizontal, m_range);
    for (QScrollBar* b : {m_min, m_max}) {
        b->setSingleStep(1);
        b->setPageStep(5);
    }
    m_minText = new QLabel(m_range);
    m_maxText = new QLabel(m_range);
    m_minLimit = new QLabel(m_range);
    m_maxLimit = new QLabel(m_range);
    rl->addWidget(m_full, 0, 0, 1, 3);
    rl->addWidget(m_minLimit, 1, 0);
    rl->addWidget(m_min, 1, 1);
    rl->addWidget(m_minText, 1, 2);
    rl->addWidget(new QLabel(QStringLiteral("To"), m_range), 2, 1, Qt::AlignCenter);
    rl->addWidget(m_maxLimit, 3, 0);
    rl->addWidget(m_max, 3, 1);
    rl->addWidget(m_maxText, 3, 2);
    top->addWidget(m_range);
    auto* buttons = new QHBoxLayout;
    m_ioncap = new QPushButton(QStringLiteral("Write IONCAP/VOACAP File"), this);
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Without auto-default, QDialog does not pick one of these buttons for the Enter key; keys are
    // left to keyPressEvent.
    for (QPushButton* b : {m_ioncap, m_ok, m_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);
    m_ioncap->setVisible(!hideIONCAP);

    // One connection serves both radio buttons: they exclude each other, so choosing either one
    // toggles this one.
    connect(m_optAz, &QRadioButton::toggled, this, [this] { sliceTypeChanged(); });
    connect(m_min, &QScrollBar::valueChanged, this, [this] {
        showAngles();
        // Leaves the flag as it is during construction and sets it on any later change.
        m_edited = !m_initialising || m_edited;
    });
    connect(m_max, &QScrollBar::valueChanged, this, [this] {
        showAngles();
        m_edited = !m_initialising || m_edited;
    });
    // Ticking moves both bars to their ends before disabling them, so the range can be read from
    // the bars without asking about this box. Unticking leaves them at the ends and enables them
    // again.
    connect(m_full, &QCheckBox::toggled, this, [this](bool full) {
        if (full) {
            m_min->setValue(m_min->minimum());
            m_max->setValue(m_max->maximum());
        }
        for (QWidget* w : std::initializer_list<QWidget*>{m_min, m_max, m_minText, m_maxText}) {
            w->setEnabled(!full);
        }
        m_edited = !m_initialising || m_edited;
    });
    connect(m_ioncap, &QPushButton::clicked, this, [] { WriteIONCAPFile(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { finish(false); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(true); });

    // Elevation is the default, and any stored value other than "A" selects it too.
    const bool az =
        GetSettingsValue(kSliceTypeKey, VVariant(QStringLiteral("E"))) == QLatin1String("A");
    (az ? m_optAz : m_optEl)->setChecked(true);
    // Needed because selecting elevation does not toggle the azimuth button, which starts
    // unchecked, and so would not set up the limits. Full Range is ticked only afterwards, once
    // the bars have their real ends.
    sliceTypeChanged();
    m_full->setChecked(true);
    m_initialising = false;
}

// Takes the slice type from the buttons and rebuilds title, limits and labels for it. Elevation
// slices are chosen by azimuth and azimuth slices by elevation, so each title names the other
// angle. Of the counts fetched, only na and n90 are used.
void frm3DTableRange::sliceTypeChanged() {
    m_sliceType = m_optAz->isChecked() ? QStringLiteral("A") : QStringLiteral("E");
    const QString ground = curDesc().DescRecord.GroundLetter.text();
    int32_t na = 0, b = 0, c = 0, n = 0, d = 0, n90 = 0, n180 = 0, n270 = 0;
    GetPatternPointCounts(true, patternView().ActiveStep, ground, m_sliceType, na, b, c, n, d, 0, 0,
                          n90, n180, n270);
    int lo = 1;
    // The last azimuth point is left out. If na is 73 at a step of 5, the bar ends at 72, or 355
    // degrees, and does not offer 360 beside 0.
    int hi = na - 1;
    if (m_sliceType == QLatin1String("E")) {
        m_range->setTitle(cfg().Bear ? QStringLiteral("Azimuth Bearing Range")
                                     : QStringLiteral("Azimuth Angle Range"));
    } else {
        // Elevations: from the horizon up over ground, from straight down in free space.
        hi = n90;
        // Mirrors the upper limit about position 1, which is 0 degrees. With n90 at 19 and a step
        // of 5, the range runs from -17 to 19, or -90 to 90 degrees.
        lo = ground == QLatin1String("F") ? 2 - n90 : 1;
        m_range->setTitle(QStringLiteral("Elevation Angle Range"));
    }
    for (QScrollBar* bar : {m_min, m_max}) {
        // The range must be set before the values, as a scroll bar clamps its value to the current
        // range. The larger of lo and hi keeps the range from being inverted.
        bar->setRange(lo, std::max(lo, hi));
    }
    // Both bars go to the ends of the new range, so a ticked Full Range remains true after a
    // change of slice type.
    m_min->setValue(lo);
    m_max->setValue(std::max(lo, hi));
    m_minLimit->setText(GeneralFormSng(angleOf(lo)));
    m_maxLimit->setText(GeneralFormSng(angleOf(std::max(lo, hi))));
    // The bars emit no signal when a value stays the same, so the angle texts are refreshed here
    // in any case.
    showAngles();
    if (!m_initialising) {
        m_edited = true;
    }
}

void frm3DTableRange::showAngles() {
    m_minText->setText(GeneralFormSng(angleOf(m_min->value())));
    m_maxText->setText(GeneralFormSng(angleOf(m_max->value())));
}

// The bars move independently and may cross. With the first at 30 degrees and the second at 10,
// this gives 10 and maxAngle gives 30.
float frm3DTableRange::minAngle() const {
    return std::min(angleOf(m_min->value()), angleOf(m_max->value()));
}

float frm3DTableRange::maxAngle() const {
    return std::max(angleOf(m_min->value()), angleOf(m_max->value()));
}

// Common end for the buttons and keys. The dialog is hidden and pending events are processed
// before the modal loop ends, so it can leave the screen before the caller goes on. The slice type
// is stored only when the choice is accepted.
void frm3DTableRange::finish(bool cancelled) {
    m_cancelled = cancelled;
    hide();
    QApplication::processEvents();
    if (!cancelled) {
        SetSettingsValue(kSliceTypeKey, VVariant(m_sliceType));
    }
    if (cancelled) {
        reject();
    } else {
        accept();
    }
}

// DialogKeyPress gets the key first, along with the edited flag and both ways to finish. QDialog
// sees only the keys it does not take.
void frm3DTableRange::keyPressEvent(QKeyEvent* event) {
    if (!DialogKeyPress(
            event, m_edited, m_cancel, [this] { finish(false); }, [this] { finish(true); })) {
        QDialog::keyPressEvent(event);
    }
}

// Blocks until the dialog closes. On cancel only cancelled is written; sliceType and both angles
// keep the caller's values.
void GetTableRange(QString& sliceType, bool& cancelled, float& minAngle, float& maxAngle,
                   bool hideIONCAP) {
    frm3DTableRange dialog(hideIONCAP);
    dialog.exec();
    cancelled = dialog.cancelled();
    if (!cancelled) {
        sliceType = dialog.sliceType();
        minAngle = dialog.minAngle();
        maxAngle = dialog.maxAngle();
    }
}
