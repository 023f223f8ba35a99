/*
 * Lets the user resize a loop by one of three dimensions and hands back the ratio of new to
 * present size; the wires themselves are not altered here. ShowModifyLoopDialog creates the form,
 * has InitModifyLoopDialog load the saved choices and measure the loop, runs it, then reads the
 * outcome. While it is open, a change of option or text runs ParseChangeFactor and then
 * showNewSizes, in that order, because the second relies on the m_valid and m_s left by the first.
 * On Ok, validateEntries tests the resulting ratio.
 */
#include "geometry/ui/frmmodifyloop.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/reporttexts.h"

#include <QButtonGroup>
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

// The index carries the meaning: 0, 1 and 2 pick the same dimension in these captions, the size
// labels, the option buttons, m_present, m_new and m_s.dimension, so the order can't be changed in
// one place alone.
const char* const kDimCaptions[3] = {"Circumference", "Avg. Side", "Apx. Diameter"};
// ParseChangeFactor compares the operation with 0 and 1 by number, which fixes this order: 0 takes
// a plain ratio, 1 and 2 take lengths.
const char* const kOpCaptions[3] = {"Multiply By", "Change By", "Change To"};

}  // namespace

frmModifyLoop::frmModifyLoop(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmModifyLoop"));
    setProperty("helpContextId", 94);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Change Loop Size")));
    auto* top = new QVBoxLayout(this);
    auto* sizes = new QGridLayout;
    lblCSHdr = new QLabel(this);
    lblNSHdr = new QLabel(this);
    sizes->addWidget(lblCSHdr, 0, 1);
    sizes->addWidget(lblNSHdr, 0, 2);
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        lblCurrentSize[k] = new QLabel(this);
        lblCurrentSize[k]->setObjectName(QStringLiteral("lblCurrentSize%1").arg(i));
        lblNewSize[k] = new QLabel(this);
        lblNewSize[k]->setObjectName(QStringLiteral("lblNewSize%1").arg(i));
        sizes->addWidget(new QLabel(QLatin1String(kDimCaptions[i]), this), i + 1, 0);
        sizes->addWidget(lblCurrentSize[k], i + 1, 1);
        sizes->addWidget(lblNewSize[k], i + 1, 2);
    }
    sizes->setColumnMinimumWidth(1, 110);
    sizes->setColumnMinimumWidth(2, 110);
    top->addLayout(sizes);

    auto* choices = new QHBoxLayout;
    auto* fraDim = new QGroupBox(QStringLiteral("Dimension to Change"), this);
    auto* dimCol = new QVBoxLayout(fraDim);
    auto* dimGroup = new QButtonGroup(this);
    auto* fraOp = new QGroupBox(QStringLiteral("Operation"), this);
    auto* opCol = new QVBoxLayout(fraOp);
    auto* opGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        optDimToChange[k] = new QRadioButton(QLatin1String(kDimCaptions[i]), fraDim);
        optDimToChange[k]->setObjectName(QStringLiteral("optDimToChange%1").arg(i));
        dimGroup->addButton(optDimToChange[k]);
        dimCol->addWidget(optDimToChange[k]);
        optOperation[k] = new QRadioButton(QLatin1String(kOpCaptions[i]), fraOp);
        optOperation[k]->setObjectName(QStringLiteral("optOperation%1").arg(i));
        opGroup->addButton(optOperation[k]);
        opCol->addWidget(optOperation[k]);
    }
    choices->addWidget(fraDim);
    choices->addWidget(fraOp);
    top->addLayout(choices);

    auto* factorRow = new QHBoxLayout;
    txtChangeFactor = makeEntry(QStringLiteral("txtChangeFactor"));
    lblChangeFactor = new QLabel(this);
    lblChangeFactor->setObjectName(QStringLiteral("lblChangeFactor"));
    lblChangeFactor->setMinimumWidth(40);
    factorRow->addWidget(txtChangeFactor);
    factorRow->addWidget(lblChangeFactor);
    factorRow->addStretch();
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    factorRow->addWidget(m_cmdOk);
    factorRow->addWidget(m_cmdCancel);
    top->addLayout(factorRow);
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { tryClose(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cancelAndClose(); });

    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        connect(optDimToChange[k], &QRadioButton::toggled, this, [this, i](bool on) {
            // The toggled signal comes from the button that loses the check as well as from the
            // one that gains it; testing on makes one click run this once. m_loading keeps out the
            // setChecked calls of InitModifyLoopDialog.
            if (!on || m_loading) {
                return;
            }
            // Set here too, because ParseChangeFactor marks an edit only when the entry is valid;
            // a new choice counts even beside a bad entry.
            m_editPending = true;
            m_s.dimension = i;
            // A "Change By" entry is checked against the newly chosen dimension.
            ParseChangeFactor(true);
            showNewSizes();
        });
        connect(optOperation[k], &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on || m_loading) {
                return;
            }
            m_editPending = true;
            m_s.operation = i;
            // The typed text stays and is read anew under the other operation: with a LenFactorDbl
            // of 100, "50" is a ratio of 50 for Multiply By but a stored length of 0.5 for Change
            // By.
            ParseChangeFactor(true);
            SetFactorUnitLabel();
            showNewSizes();
        });
    }
    connect(txtChangeFactor, &QLineEdit::textChanged, this, [this] {
        if (m_loading) {
            return;
        }
        ParseChangeFactor(true);
        showNewSizes();
    });
}

// Checks the typed text and, if store is set, keeps it in m_s.factor. Bad text clears m_valid and
// leaves the last good factor in place.
void frmModifyLoop::ParseChangeFactor(bool store) {
    const Description& d = curDesc();
    const std::size_t k = static_cast<std::size_t>(std::clamp(m_s.dimension, 0, 2));
    QualDataResult r;
    // The limit is scaled to the unit the user types in. With a present size of 2 and a
    // LenFactorDbl of 100, the entry must lie above -200.
    if (m_s.operation == 1) {
        // The new value must stay positive.
        r = QualData(VVariant(txtChangeFactor->text()), QualDataType::Single, QualBoundCode::Above,
                     VVariant(-m_present[k] * d.LenFactorDbl));
    } else {
        r = QualData(VVariant(txtChangeFactor->text()), QualDataType::Single,
                     QualBoundCode::Positive);
    }
    m_valid = r.ok;
    if (store && m_valid) {
        const double v = SngToDbl(static_cast<float>(r.result.toDouble()));
        // Lengths are kept in the unit of m_present, so at a LenFactorDbl of 100 a typed -50 is
        // stored as -0.5. A ratio has no unit and is stored as typed.
        m_s.factor = m_s.operation == 0 ? v : v / d.LenFactorDbl;
        m_editPending = true;
    }
}

void frmModifyLoop::showNewSizes() {
    // After a bad entry m_new still holds the previous sizes, so m_valid has to be tested before
    // it is used.
    if (m_valid) {
        m_new = CalcNewLoopSize(m_n, m_present, m_s);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        lblNewSize[i]->setText(m_valid ? FormatLength(static_cast<float>(m_new[i]))
                                       : QStringLiteral("?"));
    }
}

void frmModifyLoop::SetFactorUnitLabel() {
    lblChangeFactor->setText(m_s.operation == 0 ? QString() : curDesc().LenUnitText);
}

void frmModifyLoop::InitModifyLoopDialog(const std::vector<int>& wires) {
    const Description& d = curDesc();
    // Stays set until everything is loaded, since the setChecked and setText calls below would
    // otherwise run the handlers and write a half-loaded state back into m_s.
    m_loading = true;
    m_s = LoadModifyLoopValues();
    m_n = static_cast<int32_t>(wires.size());
    optOperation[static_cast<std::size_t>(m_s.operation)]->setChecked(true);
    optDimToChange[static_cast<std::size_t>(m_s.dimension)]->setChecked(true);
    txtChangeFactor->setText(m_s.operation == 0 ? FormatSigDigits(static_cast<float>(m_s.factor), 6)
                                                : FormatLength(static_cast<float>(m_s.factor)));
    // Needed before ParseChangeFactor, which takes its lower limit for Change By from m_present,
    // and before showNewSizes.
    m_present = CalcCurrentLoopSize(wires);
    for (std::size_t i = 0; i < 3; ++i) {
        lblCurrentSize[i]->setText(FormatLength(static_cast<float>(m_present[i])));
    }
    // Only m_valid is wanted here; storing would replace the loaded factor with its rounded
    // display text.
    ParseChangeFactor(false);
    lblCSHdr->setText(QStringLiteral("Current (") + d.LenUnitText + QLatin1Char(')'));
    lblNSHdr->setText(QStringLiteral("New (") + d.LenUnitText + QLatin1Char(')'));
    SetFactorUnitLabel();
    showNewSizes();
    m_loading = false;
    m_editPending = false;
    m_cancelled = false;
}

double frmModifyLoop::scaleFactor() const {
    const std::size_t k = static_cast<std::size_t>(std::clamp(m_s.dimension, 0, 2));
    // Written as a negated comparison so that a NaN size is caught along with zero and negative
    // ones before the division.
    if (!m_valid || !(m_present[k] > 0)) {
        return 0;
    }
    return m_new[k] / m_present[k];
}

bool frmModifyLoop::validateEntries() {
    // A loop without size cannot be scaled to one.
    const double f = scaleFactor();
    // A present size of 4 and a new size of 6 give 1.5, which passes. A result of 0, a negative
    // one, NaN or infinity is refused.
    if (!m_valid || !(f > 0) || !std::isfinite(f)) {
        MsgBox(QStringLiteral("Invalid change factor specification."), mb::OKOnly | mb::Exclamation,
               QStringLiteral("Change Loop Size Error"));
        return false;
    }
    return true;
}

void frmModifyLoop::keepValues() {
    // The factor saved is the last valid one, in the form ParseChangeFactor stored it.
    SaveModifyLoopValues(m_s);
}

void frmModifyLoop::ShowModifyLoopDialog(const std::vector<int>& wires, double& factor,
                                         bool& cancelled, QWidget* parent) {
    frmModifyLoop form(parent);
    form.InitModifyLoopDialog(wires);
    form.exec();
    // The ratio is filled in after a cancel as well, so the caller has to look at cancelled before
    // using factor.
    cancelled = form.cancelled();
    factor = form.scaleFactor();
}
