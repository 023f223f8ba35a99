/*
 * Runs the form that asks how one wire is to be split into pieces of graded segment length, and
 * shows live how many wires and segments would result. A change of text, short end or unit goes
 * through UpdateTaperPreview to checkEntries, which stores the parsed entries in m_v only if they
 * all pass; Ok repeats that check with messages. InitTaperDialog has to run after construction and
 * before exec, as it supplies the starting values.
 */
#include "geometry/ui/frmtapersegs.h"

#include "common/numformat.h"
#include "geometry/geomports.h"
#include "geometry/taperseg.h"
#include "model/description.h"
#include "model/reporttexts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A Meters / Wavelengths pair in its own frame.
QGroupBox* unitFrame(QWidget* parent, const QString& name, QRadioButton*& units,
                     QRadioButton*& wl) {
    auto* box = new QGroupBox(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 6, 2);
    units = new QRadioButton(QStringLiteral("Meters"), box);
    // The name argument forms the object names: Min gives optMinUnits and optMinWL. The buttons
    // themselves go back through the reference arguments.
    units->setObjectName(QStringLiteral("opt") + name + QStringLiteral("Units"));
    wl = new QRadioButton(QStringLiteral("Wavelengths"), box);
    wl->setObjectName(QStringLiteral("opt") + name + QStringLiteral("WL"));
    row->addWidget(units);
    row->addWidget(wl);
    auto* group = new QButtonGroup(box);
    group->addButton(units);
    group->addButton(wl);
    return box;
}

}  // namespace

frmTaperSegs::frmTaperSegs(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmTaperSegs"));
    setProperty("helpContextId", 134);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Segment Length Tapering")));
    auto* top = new QVBoxLayout(this);
    auto* lblCaution = new QLabel(QStringLiteral("This process will replace the selected wire ") +
                                      QStringLiteral("with a group of wires."),
                                  this);
    lblCaution->setObjectName(QStringLiteral("lblCaution"));
    QPalette pal = lblCaution->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    lblCaution->setPalette(pal);
    top->addWidget(lblCaution);

    auto* grid = new QGridLayout;
    txtWireNr = makeEntry(QStringLiteral("txtWireNr"));
    grid->addWidget(new QLabel(QStringLiteral("Wire Number"), this), 0, 0);
    grid->addWidget(txtWireNr, 0, 1);
    cboShortEnd = new QComboBox(this);
    cboShortEnd->setObjectName(QStringLiteral("cboShortEnd"));
    cboShortEnd->setEditable(true);
    cboShortEnd->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Both")});
    // An editable combo box has its own line edit, which does not come from makeEntry; the filter
    // gives it select-on-focus and lets Enter reach the dialog.
    cboShortEnd->lineEdit()->installEventFilter(this);
    grid->addWidget(new QLabel(QStringLiteral("Short Segment End"), this), 1, 0);
    grid->addWidget(cboShortEnd, 1, 1);
    txtMinLen = makeEntry(QStringLiteral("txtMinLen"));
    grid->addWidget(new QLabel(QStringLiteral("Minimum Segment Length"), this), 2, 0);
    grid->addWidget(txtMinLen, 2, 1);
    grid->addWidget(unitFrame(this, QStringLiteral("Min"), optMinUnits, optMinWL), 2, 2);
    txtMaxLen = makeEntry(QStringLiteral("txtMaxLen"));
    grid->addWidget(new QLabel(QStringLiteral("Maximum Segment Length"), this), 3, 0);
    grid->addWidget(txtMaxLen, 3, 1);
    grid->addWidget(unitFrame(this, QStringLiteral("Max"), optMaxUnits, optMaxWL), 3, 2);
    lblNewNrWires = new QLabel(this);
    lblNewNrWires->setObjectName(QStringLiteral("lblNewNrWires"));
    lblNewNrSegs = new QLabel(this);
    lblNewNrSegs->setObjectName(QStringLiteral("lblNewNrSegs"));
    grid->addWidget(new QLabel(QStringLiteral("New Wires:"), this), 4, 0);
    grid->addWidget(lblNewNrWires, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("New Segments:"), this), 5, 0);
    grid->addWidget(lblNewNrSegs, 5, 1);
    top->addLayout(grid);

    addOkCancelRow(top);

    // Connected once all widgets exist, since UpdateTaperPreview writes to both count labels, and
    // addItems above already changes the combo text before those labels are made.
    for (QLineEdit* e : {txtWireNr, txtMinLen, txtMaxLen}) {
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateTaperPreview(); });
    }
    connect(cboShortEnd, &QComboBox::currentTextChanged, this, [this] { UpdateTaperPreview(); });
    for (QRadioButton* b : {optMinUnits, optMinWL, optMaxUnits, optMaxWL}) {
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // A change of unit toggles both buttons of a pair; reacting only to the one going on
            // computes the preview once.
            if (on) {
                UpdateTaperPreview();
            }
        });
    }
}

void frmTaperSegs::InitTaperDialog(int32_t wire) {
    const Description& d = curDesc();
    // Holds back the preview while the fields are only partly filled, as the changes below would
    // otherwise start it.
    m_loading = true;
    m_v = TaperDialogValues{};
    m_v.wire = wire;
    cboShortEnd->setCurrentIndex(0);
    txtWireNr->setText(QString::number(wire));
    txtMinLen->setText(GeneralFormSng(0.0025f));
    txtMaxLen->setText(GeneralFormSng(0.04f));
    optMinWL->setChecked(true);
    optMaxWL->setChecked(true);
    // Only the captions change: with letter W or w the buttons keep Meters, otherwise they show
    // the current unit name.
    if (d.DescRecord.UnitsLetter.text().compare(QLatin1String("W"), Qt::CaseInsensitive) != 0) {
        optMinUnits->setText(UnitsName());
        optMaxUnits->setText(UnitsName());
    }
    m_loading = false;
    m_cancelled = false;
    // The order matters: m_loading must be false or this call returns at once, and m_editPending
    // is cleared afterwards because the call sets it. Otherwise an untouched form would count as
    // edited.
    UpdateTaperPreview();
    m_editPending = false;
}

bool frmTaperSegs::checkEntries(bool showErrors) {
    const TaperEntries e{txtWireNr->text(), cboShortEnd->currentText(), txtMinLen->text(),
                         txtMaxLen->text(), optMinWL->isChecked(),      optMaxWL->isChecked()};
    QStringList lines;
    // Validation fills a copy, so m_v keeps the last good entries when the text is refused.
    TaperDialogValues v = m_v;
    const bool ok = ValidateTaperEntries(e, v, lines);
    if (ok) {
        m_v = v;
    } else if (showErrors) {
        // The third line, which introduces the errors, in red.
        geomHost().ShowList(lines, {0, 0, 255}, QStringLiteral("Segment Tapering"));
    }
    return ok;
}

void frmTaperSegs::UpdateTaperPreview() {
    if (m_loading) {
        return;
    }
    m_editPending = true;
    // Silent because this runs while the user is typing and half-typed text is normal. The counts
    // are emptied so that old numbers do not stand beside new text.
    if (!checkEntries(false)) {
        lblNewNrWires->clear();
        lblNewNrSegs->clear();
        return;
    }
    SegTaperer taperer;
    int32_t n = 0;
    int32_t total = 0;
    VArray<float, 1> lengths;
    VArray<int32_t, 1> segs;
    // Uses m_v, which the check has just brought up to date. Only n and total are shown; lengths
    // and segs are needed for the call and then dropped.
    taperer.CalcTaperPieces(m_v.wire, m_v.endCode, m_v.minLen, m_v.maxLen, n, curDesc().WireLength,
                            total, lengths, segs);
    lblNewNrWires->setText(QString::number(n));
    lblNewNrSegs->setText(QString::number(total));
}

bool frmTaperSegs::validateEntries() {
    return checkEntries(true);
}

void frmTaperSegs::ShowTaperDialog(int32_t wire, TaperDialogValues& v, bool& cancelled,
                                   QWidget* parent) {
    frmTaperSegs form(parent);
    form.InitTaperDialog(wire);
    form.exec();
    cancelled = form.cancelled();
    // The preview may have put new entries in m_v even when the user cancelled, so v is left
    // untouched then.
    if (!cancelled) {
        v = form.values();
    }
}
