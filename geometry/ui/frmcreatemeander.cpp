/*
 * Builds the meander line dialog, shows the number of wires while the user types and turns the
 * boxes into a MeanderDialogValues when the entries are checked. The handlers keep only segment
 * counts and cycles current in m_s, since these decide whether a wire count can be shown.
 * Everything else is read in validateEntries(), which works on a copy and stores it when all
 * entries have passed. fill() loads the kept state, and keepValues() saves it again.
 */
#include "geometry/ui/frmcreatemeander.h"

#include "common/dialogport.h"
#include "common/qualdata.h"
#include "common/vbconv.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/reporttexts.h"
#include "model/wiregauge.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Puts the button in a layout, which places it, and in a group, which makes it exclusive. The two
// are independent, so buttons that share a parent can still belong to different choices.
QRadioButton* radio(QWidget* parent, QLayout* layout, QButtonGroup* group, const QString& name,
                    const QString& text) {
    auto* b = new QRadioButton(text, parent);
    b->setObjectName(name);
    layout->addWidget(b);
    group->addButton(b);
    return b;
}

// A whole number above 0 as typed; -1 when it is none.
int32_t positiveWhole(const QString& text, QualDataResult& r) {
    // r goes back to the caller for its error message. An entry such as 0.1 passes the Positive
    // bound but is rounded to 0, so r.ok alone does not prove a count of at least one.
    r = QualData(VVariant(text), QualDataType::Int32, QualBoundCode::Positive);
    return r.ok ? CLng(r.result.toDouble()) : -1;
}

}  // namespace

// Lays out the widgets and then connects them. Boxes, plane captions and the wire count stay empty
// until fill() runs.
frmCreateMeander::frmCreateMeander(QWidget* parent) : GeomDialogBase(parent) {
    setObjectName(QStringLiteral("frmCreateMeander"));
    setProperty("helpContextId", 96);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Create Meander Line")));
    const Description& d = curDesc();
    auto* top = new QVBoxLayout(this);

    auto* fraWires = new QGroupBox(QStringLiteral("Wires"), this);
    auto* wires = new QGridLayout(fraWires);
    txtWireDiaGa = makeEntry(QStringLiteral("txtWireDiaGa"));
    wires->addWidget(txtWireDiaGa, 0, 0);
    wires->addWidget(new QLabel(QStringLiteral("Wire dia/gauge"), fraWires), 0, 1);
    wires->addWidget(new QLabel(d.DiaUnitText + QStringLiteral(" or ga."), fraWires), 0, 2);
    const char* segCaptions[2] = {"Segs/side wire", "Segs/width wire"};
    for (int i = 0; i < 2; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        txtSegsPerWire[k] = makeEntry(QStringLiteral("txtSegsPerWire%1").arg(i));
        wires->addWidget(txtSegsPerWire[k], i + 1, 0);
        wires->addWidget(new QLabel(QLatin1String(segCaptions[i]), fraWires), i + 1, 1);
    }
    top->addWidget(fraWires);

    auto* fraGeom = new QGroupBox(QStringLiteral("Geometry"), this);
    auto* geom = new QGridLayout(fraGeom);
    txtCycles = makeEntry(QStringLiteral("txtCycles"));
    // Only digits can be typed.
    txtCycles->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtCycles));
    txtWidth = makeEntry(QStringLiteral("txtWidth"));
    txtTotLen = makeEntry(QStringLiteral("txtTotLen"));
    geom->addWidget(txtCycles, 0, 0);
    geom->addWidget(new QLabel(QStringLiteral("No. of Cycles"), fraGeom), 0, 1);
    geom->addWidget(txtWidth, 1, 0);
    geom->addWidget(new QLabel(QStringLiteral("Width"), fraGeom), 1, 1);
    geom->addWidget(new QLabel(d.LenUnitText, fraGeom), 1, 2);
    geom->addWidget(txtTotLen, 2, 0);
    geom->addWidget(new QLabel(QStringLiteral("Total Length"), fraGeom), 2, 1);
    geom->addWidget(new QLabel(d.LenUnitText, fraGeom), 2, 2);
    top->addWidget(fraGeom);

    auto* fraPosDir = new QGroupBox(QStringLiteral(" Position/Orientation"), this);
    auto* pos = new QVBoxLayout(fraPosDir);
    auto* coordRow = new QHBoxLayout;
    // The position and plane buttons share fraPosDir as their parent. Without a group for each, Qt
    // would treat them as one exclusive set and choosing a plane would clear the position.
    auto* coordGroup = new QButtonGroup(this);
    const char* coordCaptions[3] = {"Center", "End 1", "End 2"};
    for (int i = 0; i < 3; ++i) {
        optCoord[static_cast<std::size_t>(i)] =
            radio(fraPosDir, coordRow, coordGroup, QStringLiteral("optCoord%1").arg(i),
                  QLatin1String(coordCaptions[i]));
    }
    pos->addLayout(coordRow);
    pos->addWidget(new QLabel(
        QStringLiteral("Center/End Coords (") + d.LenUnitText + QLatin1Char(')'), fraPosDir));
    auto* xyz = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        txtPos[static_cast<std::size_t>(i)] = makeEntry(QStringLiteral("txtPos%1").arg(i + 1));
        xyz->addWidget(new QLabel(QString(QLatin1Char("XYZ"[i])), fraPosDir));
        xyz->addWidget(txtPos[static_cast<std::size_t>(i)]);
    }
    pos->addLayout(xyz);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral("End 1 -> End 2 direction:"), fraPosDir));
    auto* signBox = new QWidget(fraPosDir);
    auto* signRow = new QHBoxLayout(signBox);
    signRow->setContentsMargins(0, 0, 0, 0);
    auto* signGroup = new QButtonGroup(this);
    optOrientationSign[0] = radio(signBox, signRow, signGroup,
                                  QStringLiteral("optOrientationSign0"), QStringLiteral("+"));
    optOrientationSign[1] = radio(signBox, signRow, signGroup,
                                  QStringLiteral("optOrientationSign1"), QStringLiteral("-"));
    dirRow->addWidget(signBox);
    auto* dirBox = new QWidget(fraPosDir);
    auto* dirButtons = new QHBoxLayout(dirBox);
    dirButtons->setContentsMargins(0, 0, 0, 0);
    auto* dirGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        // Object names count from 1, as the axis codes do, while the array counts from 0.
        optOrientationDir[static_cast<std::size_t>(i)] =
            radio(dirBox, dirButtons, dirGroup, QStringLiteral("optOrientationDir%1").arg(i + 1),
                  QString(QLatin1Char("XYZ"[i])));
    }
    dirRow->addWidget(dirBox);
    pos->addLayout(dirRow);
    auto* planeRow = new QHBoxLayout;
    planeRow->addWidget(new QLabel(QStringLiteral("Plane"), fraPosDir));
    auto* planeGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        // Created without text, because the two planes on offer depend on the axis;
        // captionPlanes() supplies it.
        optPlane[static_cast<std::size_t>(i)] =
            radio(fraPosDir, planeRow, planeGroup, QStringLiteral("optPlane%1").arg(i), QString());
    }
    planeRow->addStretch();
    pos->addLayout(planeRow);
    top->addWidget(fraPosDir);

    auto* countRow = new QHBoxLayout;
    lblNrNewWires = new QLabel(this);
    lblNrNewWires->setObjectName(QStringLiteral("lblNrNewWires"));
    countRow->addWidget(lblNrNewWires);
    countRow->addWidget(new QLabel(QStringLiteral("new wires"), this));
    countRow->addStretch();
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    countRow->addWidget(m_cmdOk);
    countRow->addWidget(m_cmdCancel);
    top->addLayout(countRow);
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { tryClose(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cancelAndClose(); });

    for (int i = 0; i < 2; ++i) {
        connect(txtSegsPerWire[static_cast<std::size_t>(i)], &QLineEdit::textChanged, this,
                [this, i](const QString& text) {
                    // While fill() runs, m_s already holds the loaded values and must not be
                    // rewritten from the boxes. The count is still refreshed, which is harmless as
                    // it depends on m_s alone.
                    if (!m_loading) {
                        QualDataResult r;
                        m_s.v.segs[static_cast<std::size_t>(i)] = positiveWhole(text, r);
                    }
                    updateWireCount();
                });
    }
    connect(txtCycles, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading) {
            QualDataResult r;
            // An unusable entry gives -1, which is raised to 0 here; updateWireCount() takes 0 as
            // no valid count.
            m_s.v.cycles = std::max(positiveWhole(text, r), 0);
        }
        updateWireCount();
    });
    for (int i = 0; i < 3; ++i) {
        connect(optOrientationDir[static_cast<std::size_t>(i)], &QRadioButton::toggled, this,
                [this, i](bool on) {
                    // Only the button going on matters; the one going off fires this too.
                    if (on) {
                        setEdited();
                        captionPlanes(i + 1);
                    }
                });
    }
    // These choices are not copied into m_s here. validateEntries() reads the buttons, so a change
    // needs only to be marked as an edit.
    for (auto* b : {optCoord[0], optCoord[1], optCoord[2], optOrientationSign[0],
                    optOrientationSign[1], optPlane[0], optPlane[1]}) {
        connect(b, &QRadioButton::toggled, this, [this] { setEdited(); });
    }
}

// Offers the two coordinate planes that contain the chosen axis: axis 2, the Y axis, gives XY and
// YZ. The column order gives v.plane its meaning, so the same stored plane number stands for
// different planes on different axes. Values outside 1 to 3 are clamped to stay within the table.
void frmCreateMeander::captionPlanes(int axis) {
    static const char* const captions[3][2] = {{"XY", "XZ"}, {"XY", "YZ"}, {"XZ", "YZ"}};
    const int k = std::clamp(axis, 1, 3) - 1;
    optPlane[0]->setText(QLatin1String(captions[k][0]));
    optPlane[1]->setText(QLatin1String(captions[k][1]));
}

// Shows the wire count that the current entries would give, or a question mark when one of them is
// unusable. The segment counts do not enter the formula but must be valid for the count to appear.
void frmCreateMeander::updateWireCount() {
    const MeanderDialogValues& v = m_s.v;
    if (v.segs[0] > 0 && v.segs[1] > 0 && v.cycles > 0) {
        // Four wires for each cycle and one more to finish: 3 cycles give 13. validateEntries()
        // uses the same formula, so the two must change together.
        m_s.v.wireCount = 4 * v.cycles + 1;
        lblNrNewWires->setText(QString::number(m_s.v.wireCount));
    } else {
        m_s.v.wireCount = 0;
        lblNrNewWires->setText(QStringLiteral("?"));
    }
}

// Loads the kept state and shows it with m_loading set. The stored position mode, axis and plane
// are clamped before they index the button arrays, so an odd stored value selects the nearest
// valid button.
void frmCreateMeander::fill() {
    m_loading = true;
    m_s = LoadMeanderVals();
    const MeanderDialogValues& v = m_s.v;
    txtWidth->setText(FormatLength(v.width));
    txtWireDiaGa->setText(FormatDiaOrGauge(v.wireDia, false));
    txtSegsPerWire[0]->setText(QString::number(v.segs[0]));
    txtSegsPerWire[1]->setText(QString::number(v.segs[1]));
    txtCycles->setText(QString::number(v.cycles));
    txtTotLen->setText(FormatLength(v.totalLength));
    optCoord[static_cast<std::size_t>(std::clamp(v.positionMode, 0, 2))]->setChecked(true);
    for (std::size_t i = 0; i < 3; ++i) {
        txtPos[i]->setText(FormatLength(v.position[i]));
    }
    // The sign of axisCode is the direction and its magnitude the axis: -2 checks the minus button
    // and Y, while 0 falls to plus and X.
    optOrientationSign[v.axisCode < 0 ? 1 : 0]->setChecked(true);
    const int axis = std::clamp(std::abs(v.axisCode), 1, 3);
    optOrientationDir[static_cast<std::size_t>(axis - 1)]->setChecked(true);
    // Called directly too, because toggled stays silent when the axis button is already checked.
    captionPlanes(axis);
    optPlane[static_cast<std::size_t>(std::clamp(v.plane, 0, 1))]->setChecked(true);
    updateWireCount();
    m_loading = false;
    // Cleared after the buttons are set, since their handlers call setEdited() during loading as
    // well.
    m_editPending = false;
    m_cancelled = false;
}

// Parses every box and stops at the first fault with a message that names the box. Results collect
// in the local copy v, so a refusal leaves m_s as it was.
bool frmCreateMeander::validateEntries() {
    const Description& d = curDesc();
    auto fail = [this](const QString& text) {
        refuse(text, QStringLiteral("Create Meander Line Error"));
        return false;
    };
    MeanderDialogValues v = m_s.v;
    bool ok = false;
    QString error;
    const float packed = ParseDiaOrGauge(txtWireDiaGa->text(), true, 0, ok, error);
    if (!ok) {
        return fail(QStringLiteral("Wire dia/gauge box: ") + error);
    }
    v.wireDia = packed;
    // Entries above 0 that round to 0 would make wires without segments or no meander at all.
    const QString atLeastOne = QStringLiteral("Value must be greater than or equal to one.");
    const char* segPrefixes[2] = {"Segs/side wire: ", "Segs/width wire: "};
    for (int i = 0; i < 2; ++i) {
        QualDataResult r;
        const int32_t n = positiveWhole(txtSegsPerWire[static_cast<std::size_t>(i)]->text(), r);
        if (!r.ok || n < 1) {
            // Two different faults meet here: text that QualData() refuses brings its own message,
            // while an accepted entry that rounds to 0 needs the fixed one.
            return fail(QLatin1String(segPrefixes[i]) + (r.ok ? atLeastOne : r.message));
        }
        v.segs[static_cast<std::size_t>(i)] = n;
    }
    QualDataResult r;
    const int32_t cycles = positiveWhole(txtCycles->text(), r);
    if (!r.ok || cycles < 1) {
        return fail(QStringLiteral("No. of Cycles: ") + (r.ok ? atLeastOne : r.message));
    }
    // The upper limit is asked for at each check and quoted in the message, so the text agrees
    // with the test.
    const int32_t maxCycles = MaxMeanderCycles();
    if (cycles > maxCycles) {
        return fail(QStringLiteral("No. of Cycles: Value must be between 1 and ") +
                    QString::number(maxCycles) + QStringLiteral(" inclusive."));
    }
    v.cycles = cycles;
    // Pairs each length box with its message prefix and its target in v, so both lengths share one
    // check. The pointers refer to the local v and must not outlive this call.
    const struct {
        QLineEdit* box;
        const char* prefix;
        float* out;
    } lengths[2] = {{txtWidth, "Width: ", &v.width}, {txtTotLen, "Total Length: ", &v.totalLength}};
    for (const auto& l : lengths) {
        // Width and total length must be above 0. The result is divided by LenFactor to go from
        // the display unit to the stored one, the reverse of what FormatLength() shows in fill().
        r = QualData(VVariant(l.box->text()), QualDataType::Single, QualBoundCode::Positive);
        if (!r.ok) {
            return fail(QLatin1String(l.prefix) + r.message);
        }
        *l.out = static_cast<float>(r.result.toDouble()) / d.LenFactor;
    }
    for (int i = 0; i < 3; ++i) {
        // No bound applies here: a coordinate may be zero or negative.
        r = QualData(VVariant(txtPos[static_cast<std::size_t>(i)]->text()), QualDataType::Single,
                     QualBoundCode::None);
        if (!r.ok) {
            return fail(QString(QLatin1Char("XYZ"[i])) +
                        QStringLiteral(" position coordinate box: ") + r.message);
        }
        v.position[static_cast<std::size_t>(i)] =
            static_cast<float>(r.result.toDouble()) / d.LenFactor;
    }
    for (int i = 0; i < 3; ++i) {
        if (optCoord[static_cast<std::size_t>(i)]->isChecked()) {
            v.positionMode = i;
        }
        if (optOrientationDir[static_cast<std::size_t>(i)]->isChecked()) {
            // Sets the magnitude only. The sign is applied after the loop, so Y with the minus
            // button becomes 2 and then -2.
            v.axisCode = i + 1;
        }
    }
    if (optOrientationSign[1]->isChecked()) {
        v.axisCode = -v.axisCode;
    }
    v.plane = optPlane[1]->isChecked() ? 1 : 0;
    // Computed from the cycles just parsed, so the count that values() returns belongs to the
    // accepted entries.
    v.wireCount = 4 * v.cycles + 1;
    // The single point at which the checked values replace the old ones; nothing may fail after
    // it.
    m_s.v = v;
    return true;
}

void frmCreateMeander::keepValues() {
    SaveMeanderVals(m_s);
}

// Creates, fills and runs the dialog. After a cancel v keeps what the caller passed in, so the
// caller's earlier values survive.
void frmCreateMeander::ShowMeanderDialog(MeanderDialogValues& v, bool& cancelled, QWidget* parent) {
    frmCreateMeander form(parent);
    form.fill();
    form.exec();
    cancelled = form.cancelled();
    if (!cancelled) {
        v = form.values();
    }
}
