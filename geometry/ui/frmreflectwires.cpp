/*
 * Asks which wires to mirror, in which coordinate planes, and where the new wires go in the list.
 * fill loads the widgets and m_values, validateEntries turns the check boxes and entries into a
 * new set of values, and read returns the accepted set. The planes travel as a bit mask, and
 * m_values changes only once all the entries have passed.
 */
#include "geometry/ui/frmreflectwires.h"

#include "common/qualdata.h"
#include "common/ui/formhelpers.h"
#include "model/description.h"
#include "model/reporttexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

frmReflectWires::frmReflectWires(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmReflectWires"));
    // The tools' own section rather than the Wires window's page.
    setProperty("helpTopic", QStringLiteral("wiretools.html#transform"));
    setWindowTitle(QStringLiteral("Reflect Wires in Coordinate Planes"));
    auto* top = new QVBoxLayout(this);
    auto* rows = new QGridLayout;
    const char* captions[3] = {"First wire to copy", "Last wire to copy",
                               "Place new wires in list above wire"};
    for (int i = 0; i < 3; ++i) {
        lblInput[i] = new QLabel(QLatin1String(captions[i]), this);
        txtInput[i] = makeEntry(QStringLiteral("txtInput%1").arg(i + 1));
        // The list position goes to grid row 3 rather than 2, which leaves row 2 free for the
        // group of planes.
        rows->addWidget(lblInput[i], i < 2 ? i : 3, 0);
        rows->addWidget(txtInput[i], i < 2 ? i : 3, 1);
    }
    auto* planes = new QGroupBox(QStringLiteral("Reflection Planes"), this);
    planes->setObjectName(QStringLiteral("fraPlanes"));
    auto* planeRow = new QHBoxLayout(planes);
    // The order matters, since validateEntries derives each plane's bit from its index here.
    const char* planeNames[3] = {"YZ", "XZ", "XY"};
    for (int i = 0; i < 3; ++i) {
        chkPlane[i] = new QCheckBox(QLatin1String(planeNames[i]), planes);
        chkPlane[i]->setObjectName(QStringLiteral("chkPlane%1").arg(i + 1));
        planeRow->addWidget(chkPlane[i]);
        connect(chkPlane[i], &QCheckBox::toggled, this, [this] { setEdited(); });
    }
    rows->addWidget(planes, 2, 0, 1, 2);
    chkCopySLT = new QCheckBox(QStringLiteral("Copy sources, loads, trans lines"), this);
    chkCopySLT->setObjectName(QStringLiteral("chkCopySLT"));
    connect(chkCopySLT, &QCheckBox::toggled, this, [this] { setEdited(); });
    rows->addWidget(chkCopySLT, 4, 0, 1, 2);
    top->addLayout(rows);
    addOkCancelRow(top);
    // The planes lie between the range and the list position, made after both.
    SetTabChain({txtInput[1], chkPlane[0], chkPlane[1], chkPlane[2], txtInput[2]});
}

// Neither v.planes nor v.copyItems is shown: the boxes start from fixed states, and
// validateEntries later overwrites both fields from them.
void frmReflectWires::fill(bool showRange, const ReflectDialogValues& v) {
    m_loading = true;
    m_showRange = showRange;
    m_values = v;
    fillRangeRows(lblInput.data(), txtInput.data(), v.first, v.last, showRange);
    txtInput[2]->setText(QString::number(v.listPosition));
    // The planes start clear, whatever was chosen last time.
    for (QCheckBox* b : chkPlane) {
        b->setChecked(false);
    }
    chkCopySLT->setChecked(true);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Reflect Wires in Coordinate Planes")));
    m_loading = false;
    m_cancelled = false;
    m_editPending = false;
}

bool frmReflectWires::validateEntries() {
    ReflectDialogValues v = m_values;
    // The mask is cleared first, or planes accepted earlier would be merged into the new choice.
    v.planes = 0;
    for (int i = 0; i < 3; ++i) {
        if (chkPlane[i]->isChecked()) {
            // Bit 0 stays unused: YZ is 2, XZ is 4 and XY is 8, so YZ and XY together give 10.
            v.planes |= 1 << (i + 1);
        }
    }
    if (v.planes == 0) {
        refuse(QStringLiteral("At least one reflection plane must be selected."));
        return false;
    }
    const int32_t wires = curDesc().DescRecord.NWires;
    // When the range rows are hidden, first and last keep the values that fill received.
    if (m_showRange && !readRangeRows(txtInput.data(), v.first, v.last)) {
        return false;
    }
    // The upper limit is one past the last wire, which puts the new wires at the end: with 8
    // wires, 1 to 9 are accepted.
    const QualDataResult r =
        QualData(VVariant(txtInput[2]->text()), QualDataType::Int32, QualBoundCode::Between,
                 VVariant(int32_t(1)), VVariant(int32_t(wires + 1)));
    if (!r.ok) {
        refuse(QStringLiteral("Place in list above: ") + r.message);
        txtInput[2]->setFocus();
        return false;
    }
    v.listPosition = static_cast<int32_t>(r.result.toDouble());
    v.copyItems = chkCopySLT->isChecked();
    // Stored in one step at the end, so a refusal above never leaves a mixture of old and new
    // values.
    m_values = v;
    return true;
}

void frmReflectWires::ShowReflectDialog(bool showRange, bool& edited, bool& cancel,
                                        ReflectDialogValues& v, QWidget* parent) {
    showModal<frmReflectWires>(showRange, edited, cancel, v, parent);
}
