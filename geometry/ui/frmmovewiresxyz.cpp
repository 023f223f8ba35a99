/*
 * Collects a wire range, three offsets and, for a copy, a list position, with one form serving
 * both moving and copying. fill sets the mode flags, writes the given values into the widgets and
 * keeps a copy in m_values. validateEntries reads the rows back into a local copy and replaces
 * m_values only when every test has passed, and read hands m_values out. The mode flags decide
 * which rows are shown and, to match, which are checked.
 */
#include "geometry/ui/frmmovewiresxyz.h"

#include "common/dialogport.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "model/description.h"
#include "model/reporttexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

frmMoveWiresXYZ::frmMoveWiresXYZ(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmMoveWiresXYZ"));
    // The tools' own section rather than the Wires window's page.
    setProperty("helpTopic", QStringLiteral("wiretools.html#transform"));
    setWindowTitle(QStringLiteral("Copy Wires"));
    auto* top = new QVBoxLayout(this);
    auto* rows = new QGridLayout;
    // The row index is used throughout: 0 and 1 are the range, 2 to 4 the X, Y and Z offsets, 5
    // the list position. Object names count from 1, so row 2 is txtInput3.
    for (int i = 0; i < 6; ++i) {
        lblInput[i] = new QLabel(this);
        lblInput[i]->setObjectName(QStringLiteral("lblInput%1").arg(i + 1));
        txtInput[i] = makeEntry(QStringLiteral("txtInput%1").arg(i + 1));
        rows->addWidget(lblInput[i], i, 0);
        rows->addWidget(txtInput[i], i, 1);
    }
    for (int i = 0; i < 3; ++i) {
        // The unit labels count from 0 but sit beside the offset rows, hence the shift by 2.
        lblUnits[i] = new QLabel(this);
        rows->addWidget(lblUnits[i], i + 2, 2);
    }
    chkCopySLT = new QCheckBox(QStringLiteral("Copy sources, loads, TL stubs"), this);
    chkCopySLT->setObjectName(QStringLiteral("chkCopySLT"));
    // Done before the connect, so this initial check does not reach setEdited.
    chkCopySLT->setChecked(true);
    connect(chkCopySLT, &QCheckBox::toggled, this, [this] { setEdited(); });
    rows->addWidget(chkCopySLT, 5, 2);
    top->addLayout(rows);
    addOkCancelRow(top);
}

// Prepares the form for one use. Taking all of v into m_values first means that values whose rows
// are hidden come back from read unchanged, such as the list position in a move.
void frmMoveWiresXYZ::fill(bool showRange, bool copy, const MoveDialogValues& v) {
    m_loading = true;
    m_showRange = showRange;
    m_copy = copy;
    m_values = v;
    const QString verb = copy ? QStringLiteral("copy") : QStringLiteral("move");
    lblInput[0]->setText(QStringLiteral("First wire to ") + verb);
    lblInput[1]->setText(QStringLiteral("Last wire to ") + verb);
    fillRangeRows(lblInput.data(), txtInput.data(), v.first, v.last, showRange);
    const QString word = copy ? QStringLiteral("Offset copy") : QStringLiteral("Move");
    const char* axes[3] = {" X by ", " Y by ", " Z by "};
    const float offsets[3] = {v.dX, v.dY, v.dZ};
    const QString unit = QLatin1Char('(') + curDesc().LenUnitText + QLatin1Char(')');
    for (int i = 0; i < 3; ++i) {
        lblInput[i + 2]->setText(word + QLatin1String(axes[i]));
        // The offsets are shown and read back without scaling, so dX, dY and dZ are in the unit
        // named by the label beside them.
        txtInput[i + 2]->setText(GeneralFormSng(offsets[i]));
        lblUnits[i]->setText(unit);
    }
    lblInput[5]->setText(QStringLiteral("Place in list above wire"));
    txtInput[5]->setText(QString::number(v.place));
    chkCopySLT->setChecked(v.copyAttached);
    lblInput[5]->setVisible(copy);
    txtInput[5]->setVisible(copy);
    chkCopySLT->setVisible(copy);
    setWindowTitle(
        AddInstanceSuffix(copy ? QStringLiteral("Copy Wires") : QStringLiteral("Move Wires XYZ")));
    (showRange ? txtInput[0] : txtInput[2])->selectAll();
    // The flags are reset last because filling the check box and the entries can itself raise
    // change signals.
    m_loading = false;
    m_cancelled = false;
    m_editPending = false;
}

// Walks the visible rows from top to bottom and stops at the first bad one, which gets the focus
// with its text selected for retyping.
bool frmMoveWiresXYZ::validateEntries() {
    MoveDialogValues v = m_values;
    // One more than the number of wires, because "above wire 13" in a list of 12 means after the
    // last one.
    const int32_t limit = curDesc().DescRecord.NWires + 1;
    // Hidden rows are left out: a move with rows already selected checks 2 to 4 only, a copy with
    // the range shown checks 0 to 5.
    const int first = m_showRange ? 0 : 2;
    const int last = m_copy ? 5 : 4;
    for (int i = first; i <= last; ++i) {
        QualDataResult r;
        if (i <= 1) {
            r = QualData(VVariant(txtInput[i]->text()), QualDataType::Int32,
                         QualBoundCode::Positive);
        } else if (i <= 4) {
            r = QualData(VVariant(txtInput[i]->text()), QualDataType::Single, QualBoundCode::None);
        } else {
            r = QualData(VVariant(txtInput[i]->text()), QualDataType::Int32,
                         QualBoundCode::OneToLimit, VVariant(limit));
        }
        if (!r.ok) {
            // The message quotes the row's caption, so it follows the copy or move wording that
            // fill chose.
            refuse(QLatin1Char('\'') + lblInput[i]->text() + QStringLiteral("': ") + r.message);
            txtInput[i]->setFocus();
            txtInput[i]->selectAll();
            return false;
        }
        // A double holds each 32-bit integer exactly, so one variable can serve the integer and
        // the single rows alike.
        const double x = r.result.toDouble();
        switch (i) {
            case 0:
                v.first = static_cast<int32_t>(x);
                break;
            case 1:
                v.last = static_cast<int32_t>(x);
                break;
            case 2:
                v.dX = static_cast<float>(x);
                break;
            case 3:
                v.dY = static_cast<float>(x);
                break;
            case 4:
                v.dZ = static_cast<float>(x);
                break;
            default:
                v.place = static_cast<int32_t>(x);
                break;
        }
    }
    // In a move the check box is hidden, so copyAttached keeps the value given to fill.
    if (m_copy) {
        v.copyAttached = chkCopySLT->isChecked();
    }
    // This compares with exactly zero, so even a tiny offset on one axis passes. A copy in place
    // may go ahead if the user confirms it; a move by nothing is turned down, because accepted
    // then stays false.
    if (v.dX == 0.0f && v.dY == 0.0f && v.dZ == 0.0f) {
        bool accepted = false;
        if (m_copy) {
            accepted = MsgBox(QStringLiteral("X, Y, and Z values are all zero.\n"
                                             "This will result in wires which are exact "
                                             "duplicates of existing wires.\n"
                                             "Calculations can't be done unless wires are moved. "
                                             "Are you sure you want to proceed?"),
                              mb::YesNo | mb::Exclamation) == mb::Yes;
        } else {
            MsgBox(QStringLiteral("X, Y, and Z values are all zero.\nAt least one must be "
                                  "non-zero."),
                   mb::OKOnly | mb::Exclamation);
        }
        if (!accepted) {
            txtInput[2]->setFocus();
            txtInput[2]->selectAll();
            return false;
        }
    }
    // Reached only when nothing was refused; up to here a failed attempt has left m_values as it
    // was.
    m_values = v;
    return true;
}

void frmMoveWiresXYZ::ShowMoveWiresDialog(bool showRange, bool copy, bool& ok, bool& cancel,
                                          MoveDialogValues& v, QWidget* parent) {
    showModal<frmMoveWiresXYZ>(showRange, ok, cancel, v, parent, copy);
}
