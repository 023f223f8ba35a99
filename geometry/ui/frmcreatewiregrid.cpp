/*
 * Collects corners, spacings, diameters and options of a wire grid or box, checks them as they
 * change and builds the wires once they are accepted. Option handlers write to m_s and call
 * RequestGridRefresh(); the refresh reads the boxes into m_g, sets m_errorCode and shows the wire
 * count or a fault. validateEntries() relies on that last result without reading the boxes again,
 * so a change that affects the check must end in a refresh. m_g holds spacings and diameters
 * independent of the chosen unit, so changing the unit only rewrites text. m_loading and
 * m_updating hold back refreshes during program-made changes.
 */
#include "geometry/ui/frmcreatewiregrid.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/ui/formhelpers.h"
#include "common/vbconv.h"
#include "geometry/geomports.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/reporttexts.h"
#include "model/wiregauge.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Names and colours are both indexed by the side number, 0 to 2, and must stay in the same order.
const char* const kSideNames[3] = {"Side A", "Side B", "Side C"};
const Qt::GlobalColor kSideColors[3] = {Qt::red, Qt::darkGreen, Qt::blue};

// Used for the picture as well as for the spacing and diameter rows, so that a side has the same
// name and colour in each place.
QLabel* sideLabel(int side, QWidget* parent) {
    auto* l = new QLabel(QLatin1String(kSideNames[side]), parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kSideColors[side]);
    l->setPalette(p);
    return l;
}

// Unusable text counts as 0, so lengths can be worked out while an entry is half typed. It reports
// no fault; ValidateGridEntries() does the strict check of the same boxes.
float lenientValue(const QString& text) {
    const QualDataResult r = QualData(VVariant(text), QualDataType::Single, QualBoundCode::None);
    return r.ok ? static_cast<float>(r.result.toDouble()) : 0.0f;
}

// A positive single-precision number as typed.
bool positiveSingle(const QString& text, float& value) {
    const QualDataResult r =
        QualData(VVariant(text), QualDataType::Single, QualBoundCode::Positive);
    // value is set to 0 on failure, so the caller never sees an undefined number.
    value = r.ok ? static_cast<float>(r.result.toDouble()) : 0.0f;
    return r.ok;
}

// A whole number of at least one as typed (0.1 rounds to no segment at all).
bool positiveWhole(const QString& text, int32_t& value) {
    const QualDataResult r = QualData(VVariant(text), QualDataType::Int32, QualBoundCode::Positive);
    value = r.ok ? CLng(r.result.toDouble()) : 0;
    return r.ok && value >= 1;
}

float vecLen(const Vec3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace

// Builds the widgets, then connects them. Nothing is loaded here, so fill() must run before the
// form is shown.
frmCreateWireGrid::frmCreateWireGrid(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmCreateWireGrid"));
    setProperty("helpContextId", 197);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Create Wire Grid")));
    const QString unitName = UnitsName();
    auto* top = new QVBoxLayout(this);

    // Corners around the picture: C1 top left, C2 top right, C3 below on the left.
    auto* corners = new QGridLayout;
    const char* cornerCaptions[3] = {"Common Corner", "Side A Corner", "Side B Corner"};
    std::array<QGroupBox*, 3> cornerBoxes{};
    for (int c = 0; c < 3; ++c) {
        const std::size_t k = static_cast<std::size_t>(c);
        cornerBoxes[k] = new QGroupBox(QLatin1String(cornerCaptions[c]), this);
        auto* g = new QGridLayout(cornerBoxes[k]);
        txtX[k] = makeEntry(QStringLiteral("txtX%1").arg(c + 1));
        txtY[k] = makeEntry(QStringLiteral("txtY%1").arg(c + 1));
        txtZ[k] = makeEntry(QStringLiteral("txtZ%1").arg(c + 1));
        const std::array<QLineEdit*, 3> boxes{txtX[k], txtY[k], txtZ[k]};
        for (int a = 0; a < 3; ++a) {
            g->addWidget(new QLabel(QString(QLatin1Char("XYZ"[a])), cornerBoxes[k]), a, 0);
            g->addWidget(boxes[static_cast<std::size_t>(a)], a, 1);
            boxes[static_cast<std::size_t>(a)]->setMaximumWidth(90);
        }
    }
    auto* picture = new QWidget(this);
    auto* pic = new QGridLayout(picture);
    auto* sideA = sideLabel(0, picture);
    pic->addWidget(sideA, 0, 1, Qt::AlignHCenter);
    auto* sideB = sideLabel(1, picture);
    pic->addWidget(sideB, 2, 0, Qt::AlignVCenter);
    auto* fraGrid = new QFrame(picture);
    fraGrid->setFrameShape(QFrame::Box);
    fraGrid->setMinimumSize(150, 90);
    auto* inner = new QVBoxLayout(fraGrid);
    inner->addWidget(new QLabel(QStringLiteral("GRID"), fraGrid), 0, Qt::AlignCenter);
    pic->addWidget(fraGrid, 2, 1);
    // Row and column in the picture for each check box. The index matches m_s.edges: 0 top, 1
    // bottom, 2 left, 3 right.
    const int spots[4][2] = {{1, 1}, {3, 1}, {2, 0}, {2, 2}};
    for (int i = 0; i < 4; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        chkInclEdgeWires[k] = new QCheckBox(QStringLiteral("IEW"), picture);
        chkInclEdgeWires[k]->setObjectName(QStringLiteral("chkInclEdgeWires%1").arg(i));
        const Qt::Alignment align = i < 2 ? Qt::AlignHCenter : Qt::AlignVCenter;
        pic->addWidget(chkInclEdgeWires[k], spots[i][0], spots[i][1], align);
    }
    // The left check box shares its cell with the side label.
    pic->removeWidget(sideB);
    auto* left = new QVBoxLayout;
    left->addWidget(sideB);
    left->addWidget(chkInclEdgeWires[2]);
    pic->addLayout(left, 2, 0);
    // Tab goes round the picture as it reads: top, left, right, bottom.
    SetTabChain(
        {chkInclEdgeWires[0], chkInclEdgeWires[2], chkInclEdgeWires[3], chkInclEdgeWires[1]});
    corners->addWidget(cornerBoxes[0], 0, 0);
    // Spans two rows, so that the third corner fits below the first one on the left.
    corners->addWidget(picture, 0, 1, 2, 1);
    corners->addWidget(cornerBoxes[1], 0, 2);
    corners->addWidget(cornerBoxes[2], 1, 0);
    auto* lblUnits = new QLabel(QStringLiteral("All coordinates in ") + unitName.toLower(), this);
    lblUnits->setObjectName(QStringLiteral("lblUnits"));
    corners->addWidget(lblUnits, 1, 2);
    top->addLayout(corners);
    auto* iewRow = new QHBoxLayout;
    iewRow->addWidget(new QLabel(QStringLiteral("IEW = Include End Wires for this side"), this));
    iewRow->addStretch();
    chkCreateBox = new QCheckBox(QStringLiteral("Create Box"), this);
    chkCreateBox->setObjectName(QStringLiteral("chkCreateBox"));
    iewRow->addWidget(chkCreateBox);
    top->addLayout(iewRow);

    auto* sideRow = new QHBoxLayout;
    auto* fraSpacing = new QGroupBox(QStringLiteral("Grid Spacing"), this);
    auto* sp = new QGridLayout(fraSpacing);
    chkDefaultSp = new QCheckBox(QStringLiteral("0.1 Wavelength"), fraSpacing);
    chkDefaultSp->setObjectName(QStringLiteral("chkDefaultSp"));
    sp->addWidget(chkDefaultSp, 0, 0, 1, 2);
    auto* fraDia = new QGroupBox(QStringLiteral("Wire Diameter"), this);
    auto* dg = new QGridLayout(fraDia);
    chkDefaultDia = new QCheckBox(QStringLiteral("Spacing / Pi"), fraDia);
    chkDefaultDia->setObjectName(QStringLiteral("chkDefaultDia"));
    dg->addWidget(chkDefaultDia, 0, 0, 1, 2);
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        lblSpacing[k] = sideLabel(i, fraSpacing);
        txtSpacing[k] = makeEntry(QStringLiteral("txtSpacing%1").arg(i + 1));
        sp->addWidget(lblSpacing[k], i + 1, 0);
        sp->addWidget(txtSpacing[k], i + 1, 1);
        lblDia[k] = sideLabel(i, fraDia);
        txtDia[k] = makeEntry(QStringLiteral("txtDia%1").arg(i + 1));
        dg->addWidget(lblDia[k], i + 1, 0);
        dg->addWidget(txtDia[k], i + 1, 1);
    }
    auto* spUnits = new QButtonGroup(this);
    // The position plus one is the value of m_s.spacingUnit: 1 for the length unit, 2 for
    // wavelengths, 3 for the total number of segments along a side.
    const QString spCaptions[3] = {unitName, QStringLiteral("Wavelengths"),
                                   QStringLiteral("Tot segs")};
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        optSpacingUnits[k] = new QRadioButton(spCaptions[i], fraSpacing);
        optSpacingUnits[k]->setObjectName(QStringLiteral("optSpacingUnits%1").arg(i + 1));
        spUnits->addButton(optSpacingUnits[k]);
        sp->addWidget(optSpacingUnits[k], i + 1, 2);
    }
    auto* diaUnits = new QButtonGroup(this);
    // The position plus one is m_s.diaUnit: 1 for the diameter unit, 2 for wavelengths.
    const QString diaCaptions[2] = {DiaUnitsName(), QStringLiteral("Wavelengths")};
    for (int i = 0; i < 2; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        optDiaUnits[k] = new QRadioButton(diaCaptions[i], fraDia);
        optDiaUnits[k]->setObjectName(QStringLiteral("optDiaUnits%1").arg(i + 1));
        diaUnits->addButton(optDiaUnits[k]);
        dg->addWidget(optDiaUnits[k], i + 1, 2);
    }
    sideRow->addWidget(fraSpacing);
    sideRow->addWidget(fraDia);
    top->addLayout(sideRow);

    fraBox = new QGroupBox(QStringLiteral("Box Parameters"), this);
    auto* bx = new QGridLayout(fraBox);
    bx->addWidget(new QLabel(QStringLiteral("Box Depth"), fraBox), 0, 0);
    txtDepth = makeEntry(QStringLiteral("txtDepth"));
    bx->addWidget(txtDepth, 0, 1);
    bx->addWidget(new QLabel(unitName, fraBox), 0, 2);
    bx->addWidget(new QLabel(QStringLiteral("Second Plane Relative Location"), fraBox), 1, 0);
    auto* planeGroup = new QButtonGroup(this);
    const char* planeCaptions[2] = {"Out of Page", "Into Page"};
    for (int i = 0; i < 2; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        optSecPlaneLoc[k] = new QRadioButton(QLatin1String(planeCaptions[i]), fraBox);
        optSecPlaneLoc[k]->setObjectName(QStringLiteral("optSecPlaneLoc%1").arg(i + 1));
        planeGroup->addButton(optSecPlaneLoc[k]);
        bx->addWidget(optSecPlaneLoc[k], 1, i + 1);
    }
    top->addWidget(fraBox);

    auto* bottom = new QHBoxLayout;
    lblNrWires = new QLabel(this);
    lblNrWires->setObjectName(QStringLiteral("lblNrWires"));
    bottom->addWidget(lblNrWires);
    bottom->addStretch();
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    bottom->addWidget(m_cmdOk);
    bottom->addWidget(m_cmdCancel);
    top->addLayout(bottom);
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { tryClose(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cancelAndClose(); });

    // One index serves two lists here: corner boxes and side boxes both come in threes. Their text
    // is not stored by the handler, because the refresh reads all boxes itself.
    for (std::size_t c = 0; c < 3; ++c) {
        for (QLineEdit* e : {txtX[c], txtY[c], txtZ[c], txtSpacing[c], txtDia[c]}) {
            connect(e, &QLineEdit::textChanged, this, [this] { RequestGridRefresh(); });
        }
    }
    connect(txtDepth, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_loading || m_updating) {
            return;
        }
        // The depth is stored at once because sideLengths() uses m_s.depth as the length of side
        // C. Unusable text gives 0, which the refresh then reports as a fault. Without a box the
        // stored depth is left alone.
        if (m_s.box) {
            float v = 0;
            m_s.depth = positiveSingle(text, v) ? v / curDesc().LenFactor : 0.0f;
        }
        RequestGridRefresh();
    });
    for (int i = 0; i < 3; ++i) {
        connect(optSpacingUnits[static_cast<std::size_t>(i)], &QRadioButton::toggled, this,
                [this, i](bool on) {
                    if (!on || m_loading) {
                        return;
                    }
                    // The new unit must be stored before the boxes are rewritten, since
                    // rewriteSpacing() reads it.
                    m_s.spacingUnit = i + 1;
                    // Without this guard the first rewritten box would start a refresh that reads
                    // the other two, still in the old unit, as if they were in the new one. One
                    // refresh follows when all three agree.
                    m_updating = true;
                    for (int side = 0; side < 3; ++side) {
                        rewriteSpacing(side);
                    }
                    m_updating = false;
                    RequestGridRefresh();
                });
    }
    for (int i = 0; i < 2; ++i) {
        connect(optDiaUnits[static_cast<std::size_t>(i)], &QRadioButton::toggled, this,
                [this, i](bool on) {
                    if (!on || m_loading) {
                        return;
                    }
                    m_s.diaUnit = i + 1;
                    // As with the spacings, the boxes must all change before any of them is read
                    // again.
                    m_updating = true;
                    for (int side = 0; side < 3; ++side) {
                        rewriteDiameter(side);
                    }
                    m_updating = false;
                    RequestGridRefresh();
                });
    }
    // Watching the first of the two buttons is enough: they are exclusive, so when it goes off the
    // second one is on. The location does not affect the count, so no refresh follows.
    connect(optSecPlaneLoc[0], &QRadioButton::toggled, this,
            [this](bool on) { m_s.planeLoc = on ? 1 : 2; });
    connect(chkDefaultSp, &QCheckBox::toggled, this, [this](bool on) {
        m_s.defaultSpacing = on;
        // With the default spacing the unit buttons are locked, and the refresh fills the spacing
        // boxes itself.
        for (QRadioButton* b : optSpacingUnits) {
            b->setEnabled(!on);
        }
        RequestGridRefresh();
    });
    connect(chkDefaultDia, &QCheckBox::toggled, this, [this](bool on) {
        m_s.defaultDia = on;
        for (QRadioButton* b : optDiaUnits) {
            b->setEnabled(!on);
        }
        RequestGridRefresh();
    });
    connect(chkCreateBox, &QCheckBox::toggled, this, [this](bool on) {
        m_s.box = on;
        RequestGridRefresh();
    });
    for (int i = 0; i < 4; ++i) {
        connect(chkInclEdgeWires[static_cast<std::size_t>(i)], &QCheckBox::toggled, this,
                [this, i](bool on) {
                    m_s.edges[static_cast<std::size_t>(i)] = on;
                    RequestGridRefresh();
                });
    }
}

// Returns the lengths of sides A, B and C. A runs from the common corner to the second corner, B
// from the common corner to the third, and C is the box depth. With corners at (0,0,0) and
// (3,4,0), side A is 5. An unusable coordinate counts as 0, so the result may be provisional while
// the user types.
std::array<float, 3> frmCreateWireGrid::sideLengths() const {
    // The corners as they stand in the boxes now, so that a total-segments spacing follows them.
    const float f = curDesc().LenFactor;
    std::array<Vec3, 3> c{};
    for (std::size_t k = 0; k < 3; ++k) {
        c[k] = {lenientValue(txtX[k]->text()) / f, lenientValue(txtY[k]->text()) / f,
                lenientValue(txtZ[k]->text()) / f};
    }
    Vec3 a{};
    Vec3 b{};
    for (std::size_t i = 0; i < 3; ++i) {
        a[i] = c[1][i] - c[0][i];
        b[i] = c[2][i] - c[0][i];
    }
    return {vecLen(a), vecLen(b), m_s.depth};
}

// The stored spacing of a side in the spacing unit, where the box's text fits that unit.
void frmCreateWireGrid::rewriteSpacing(int side) {
    const std::size_t k = static_cast<std::size_t>(side);
    QLineEdit* box = txtSpacing[k];
    // The number comes from the last spacing read into m_g, not from the text, so the former unit
    // need not be known. The text is only tested: a box that holds no valid entry keeps its text
    // and so stays visibly wrong.
    const float sp = m_g.spacing[k];
    float fv = 0;
    int32_t iv = 0;
    switch (m_s.spacingUnit) {
        case 1:
            if (positiveSingle(box->text(), fv)) {
                box->setText(FormatLength(sp));
            }
            break;
        case 2:
            if (positiveSingle(box->text(), fv)) {
                box->setText(FormatSigDigits(sp / curDesc().Wavelength, 6));
            }
            break;
        default:
            if (positiveWhole(box->text(), iv)) {
                const float len = sideLengths()[k];
                // A zero spacing or length has no cell count, so one cell is taken without calling
                // GridCells(). The later std::max also keeps the shown number from falling below
                // 1.
                const int32_t cells = sp > 0 && len > 0 ? GridCells(len, sp) : 1;
                box->setText(QString::number(std::max(cells, 1)));
            }
            break;
    }
}

// Takes a diameter in metres whatever the unit chosen, and gives the text for that unit.
QString frmCreateWireGrid::diameterText(float metres) const {
    return m_s.diaUnit == 2 ? FormatSigDigits(metres / curDesc().Wavelength, 6)
                            : FormatSmallLength(metres);
}

void frmCreateWireGrid::rewriteDiameter(int side) {
    const std::size_t k = static_cast<std::size_t>(side);
    float v = 0;
    // A gauge entry stays as typed.
    if (positiveSingle(txtDia[k]->text(), v)) {
        txtDia[k]->setText(diameterText(m_g.dia[k]));
    }
}

// Shows the box parameters and the row for side C only when a box is wanted. The window is resized
// only once it is on screen, so the call from fill() before showing skips that step.
void frmCreateWireGrid::arrangeBox() {
    const bool box = m_s.box;
    fraBox->setVisible(box);
    for (QWidget* w :
         std::initializer_list<QWidget*>{txtSpacing[2], lblSpacing[2], txtDia[2], lblDia[2]}) {
        w->setVisible(box);
    }
    if (isVisible()) {
        adjustSize();
    }
}

// Loads the kept state, copies its geometry to m_g and shows it all with m_loading set. The check
// box handlers still run but write back the values just loaded. One refresh at the end gives the
// error code and the wire count that validateEntries() needs. The loaded spacing unit, diameter
// unit and plane location count from 1 and are used as indexes minus one, so they must lie in
// range.
void frmCreateWireGrid::fill() {
    const Description& d = curDesc();
    m_loading = true;
    m_cancelled = false;
    // A tenth of the wavelength: at 20 m the default spacing is 2 m.
    m_defaultSpacing = 0.1f * d.Wavelength;
    m_limit = MaxSegments();
    m_s = LoadGridVals();
    m_g.corners = m_s.corners;
    m_g.spacing = m_s.spacing;
    m_g.dia = m_s.dia;
    m_g.depth = m_s.depth;
    // Must follow the copying of the corners and precede the spacing texts, which use the side
    // lengths when the unit is total segments.
    CalcGridSides(m_g);
    chkCreateBox->setChecked(m_s.box);
    for (std::size_t i = 0; i < 4; ++i) {
        chkInclEdgeWires[i]->setChecked(m_s.edges[i]);
    }
    arrangeBox();
    const std::array<float, 3> lengths{m_g.lenA, m_g.lenB, m_s.depth};
    for (std::size_t c = 0; c < 3; ++c) {
        txtX[c]->setText(GeneralFormSng(m_s.corners[c][0] * d.LenFactor));
        txtY[c]->setText(GeneralFormSng(m_s.corners[c][1] * d.LenFactor));
        txtZ[c]->setText(GeneralFormSng(m_s.corners[c][2] * d.LenFactor));
        const float sp = m_s.spacing[c];
        QString spText;
        switch (m_s.spacingUnit) {
            case 1:
                spText = GeneralFormSng(sp * d.LenFactor);
                break;
            case 2:
                spText = GeneralFormSng(sp / d.Wavelength);
                break;
            default: {
                // The segment count is the length divided by the spacing, rounded: 10 over 2 shows
                // 5. A spacing of 0 would mean a division by zero and shows 1 instead.
                const double cells = sp > 0 ? std::round(lengths[c] / sp) : 1.0;
                // Converting an infinite or NaN value to an integer is undefined in C++, so such a
                // result is replaced by 1.
                spText = QString::number(std::isfinite(cells) ? static_cast<int64_t>(cells) : 1);
                break;
            }
        }
        txtSpacing[c]->setText(spText);
        txtDia[c]->setText(GeneralFormSng(m_s.diaUnit == 2 ? m_s.dia[c] / d.Wavelength
                                                           : m_s.dia[c] * d.DiaFactor));
    }
    txtDepth->setText(GeneralFormSng(m_s.depth * d.LenFactor));
    optSpacingUnits[static_cast<std::size_t>(m_s.spacingUnit - 1)]->setChecked(true);
    optSecPlaneLoc[static_cast<std::size_t>(m_s.planeLoc - 1)]->setChecked(true);
    optDiaUnits[static_cast<std::size_t>(m_s.diaUnit - 1)]->setChecked(true);
    chkDefaultDia->setChecked(m_s.defaultDia);
    chkDefaultSp->setChecked(m_s.defaultSpacing);
    // Set directly as well, because toggled does not fire when the default box already had the
    // loaded state.
    for (QRadioButton* b : optSpacingUnits) {
        b->setEnabled(!m_s.defaultSpacing);
    }
    for (QRadioButton* b : optDiaUnits) {
        b->setEnabled(!m_s.defaultDia);
    }
    m_loading = false;
    // Has to come after m_loading is cleared, or the request would be ignored and no count would
    // appear.
    RequestGridRefresh();
    // The values just shown are no edit: Escape closes the window at once.
    m_editPending = false;
}

// The gate for refreshes caused by the widgets. Text set by fill(), by a unit change or by the
// refresh itself fires the same signals as typing; letting those through would mark false edits
// and make the refresh call itself.
void frmCreateWireGrid::RequestGridRefresh() {
    if (m_loading || m_updating) {
        return;
    }
    m_editPending = true;
    RefreshGridDialog();
}

// Brings the whole form in line with the entries. Validation comes before the default texts are
// written, because it updates m_g.spacing and m_spacingValid, from which the default diameters are
// shown.
void frmCreateWireGrid::RefreshGridDialog() {
    arrangeBox();
    ValidateGridEntries();
    // Too many wires is kept apart from the other faults, since there the entries are complete and
    // only the result is too large.
    if (m_errorCode == 12) {
        lblNrWires->setText(QStringLiteral("Too many wires"));
    } else if (m_errorCode != 0) {
        lblNrWires->setText(QStringLiteral("Data incomplete"));
    } else {
        lblNrWires->setText(QStringLiteral("Number of new wires: ") + QString::number(m_count));
    }
    for (int side = 0; side < sidesInUse(); ++side) {
        const std::size_t k = static_cast<std::size_t>(side);
        lblSpacing[k]->setEnabled(!m_s.defaultSpacing);
        txtSpacing[k]->setEnabled(!m_s.defaultSpacing);
        lblDia[k]->setEnabled(!m_s.defaultDia);
        txtDia[k]->setEnabled(!m_s.defaultDia);
    }
    // The default texts below would otherwise request another refresh for each box they change.
    m_updating = true;
    if (m_s.defaultSpacing) {
        for (int side = 0; side < 3; ++side) {
            const std::size_t k = static_cast<std::size_t>(side);
            // The default spacing shows in the unit chosen, whatever the box held.
            switch (m_s.spacingUnit) {
                case 1:
                    txtSpacing[k]->setText(FormatLength(m_defaultSpacing));
                    break;
                case 2:
                    txtSpacing[k]->setText(
                        FormatSigDigits(m_defaultSpacing / curDesc().Wavelength, 6));
                    break;
                default: {
                    const float len = sideLengths()[k];
                    // A side without length has no cell count and shows one cell.
                    const int32_t cells = len > 0 ? GridCells(len, m_defaultSpacing) : 1;
                    txtSpacing[k]->setText(QString::number(std::max(cells, 1)));
                    break;
                }
            }
        }
    }
    if (m_s.defaultDia) {
        // A default diameter is the spacing divided by pi, so a spacing of 2 m gives about 0.637
        // m. A side whose spacing could not be read has no diameter to show, and its box is
        // blanked.
        for (std::size_t k = 0; k < 3; ++k) {
            txtDia[k]->setText(m_spacingValid[k]
                                   ? diameterText(static_cast<float>(m_g.spacing[k] / kPi))
                                   : QString());
        }
    }
    m_updating = false;
}

// Reads the spacing of each side in use into m_g. It goes on after a fault, so that m_spacingValid
// is right for each side, and leaves the last good spacing in place where the text is unusable.
// Sides not in use stay marked as invalid.
void frmCreateWireGrid::ReadGridSpacings(bool& spacingFailed) {
    const Description& d = curDesc();
    spacingFailed = false;
    m_spacingValid = {false, false, false};
    const std::array<float, 3> lengths = sideLengths();
    for (int side = 0; side < sidesInUse(); ++side) {
        const std::size_t k = static_cast<std::size_t>(side);
        // The default needs no box to be read, so it cannot fail.
        if (m_s.defaultSpacing) {
            m_g.spacing[k] = m_defaultSpacing;
            m_spacingValid[k] = true;
            continue;
        }
        const QString text = txtSpacing[k]->text();
        bool ok = false;
        if (m_s.spacingUnit == 3) {
            int32_t n = 0;
            ok = positiveWhole(text, n);
            if (ok) {
                // A total number of segments becomes a spacing through the side's present length:
                // a side of 10 with 4 segments gives 2.5. Moving a corner therefore changes the
                // spacing while the typed number stays.
                m_g.spacing[k] = lengths[k] / static_cast<float>(n);
            }
        } else {
            float v = 0;
            ok = positiveSingle(text, v);
            if (ok) {
                // Unit 1 is converted with the length factor, unit 2 with the wavelength: 0.05
                // wavelengths at 20 m are 1 m.
                m_g.spacing[k] = m_s.spacingUnit == 1 ? v / d.LenFactor : v * d.Wavelength;
            }
        }
        m_spacingValid[k] = ok;
        spacingFailed = spacingFailed || !ok;
    }
}

// Reads the wire diameter of each side in use into m_g. It must run after ReadGridSpacings(),
// because a default diameter is derived from the spacing just read.
void frmCreateWireGrid::ReadGridDiameters(bool& diaFailed) {
    const Description& d = curDesc();
    diaFailed = false;
    for (int side = 0; side < sidesInUse(); ++side) {
        const std::size_t k = static_cast<std::size_t>(side);
        if (m_s.defaultDia) {
            // An invalid spacing leaves the diameter as it was and is not counted as a diameter
            // fault, since the spacing fault is reported already.
            if (m_spacingValid[k]) {
                m_g.dia[k] = static_cast<float>(m_g.spacing[k] / kPi);
            }
            continue;
        }
        bool ok = false;
        QString error;
        // A factor is passed only for entries in wavelengths; 0 goes in for the ordinary diameter
        // unit.
        const float unitFactor = m_s.diaUnit == 2 ? 1.0f / d.Wavelength : 0.0f;
        const float packed = ParseDiaOrGauge(txtDia[k]->text(), true, unitFactor, ok, error);
        if (!ok) {
            diaFailed = true;
            continue;
        }
        // A gauge is a diameter in metres whatever the unit.
        m_g.dia[k] = PackedToDia(packed);
    }
}

// Reads all entries into m_g and leaves the first fault in m_errorCode: 0 means none, 1 to 9 a
// coordinate, 10 a spacing, 11 a diameter, 13 the box depth. Code 12 and the negative codes are
// not set here directly but come from CheckGridShape(). ShowGridEntryError() turns these codes
// into text, so both must change together. m_count is reset first, so an early return leaves no
// old count behind.
void frmCreateWireGrid::ValidateGridEntries() {
    const Description& d = curDesc();
    m_count = 0;
    bool spacingFailed = false;
    bool diaFailed = false;
    ReadGridSpacings(spacingFailed);
    ReadGridDiameters(diaFailed);
    if (spacingFailed || diaFailed) {
        // A spacing fault goes first, as a default diameter depends on the spacing.
        m_errorCode = spacingFailed ? 10 : 11;
        return;
    }
    for (int c = 0; c < 3; ++c) {
        const std::size_t k = static_cast<std::size_t>(c);
        const std::array<QLineEdit*, 3> boxes{txtX[k], txtY[k], txtZ[k]};
        for (int a = 0; a < 3; ++a) {
            const QualDataResult r = QualData(VVariant(boxes[static_cast<std::size_t>(a)]->text()),
                                              QualDataType::Single, QualBoundCode::None);
            if (!r.ok) {
                // Packs corner and axis into one number from 1 to 9: corner 1 with axis 1, the Y
                // of the side A corner, gives 3 + 1 + 1 = 5.
                m_errorCode = 3 * c + a + 1;
                return;
            }
            m_g.corners[k][static_cast<std::size_t>(a)] =
                static_cast<float>(r.result.toDouble()) / d.LenFactor;
        }
    }
    // Needs all three corners, so it waits until the whole loop has passed. The shape check below
    // works on the same m_g.
    CalcGridSides(m_g);
    m_g.box = m_s.box;
    m_g.edges = m_s.edges;
    // The depth box is hidden without a box, so its text must not cause a fault the user cannot
    // see.
    if (m_s.box) {
        float v = 0;
        if (!positiveSingle(txtDepth->text(), v)) {
            m_errorCode = 13;
            return;
        }
        m_g.depth = v / d.LenFactor;
    }
    m_errorCode = CheckGridShape(m_g, m_limit, m_count);
}

void frmCreateWireGrid::ShowGridEntryError() {
    QString item;
    switch (m_errorCode) {
        case 10:
            item = QStringLiteral("Invalid spacing");
            break;
        case 11:
            item = QStringLiteral("Invalid diameter");
            break;
        case 12:
            item = QStringLiteral("Too many new wires. Limit = ") + QString::number(m_limit);
            break;
        case 13:
            item = QStringLiteral("Invalid box depth");
            break;
        case -1:
            item = QStringLiteral("Side A has zero or near-zero length");
            break;
        case -2:
            item = QStringLiteral("Side B has zero or near-zero length");
            break;
        case -3:
            item = QStringLiteral("Impossible shape - sides are in line");
            break;
        default: {
            static const char* const corner[3] = {"common corner ", "side A corner ",
                                                  "side B corner "};
            // Undoes the packing of a coordinate fault: 5 gives corner 4 / 3 = 1 and axis 4 % 3 =
            // 1, the side A corner's Y. The clamps below keep a code without a case of its own
            // from reading past the tables.
            const int c = (m_errorCode - 1) / 3;
            const int a = (m_errorCode - 1) % 3;
            item = QStringLiteral("Invalid ") + QLatin1String(corner[std::clamp(c, 0, 2)]) +
                   QLatin1Char("XYZ"[std::clamp(a, 0, 2)]);
            break;
        }
    }
    MsgBox(QStringLiteral("One or more entries are invalid. First error is: ") + item +
               QLatin1Char('.'),
           mb::OKOnly | mb::Exclamation, QStringLiteral("Invalid Data"));
}

// OK takes the result of the last refresh: a fault shows its message, else the wires are built.
bool frmCreateWireGrid::validateEntries() {
    // Each entry change has run a refresh, and fill() ran one at the start, so the code describes
    // what the boxes show now.
    if (m_errorCode != 0) {
        ShowGridEntryError();
        return false;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    // The plane choice is set on a copy, so m_g keeps holding only what the refresh reads.
    GridSpec g = m_g;
    g.outOfPage = optSecPlaneLoc[0]->isChecked();
    BuildWireGrid(g, m_newCount);
    // The refresh writes geometry to m_g alone. It is copied to m_s here because keepValues()
    // saves m_s; without this the next fill() would bring back the old corners, spacings and
    // diameters.
    m_s.corners = m_g.corners;
    m_s.spacing = m_g.spacing;
    m_s.dia = m_g.dia;
    // Without a box the depth was not checked, so the stored one is kept.
    if (m_s.box) {
        m_s.depth = m_g.depth;
    }
    return true;
}

// Saves units, check box states and geometry together, and so depends on the copying done in
// validateEntries().
void frmCreateWireGrid::keepValues() {
    SaveGridVals(m_s);
}

// Runs the dialog and reports how many wires were added, 0 after a cancel. The wires are already
// built when this returns, because validateEntries() builds them; the caller must not build them
// again.
void frmCreateWireGrid::CreateWireGrid(bool& cancelled, int32_t& newCount, QWidget* parent) {
    frmCreateWireGrid form(parent);
    form.fill();
    form.exec();
    cancelled = form.cancelled();
    newCount = cancelled ? 0 : form.newCount();
}
