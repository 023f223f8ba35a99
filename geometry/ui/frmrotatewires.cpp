/*
 * Asks how a set of wires is to be turned: the amount, direction, axis and the centre, which is
 * the axis itself, a point on a wire or a typed coordinate. The option buttons for axis, centre
 * and wire end write to m_values at once through optionUpdate, which also enables the entries that
 * belong to the chosen centre. Direction and typed numbers are picked up only by validateEntries.
 * fill therefore has to set m_values before it checks any button, and read returns the state as it
 * stands.
 */
#include "geometry/ui/frmrotatewires.h"

#include "common/numformat.h"
#include "common/qualdata.h"
#include "model/description.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Builds a boxed row of N radio buttons and returns them in caption order. The separate box
// matters: radio buttons exclude each other within one parent, so each group keeps its own choice.
// No button is checked yet, and Qt's parent chain owns them, not the array.
template <std::size_t N>
std::array<QRadioButton*, N> optionGroup(QWidget* parent, QLayout* layout, const QString& name,
                                         const std::array<const char*, N>& captions) {
    std::array<QRadioButton*, N> group{};
    auto* box = new QGroupBox(parent);
    auto* row = new QHBoxLayout(box);
    for (std::size_t i = 0; i < N; ++i) {
        group[i] = new QRadioButton(QString::fromLatin1(captions[i]), box);
        group[i]->setObjectName(name + QString::number(i + 1));
        row->addWidget(group[i]);
    }
    layout->addWidget(box);
    return group;
}

}  // namespace

frmRotateWires::frmRotateWires(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmRotateWires"));
    // The tools' own section rather than the Wires window's page.
    setProperty("helpTopic", QStringLiteral("wiretools.html#transform"));
    setWindowTitle(QStringLiteral("Rotate Wires"));
    auto* top = new QVBoxLayout(this);
    auto* entries = new QGridLayout;
    for (int i = 0; i < 2; ++i) {
        lblInput[i] = new QLabel(this);
        txtInput[i] = makeEntry(QStringLiteral("txtInput%1").arg(i + 1));
        entries->addWidget(lblInput[i], i, 0);
        entries->addWidget(txtInput[i], i, 1);
    }
    top->addLayout(entries);
    auto* amount = new QHBoxLayout;
    amount->addWidget(new QLabel(QStringLiteral("Rotation Amount"), this));
    txtRotDeg = makeEntry(QStringLiteral("txtRotDeg"));
    amount->addWidget(txtRotDeg);
    amount->addWidget(new QLabel(QStringLiteral("Deg"), this));
    top->addLayout(amount);
    // The order of the captions here and below gives the stored numbers, which are index + 1: CW
    // is 1 and CCW is 2, X to Z are 1 to 3, and Axis, Wire and Coordinate are 1 to 3.
    optRotDir = optionGroup<2>(this, top, QStringLiteral("optRotDir"), {"CW", "CCW"});
    optRotAxis = optionGroup<3>(this, top, QStringLiteral("optRotAxis"), {"X", "Y", "Z"});
    optRotCtr =
        optionGroup<3>(this, top, QStringLiteral("optRotCtr"), {"Axis", "Wire", "Coordinate"});
    auto* wireRow = new QHBoxLayout;
    lblCtrWireNr = new QLabel(QStringLiteral("Number"), this);
    txtCtrWireNr = makeEntry(QStringLiteral("txtCtrWireNr"));
    wireRow->addWidget(lblCtrWireNr);
    wireRow->addWidget(txtCtrWireNr);
    top->addLayout(wireRow);
    optCtrWireEnd =
        optionGroup<3>(this, top, QStringLiteral("optCtrWireEnd"), {"End 1", "End 2", "Center"});
    auto* coordRow = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        lblCtrCoord[i] = new QLabel(this);
        lblCtrCoord[i]->setObjectName(QStringLiteral("lblCtrCoord%1").arg(i + 1));
        txtCtrCoord[i] = makeEntry(QStringLiteral("txtCtrCoord%1").arg(i + 1));
        lblCtrCoordUnits[i] = new QLabel(curDesc().LenUnitText, this);
        coordRow->addWidget(lblCtrCoord[i]);
        coordRow->addWidget(txtCtrCoord[i]);
        coordRow->addWidget(lblCtrCoordUnits[i]);
    }
    top->addLayout(coordRow);
    auto* buttons = new QHBoxLayout;
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);
    top->addLayout(buttons);
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { tryClose(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cancelAndClose(); });
    // These three groups have the same array type and can share a loop; optRotDir holds two
    // buttons, a different type, and gets its own below.
    for (auto* group : {&optRotAxis, &optRotCtr, &optCtrWireEnd}) {
        for (QRadioButton* b : *group) {
            // A click raises toggled on the released button as well as the chosen one. The second
            // run of optionUpdate does no harm, as it works from the present check states.
            connect(b, &QRadioButton::toggled, this, [this] { optionUpdate(); });
        }
    }
    for (QRadioButton* b : optRotDir) {
        connect(b, &QRadioButton::toggled, this, [this] { optionUpdate(); });
    }
}

// Copies the checked options into m_values and brings the centre entries into line with them.
void frmRotateWires::optionUpdate() {
    for (int i = 0; i < 3; ++i) {
        // A group with nothing checked leaves its field alone. fill depends on this: while it
        // checks the first groups, those still to come keep the values copied from v.
        if (optRotAxis[i]->isChecked()) {
            m_values.axis = i + 1;
        }
        if (optRotCtr[i]->isChecked()) {
            m_values.centreKind = i + 1;
        }
        if (optCtrWireEnd[i]->isChecked()) {
            m_values.wireEnd = i + 1;
        }
    }
    // The centre needs the two coordinates across the axis: X gives Y and Z, Y gives X and Z, Z
    // gives X and Y. Numbers already typed stay in place when the captions change.
    const char* first = m_values.axis == 1 ? "Y" : "X";
    const char* second = m_values.axis == 3 ? "Y" : "Z";
    lblCtrCoord[0]->setText(QString::fromLatin1(first));
    lblCtrCoord[1]->setText(QString::fromLatin1(second));
    // Entries for the other kinds of centre are disabled, not cleared, so they reappear unchanged
    // if the user switches back.
    const bool wire = m_values.centreKind == 2;
    const bool coord = m_values.centreKind == 3;
    lblCtrWireNr->setEnabled(wire);
    txtCtrWireNr->setEnabled(wire);
    for (QRadioButton* b : optCtrWireEnd) {
        b->setEnabled(wire);
    }
    for (int i = 0; i < 2; ++i) {
        lblCtrCoord[i]->setEnabled(coord);
        txtCtrCoord[i]->setEnabled(coord);
        lblCtrCoordUnits[i]->setEnabled(coord);
    }
    // Only the user's choices count as a change; the fill's do not.
    setEdited();
}

// Loads the form from v. Range rows are hidden when the wires are already selected, and first and
// last then pass through m_values untouched.
void frmRotateWires::fill(bool showRange, const RotateDialogValues& v) {
    m_loading = true;
    m_showRange = showRange;
    m_values = v;
    if (showRange) {
        lblInput[0]->setText(QStringLiteral("First wire to rotate"));
        lblInput[1]->setText(QStringLiteral("Last wire to rotate"));
        txtInput[0]->setText(QString::number(v.first));
        txtInput[1]->setText(QString::number(v.last));
    } else {
        for (int i = 0; i < 2; ++i) {
            lblInput[i]->setVisible(false);
            txtInput[i]->setVisible(false);
        }
    }
    txtRotDeg->setText(GeneralFormSng(v.degrees));
    // Direction 1 selects CW and any other number CCW.
    optRotDir[v.direction == 1 ? 0 : 1]->setChecked(true);
    // Clamping keeps the index within the array, so an axis of 0 selects X and one of 7 selects Z.
    optRotAxis[static_cast<std::size_t>(std::clamp(v.axis, 1, 3) - 1)]->setChecked(true);
    optRotCtr[static_cast<std::size_t>(std::clamp(v.centreKind, 1, 3) - 1)]->setChecked(true);
    optCtrWireEnd[static_cast<std::size_t>(std::clamp(v.wireEnd, 1, 3) - 1)]->setChecked(true);
    txtCtrWireNr->setText(QString::number(v.centreWire));
    txtCtrCoord[0]->setText(GeneralFormSng(v.c1));
    txtCtrCoord[1]->setText(GeneralFormSng(v.c2));
    // Brings captions and enabled entries up to date even if no button changed state above, and
    // leaves the clamped choices in m_values.
    optionUpdate();
    m_loading = false;
    m_cancelled = false;
}

void frmRotateWires::read(RotateDialogValues& v) const {
    v = m_values;
}

// Starts from m_values, which already holds axis, centre kind and wire end, and adds the direction
// and the typed numbers. The first bad entry ends the check with a message.
bool frmRotateWires::validateEntries() {
    RotateDialogValues v = m_values;
    v.direction = optRotDir[0]->isChecked() ? 1 : 2;
    QualDataResult r;
    if (m_showRange) {
        const char* prefixes[2] = {"First Wire: ", "Last Wire: "};
        for (int i = 0; i < 2; ++i) {
            r = QualData(VVariant(txtInput[i]->text()), QualDataType::Int32,
                         QualBoundCode::Positive);
            if (!r.ok) {
                refuse(QString::fromLatin1(prefixes[i]) + r.message);
                return false;
            }
            (i == 0 ? v.first : v.last) = static_cast<int32_t>(r.result.toDouble());
        }
    }
    // No bound is set on the angle, so negative amounts and more than a full turn are accepted.
    r = QualData(VVariant(txtRotDeg->text()), QualDataType::Single, QualBoundCode::None);
    if (!r.ok) {
        refuse(QStringLiteral("Rotation Amount: ") + r.message);
        return false;
    }
    v.degrees = static_cast<float>(r.result.toDouble());
    // The wire number is tested only if it is in use; bad text left in the disabled entry must not
    // block Ok, and centreWire then keeps its former value. The limit is the number of wires
    // itself, since the centre has to lie on an existing one.
    if (v.centreKind == 2) {
        r = QualData(VVariant(txtCtrWireNr->text()), QualDataType::Int32, QualBoundCode::Between,
                     VVariant(int32_t(1)), VVariant(int32_t(curDesc().DescRecord.NWires)));
        if (!r.ok) {
            refuse(QStringLiteral("Rotation center wire number: ") + r.message);
            return false;
        }
        v.centreWire = static_cast<int32_t>(r.result.toDouble());
    }
    if (v.centreKind == 3) {
        for (int i = 0; i < 2; ++i) {
            r = QualData(VVariant(txtCtrCoord[i]->text()), QualDataType::Single,
                         QualBoundCode::None);
            if (!r.ok) {
                // The message takes the axis letter from the caption, so turning around X reports
                // the first entry as Y.
                refuse(QStringLiteral("Rotation center ") + lblCtrCoord[i]->text() +
                       QStringLiteral(": ") + r.message);
                return false;
            }
            (i == 0 ? v.c1 : v.c2) = static_cast<float>(r.result.toDouble());
        }
    }
    // The single place where typed values reach m_values, so a refused Ok leaves the earlier
    // numbers intact.
    m_values = v;
    return true;
}

void frmRotateWires::ShowRotateDialog(bool showRange, bool& ok, bool& cancel, RotateDialogValues& v,
                                      QWidget* parent) {
    showModal<frmRotateWires>(showRange, ok, cancel, v, parent);
}
