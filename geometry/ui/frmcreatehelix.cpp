/*
 * Builds a modal form for a helix or spiral and turns its entries into a HelixDialogValues. Turns,
 * spacing and length depend on each other: two are ticked and typed, and runCheck() hands them to
 * CheckHelixEntries and shows the third when it has been computed. m_tsl holds these three numbers
 * at full precision, with -1 for one not known, while the boxes show rounded text. m_loading
 * silences handlers while fill() writes to the form, and m_checking does the same for the text
 * runCheck() writes. validateEntries() repeats the check and then collects the remaining entries
 * into m_v.
 */
#include "geometry/ui/frmcreatehelix.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/vbconv.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/reporttexts.h"
#include "model/wiregauge.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The parent owns the button, so the pointer returned is for access only and must not be deleted
// by the caller.
QRadioButton* radio(QWidget* parent, QLayout* layout, const QString& name, const QString& text) {
    auto* b = new QRadioButton(text, parent);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

}  // namespace

frmCreateHelix::frmCreateHelix(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmCreateHelix"));
    setProperty("helpContextId", 69);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Create Helix")));
    const Description& d = curDesc();
    auto* top = new QVBoxLayout(this);

    auto* fraSense = new QGroupBox(this);
    auto* senseRow = new QHBoxLayout(fraSense);
    // Index 1 is left handed and corresponds to sense 1. These two are the only radio buttons in
    // their group box, so Qt makes them exclusive without a QButtonGroup.
    optSense[0] =
        radio(fraSense, senseRow, QStringLiteral("optSense0"), QStringLiteral("Right handed"));
    optSense[1] =
        radio(fraSense, senseRow, QStringLiteral("optSense1"), QStringLiteral("Left handed"));
    top->addWidget(fraSense);

    auto* fraWires = new QGroupBox(this);
    auto* wiresGrid = new QGridLayout(fraWires);
    txtWireDiaGa = makeEntry(QStringLiteral("txtWireDiaGa"));
    lblWireUnits = new QLabel(d.DiaUnitText + QStringLiteral(" or ga."), fraWires);
    txtSegsPerTurn = makeEntry(QStringLiteral("txtSegsPerTurn"));
    wiresGrid->addWidget(txtWireDiaGa, 0, 0);
    wiresGrid->addWidget(lblWireUnits, 0, 1);
    wiresGrid->addWidget(txtSegsPerTurn, 1, 0);
    wiresGrid->addWidget(new QLabel(QStringLiteral("Segs/turn"), fraWires), 1, 1);
    top->addWidget(fraWires);

    auto* fraGeom = new QGroupBox(this);
    auto* geom = new QGridLayout(fraGeom);
    geom->addWidget(new QLabel(QStringLiteral("Helix diameter"), fraGeom), 0, 0);
    geom->addWidget(new QLabel(QStringLiteral("End 1"), fraGeom), 1, 0);
    lblEnd2 = new QLabel(QStringLiteral("End 2"), fraGeom);
    geom->addWidget(lblEnd2, 2, 0);
    for (int i = 0; i < 2; ++i) {
        txtHelixDia[static_cast<std::size_t>(i)] =
            makeEntry(QStringLiteral("txtHelixDia%1").arg(i + 1));
        geom->addWidget(txtHelixDia[static_cast<std::size_t>(i)], i + 1, 1);
    }
    geom->addWidget(new QLabel(d.LenUnitText, fraGeom), 1, 2);
    lblHelixDiaUnits2 = new QLabel(d.LenUnitText, fraGeom);
    geom->addWidget(lblHelixDiaUnits2, 2, 2);
    chkSpiral = new QCheckBox(QStringLiteral("Make Spiral"), fraGeom);
    chkSpiral->setObjectName(QStringLiteral("chkSpiral"));
    geom->addWidget(chkSpiral, 3, 0, 1, 3);
    chkExtendEnds = new QCheckBox(QStringLiteral("Extend ends to helix axis"), fraGeom);
    chkExtendEnds->setObjectName(QStringLiteral("chkExtendEnds"));
    geom->addWidget(chkExtendEnds, 4, 0, 1, 3);
    top->addWidget(fraGeom);

    auto* fraTSL = new QGroupBox(QStringLiteral("Turns/Spacing/Length"), this);
    auto* tsl = new QGridLayout(fraTSL);
    tsl->addWidget(new QLabel(QStringLiteral("Select and enter any TWO:"), fraTSL), 0, 0, 1, 3);
    // This order, turns, spacing, length, is the index used throughout by chkTSL, txtTSL, m_tsl
    // and HelixCheck::computed.
    const char* captions[3] = {"No. of Turns", "Turn spc.", "Length"};
    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        chkTSL[k] = new QCheckBox(QString::fromLatin1(captions[i]), fraTSL);
        chkTSL[k]->setObjectName(QStringLiteral("chkTSL%1").arg(i));
        txtTSL[k] = makeEntry(QStringLiteral("txtTSL%1").arg(i));
        tsl->addWidget(chkTSL[k], i + 1, 0);
        tsl->addWidget(txtTSL[k], i + 1, 1);
        // Turns are a plain count, so the first row gets no length unit.
        if (i > 0) {
            tsl->addWidget(new QLabel(d.LenUnitText, fraTSL), i + 1, 2);
        }
    }
    top->addWidget(fraTSL);

    auto* fraPosDir = new QGroupBox(QStringLiteral(" Position/Orientation"), this);
    auto* pos = new QVBoxLayout(fraPosDir);
    auto* coordRow = new QHBoxLayout;
    // Position, sign and axis buttons all share fraPosDir as parent, so each set needs its own
    // group. Without them Qt would treat the eight buttons as one set, and choosing an axis would
    // clear the chosen sign.
    auto* coordGroup = new QButtonGroup(this);
    const char* coordCaptions[3] = {"Center", "End 1", "End 2"};
    for (int i = 0; i < 3; ++i) {
        optCoord[static_cast<std::size_t>(i)] =
            radio(fraPosDir, coordRow, QStringLiteral("optCoord%1").arg(i),
                  QString::fromLatin1(coordCaptions[i]));
        coordGroup->addButton(optCoord[static_cast<std::size_t>(i)]);
    }
    pos->addLayout(coordRow);
    pos->addWidget(new QLabel(
        QStringLiteral("Coordinates below (") + d.LenUnitText + QStringLiteral(")"), fraPosDir));
    auto* xyz = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        txtPos[static_cast<std::size_t>(i)] = makeEntry(QStringLiteral("txtPos%1").arg(i + 1));
        xyz->addWidget(new QLabel(QString(QLatin1Char("XYZ"[i])), fraPosDir));
        xyz->addWidget(txtPos[static_cast<std::size_t>(i)]);
    }
    pos->addLayout(xyz);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral("End 1 -> End 2 direction:"), fraPosDir));
    auto* signGroup = new QButtonGroup(this);
    optOrientationSign[0] =
        radio(fraPosDir, dirRow, QStringLiteral("optOrientationSign0"), QStringLiteral("+"));
    optOrientationSign[1] =
        radio(fraPosDir, dirRow, QStringLiteral("optOrientationSign1"), QStringLiteral("-"));
    signGroup->addButton(optOrientationSign[0]);
    signGroup->addButton(optOrientationSign[1]);
    auto* dirGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        optOrientationDir[static_cast<std::size_t>(i)] =
            radio(fraPosDir, dirRow, QStringLiteral("optOrientationDir%1").arg(i + 1),
                  QString(QLatin1Char("XYZ"[i])));
        dirGroup->addButton(optOrientationDir[static_cast<std::size_t>(i)]);
    }
    pos->addLayout(dirRow);
    top->addWidget(fraPosDir);

    auto* bottom = new QHBoxLayout;
    lblNrNewWires = new QLabel(this);
    lblNrNewWires->setObjectName(QStringLiteral("lblNrNewWires"));
    bottom->addWidget(lblNrNewWires);
    bottom->addWidget(new QLabel(QStringLiteral("new wires"), this));
    // The buttons are made here so that they can share a row with the new wire count.
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    bottom->addStretch();
    bottom->addWidget(m_cmdOk);
    bottom->addWidget(m_cmdCancel);
    top->addLayout(bottom);
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { tryClose(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cancelAndClose(); });

    for (int i = 0; i < 3; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        connect(txtTSL[k], &QLineEdit::textChanged, this, [this, i, k] {
            // m_checking matters here because runCheck() writes the computed value into one of
            // these boxes. Without it, that write would replace the exact value in m_tsl with its
            // rounded text and start another check.
            if (m_loading || m_checking) {
                return;
            }
            // The old number is dropped before parsing, so unreadable text leaves -1 behind and
            // not a stale value. No check is run in that case.
            m_tsl[k] = -1;
            const QualDataResult r =
                QualData(VVariant(txtTSL[k]->text()), QualDataType::Single, QualBoundCode::None);
            if (r.ok) {
                const double v = r.result.toDouble();
                // Turns are stored as typed, spacing and length divided by the unit factor. With a
                // factor of 100, a spacing entered as 25 is held as 0.25.
                m_tsl[k] = i == 0 ? v : v / curDesc().LenFactorDbl;
                runCheck();
            }
        });
        // Connected to clicked, not toggled, because clicked is not sent by setChecked. Undoing a
        // third tick below, or setting the ticks in fill(), therefore does not come back here.
        connect(chkTSL[k], &QCheckBox::clicked, this, [this, k] {
            if (m_loading) {
                return;
            }
            setEdited();
            int n = 0;
            for (QCheckBox* c : chkTSL) {
                n += c->isChecked() ? 1 : 0;
            }
            // The count already includes the box just clicked, so 3 means this click was one too
            // many, and it is this box that is unticked again.
            if (n == 3) {
                MsgBox(QStringLiteral("A maximum of two boxes can be checked. If you want to "
                                      "select this box, first uncheck another."),
                       mb::OKOnly | mb::Exclamation);
                chkTSL[k]->setChecked(false);
            } else {
                runCheck();
            }
            // Needed on both paths, since the set of ticked boxes decides which entries can be
            // typed in.
            enableTSL();
        });
    }
    connect(txtSegsPerTurn, &QLineEdit::textChanged, this, [this] {
        if (!m_loading) {
            // -1 stays in place while the text is not a positive number, and validateEntries
            // refuses it.
            m_v.segsPerTurn = -1;
            const QualDataResult r = QualData(VVariant(txtSegsPerTurn->text()),
                                              QualDataType::Single, QualBoundCode::Positive);
            if (r.ok) {
                // Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14. An entry of
                // 0.4 passes the positive test yet rounds to 0, which is why validateEntries tests
                // the stored number again.
                m_v.segsPerTurn = static_cast<int32_t>(roundHalfEven(r.result.toDouble()));
            }
        }
        updateWireCount();
    });
    connect(chkExtendEnds, &QCheckBox::toggled, this, [this] {
        if (!m_loading) {
            setEdited();
            updateWireCount();
        }
    });
    connect(chkSpiral, &QCheckBox::toggled, this, [this] { spiralClicked(); });
}

void frmCreateHelix::spiralClicked() {
    const bool spiral = chkSpiral->isChecked();
    lblEnd2->setEnabled(spiral);
    txtHelixDia[1]->setEnabled(spiral);
    lblHelixDiaUnits2->setEnabled(spiral);
    if (!spiral) {
        // The earlier flag is put back instead of false because fill() also comes through here
        // while it is still loading.
        const bool was = m_loading;
        m_loading = true;
        // Without a spiral both ends have the same diameter, so the disabled box shows the value
        // of end 1.
        txtHelixDia[1]->setText(txtHelixDia[0]->text());
        m_loading = was;
    }
}

void frmCreateHelix::enableTSL() {
    for (std::size_t i = 0; i < 3; ++i) {
        txtTSL[i]->setEnabled(chkTSL[i]->isChecked());
    }
}

void frmCreateHelix::updateWireCount() {
    // Uses the stored turns and segments, not the box texts, so m_tsl and segsPerTurn must be
    // current before the call. A count of 0 or less is shown as a question mark.
    m_v.wireCount = HelixWireCount(m_tsl[0], m_v.segsPerTurn, chkExtendEnds->isChecked());
    lblNrNewWires->setText(m_v.wireCount > 0 ? QString::number(m_v.wireCount)
                                             : QStringLiteral("?"));
}

HelixCheck frmCreateHelix::runCheck() {
    m_checking = true;
    HelixEntries e;
    e.dia1 = txtHelixDia[0]->text();
    e.dia2 = txtHelixDia[1]->text();
    e.spiral = chkSpiral->isChecked();
    for (std::size_t i = 0; i < 3; ++i) {
        e.checked[i] = chkTSL[i]->isChecked();
        e.tsl[i] = txtTSL[i]->text();
    }
    e.segsPerTurn = txtSegsPerTurn->text();
    // values goes both ways: it carries the known numbers in and is copied back to m_tsl
    // afterwards, including any the check has filled in.
    e.values = m_tsl;
    const HelixCheck c = CheckHelixEntries(e);
    m_tsl = e.values;
    // A negative index means nothing was computed. With computed equal to 2, m_tsl[2] is written
    // to the length box; index 0 is formatted as a plain number, the others as lengths.
    if (c.computed >= 0) {
        const std::size_t k = static_cast<std::size_t>(c.computed);
        const float v = static_cast<float>(m_tsl[k]);
        txtTSL[k]->setText(k == 0 ? FormatSigDigits(v, 6) : FormatLength(v));
    }
    // Has to follow the copy back to m_tsl, since the number of turns may be the value just
    // computed.
    updateWireCount();
    m_checking = false;
    return c;
}

void frmCreateHelix::fill() {
    m_loading = true;
    std::array<bool, 3> checked{};
    bool spiral = false;
    LoadHelixVals(m_v, checked, spiral);
    optSense[static_cast<std::size_t>(m_v.sense == 1 ? 1 : 0)]->setChecked(true);
    txtHelixDia[0]->setText(FormatLength(m_v.diameters[0]));
    // A plain helix shows the diameter of end 1 in both boxes, whatever is held for end 2.
    txtHelixDia[1]->setText(spiral ? FormatLength(m_v.diameters[1]) : txtHelixDia[0]->text());
    chkSpiral->setChecked(spiral);
    // Called explicitly because toggled is sent only when the state changes. Loading a plain helix
    // into a box that is already unticked would otherwise leave the end 2 entry enabled.
    spiralClicked();
    txtWireDiaGa->setText(FormatDiaOrGauge(m_v.wireDia, false));
    txtSegsPerTurn->setText(QString::number(m_v.segsPerTurn));
    // An unticked quantity starts as -1 even though a stored number exists, leaving it to the
    // check below to supply.
    m_tsl = {checked[0] ? m_v.turns : -1.0, checked[1] ? SngToDbl(m_v.spacing) : -1.0,
             checked[2] ? SngToDbl(m_v.length) : -1.0};
    for (std::size_t i = 0; i < 3; ++i) {
        chkTSL[i]->setChecked(checked[i]);
    }
    txtTSL[0]->setText(FormatSigDigits(m_v.turns, 6));
    txtTSL[1]->setText(FormatLength(m_v.spacing));
    txtTSL[2]->setText(FormatLength(m_v.length));
    // Must come after the diameters, ticks and texts are set, because runCheck() reads them from
    // the widgets.
    runCheck();
    optCoord[static_cast<std::size_t>(std::clamp(m_v.positionMode, 0, 2))]->setChecked(true);
    for (std::size_t i = 0; i < 3; ++i) {
        txtPos[i]->setText(FormatLength(m_v.position[i]));
    }
    // The sign of axisCode is the direction and its size the axis: -2 selects "-" and Y. A code of
    // 0 is clamped to 1 and shows as "+" and X.
    optOrientationSign[m_v.axisCode < 0 ? 1 : 0]->setChecked(true);
    optOrientationDir[static_cast<std::size_t>(std::clamp(std::abs(m_v.axisCode), 1, 3) - 1)]
        ->setChecked(true);
    chkExtendEnds->setChecked(m_v.extendEnds);
    // Setting the ticks in code sends no clicked signal, so the entries have to be enabled or
    // disabled here.
    enableTSL();
    updateWireCount();
    m_loading = false;
    // Cleared at the end so that loading does not count as an edit.
    m_editPending = false;
    m_cancelled = false;
}

bool frmCreateHelix::validateEntries() {
    // Run again so that the decision and m_tsl reflect the boxes as they stand now. Accepted
    // values go straight into m_v as each check passes, so after a refusal m_v can hold some new
    // entries beside old ones until a later pass succeeds.
    const HelixCheck c = runCheck();
    auto fail = [&](const QString& text) {
        refuse(text, QStringLiteral("Create Helix Error"));
        return false;
    };
    // Exactly two quantities must be ticked; one ticked box is refused here even if its number is
    // fine.
    if (c.nChecked != 2 || c.code != 0) {
        return fail(HelixCheckMessage(c));
    }
    if (m_v.segsPerTurn <= 0) {
        return fail(QStringLiteral("Invalid data in the Segments/turn box. Value must be > 0."));
    }
    const Description& d = curDesc();
    const bool spiral = chkSpiral->isChecked();
    // End 2 is read only for a spiral. A spiral may shrink to a diameter of 0 at one end, so 0 is
    // accepted per end and the pair is tested afterwards, while a plain helix needs a positive
    // diameter.
    for (int end = 1; end <= (spiral ? 2 : 1); ++end) {
        const QualDataResult r = QualData(
            VVariant(txtHelixDia[static_cast<std::size_t>(end - 1)]->text()), QualDataType::Single,
            spiral ? QualBoundCode::NonNegative : QualBoundCode::Positive);
        if (!r.ok) {
            return fail(QStringLiteral("Helix") +
                        (spiral ? QStringLiteral(" end ") + QString::number(end) : QString()) +
                        QStringLiteral(" diameter: ") + r.message);
        }
        m_v.diameters[static_cast<std::size_t>(end - 1)] =
            static_cast<float>(r.result.toDouble()) / d.LenFactor;
    }
    if (spiral && m_v.diameters[0] == 0 && m_v.diameters[1] == 0) {
        return fail(QStringLiteral("Diameters of both ends can't be zero."));
    }
    if (!spiral) {
        // Copied from the number just parsed, since the disabled end 2 box was not read.
        m_v.diameters[1] = m_v.diameters[0];
    }
    bool ok = false;
    QString error;
    const float packed = ParseDiaOrGauge(txtWireDiaGa->text(), true, 0, ok, error);
    if (!ok) {
        return fail(QStringLiteral("Wire dia/gauge box: ") + error);
    }
    m_v.wireDia = packed;
    for (int i = 0; i < 3; ++i) {
        const QualDataResult r = QualData(VVariant(txtPos[static_cast<std::size_t>(i)]->text()),
                                          QualDataType::Single, QualBoundCode::None);
        if (!r.ok) {
            return fail(QString(QLatin1Char("XYZ"[i])) +
                        QStringLiteral(" position coordinate box: ") + r.message);
        }
        m_v.position[static_cast<std::size_t>(i)] =
            static_cast<float>(r.result.toDouble()) / d.LenFactor;
    }
    m_v.sense = optSense[1]->isChecked() ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        if (optCoord[static_cast<std::size_t>(i)]->isChecked()) {
            m_v.positionMode = i;
        }
        // The axis is stored as 1 to 3 rather than 0 to 2 because its sign carries the direction,
        // and 0 could not be negated.
        if (optOrientationDir[static_cast<std::size_t>(i)]->isChecked()) {
            m_v.axisCode = i + 1;
        }
    }
    // Must follow the loop, which stores a positive code. Y with "-" becomes 2 there and -2 here.
    if (optOrientationSign[1]->isChecked()) {
        m_v.axisCode = -m_v.axisCode;
    }
    m_v.extendEnds = chkExtendEnds->isChecked();
    // Taken from m_tsl and not from the boxes, so the computed third value keeps more digits than
    // its text shows.
    m_v.turns = static_cast<float>(m_tsl[0]);
    m_v.spacing = static_cast<float>(m_tsl[1]);
    m_v.length = static_cast<float>(m_tsl[2]);
    updateWireCount();
    return true;
}

void frmCreateHelix::keepValues() {
    std::array<bool, 3> checked{};
    for (std::size_t i = 0; i < 3; ++i) {
        checked[i] = chkTSL[i]->isChecked();
    }
    // The ticks and the spiral flag are not part of m_v and are passed along separately; fill()
    // gets them back the same way from LoadHelixVals.
    SaveHelixVals(m_v, checked, chkSpiral->isChecked());
}

void frmCreateHelix::ShowHelixDialog(HelixDialogValues& v, bool& cancelled, QWidget* parent) {
    frmCreateHelix form(parent);
    form.fill();
    form.exec();
    cancelled = form.cancelled();
    // v is assigned on cancel as well, so the caller has to test cancelled before using it.
    v = form.values();
}
