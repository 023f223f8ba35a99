/*
 * Builds the loop dialog and keeps three ways of stating a loop's size in step while the user
 * types. One size is the driver, m_s.sizeKind, and only its box is enabled. A change of that box,
 * of the side count or of the driver goes through RecalcLoopSizes(), which derives the other two
 * sizes and rewrites their boxes. m_loading and m_updating keep such program-made text from being
 * taken as typing. The remaining boxes are read in validateEntries(). The constructor leaves the
 * boxes empty, so fill() must run before the form is shown.
 */
#include "geometry/ui/frmcreateloop.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/qualdata.h"
#include "common/vbconv.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/reporttexts.h"
#include "model/wiregauge.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmCreateLoop::frmCreateLoop(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmCreateLoop"));
    setProperty("helpContextId", 93);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Create Loop")));
    const Description& d = curDesc();
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    txtWireDiaGa = makeEntry(QStringLiteral("txtWireDiaGa"));
    txtSegsPerWire = makeEntry(QStringLiteral("txtSegsPerWire"));
    txtSides = makeEntry(QStringLiteral("txtSides"));
    grid->addWidget(txtWireDiaGa, 0, 0);
    grid->addWidget(new QLabel(d.DiaUnitText + QStringLiteral(" or ga."), this), 0, 1);
    grid->addWidget(txtSegsPerWire, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Segments/side"), this), 1, 1);
    grid->addWidget(txtSides, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Number of Sides"), this), 2, 1);
    const char* sizeCaptions[3] = {"Circumference", "Side Length", "Dia of Circum Cir"};
    auto* sizeGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        optLoopSize[k] = new QRadioButton(QString::fromLatin1(sizeCaptions[i]), this);
        optLoopSize[k]->setObjectName(QStringLiteral("optLoopSize%1").arg(i));
        sizeGroup->addButton(optLoopSize[k]);
        txtLoopSize[k] = makeEntry(QStringLiteral("txtLoopSize%1").arg(i));
        grid->addWidget(optLoopSize[k], 3 + i, 0);
        grid->addWidget(txtLoopSize[k], 3 + i, 1);
        grid->addWidget(new QLabel(d.LenUnitText, this), 3 + i, 2);
    }
    top->addLayout(grid);
    auto* axisBox = new QGroupBox(this);
    auto* axisRow = new QHBoxLayout(axisBox);
    auto* axisGroup = new QButtonGroup(this);
    const char* axisCaptions[3] = {"X (Vert Loop)", "Y (Vert Loop)", "Z (Horiz Loop)"};
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        optAxis[k] = new QRadioButton(QString::fromLatin1(axisCaptions[i]), axisBox);
        optAxis[k]->setObjectName(QStringLiteral("optAxis%1").arg(i + 1));
        axisGroup->addButton(optAxis[k]);
        axisRow->addWidget(optAxis[k]);
    }
    top->addWidget(axisBox);
    auto* orientBox = new QGroupBox(this);
    auto* orientRow = new QHBoxLayout(orientBox);
    for (int i = 0; i < 2; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // These two get their captions later from setOrientationCaptions(), because the wording
        // depends on the axis. They need no button group, since Qt makes radio buttons with the
        // same parent exclusive by default.
        optOrientation[k] = new QRadioButton(orientBox);
        optOrientation[k]->setObjectName(QStringLiteral("optOrientation%1").arg(i));
        orientRow->addWidget(optOrientation[k]);
    }
    top->addWidget(orientBox);
    auto* centre = new QHBoxLayout;
    centre->addWidget(new QLabel(QStringLiteral("Loop Center"), this));
    for (int i = 0; i < 3; ++i) {
        txtPos[static_cast<std::size_t>(i)] = makeEntry(QStringLiteral("txtPos%1").arg(i + 1));
        centre->addWidget(new QLabel(QString(QLatin1Char("XYZ"[i])), this));
        centre->addWidget(txtPos[static_cast<std::size_t>(i)]);
    }
    centre->addWidget(new QLabel(d.LenUnitText, this));
    top->addLayout(centre);
    auto* buttons = new QHBoxLayout;
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);
    top->addLayout(buttons);
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { tryClose(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cancelAndClose(); });

    connect(txtSides, &QLineEdit::textChanged, this, [this] {
        if (m_loading) {
            return;
        }
        // Unusable text or a count below 3 leaves -1 here, which validateEntries() refuses. Typing
        // 24 passes through that state: after the 2 the count is -1, after the 4 it is 24.
        m_s.v.sides = -1;
        const QualDataResult r = QualData(VVariant(txtSides->text()), QualDataType::Int32,
                                          QualBoundCode::AtLeast, VVariant(int32_t(3)));
        if (r.ok) {
            m_s.v.sides = CLng(r.result.toDouble());
        }
        // The driving size stays as entered and the other two are worked out again for the new
        // number of sides.
        RecalcLoopSizes(true);
    });
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        connect(txtLoopSize[k], &QLineEdit::textChanged, this, [this, i] {
            // RecalcLoopSizes() sets the text of the derived boxes, which fires this handler
            // again; m_updating stops that cycle.
            if (m_loading || m_updating) {
                return;
            }
            readSize(i);
            RecalcLoopSizes(true);
        });
        connect(optLoopSize[k], &QRadioButton::toggled, this, [this, i, k](bool on) {
            // Choosing another button fires toggled for the one going off as well as the one going
            // on, and only the latter carries the new choice.
            if (!on) {
                return;
            }
            if (!m_loading) {
                m_s.sizeKind = i;
                // No reread here: the new driver starts from the double in m_s.sizes, since its
                // box holds formatted text that may have lost digits.
                RecalcLoopSizes(false);
            }
            for (std::size_t j = 0; j < 3; ++j) {
                txtLoopSize[j]->setEnabled(j == k);
            }
        });
        connect(optAxis[k], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) {
                setEdited();
                setOrientationCaptions(i + 1);
            }
        });
    }
}

// Axis 3 is the horizontal loop, where no side can point down, so the captions name the +X
// direction instead. Any other value gets the upright wording.
void frmCreateLoop::setOrientationCaptions(int axis) {
    const bool upright = axis != 3;
    optOrientation[0]->setText(upright ? QStringLiteral("Side Down")
                                       : QStringLiteral("Side Toward +X"));
    optOrientation[1]->setText(upright ? QStringLiteral("Corner Down")
                                       : QStringLiteral("Corner Toward +X"));
}

void frmCreateLoop::readSize(int i) {
    const std::size_t k = static_cast<std::size_t>(i);
    // Set to -1 first, so that unusable text cannot leave the previous size in force.
    m_s.sizes[k] = -1;
    const QualDataResult r =
        QualData(VVariant(txtLoopSize[k]->text()), QualDataType::Single, QualBoundCode::Positive);
    if (r.ok) {
        // The entry is in the display unit and the stored size is the entry divided by the length
        // factor: with a factor of 2, a typed 10 is stored as 5.
        m_s.sizes[k] = SngToDbl(static_cast<float>(r.result.toDouble())) / curDesc().LenFactorDbl;
    }
}

// Derives the two other sizes from the driving one and shows them. With reread the driving size is
// first taken from its box; without it the stored value is used as it stands. m_updating must
// cover the whole method, because each setText() below fires textChanged.
void frmCreateLoop::RecalcLoopSizes(bool reread) {
    m_updating = true;
    if (reread) {
        readSize(m_s.sizeKind);
    }
    ConvertLoopSize(m_s.v.sides, m_s.sizeKind, m_s.sizes);
    setEdited();
    // The driving box is skipped, as setting its text during typing would replace what the user
    // wrote and move the cursor.
    for (int j = 0; j < 3; ++j) {
        if (j == m_s.sizeKind) {
            continue;
        }
        const double v = m_s.sizes[static_cast<std::size_t>(j)];
        txtLoopSize[static_cast<std::size_t>(j)]->setText(
            v > 0 ? FormatLength(static_cast<float>(v)) : QStringLiteral("?"));
    }
    m_updating = false;
}

// Loads the kept state and shows it with m_loading set, so that the handlers do not write
// half-filled boxes back into m_s. The loaded orientation (0 or 1), axis (1 to 3) and sizeKind (0
// to 2) index the button arrays directly and must lie in those ranges.
void frmCreateLoop::fill() {
    m_loading = true;
    m_s = LoadLoopValues();
    optOrientation[static_cast<std::size_t>(m_s.v.orientation)]->setChecked(true);
    optAxis[static_cast<std::size_t>(m_s.v.axis - 1)]->setChecked(true);
    // Called directly as well, because toggled does not fire when the axis button was already
    // checked.
    setOrientationCaptions(m_s.v.axis);
    optLoopSize[static_cast<std::size_t>(m_s.sizeKind)]->setChecked(true);
    for (std::size_t j = 0; j < 3; ++j) {
        txtLoopSize[j]->setEnabled(static_cast<int>(j) == m_s.sizeKind);
        txtLoopSize[j]->setText(FormatLength(static_cast<float>(m_s.sizes[j])));
        txtPos[j]->setText(FormatLength(m_s.v.centre[j]));
    }
    txtWireDiaGa->setText(FormatDiaOrGauge(m_s.v.wireDia, false));
    txtSegsPerWire->setText(QString::number(m_s.v.segsPerSide));
    txtSides->setText(QString::number(m_s.v.sides));
    m_loading = false;
    // Cleared last, since the axis handler calls setEdited() even while the form is loading.
    m_editPending = false;
    m_cancelled = false;
}

// Checks in a fixed order and stops at the first fault with a message. Side count and sizes are
// already in m_s from the handlers; the other boxes are parsed here. Fields are stored as they
// pass, so a refusal can leave earlier ones updated, and the next attempt parses them again.
bool frmCreateLoop::validateEntries() {
    auto fail = [this](const QString& text) {
        refuse(text, QStringLiteral("Create Loop Error"));
        return false;
    };
    if (m_s.v.sides < 3) {
        return fail(QStringLiteral("Loop must have at least three sides."));
    }
    // All three sizes must be usable, not just the driving one. The negated test also refuses a
    // NaN, which a plain s <= 0 would let through.
    for (double s : m_s.sizes) {
        if (!(s > 0)) {
            return fail(QStringLiteral("Invalid loop size specification."));
        }
    }
    QualDataResult r =
        QualData(VVariant(txtSegsPerWire->text()), QualDataType::Int32, QualBoundCode::Positive);
    if (!r.ok) {
        return fail(QStringLiteral("Segs per wire: ") + r.message);
    }
    m_s.v.segsPerSide = CLng(r.result.toDouble());
    bool ok = false;
    QString error;
    const float packed = ParseDiaOrGauge(txtWireDiaGa->text(), true, 0, ok, error);
    if (!ok) {
        return fail(QStringLiteral("Wire dia/gauge box: ") + error);
    }
    // Stored in the packed form that ParseDiaOrGauge() returns, which is also what fill() hands to
    // FormatDiaOrGauge().
    m_s.v.wireDia = packed;
    for (int i = 0; i < 3; ++i) {
        r = QualData(VVariant(txtPos[static_cast<std::size_t>(i)]->text()), QualDataType::Single,
                     QualBoundCode::None);
        if (!r.ok) {
            return fail(QString(QLatin1Char("XYZ"[i])) +
                        QStringLiteral(" position coordinate box: ") + r.message);
        }
        m_s.v.centre[static_cast<std::size_t>(i)] =
            static_cast<float>(r.result.toDouble()) / curDesc().LenFactor;
    }
    for (int i = 0; i < 3; ++i) {
        if (optAxis[static_cast<std::size_t>(i)]->isChecked()) {
            // The axis is counted from 1 while the buttons are counted from 0, so the Z button at
            // index 2 gives axis 3.
            m_s.v.axis = i + 1;
        }
    }
    m_s.v.orientation = optOrientation[1]->isChecked() ? 1 : 0;
    // The order of m_s.sizes is that of the size buttons: circumference, side length,
    // circumscribed diameter. The doubles are narrowed to float only here, after the conversions
    // are done.
    m_s.v.circumference = static_cast<float>(m_s.sizes[0]);
    m_s.v.side = static_cast<float>(m_s.sizes[1]);
    m_s.v.circumDia = static_cast<float>(m_s.sizes[2]);
    return true;
}

void frmCreateLoop::keepValues() {
    SaveLoopValues(m_s);
}

// Runs the dialog to its end and reports through the two references. v is overwritten even after a
// cancel, so the caller must look at cancelled before using it.
void frmCreateLoop::ShowCreateLoopDialog(LoopDialogValues& v, bool& cancelled, QWidget* parent) {
    frmCreateLoop form(parent);
    form.fill();
    form.exec();
    cancelled = form.cancelled();
    v = form.values();
}
