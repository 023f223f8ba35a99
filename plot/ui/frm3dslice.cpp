/*
 * Asks which slice of a 3D pattern to show and at what fixed angle. The scroll bar works in steps
 * counted from 1 for zero degrees, so an angle is always step * (value - 1). A change of slice
 * type gives the bar a new range, a change of the bar rewrites the angle text, and choice() reads
 * both at the end. ChooseSlice runs the dialog and hands the choice over unless it was cancelled.
 */
#include "plot/ui/frm3dslice.h"

#include "common/mathhelpers.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/ui/dialogkeys.h"
#include "common/vbconv.h"
#include "model/plotangles.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

// The step must be positive, as it divides. At 5 degrees an elevation slice gets 1 .. 72, ending
// at 355, since 360 would repeat 0.
void SliceBarRange(bool azimuth, float step, bool freeSpace, int32_t& min, int32_t& max) {
    int32_t n90 = 0;
    int32_t n180 = 0;
    int32_t n270 = 0;
    GetQuadrantPoints(step, n90, n180, n270);
    if (!azimuth) {
        min = 1;
        max = CLng(360.0f / step + 1.0f) - 1;
        return;
    }
    max = n90;
    // At 5 degrees N90 is 19, so free space starts at 2 - 19 = -17, which is 5 * (-18) = -90
    // degrees.
    min = freeSpace ? 2 - n90 : 1;
}

// A step of zero or less, or NaN, is replaced by 5 before any range is computed from it.
Frm3DSlice::Frm3DSlice(float step, bool freeSpace, QWidget* parent)
    : QDialog(parent), m_step(step > 0 ? step : 5.0f), m_freeSpace(freeSpace) {
    setObjectName(QStringLiteral("frm3DSlice"));
    setProperty("helpContextId", 173);
    setWindowTitle(QStringLiteral("3D Slice Selection"));
    // Customised hints with a title but no system menu leave out the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* prompt =
        new QLabel(SplitAtPlaceholders(ExpandCharEscapes(MessageText(298))).value(0), this);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    auto* frame = new QGroupBox(QStringLiteral("Slice Type"), this);
    frame->setObjectName(QStringLiteral("frmSliceType"));
    auto* fl = new QHBoxLayout(frame);
    m_optEl = new QRadioButton(QStringLiteral("&Elevation"), frame);
    m_optEl->setObjectName(QStringLiteral("optEl"));
    m_optAz = new QRadioButton(QStringLiteral("&Azimuth"), frame);
    m_optAz->setObjectName(QStringLiteral("optAz"));
    fl->addWidget(m_optEl);
    fl->addWidget(m_optAz);
    layout->addWidget(frame);
    auto* grid = new QGridLayout;
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblAzElAngBearLbl"));
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("lblAzElBearAng"));
    m_min = new QLabel(this);
    m_min->setObjectName(QStringLiteral("lblMinAng"));
    m_max = new QLabel(this);
    m_max->setObjectName(QStringLiteral("lblMaxAng"));
    m_bar = new QScrollBar(Qt::Horizontal, this);
    m_bar->setObjectName(QStringLiteral("hsbAngle"));
    m_bar->setSingleStep(1);
    m_bar->setPageStep(5);
    grid->addWidget(m_caption, 0, 0);
    grid->addWidget(m_value, 0, 1);
    grid->addWidget(m_min, 1, 0);
    grid->addWidget(m_bar, 1, 1);
    grid->addWidget(m_max, 1, 2);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel = cancel;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // ChooseSlice reads m_cancelled and not the dialog's result. It starts as true, so closing in
    // any other way counts as cancelled.
    connect(ok, &QPushButton::clicked, this, [this] {
        m_cancelled = false;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        reject();
    });
    // Switching toggles both buttons; reacting only to the one turned on handles a switch once.
    connect(m_optEl, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            typeChanged();
        }
    });
    connect(m_optAz, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            typeChanged();
        }
    });
    connect(m_bar, &QScrollBar::valueChanged, this, [this] { angleChanged(); });
    m_optEl->setChecked(true);
    typeChanged();
    m_bar->setValue(m_bar->minimum());
    angleChanged();
    // Cleared last, so that the signals and calls of the set-up above do not count as a user's
    // change.
    m_loading = false;
}

void Frm3DSlice::keyPressEvent(QKeyEvent* event) {
    // Keys that DialogKeyPress does not take go on to QDialog.
    if (!DialogKeyPress(
            event, m_changed, m_cancel,
            [this] {
                m_cancelled = false;
                accept();
            },
            [this] {
                m_cancelled = true;
                reject();
            })) {
        QDialog::keyPressEvent(event);
    }
}

// The caption names the angle that stays fixed, which is the elevation for an azimuth slice and
// the reverse.
void Frm3DSlice::typeChanged() {
    const bool az = m_optAz->isChecked();
    m_caption->setText(
        az ? QStringLiteral("Elevation Angle")
           : (cfg().Bear ? QStringLiteral("Azimuth Bearing") : QStringLiteral("Azimuth Angle")));
    int32_t lo = 1;
    int32_t hi = 1;
    SliceBarRange(az, m_step, m_freeSpace, lo, hi);
    // The bar keeps its value where the new range allows (clamped into it).
    m_bar->setRange(lo, hi);
    m_min->setText(FormatSigDigits(m_step * static_cast<float>(lo - 1), 7));
    m_max->setText(FormatSigDigits(m_step * static_cast<float>(hi - 1), 7));
    // setRange signals only when the value had to move, and the angle text must be refreshed in
    // either case.
    angleChanged();
}

float Frm3DSlice::displayedAngle() const {
    return m_step * static_cast<float>(m_bar->value() - 1);
}

void Frm3DSlice::angleChanged() {
    m_value->setText(FormatSigDigits(displayedAngle(), 7));
    // Once set it stays set, even if the user returns to the first angle.
    m_changed = m_changed || !m_loading;
}

// Only the azimuth of an elevation slice can need converting; an elevation is returned as
// displayed.
SliceChoice Frm3DSlice::choice() const {
    SliceChoice c;
    if (m_optAz->isChecked()) {
        c.letter = QStringLiteral("A");
        c.fixedAngle = displayedAngle();
    } else {
        c.letter = QStringLiteral("E");
        // A displayed bearing is stored as an azimuth.
        c.fixedAngle = cfg().Bear ? AzToBearing(displayedAngle(), false, false) : displayedAngle();
    }
    return c;
}

// When cancelled, the caller's choice is left untouched.
bool ChooseSlice(float step, bool freeSpace, SliceChoice& choice) {
    Frm3DSlice dlg(step, freeSpace);
    dlg.exec();
    if (dlg.cancelled()) {
        return false;
    }
    choice = dlg.choice();
    return true;
}
