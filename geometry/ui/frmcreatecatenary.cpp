/*
 * Builds a modal form for a catenary between two ends and turns its entries into a
 * CatenaryDialogValues. fill() loads the held values, the signal handlers keep m_v, m_case and the
 * labels in step with typing, and validateEntries() re-reads the boxes on acceptance and replaces
 * m_v only when each check passes. While m_loading is set the handlers return at once, so code
 * that writes to the boxes does not look like typing. Lengths are held in m_v divided by LenFactor
 * and are converted back only for display.
 */
#include "geometry/ui/frmcreatecatenary.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/vbconv.h"
#include "geometry/catenarycalc.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/reporttexts.h"
#include "model/wiregauge.h"

#include <QButtonGroup>
#include <QCheckBox>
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

// Indexed by shape case minus 1, as are kP1Labels and optCase, so the order here defines the case
// numbers 1 to 5 passed to CheckCatenarySpec. Reordering one table means reordering the others.
const char* const kCaseCaptions[5] = {
    "Height at specified distance from end 1", "Sag at specified distance from end 1",
    "Total catenary length", "Height at lowest point", "Maximum sag between ends"};
const char* const kP1Labels[5] = {"Distance of point from end 1", "Distance of point from end 1",
                                  "Total catenary length", "Minimum height", "Maximum sag"};
// Two entries because only cases 1 and 2 take a second parameter; showCaseLabels hides the P2 row
// for the rest before this table could be read out of range.
const char* const kP2Labels[2] = {"Height at specified point", "Sag at specified point"};

// The number in a text as a 32-bit float, 0 when it is none.
float entryValue(const QString& text) {
    const QualDataResult r = QualData(VVariant(text), QualDataType::Single, QualBoundCode::None);
    return r.ok ? static_cast<float>(r.result.toDouble()) : 0.0f;
}

// Distance between the ends, each difference formed in single precision.
double endDistance(const CatenaryDialogValues& v, bool horizontalOnly) {
    // With horizontalOnly the loop stops after X and Y. Ends (0, 0, 0) and (3, 4, 12) give 5
    // horizontally and 13 in full.
    double sum = 0;
    for (int a = 0; a < (horizontalOnly ? 2 : 3); ++a) {
        const std::size_t k = static_cast<std::size_t>(a);
        const double diff = SngToDbl(v.ends[1][k] - v.ends[0][k]);
        sum += diff * diff;
    }
    const double dist = std::sqrt(sum);
    // An overflowing or undefined distance becomes 0, which validateEntries then refuses as ends
    // too close horizontally.
    return std::isfinite(dist) ? dist : 0.0;
}

}  // namespace

frmCreateCatenary::frmCreateCatenary(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmCreateCatenary"));
    setProperty("helpContextId", 25);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Create Catenary")));
    const Description& d = curDesc();
    auto* top = new QVBoxLayout(this);

    auto* fraWires = new QGroupBox(QStringLiteral("Catenary Wire"), this);
    auto* wires = new QVBoxLayout(fraWires);
    auto* replaceRow = new QHBoxLayout;
    chkReplace = new QCheckBox(QStringLiteral("Replace wire with catenary"), fraWires);
    chkReplace->setObjectName(QStringLiteral("chkReplace"));
    lblWireNr = new QLabel(QStringLiteral("Wire No."), fraWires);
    txtWireNr = new QLineEdit(fraWires);
    txtWireNr->setObjectName(QStringLiteral("txtWireNr"));
    txtWireNr->setMaximumWidth(70);
    replaceRow->addWidget(chkReplace);
    replaceRow->addStretch();
    replaceRow->addWidget(lblWireNr);
    replaceRow->addWidget(txtWireNr);
    wires->addLayout(replaceRow);

    // The end, diameter and segment entries share this one container, so enableForReplace can
    // switch them off together when an existing wire supplies their values.
    m_defineBox = new QWidget(fraWires);
    auto* grid = new QGridLayout(m_defineBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Define Catenary Wires"), m_defineBox), 0, 0);
    for (int a = 0; a < 3; ++a) {
        grid->addWidget(new QLabel(QString(QLatin1Char("XYZ"[a])) + QStringLiteral(" (") +
                                       d.LenUnitText + QLatin1Char(')'),
                                   m_defineBox),
                        0, a + 1, Qt::AlignHCenter);
    }
    grid->addWidget(new QLabel(QStringLiteral("End 1"), m_defineBox), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("End 2"), m_defineBox), 2, 0);
    for (int a = 0; a < 3; ++a) {
        const std::size_t k = static_cast<std::size_t>(a);
        // Adding an entry to the grid makes it a child of m_defineBox, which is what lets it
        // follow that widget's enabled state.
        txtE1[k] = makeEntry(QStringLiteral("txtE1_%1").arg(a + 1));
        txtE2[k] = makeEntry(QStringLiteral("txtE2_%1").arg(a + 1));
        grid->addWidget(txtE1[k], 1, a + 1);
        grid->addWidget(txtE2[k], 2, a + 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("Wire dia"), m_defineBox), 3, 0);
    txtWireDiaGa = makeEntry(QStringLiteral("txtWireDiaGa"));
    grid->addWidget(txtWireDiaGa, 3, 1);
    grid->addWidget(new QLabel(d.DiaUnitText, m_defineBox), 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Total segments"), m_defineBox), 4, 0);
    txtTotSegs = makeEntry(QStringLiteral("txtTotSegs"));
    grid->addWidget(txtTotSegs, 4, 1);
    wires->addWidget(m_defineBox);
    lblDist = new QLabel(fraWires);
    lblDist->setObjectName(QStringLiteral("lblDist"));
    wires->addWidget(lblDist);
    top->addWidget(fraWires);

    auto* fraDefinition = new QGroupBox(QStringLiteral("Catenary Definition"), this);
    auto* def = new QGridLayout(fraDefinition);
    auto* caseGroup = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        optCase[k] = new QRadioButton(QLatin1String(kCaseCaptions[i]), fraDefinition);
        optCase[k]->setObjectName(QStringLiteral("optCase%1").arg(i + 1));
        caseGroup->addButton(optCase[k]);
        def->addWidget(optCase[k], i, 0, 1, 3);
    }
    lblP1 = new QLabel(fraDefinition);
    txtP1 = makeEntry(QStringLiteral("txtP1"));
    lblP2 = new QLabel(fraDefinition);
    txtP2 = makeEntry(QStringLiteral("txtP2"));
    lblP2Units = new QLabel(d.LenUnitText, fraDefinition);
    def->addWidget(lblP1, 5, 0);
    def->addWidget(txtP1, 5, 1);
    def->addWidget(new QLabel(d.LenUnitText, fraDefinition), 5, 2);
    def->addWidget(lblP2, 6, 0);
    def->addWidget(txtP2, 6, 1);
    def->addWidget(lblP2Units, 6, 2);
    top->addWidget(fraDefinition);

    addOkCancelRow(top);

    // m_replace has to be updated first, since both the enabling and LoadReplacedWire work from
    // it. The boxes and the distance are then refreshed from whatever m_v holds after the load.
    connect(chkReplace, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading) {
            return;
        }
        m_replace = on;
        enableForReplace();
        LoadReplacedWire(m_v, m_replace, m_wireNr);
        showReplacedWire();
        updateDistance();
    });
    connect(txtWireNr, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_loading) {
            return;
        }
        const float v = entryValue(text);
        // The limit keeps CLng inside the 32-bit range, whose top is 2147483647. Text that is no
        // number gives 0, and a number outside 1 to NWires is tolerated while typing and refused
        // in validateEntries.
        m_wireNr = std::fabs(v) < 2.0e9f ? CLng(v) : 0;
        LoadReplacedWire(m_v, m_replace, m_wireNr);
        showReplacedWire();
        updateDistance();
    });
    for (int e = 0; e < 2; ++e) {
        for (int a = 0; a < 3; ++a) {
            QLineEdit* box = (e == 0 ? txtE1 : txtE2)[static_cast<std::size_t>(a)];
            // e and a are captured by value because the loop variables are gone by the time the
            // signal arrives.
            connect(box, &QLineEdit::textChanged, this, [this, e, a](const QString& text) {
                if (m_loading) {
                    return;
                }
                const QualDataResult r =
                    QualData(VVariant(text), QualDataType::Single, QualBoundCode::None);
                // Half-typed text such as "-" leaves the last good coordinate in m_v, so the
                // distance label keeps showing a usable figure. validateEntries reads the box
                // again and reports such text.
                if (r.ok) {
                    m_v.ends[static_cast<std::size_t>(e)][static_cast<std::size_t>(a)] =
                        static_cast<float>(r.result.toDouble()) / curDesc().LenFactor;
                }
                updateDistance();
            });
        }
    }
    for (int i = 0; i < 5; ++i) {
        connect(optCase[static_cast<std::size_t>(i)], &QRadioButton::toggled, this,
                [this, i](bool on) {
                    // toggled is also sent by the button being switched off, hence the test of on.
                    // Comparing with m_case ignores a button whose case is already current.
                    if (!on || m_loading || i + 1 == m_case) {
                        return;
                    }
                    m_case = i + 1;
                    // Set directly because the clearing below runs under m_loading.
                    m_editPending = true;
                    showCaseLabels(m_case);
                    m_loading = true;
                    txtP1->clear();
                    txtP2->clear();
                    m_loading = false;
                    // P1 and P2 mean something else in each case, for example a total length in
                    // case 3 and a minimum height in case 4, so an old number is dropped rather
                    // than reinterpreted.
                    m_v.P1 = 0;
                    m_v.P2 = 0;
                });
    }
}

// Returns 1 to 5 from the button checked, falling back to 1 when none is, so the result is always
// a valid case number.
int frmCreateCatenary::selectedCase() const {
    for (int i = 0; i < 5; ++i) {
        if (optCase[static_cast<std::size_t>(i)]->isChecked()) {
            return i + 1;
        }
    }
    return 1;
}

void frmCreateCatenary::showCaseLabels(int shapeCase) {
    // The clamp keeps the table index within 0 to 4 whatever number is passed in.
    const int k = std::clamp(shapeCase, 1, 5) - 1;
    lblP1->setText(QLatin1String(kP1Labels[k]));
    const bool two = k < 2;
    lblP2->setText(two ? QLatin1String(kP2Labels[k]) : QLatin1String(""));
    lblP2->setVisible(two);
    txtP2->setVisible(two);
    lblP2Units->setVisible(two);
}

// The end boxes, segments and diameter show the values held (the replaced wire's with replace).
void frmCreateCatenary::showReplacedWire() {
    // The previous flag is restored, not cleared, because fill() calls this while loading and its
    // later setText calls still need the handlers silenced. Without the guard, each setText would
    // feed the rounded display text back into m_v.
    const bool was = m_loading;
    m_loading = true;
    for (int a = 0; a < 3; ++a) {
        const std::size_t k = static_cast<std::size_t>(a);
        txtE1[k]->setText(FormatLength(m_v.ends[0][k]));
        txtE2[k]->setText(FormatLength(m_v.ends[1][k]));
    }
    txtTotSegs->setText(QString::number(m_v.totalSegs));
    txtWireDiaGa->setText(FormatDiaOrGauge(m_v.wireDia, false));
    m_loading = was;
}

void frmCreateCatenary::enableForReplace() {
    lblWireNr->setEnabled(m_replace);
    txtWireNr->setEnabled(m_replace);
    m_defineBox->setEnabled(!m_replace);
}

// Works from m_v, not from the boxes, so m_v must be updated before the call. This is the full
// distance including Z, unlike the horizontal one tested in validateEntries.
void frmCreateCatenary::updateDistance() {
    const Description& d = curDesc();
    lblDist->setText(QStringLiteral("End-end distance = ") +
                     FormatLength(static_cast<float>(endDistance(m_v, false))) + QLatin1Char(' ') +
                     d.LenUnitText);
}

void frmCreateCatenary::fill() {
    // Held until the form is complete: otherwise the wire number and coordinate handlers would
    // reload or overwrite m_v halfway through.
    m_loading = true;
    LoadCatVals(m_v, m_replace);
    m_wireNr = m_replace ? m_v.replaceWire : 0;
    // Clamped because m_case - 1 indexes optCase below.
    m_case = std::clamp(m_v.shapeCase, 1, 5);
    chkReplace->setChecked(m_replace);
    txtWireNr->setText(m_wireNr != 0 ? QString::number(m_wireNr) : QString());
    showReplacedWire();
    txtP1->setText(FormatLength(m_v.P1));
    txtP2->setText(FormatLength(m_v.P2));
    optCase[static_cast<std::size_t>(m_case - 1)]->setChecked(true);
    showCaseLabels(m_case);
    updateDistance();
    enableForReplace();
    m_loading = false;
    // Reset last, so that filling the form does not count as an edit.
    m_editPending = false;
    m_cancelled = false;
}

bool frmCreateCatenary::validateEntries() {
    const Description& d = curDesc();
    auto fail = [this](const QString& text) {
        refuse(text, QStringLiteral("Create Catenary Error"));
        return false;
    };
    const int nWires = d.DescRecord.NWires;
    if (m_replace && (m_wireNr < 1 || m_wireNr > nWires)) {
        return fail(QStringLiteral("Invalid replacement wire number. It must be between 1 and ") +
                    QString::number(nWires) + QLatin1Char('.'));
    }
    // Changes go into a copy, so a refusal at any point below leaves m_v as it was and the user
    // can carry on editing.
    CatenaryDialogValues v = m_v;
    v.shapeCase = selectedCase();
    if (m_replace) {
        // The wire's own values, not their rounded texts.
        LoadReplacedWire(v, true, m_wireNr);
    } else {
        for (int a = 0; a < 3; ++a) {
            const std::size_t k = static_cast<std::size_t>(a);
            // Unreadable text becomes 0 here; the coordinate loop further down is what reports it.
            v.ends[0][k] = entryValue(txtE1[k]->text()) / d.LenFactor;
            v.ends[1][k] = entryValue(txtE2[k]->text()) / d.LenFactor;
        }
    }
    v.P1 = entryValue(txtP1->text()) / d.LenFactor;
    // The hidden second box is ignored in cases 3 to 5 and P2 is passed as 0.
    v.P2 = v.shapeCase <= 2 ? entryValue(txtP2->text()) / d.LenFactor : 0.0f;
    if (!m_replace) {
        bool ok = false;
        QString error;
        const float packed = ParseDiaOrGauge(txtWireDiaGa->text(), true, 0, ok, error);
        if (!ok) {
            return fail(QStringLiteral("Wire dia/gauge: ") + error);
        }
        v.wireDia = packed;
        // The axis is the outer loop, so errors come in the order X of end 1, X of end 2, then Y.
        // With both the Y of end 1 and the X of end 2 unreadable, the message names end 2 X.
        for (int a = 0; a < 3; ++a) {
            for (int e = 0; e < 2; ++e) {
                const QLineEdit* box = (e == 0 ? txtE1 : txtE2)[static_cast<std::size_t>(a)];
                const QualDataResult r =
                    QualData(VVariant(box->text()), QualDataType::Single, QualBoundCode::None);
                if (!r.ok) {
                    return fail(QStringLiteral("End ") + QString::number(e + 1) + QLatin1Char(' ') +
                                QLatin1Char("XYZ"[a]) + QStringLiteral(" coordinate: ") +
                                r.message);
                }
            }
        }
    }
    // Typed ends count as zero length only when all three coordinates are exactly equal; near
    // misses are left to the horizontal test below.
    const bool zeroLength = m_replace ? d.WireLength(m_wireNr) == 0.0f : v.ends[0] == v.ends[1];
    if (zeroLength) {
        return fail(QStringLiteral("Wire has zero length."));
    }
    // Ends directly above each other are refused even though the wire has length: (0, 0, 0) and
    // (0, 0, 10) are 10 apart but 0 horizontally.
    if (endDistance(v, true) < 0.00001) {
        return fail(QStringLiteral("Ends too close horizontally."));
    }
    // With the ground letter F the height limits do not apply. Otherwise one end may sit at height
    // 0, but not both.
    if (d.DescRecord.GroundLetter.text() != QLatin1String("F")) {
        const float z1 = v.ends[0][2];
        const float z2 = v.ends[1][2];
        if (z1 < 0) {
            return fail(QStringLiteral("End 1 of wire is below ground."));
        }
        if (z2 < 0) {
            return fail(QStringLiteral("End 2 of wire is below ground."));
        }
        if (z1 == 0 && z2 == 0) {
            return fail(QStringLiteral("Wire is on the ground."));
        }
    }
    if (v.shapeCase == 3) {
        // The wire must be longer than the straight line between its ends. The limit gets a small
        // margin and is then rounded to six digits: a distance of 10 gives 10.00001, which rounds
        // to 10, so a length of exactly 10 is refused. If the rounded text cannot be parsed, the
        // unrounded limit stands.
        double lmin = endDistance(v, false) * 1.000001;
        double rounded = 0;
        if (ParseDotNumber(FormatSigDigits(static_cast<float>(lmin), 6, true), rounded)) {
            lmin = rounded;
        }
        if (!(SngToDbl(v.P1) > lmin)) {
            return fail(QStringLiteral("Wire length must be greater than ") +
                        FormatLength(static_cast<float>(lmin)) + QLatin1Char(' ') + d.LenUnitText +
                        QLatin1Char('.'));
        }
    }
    // The box is checked in both modes, but its number is stored only without replace; with
    // replace, v keeps what LoadReplacedWire left there.
    const QualDataResult segs =
        QualData(VVariant(txtTotSegs->text()), QualDataType::Int32, QualBoundCode::Positive);
    if (!segs.ok) {
        return fail(QStringLiteral("Total segments: ") + segs.message);
    }
    if (!m_replace) {
        v.totalSegs = CLng(segs.result.toDouble());
    }
    // The calculator's array is 1-based with the axis first, while v.ends is 0-based with the end
    // first, so Z of end 2 moves from v.ends[1][2] to ends(3, 2).
    CatenaryCalc::Ends ends(1, 3, 1, 2);
    for (int e = 1; e <= 2; ++e) {
        for (int a = 1; a <= 3; ++a) {
            ends(a, e) = v.ends[static_cast<std::size_t>(e - 1)][static_cast<std::size_t>(a - 1)];
        }
    }
    int32_t code = 0;
    QString message;
    CatenaryCalc calc;
    // Runs last because it judges the shape as a whole and relies on the ends and parameters
    // having passed the simpler checks.
    calc.CheckCatenarySpec(ends, v.shapeCase, v.P1, v.P2, code, message);
    if (code != 0) {
        return fail(message);
    }
    // 0 stands for no replaced wire, matching what fill() puts in m_wireNr when replace is off.
    v.replaceWire = m_replace ? m_wireNr : 0;
    m_v = v;
    return true;
}

void frmCreateCatenary::keepValues() {
    // Stores m_v, which holds the accepted entries once validateEntries has returned true. The
    // replace flag is passed separately.
    SaveCatVals(m_v, m_replace);
}

// fill() has to run before exec(), as the constructor leaves the boxes empty. On cancel the
// caller's v is left untouched.
void frmCreateCatenary::ShowCatenaryDialog(CatenaryDialogValues& v, bool& cancelled,
                                           QWidget* parent) {
    frmCreateCatenary form(parent);
    form.fill();
    form.exec();
    cancelled = form.cancelled();
    if (!cancelled) {
        v = form.values();
    }
}
