/*
 * Lets the user pick a wire material by radio button or letter key and turns the choice into a
 * resistivity and a permeability. showMaterial keeps the chosen row, the buttons and the two value
 * boxes in step, and apply reads that row when the dialog is accepted. In normal use apply writes
 * to the current description and the shared wire-loss state; in row mode it only fills m_rowValues
 * for the caller. The two functions at the end run the dialog modally, one for each use.
 */
#include "app/ui/frmwireloss.h"

#include "common/dialogport.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/qualdata.h"
#include "common/startvalues.h"
#include "common/ui/dialogkeys.h"
#include "common/ui/formhelpers.h"
#include "model/description.h"
#include "model/reporttexts.h"
#include "model/wireloss.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The last row, and the only one whose values can be typed. The same row number indexes the
// captions, the buttons and WireLossMaterials.
constexpr int kUserRow = 6;
// The order is shared with WireLossMaterials and with the letters in keyPressEvent, so a material
// moved here must move there too.
const char* const kCaptions[] = {"Mixed", "&Zero", "&Copper",      "&Aluminum (6061-T6)",
                                 "&Tin",  "Zi&nc", "&User Defined"};

}  // namespace

frmWireLoss::frmWireLoss(QWidget* parent)
    : QDialog(parent), m_rho(new QLineEdit(this)), m_mu(new QLineEdit(this)) {
    setObjectName(QStringLiteral("frmWireLoss"));
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Wire Loss")));
    setProperty("helpContextId", 200);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i <= kUserRow; ++i) {
        m_opt[static_cast<size_t>(i)] = new QRadioButton(QString::fromLatin1(kCaptions[i]), this);
        m_opt[static_cast<size_t>(i)]->setObjectName(QStringLiteral("OptWL_%1").arg(i));
        layout->addWidget(m_opt[static_cast<size_t>(i)]);
        connect(m_opt[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] {
            if (!m_suppress) {
                showMaterial(i);
            }
        });
    }
    // Mixed only tells what the wires are.
    m_opt[0]->setEnabled(false);
    auto* values = new QGridLayout;
    values->addWidget(new QLabel(QStringLiteral("Resistivity (ohm-m)"), this), 0, 0);
    values->addWidget(m_rho, 0, 1);
    values->addWidget(new QLabel(QStringLiteral("Rel Permeability"), this), 1, 0);
    values->addWidget(m_mu, 1, 1);
    m_rho->setObjectName(QStringLiteral("txtRho"));
    m_mu->setObjectName(QStringLiteral("txtMu"));
    layout->addLayout(values);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    auto* cancel = new QPushButton(QStringLiteral("Canc&el"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then click
    // one of them instead of reaching keyPressEvent.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (apply()) {
            accept();
        }
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The value boxes are made first but lie below the materials: Tab reaches them before Ok
    // and Cancel once User Defined lets them take input.
    QWidget::setTabOrder(m_opt[kUserRow], m_rho);
    QWidget::setTabOrder(m_rho, m_mu);
    QWidget::setTabOrder(m_mu, ok);
    QWidget::setTabOrder(ok, cancel);
    // Comes last because it uses the buttons and both value boxes.
    showMaterial(wireLossState().CurWireLossRow);
}

// Makes row the current choice and brings buttons and boxes in line with it. A row outside 0 to 6
// falls back to 1, Zero.
void frmWireLoss::showMaterial(int row) {
    if (row < 0 || row > kUserRow) {
        row = 1;
    }
    m_row = row;
    m_suppress = true;
    m_opt[static_cast<size_t>(row)]->setChecked(true);
    m_suppress = false;
    m_rho->setEnabled(row == kUserRow);
    m_mu->setEnabled(row == kUserRow);
    const DescRec& rec = curDesc().DescRecord;
    if (row == kUserRow) {
        // Filled only when a box is empty, so going from Copper to User Defined keeps copper's
        // figures as a start for editing. After Mixed, which clears both boxes, the stored values
        // are used. Figures typed here are lost once another material is shown.
        if (m_rho->text().isEmpty() || m_mu->text().isEmpty()) {
            m_rho->setText(GeneralFormSng(m_rowMode ? m_rowValues[0] : rec.LossRho));
            m_mu->setText(GeneralFormSng(m_rowMode ? m_rowValues[1] : rec.LossPerm));
        }
    } else if (row == 0) {
        m_rho->clear();
        m_mu->clear();
    } else {
        const WireLossMaterial& m = wireLossState().WireLossMaterials[static_cast<size_t>(row)];
        m_rho->setText(GeneralFormSng(m.resistivity));
        m_mu->setText(GeneralFormSng(m.permeability));
    }
}

// Call it before exec: from here on apply leaves the description alone. The flag and the values
// are set first because showMaterial reads them.
void frmWireLoss::setRowMode(int wire, const std::array<float, 2>& values) {
    m_rowMode = true;
    m_rowValues = values;
    m_opt[0]->setVisible(false);
    showMaterial(GetWireMaterialRow(curDesc(), wire, 1E-4, 1E-20));
}

bool frmWireLoss::apply() {
    // Cleared first, so that changed() does not report an earlier apply when this one is refused
    // or runs in row mode.
    m_changed = false;
    if (m_row == 0 && !m_rowMode) {
        MsgBox(QStringLiteral("Mixed cannot be chosen for universal wire loss entry."),
               mb::OKOnly | mb::Exclamation, startValues().PgmName);
        return false;
    }
    WireLossState& st = wireLossState();
    // A reference into the shared table: the User Defined figures written through it below are
    // there the next time that row is shown.
    WireLossMaterial& material = st.WireLossMaterials[static_cast<size_t>(m_row)];
    float r = material.resistivity;
    float mu = material.permeability;
    if (m_row == kUserRow) {
        const QualDataResult rho = QualData(VVariant(m_rho->text()), QualDataType::Single,
                                            QualBoundCode::NonNegative, VVariant(), VVariant());
        if (!rho.ok) {
            MsgBox(QStringLiteral("Resistivity: ") + rho.message, mb::OKOnly | mb::Exclamation);
            return false;
        }
        // Permeability must be at least 1, while resistivity may be zero. Both are checked before
        // anything is stored, so a refusal leaves table and description as they were.
        const QualDataResult perm = QualData(VVariant(m_mu->text()), QualDataType::Single,
                                             QualBoundCode::AtLeast, VVariant(1.0f), VVariant());
        if (!perm.ok) {
            MsgBox(QStringLiteral("Rel. Permeability: ") + perm.message,
                   mb::OKOnly | mb::Exclamation);
            return false;
        }
        r = static_cast<float>(rho.result.toDouble());
        mu = static_cast<float>(perm.result.toDouble());
        // Returns before the table is written, so one wire's figures do not replace the shared
        // User Defined entry.
        if (m_rowMode) {
            m_rowValues = {r, mu};
            return true;
        }
        material.resistivity = r;
        material.permeability = mu;
    }
    if (m_rowMode) {
        m_rowValues = {r, mu};
        return true;
    }
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    bool changed = rec.LossRho != r || rec.LossPerm != mu;
    if (changed) {
        st.CurWireLossRow = m_row;
        st.CurWireLossName = material.longName;
        rec.LossRho = r;
        rec.LossPerm = mu;
    }
    // Taken after the update above, so the later comparison sees only what FindWireLossMaterial
    // does to the row. The wires are set even when the description's values already match: if the
    // row then goes from 0 to 2, that still counts as a change.
    const int before = st.CurWireLossRow;
    SetAllWiresLoss(d.WireLossData, rec.NWires, rec.LossRho, rec.LossPerm);
    FindWireLossMaterial(d, false);
    changed = changed || st.CurWireLossRow != before;
    if (changed) {
        MarkDescChanged(4, true);
    }
    m_changed = changed;
    return true;
}

void frmWireLoss::keyPressEvent(QKeyEvent* event) {
    // Nothing counts as a pending edit here: Escape always cancels.
    if (DialogKeyPress(
            event, false, findChild<QPushButton*>(QStringLiteral("cmdCancel")),
            [this] {
                // The same rule as the Ok button: a refused apply leaves the dialog open.
                if (apply()) {
                    accept();
                }
            },
            [this] { reject(); })) {
        return;
    }
    // Letter keys pick a material while no value box has the focus.
    if (!m_rho->hasFocus() && !m_mu->hasFocus()) {
        // The position in the string plus one is the row: "n" is found at 4 and picks row 5, Zinc.
        // Mixed has no letter. The test for empty text matters because indexOf finds an empty
        // string at 0, so a key without text, such as an arrow, would pick Zero.
        const qsizetype i = QStringLiteral("ZCATNU").indexOf(event->text().toUpper());
        if (!event->text().isEmpty() && i >= 0) {
            showMaterial(static_cast<int>(i) + 1);
            MarkChangedByUser(this);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void ShowWireLossDialog(bool& ok) {
    RestoreFocus(nullptr);
    // Over the window it was asked from (a cell of the Wires window), not the Control Center.
    frmWireLoss dialog;
    StandOverOwner(&dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Accepting without a real change gives false; cancelling leaves the caller's ok as it was.
    ok = dialog.changed();
}

void ShowWireLossRowDialog(bool& ok, int wire, std::array<float, 2>& values) {
    frmWireLoss dialog;
    dialog.setRowMode(wire, values);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Unlike the dialog for all wires, accepting counts even when the values are the same as
    // before.
    ok = true;
    values = dialog.rowValues();
}
