/*
 * Builds and runs a form that gathers a scale factor, the axes, a centre and the diameter options
 * for scaling wires. Radio buttons and the diameter check boxes write to m_values as they are
 * toggled, while typed text and the axes stay in their widgets until validateEntries parses them
 * on Ok. That check works on a copy and stores it in m_values only when everything passes, after
 * which read hands the result out. The form is filled after construction and before it is shown.
 */
#include "geometry/ui/frmscalegeom.h"

#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "model/description.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmScaleGeom::frmScaleGeom(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmScaleGeom"));
    // The tools' own section rather than the Wires window's page.
    setProperty("helpTopic", QStringLiteral("wiretools.html#transform"));
    setWindowTitle(QStringLiteral("Scale Wires"));
    auto* top = new QVBoxLayout(this);
    auto* entries = new QGridLayout;
    const char* captions[3] = {"First wire to scale", "Last wire to scale", "Scale factor"};
    for (int i = 0; i < 3; ++i) {
        lblInput[i] = new QLabel(QString::fromLatin1(captions[i]), this);
        txtInput[i] = makeEntry(QStringLiteral("txtInput%1").arg(i + 1));
        entries->addWidget(lblInput[i], i, 0);
        entries->addWidget(txtInput[i], i, 1);
    }
    top->addLayout(entries);

    auto* axes = new QGroupBox(QStringLiteral("Axes"), this);
    auto* axesRow = new QHBoxLayout(axes);
    const char* letters[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        chkAxis[i] = new QCheckBox(QString::fromLatin1(letters[i]), axes);
        chkAxis[i]->setObjectName(QStringLiteral("chkAxis%1").arg(i + 1));
        // Checked before the connect below, because a toggle here would otherwise reach
        // axisUpdate, whose coordinate fields do not exist yet.
        chkAxis[i]->setChecked(true);
        axesRow->addWidget(chkAxis[i]);
        connect(chkAxis[i], &QCheckBox::toggled, this, [this] { axisUpdate(); });
    }
    top->addWidget(axes);

    auto* centre = new QGroupBox(QStringLiteral("Scale Center"), this);
    centre->setObjectName(QStringLiteral("fraRotCtr"));
    auto* cg = new QGridLayout(centre);
    const char* kinds[3] = {"Origin", "Wire", "Coordinate"};
    for (int i = 0; i < 3; ++i) {
        optScaleCtr[i] = new QRadioButton(QString::fromLatin1(kinds[i]), centre);
        optScaleCtr[i]->setObjectName(QStringLiteral("optScaleCtr%1").arg(i + 1));
        cg->addWidget(optScaleCtr[i], i, 0);
        connect(optScaleCtr[i], &QRadioButton::toggled, this, [this] { centreUpdate(); });
    }
    // This toggle does reach centreUpdate, which returns at once as lblCtrCoordUnits is still
    // null; the choice is picked up by the call at the end of the constructor.
    optScaleCtr[0]->setChecked(true);
    lblCtrWireNr = new QLabel(QStringLiteral("Number"), centre);
    txtCtrWireNr = makeEntry(QStringLiteral("txtCtrWireNr"));
    cg->addWidget(lblCtrWireNr, 1, 1);
    cg->addWidget(txtCtrWireNr, 1, 2);
    // Radio buttons exclude one another within one parent, so the wire ends get a box of their
    // own. Placed directly in centre they would switch off the Origin, Wire and Coordinate choice.
    auto* ends = new QGroupBox(centre);
    ends->setObjectName(QStringLiteral("fraCtrWireEnd"));
    auto* endsRow = new QHBoxLayout(ends);
    const char* endNames[3] = {"End 1", "End 2", "Center"};
    for (int i = 0; i < 3; ++i) {
        optCtrWireEnd[i] = new QRadioButton(QString::fromLatin1(endNames[i]), ends);
        optCtrWireEnd[i]->setObjectName(QStringLiteral("optCtrWireEnd%1").arg(i + 1));
        endsRow->addWidget(optCtrWireEnd[i]);
        connect(optCtrWireEnd[i], &QRadioButton::toggled, this, [this] { centreUpdate(); });
    }
    optCtrWireEnd[0]->setChecked(true);
    cg->addWidget(ends, 1, 3);
    // The coordinate row in a row of its own, so that the three entries are spaced alike
    // whatever the wire row above them needs.
    auto* coordRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        lblCtrCoord[i] = new QLabel(QString::fromLatin1(letters[i]), centre);
        txtCtrCoord[i] = makeEntry(QStringLiteral("txtCtrCoord%1").arg(i + 1));
        coordRow->addWidget(lblCtrCoord[i]);
        coordRow->addWidget(txtCtrCoord[i]);
    }
    // Created last of the widgets centreUpdate touches, since that method takes this pointer as
    // the sign that the others exist.
    lblCtrCoordUnits = new QLabel(curDesc().LenUnitText, centre);
    coordRow->addWidget(lblCtrCoordUnits);
    coordRow->addStretch();
    cg->addLayout(coordRow, 3, 1, 1, 3);
    top->addWidget(centre);

    chkScaleDia = new QCheckBox(QStringLiteral("Scale wire diameters"), this);
    chkScaleDia->setObjectName(QStringLiteral("chkScaleDia"));
    chkScaleAWG = new QCheckBox(QStringLiteral("Scale AWG wire diameters to nearest gauge"), this);
    chkScaleAWG->setObjectName(QStringLiteral("chkScaleAWG"));
    chkScaleIns = new QCheckBox(QStringLiteral("Scale Wire Insulation Thickness"), this);
    chkScaleIns->setObjectName(QStringLiteral("chkScaleIns"));
    top->addWidget(chkScaleDia);
    top->addWidget(chkScaleAWG);
    top->addWidget(chkScaleIns);
    connect(chkScaleDia, &QCheckBox::toggled, this, [this](bool on) {
        m_values.scaleDia = on;
        if (!on) {
            // Both options depend on scaling the diameter. Unchecking them lets their own handlers
            // clear the flags in m_values, so neither stays set behind a disabled box.
            chkScaleAWG->setChecked(false);
            chkScaleIns->setChecked(false);
        }
        chkScaleAWG->setEnabled(on);
        chkScaleIns->setEnabled(on);
        setEdited();
    });
    connect(chkScaleAWG, &QCheckBox::toggled, this, [this](bool on) {
        m_values.scaleAWG = on;
        setEdited();
    });
    connect(chkScaleIns, &QCheckBox::toggled, this, [this](bool on) {
        m_values.scaleIns = on;
        setEdited();
    });

    auto* buttons = new QHBoxLayout;
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);
    top->addLayout(buttons);
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { tryClose(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cancelAndClose(); });
    // First full pass: with Origin and End 1 checked, centreKind and wireEnd become 1 and the wire
    // and coordinate inputs are disabled.
    centreUpdate();
    axisUpdate();
}

// Works from the state of all the buttons, not from the one that changed, because a new choice
// toggles two of them and so runs this twice.
void frmScaleGeom::centreUpdate() {
    if (lblCtrCoordUnits == nullptr) {
        return;  // still building the form
    }
    for (int i = 0; i < 3; ++i) {
        if (optScaleCtr[i]->isChecked()) {
            // Codes count from 1 in button order: Coordinate, at index 2, gives 3, which the tests
            // below rely on.
            m_values.centreKind = i + 1;
        }
        if (optCtrWireEnd[i]->isChecked()) {
            m_values.wireEnd = i + 1;
        }
    }
    const bool wire = m_values.centreKind == 2;
    const bool coord = m_values.centreKind == 3;
    lblCtrWireNr->setEnabled(wire);
    txtCtrWireNr->setEnabled(wire);
    for (int i = 0; i < 3; ++i) {
        optCtrWireEnd[i]->setEnabled(wire);
        lblCtrCoord[i]->setEnabled(coord);
        txtCtrCoord[i]->setEnabled(coord);
    }
    lblCtrCoordUnits->setEnabled(coord);
    setEdited();
}

// Visibility follows the axis and enabling follows the centre kind, so a field takes input only
// when its axis is checked and Coordinate is chosen. Its text is kept while hidden.
void frmScaleGeom::axisUpdate() {
    for (int i = 0; i < 3; ++i) {
        txtCtrCoord[i]->setVisible(chkAxis[i]->isChecked());
        lblCtrCoord[i]->setVisible(chkAxis[i]->isChecked());
    }
}

void frmScaleGeom::fill(bool showRange, const ScaleDialogValues& v) {
    m_loading = true;
    m_showRange = showRange;
    // When the range is hidden, first and last keep the caller's numbers from here, as
    // validateEntries then leaves them alone.
    m_values = v;
    if (showRange) {
        txtInput[0]->setText(QString::number(v.first));
        txtInput[1]->setText(QString::number(v.last));
    } else {
        for (int i = 0; i < 2; ++i) {
            lblInput[i]->setVisible(false);
            txtInput[i]->setVisible(false);
        }
    }
    txtInput[2]->setText(GeneralFormSng(v.factor));
    chkScaleDia->setChecked(v.scaleDia);
    // The dependent options count only together with scaleDia: with scaleDia false and scaleAWG
    // true the AWG box ends up unchecked.
    chkScaleAWG->setChecked(v.scaleDia && v.scaleAWG);
    chkScaleIns->setChecked(v.scaleDia && v.scaleIns);
    chkScaleAWG->setEnabled(v.scaleDia);
    chkScaleIns->setEnabled(v.scaleDia);
    // Read back from the boxes because setChecked emits nothing when the state does not change. On
    // a fresh form with scaleDia false and scaleAWG true, the AWG box was already off, so without
    // this m_values.scaleAWG would stay true.
    m_values.scaleDia = chkScaleDia->isChecked();
    m_values.scaleAWG = chkScaleAWG->isChecked();
    m_values.scaleIns = chkScaleIns->isChecked();
    txtCtrWireNr->setText(QString::number(v.centreWire));
    for (int i = 0; i < 3; ++i) {
        txtCtrCoord[i]->setText(GeneralFormSng(v.centre[static_cast<std::size_t>(i)]));
    }
    m_loading = false;
    // With m_cancelled left over from an earlier run, tryClose would reject on Ok without checking
    // the entries.
    m_cancelled = false;
    // What the window set up while it was built is no edit: Escape closes it at once.
    m_editPending = false;
}

void frmScaleGeom::read(ScaleDialogValues& v) const {
    v = m_values;
}

bool frmScaleGeom::validateEntries() {
    // The mask starts at 0 and takes one bit for each checked axis, so a value still 0 further
    // down means that no axis was chosen.
    int32_t axes = 0;
    for (int i = 0; i < 3; ++i) {
        SetBitTo(chkAxis[i]->isChecked(), axes, i);
    }
    ScaleDialogValues v = m_values;
    v.axes = axes;
    QualDataResult r =
        QualData(VVariant(txtInput[2]->text()), QualDataType::Single, QualBoundCode::Positive);
    if (!r.ok) {
        refuse(QStringLiteral("Scale factor: ") + r.message);
        return false;
    }
    v.factor = static_cast<float>(r.result.toDouble());
    // The test is on the float, so text such as 1.00000001, which rounds to 1.0f, is refused too.
    if (v.factor == 1.0f) {
        refuse(QStringLiteral("Scale factor is 1. No scaling will occur."));
        return false;
    }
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
    if (axes == 0) {
        refuse(QStringLiteral("Scaling must be done on at least one axis."));
        return false;
    }
    // The wire number is checked only when Wire is the chosen centre, so unused text cannot block
    // Ok. The upper bound is the current wire count: with 12 wires, 12 passes and 13 is refused.
    if (v.centreKind == 2) {
        r = QualData(VVariant(txtCtrWireNr->text()), QualDataType::Int32, QualBoundCode::Between,
                     VVariant(int32_t(1)), VVariant(int32_t(curDesc().DescRecord.NWires)));
        if (!r.ok) {
            refuse(QStringLiteral("Scale center wire number: ") + r.message);
            return false;
        }
        v.centreWire = static_cast<int32_t>(r.result.toDouble());
    }
    if (v.centreKind == 3) {
        for (int i = 0; i < 3; ++i) {
            // The field of an unchecked axis is hidden, so its text is not judged and its old
            // centre value stays.
            if (!chkAxis[i]->isChecked()) {
                continue;
            }
            r = QualData(VVariant(txtCtrCoord[i]->text()), QualDataType::Single,
                         QualBoundCode::None);
            if (!r.ok) {
                refuse(QStringLiteral("Scale center ") + lblCtrCoord[i]->text() +
                       QStringLiteral(": ") + r.message);
                return false;
            }
            v.centre[static_cast<std::size_t>(i)] = static_cast<float>(r.result.toDouble());
        }
    }
    m_values = v;
    return true;
}

void frmScaleGeom::ShowScaleDialog(bool showRange, bool& ok, bool& cancel, ScaleDialogValues& v,
                                   QWidget* parent) {
    showModal<frmScaleGeom>(showRange, ok, cancel, v, parent);
}
