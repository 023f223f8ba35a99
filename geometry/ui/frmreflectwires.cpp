#include "geometry/ui/frmreflectwires.h"

#include "common/qualdata.h"
#include "model/description.h"
#include "model/reporttexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmReflectWires::frmReflectWires(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmReflectWires"));
    setWindowTitle(QStringLiteral("Reflect Wires in Coordinate Planes"));
    auto* top = new QVBoxLayout(this);
    auto* rows = new QGridLayout;
    const char* captions[3] = {"First wire to copy", "Last wire to copy",
                               "Place new wires in list above wire"};
    for (int i = 0; i < 3; ++i) {
        lblInput[i] = new QLabel(QLatin1String(captions[i]), this);
        txtInput[i] = makeEntry(QStringLiteral("txtInput%1").arg(i + 1));
        rows->addWidget(lblInput[i], i < 2 ? i : 3, 0);
        rows->addWidget(txtInput[i], i < 2 ? i : 3, 1);
    }
    auto* planes = new QGroupBox(QStringLiteral("Reflection Planes"), this);
    planes->setObjectName(QStringLiteral("fraPlanes"));
    auto* planeRow = new QHBoxLayout(planes);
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
    auto* buttons = new QHBoxLayout;
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);
    top->addLayout(buttons);
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { tryClose(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cancelAndClose(); });
}

void frmReflectWires::fill(bool showRange, const ReflectDialogValues& v) {
    m_loading = true;
    m_showRange = showRange;
    m_values = v;
    txtInput[0]->setText(QString::number(v.first));
    txtInput[1]->setText(QString::number(v.last));
    for (int i = 0; i < 2; ++i) {
        lblInput[i]->setVisible(showRange);
        txtInput[i]->setVisible(showRange);
    }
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
    v.planes = 0;
    for (int i = 0; i < 3; ++i) {
        if (chkPlane[i]->isChecked()) {
            v.planes |= 1 << (i + 1);
        }
    }
    if (v.planes == 0) {
        refuse(QStringLiteral("At least one reflection plane must be selected."));
        return false;
    }
    const int32_t wires = curDesc().DescRecord.NWires;
    if (m_showRange) {
        const char* prefixes[2] = {"First Wire: ", "Last Wire: "};
        for (int i = 0; i < 2; ++i) {
            const QualDataResult r = QualData(VVariant(txtInput[i]->text()), QualDataType::Int32,
                                              QualBoundCode::Positive);
            if (!r.ok) {
                refuse(QLatin1String(prefixes[i]) + r.message);
                txtInput[i]->setFocus();
                return false;
            }
            (i == 0 ? v.first : v.last) = static_cast<int32_t>(r.result.toDouble());
        }
    }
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
    m_values = v;
    return true;
}

void frmReflectWires::ShowReflectDialog(bool showRange, bool& edited, bool& cancel,
                                        ReflectDialogValues& v, QWidget* parent) {
    frmReflectWires form(parent);
    form.fill(showRange, v);
    form.exec();
    cancel = form.cancelled();
    edited = !cancel;
    if (!cancel) {
        form.read(v);
    }
}
