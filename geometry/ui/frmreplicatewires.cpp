/*
 * Gathers the settings for repeating wires, each copy being shifted and turned from the one
 * before, or for building a cylindrical structure, which asks for fewer of them. fill adapts the
 * form to the use and loads it; validateEntries checks the rows and limits the resulting model
 * size; read gives back what was accepted. The m_cylindrical flag ties these together, as the rows
 * hidden by fill must also be skipped by the check. m_values keeps whatever is not asked for.
 */
#include "geometry/ui/frmreplicatewires.h"

#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/ui/formhelpers.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/reporttexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

frmReplicateWires::frmReplicateWires(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmReplicateWires"));
    // The tools' own section rather than the Wires window's page.
    setProperty("helpTopic", QStringLiteral("wiretools.html#transform"));
    setWindowTitle(QStringLiteral("Make Multiple Copies"));
    // The index is the row number used everywhere else: 0 and 1 range, 2 copies, 3 to 5 offsets, 6
    // to 8 rotations, 9 list position.
    const char* captions[10] = {"First wire to copy",
                                "Last wire to copy",
                                "Number of New Copies (Enter 0 to move wires without copying)",
                                "Offset X by",
                                "Offset Y by",
                                "Offset Z by",
                                "Rot around X axis by",
                                "Rot around Y axis by",
                                "Rot around Z axis by",
                                "Place new wires in list above wire"};
    // The entries are made in one pass and laid out afterwards. Qt's default tab order follows
    // creation, which is why the check box made later needs its own place in the chain.
    for (int i = 0; i < 10; ++i) {
        lblInput[i] = new QLabel(QLatin1String(captions[i]), this);
        txtInput[i] = makeEntry(QStringLiteral("txtInput%1").arg(i + 1));
    }
    auto* top = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        head->addWidget(lblInput[i], i, 0);
        head->addWidget(txtInput[i], i, 1);
    }
    top->addLayout(head);
    fraCopyPos = new QGroupBox(QStringLiteral("Copy Position"), this);
    fraCopyPos->setObjectName(QStringLiteral("fraCopyPos"));
    auto* pos = new QGridLayout(fraCopyPos);
    pos->addWidget(
        new QLabel(QStringLiteral(
                       "Each copy will be offset/rotated from the previous one by the following "
                       "amounts."),
                   fraCopyPos),
        0, 0, 1, 3);
    for (int i = 3; i < 9; ++i) {
        // Adding to this layout also makes the group box the parent of rows 3 to 8, so hiding the
        // box hides them all. Grid row 0 holds the note, so entry 3 goes to row 1 and entry 8 to
        // row 6.
        pos->addWidget(lblInput[i], i - 2, 0);
        pos->addWidget(txtInput[i], i - 2, 1);
        if (i < 6) {
            lblUnits[i - 3] = new QLabel(fraCopyPos);
            pos->addWidget(lblUnits[i - 3], i - 2, 2);
        } else {
            pos->addWidget(new QLabel(QStringLiteral("Deg."), fraCopyPos), i - 2, 2);
        }
    }
    top->addWidget(fraCopyPos);
    auto* details = new QGridLayout;
    chkCopySLT = new QCheckBox(QStringLiteral("Copy sources, loads, TL stubs"), this);
    chkCopySLT->setObjectName(QStringLiteral("chkCopySLT"));
    connect(chkCopySLT, &QCheckBox::toggled, this, [this] { setEdited(); });
    details->addWidget(chkCopySLT, 0, 0, 1, 2);
    details->addWidget(lblInput[9], 1, 0);
    details->addWidget(txtInput[9], 1, 1);
    top->addLayout(details);
    addOkCancelRow(top);
    // The check box lies above the list position, made after it.
    SetTabChain({chkCopySLT, txtInput[9]});
}

// Loads the form. In the cylindrical use the offsets and rotations are still written to their
// hidden entries, but validateEntries passes over them and m_values returns them as given.
void frmReplicateWires::fill(bool showRange, bool cylindrical, const ReplicateDialogValues& v) {
    m_loading = true;
    m_showRange = showRange;
    m_cylindrical = cylindrical;
    m_values = v;
    fillRangeRows(lblInput.data(), txtInput.data(), v.first, v.last, showRange);
    txtInput[2]->setText(QString::number(v.copies));
    for (int i = 0; i < 3; ++i) {
        txtInput[3 + i]->setText(FormatSigDigits(v.offsets[static_cast<size_t>(i)], 6));
        txtInput[6 + i]->setText(FormatSigDigits(v.rotations[static_cast<size_t>(i)], 6));
        lblUnits[i]->setText(curDesc().LenUnitText);
    }
    txtInput[9]->setText(QString::number(v.listPosition));
    // Starts checked whatever v.copyItems says.
    chkCopySLT->setChecked(true);
    QString title = QStringLiteral("Make Multiple Copies");
    if (cylindrical) {
        title = QStringLiteral("Make Cylindrical Structure");
        // The longer caption offers 0 as a way to move wires; here at least one copy is required,
        // so that hint has to go.
        lblInput[2]->setText(QStringLiteral("Number of New Copies"));
        fraCopyPos->setVisible(false);
    }
    setWindowTitle(AddInstanceSuffix(title));
    m_loading = false;
    m_cancelled = false;
    m_editPending = false;
}

bool frmReplicateWires::validateEntries() {
    ReplicateDialogValues v = m_values;
    const Description& d = curDesc();
    const int32_t wires = d.DescRecord.NWires;
    // Tests one entry and, on failure, shows the message and puts the user back in that entry. out
    // is written only on success; the two limits stay empty for bounds that take none.
    auto check = [&](int i, int32_t type, int32_t bound, const char* prefix, double& out,
                     const VVariant& l1 = VVariant(), const VVariant& l2 = VVariant()) {
        const QualDataResult r = QualData(VVariant(txtInput[i]->text()), type, bound, l1, l2);
        if (!r.ok) {
            refuse(QLatin1String(prefix) + r.message);
            txtInput[i]->setFocus();
            txtInput[i]->selectAll();
            return false;
        }
        out = r.result.toDouble();
        return true;
    };
    if (m_showRange && !readRangeRows(txtInput.data(), v.first, v.last)) {
        return false;
    }
    double x = 0;
    // Zero is a legal count in the ordinary use and stands for moving the wires themselves.
    if (!check(2, QualDataType::Int32,
               m_cylindrical ? QualBoundCode::AtLeastOne : QualBoundCode::NonNegative,
               "Number of copies: ", x)) {
        return false;
    }
    v.copies = static_cast<int32_t>(x);
    if (!m_cylindrical) {
        // Six rows feed two arrays of three: i = 4 reads entry 7, the rotation around Y, and
        // stores it in rotations[1].
        for (int i = 0; i < 6; ++i) {
            if (!check(3 + i, QualDataType::Single, QualBoundCode::None,
                       i < 3 ? "Specified offset: " : "Rotation angle: ", x)) {
                return false;
            }
            (i < 3 ? v.offsets : v.rotations)[static_cast<size_t>(i % 3)] = static_cast<float>(x);
        }
    }
    // Position wires + 1 is allowed and means after the last wire.
    if (!check(9, QualDataType::Int32, QualBoundCode::Between, "Place in list above: ", x,
               VVariant(int32_t(1)), VVariant(int32_t(wires + 1)))) {
        return false;
    }
    v.listPosition = static_cast<int32_t>(x);
    // Both tests in this block work on the typed range, so they need the range rows; with 0 copies
    // no segments are added and there is nothing to limit.
    if (v.copies > 0 && m_showRange) {
        VVariant f(v.first);
        VVariant l(v.last);
        bool ok = false;
        CheckFirstLast(f, l, wires, ok, true);
        if (!ok) {
            return false;
        }
        // The range is taken back from the variants handed to CheckFirstLast, so the count below
        // uses the values as they stand after that call.
        v.first = static_cast<int32_t>(f.toDouble());
        v.last = static_cast<int32_t>(l.toDouble());
        // Copies beyond what any engine could take are refused here, before they are made.
        const int64_t limit = 2 * static_cast<int64_t>(MaxSegments());
        // Two sums from one pass: total covers the whole model, chosen only the wires from first
        // to last, both ends included.
        int64_t chosen = 0;
        int64_t total = 0;
        for (int w = 1; w <= wires; ++w) {
            total += d.WireSegs(w);
            if (w >= v.first && w <= v.last) {
                chosen += d.WireSegs(w);
            }
        }
        // For 3 copies of wires with 40 segments in a model of 100, this gives 3 * 40 + 100 = 220.
        // The sum is done in 64 bits because a large copy count times the segments can exceed 32:
        // 100000 copies of 50000 segments are 5000000000.
        if (static_cast<int64_t>(v.copies) * chosen + total > limit) {
            refuse(QStringLiteral("Too many copies. Total segment count after creating copies is "
                                  "limited to ") +
                   QString::number(limit) +
                   QStringLiteral(" . (This is greater than the maximum number allowed for "
                                  "calculation.)"));
            return false;
        }
    }
    // A move makes no copies, so the flag is forced off for it even if the box is checked.
    v.copyItems = v.copies != 0 && chkCopySLT->isChecked();
    m_values = v;
    return true;
}

void frmReplicateWires::ShowReplicateDialog(bool showRange, bool& edited, bool& cancel,
                                            bool cylindrical, ReplicateDialogValues& v,
                                            QWidget* parent) {
    showModal<frmReplicateWires>(showRange, edited, cancel, v, parent, cylindrical);
}
