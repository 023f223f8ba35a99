/*
 * Shows seven insulation choices in a grid and hands the chosen row's three values back to the
 * caller. ShowInsulDialog drives it: fill loads the rows and selects one, the modal loop runs, and
 * the results are read from m_c afterwards. The radio buttons write their index into m_c at once,
 * while the custom text boxes reach it only through validateEntries. Rows 0 to 3 are fixed and
 * shown as labels; rows 4 to 6 are the editable custom sets. Each row holds dielectric constant,
 * thickness and loss tangent, in that order.
 */
#include "geometry/ui/frminsul.h"

#include "common/dialogport.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/reporttexts.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

frmInsul::frmInsul(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmInsul"));
    setProperty("helpContextId", 199);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Wire Insulation Characteristics")));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(new QLabel(QStringLiteral("Diel Const"), this), 0, 1);
    auto* lblThkHdr =
        new QLabel(QStringLiteral("Thkness (") + curDesc().DiaUnitText + QLatin1Char(')'), this);
    lblThkHdr->setObjectName(QStringLiteral("lblThkHdr"));
    grid->addWidget(lblThkHdr, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Loss Tangent"), this), 0, 3);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 7; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        optChoice[k] = new QRadioButton(InsulChoiceCaption(i), this);
        optChoice[k]->setObjectName(QStringLiteral("optChoice%1").arg(i));
        group->addButton(optChoice[k]);
        grid->addWidget(optChoice[k], i + 1, 0);
        // Changing the selection toggles two buttons, so only the one switched on is handled. The
        // m_loading test keeps the setChecked call in fill from counting as a user edit.
        connect(optChoice[k], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_loading) {
                m_c.chosen = i;
                m_noRowChosen = false;
                setEdited();
            }
        });
    }
    // The presets' values are labels; None shows its thickness too.
    for (int i = 0; i < 4; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        lblEps[k] = new QLabel(this);
        lblEps[k]->setObjectName(QStringLiteral("lblEps%1").arg(i));
        lblLT[k] = new QLabel(this);
        lblLT[k]->setObjectName(QStringLiteral("lblLT%1").arg(i));
        grid->addWidget(lblEps[k], i + 1, 1);
        grid->addWidget(lblLT[k], i + 1, 3);
    }
    lblThk3 = new QLabel(this);
    lblThk3->setObjectName(QStringLiteral("lblThk3"));
    grid->addWidget(lblThk3, 4, 2);
    // Custom set k is choice 4 + k, and the header takes grid row 0, so its boxes go in row k + 5
    // beside their radio button: set 0 is choice 4 in row 5.
    for (int k = 0; k < 3; ++k) {
        const std::size_t j = static_cast<std::size_t>(k);
        txtEps[j] = makeEntry(QStringLiteral("txtEps%1").arg(k + 1));
        txtThk[j] = makeEntry(QStringLiteral("txtThk%1").arg(k + 1));
        txtLT[j] = makeEntry(QStringLiteral("txtLT%1").arg(k + 1));
        grid->addWidget(txtEps[j], k + 5, 1);
        grid->addWidget(txtThk[j], k + 5, 2);
        grid->addWidget(txtLT[j], k + 5, 3);
    }
    top->addLayout(grid);
    addOkCancelRow(top);
}

void frmInsul::fill(const std::array<float, 3>& wire) {
    m_loading = true;
    m_c = LoadInsulValues();
    // Only the dielectric constant is tested, so a NaN there alone means there is no wire.
    const bool hasWire = std::isfinite(wire[0]);
    for (std::size_t i = 0; i < 4; ++i) {
        lblEps[i]->setText(FormatSigDigits(m_c.rows[i][0], 6));
        lblLT[i]->setText(FormatSigDigits(m_c.rows[i][2], 6));
    }
    lblThk3->setText(GeneralFormSng(m_c.rows[3][1]));
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& row = m_c.rows[4 + k];
        txtEps[k]->setText(FormatSigDigits(row[0], 6));
        txtThk[k]->setText(FormatSmallLength(row[1]));
        txtLT[k]->setText(FormatSigDigits(row[2], 6));
    }
    // A wire is matched against the loaded rows, custom sets included, and a negative result means
    // none fits. Without a wire the remembered index is clamped to 0..6, because it indexes
    // optChoice below.
    const int32_t shown = hasWire ? InsulChoiceOfWire(m_c, wire) : std::clamp(m_c.chosen, 0, 6);
    m_noRowChosen = shown < 0;
    if (shown >= 0) {
        m_c.chosen = shown;
        optChoice[static_cast<std::size_t>(shown)]->setChecked(true);
    }
    m_loading = false;
    // Cleared last, so that filling the form leaves no edit pending.
    m_editPending = false;
    m_cancelled = false;
}

// Every custom set is checked, whichever row is chosen, and only then stored.
bool frmInsul::validateEntries() {
    const float diaFactor = curDesc().DiaFactor;
    // Entries are collected in a copy: if the loss tangent of Custom 3 is rejected, m_c still has
    // its earlier values for Custom 1 and 2 as well.
    InsulChoices c = m_c;
    for (int k = 0; k < 3; ++k) {
        const std::size_t j = static_cast<std::size_t>(k);
        const struct {
            QLineEdit* box;
            int32_t rule;
            const char* prefix;
        } fields[3] = {{txtEps[j], QualBoundCode::AtLeastOne, "Diel Const (Custom"},
                       {txtThk[j], QualBoundCode::NonNegative, "Thickness (Custom"},
                       {txtLT[j], QualBoundCode::NonNegative, "Loss Tangent (Custom"}};
        for (std::size_t f = 0; f < 3; ++f) {
            const QualDataResult r =
                QualData(VVariant(fields[f].box->text()), QualDataType::Single, fields[f].rule);
            if (!r.ok) {
                MsgBox(QLatin1String(fields[f].prefix) + QString::number(k + 1) +
                           QStringLiteral("): ") + r.message,
                       mb::OKOnly | mb::Exclamation, QStringLiteral("Insulation Error"));
                return false;
            }
            const float v = static_cast<float>(r.result.toDouble());
            // Field 1 is the thickness, typed in the diameter unit and stored in metres. With a
            // DiaFactor of 1000, an entry of 2 becomes 0.002.
            c.rows[4 + j][f] = f == 1 ? v / diaFactor : v;
        }
    }
    m_c = c;
    return true;
}

// The custom sets and the row chosen go to the settings only with Ok, for this and later sessions.
void frmInsul::keepValues() {
    SaveInsulValues(m_c);
}

void frmInsul::ShowInsulDialog(std::array<float, 3>& values, bool& applyThickness, bool& cancelled,
                               QWidget* parent) {
    frmInsul form(parent);
    form.fill(values);
    form.exec();
    // Accepting with no row chosen is reported as a cancel, since m_c.chosen then doesn't describe
    // the wire. On either kind of cancel, values and applyThickness keep what the caller passed
    // in.
    cancelled = form.cancelled() || form.m_noRowChosen;
    if (!cancelled) {
        const InsulChoices& c = form.choices();
        values = c.rows[static_cast<std::size_t>(c.chosen)];
        applyThickness = InsulAppliesThickness(c.chosen);
    }
}
