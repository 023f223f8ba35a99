/*
 * Edits a working copy of the near-field set-up, either a grid or a single line of points. The
 * constructor loads the copy into m_state, layoutForm shows the widgets that mode needs, and
 * writeBoxes fills them. Typing and clicks mark the dialog as changed, and switching the
 * coordinate system also converts the copy and rewrites the boxes. Ok reads the boxes into a
 * second copy, checks it and only then stores it. m_refreshing keeps the dialog's own writes from
 * counting as edits.
 */
#include "results/ui/frmnfsetup.h"

#include "common/dialogport.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/ui/dialogkeys.h"
#include "model/description.h"
#include "model/reporttexts.h"
#include "state/startoptions.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Twips to pixels at 96 dpi.
int px(int twips) {
    // An inch has 1440 twips and here 96 pixels, hence 15; the division drops any remainder. For
    // example, 6945 twips give 463 pixels.
    return twips / 15;
}

}  // namespace

frmNFSetup::frmNFSetup(QWidget* parent) : CancellableDialog(parent) {
    setObjectName(QStringLiteral("frmNFSetup"));
    setProperty("helpContextId", 101);
    setFixedSize(px(6945), px(3675));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    // In twips. Entry 0 is a filler, so that columns and rows count from 1 as the boxes do.
    const int colLeft[4] = {0, 960, 2280, 3600};
    const int rowTop[4] = {0, 600, 1200, 1800};
    for (int c = 1; c <= 3; ++c) {
        m_coord[static_cast<std::size_t>(c)] = new QLabel(this);
        m_coord[static_cast<std::size_t>(c)]->setAlignment(Qt::AlignCenter);
        m_coord[static_cast<std::size_t>(c)]->setGeometry(px(colLeft[c] - 240), px(240),
                                                          px(1215 + 480), px(255));
        for (int r = 1; r <= 3; ++r) {
            auto* box = new QLineEdit(this);
            // Boxes are numbered down the columns: column 2, row 3 is 3 * (2 - 1) + 3 = 6. The
            // steps are therefore boxes 3, 6 and 9, and m_val[0] stays null.
            box->setObjectName(QStringLiteral("txtVal%1").arg(3 * (c - 1) + r));
            box->setGeometry(px(colLeft[c]), px(rowTop[r]), px(1215), px(375));
            // textEdited is sent for the user's typing but not for setText, so filling the boxes
            // does not mark a change.
            connect(box, &QLineEdit::textEdited, this, [this] { markChanged(); });
            // Sent on Enter or when the box loses the focus, so the total is not recounted at each
            // keystroke.
            connect(box, &QLineEdit::editingFinished, this, [this] { recount(true); });
            box->installEventFilter(this);
            m_val[static_cast<std::size_t>(3 * (c - 1) + r)] = box;
        }
    }
    for (int r = 1; r <= 3; ++r) {
        m_rowHead[r] = new QLabel(this);
        m_rowHead[r]->setGeometry(px(60), px(rowTop[r] + 60), px(880), px(255));
    }
    auto* field = new QGroupBox(QStringLiteral("Field"), this);
    auto* fl = new QVBoxLayout(field);
    m_optE = new QRadioButton(QStringLiteral("&E"), field);
    m_optH = new QRadioButton(QStringLiteral("&H"), field);
    fl->addWidget(m_optE);
    fl->addWidget(m_optH);
    connect(m_optE, &QRadioButton::clicked, this, [this] { markChanged(); });
    connect(m_optH, &QRadioButton::clicked, this, [this] { markChanged(); });
    m_coordFrame = new QGroupBox(QStringLiteral("Coordinate System"), this);
    auto* cl = new QVBoxLayout(m_coordFrame);
    m_cartesian = new QRadioButton(QStringLiteral("C&artesian"), m_coordFrame);
    m_spherical = new QRadioButton(QStringLiteral("&Spherical"), m_coordFrame);
    cl->addWidget(m_cartesian);
    cl->addWidget(m_spherical);
    // A switch toggles both buttons, one off and one on; acting only on the one turned on runs the
    // conversion once.
    connect(m_cartesian, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            coordsChanged();
        }
    });
    connect(m_spherical, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            coordsChanged();
        }
    });
    m_stepsPts = new QLabel(this);
    m_stepsPts->setGeometry(px(2280), px(2400), px(1050), px(285));
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("lblTotSteps"));
    m_total->setGeometry(px(3360), px(2400), px(1215), px(285));
    m_total->setAutoFillBackground(true);
    m_total->setBackgroundRole(QPalette::Base);
    m_linePts = new QLineEdit(this);
    // Same place as m_total: layoutForm shows this box for a line and the total for a grid.
    m_linePts->setGeometry(px(3360), px(2400), px(1215), px(285));
    connect(m_linePts, &QLineEdit::textEdited, this, [this] { markChanged(); });
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setGeometry(px(3720), px(2880), px(1215), px(495));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setGeometry(px(5280), px(2880), px(1215), px(495));
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &frmNFSetup::Ok);
    connect(m_cancel, &QPushButton::clicked, this, &frmNFSetup::Cancel);

    // Needs the value boxes placed and the frames filled, since it measures both.
    placeFrames();

    // The state comes first: layoutForm and writeBoxes both read it.
    m_state = NFEditFromSetup();
    layoutForm();
    writeBoxes();
    m_val[1]->selectAll();
    m_val[1]->setFocus();
}

frmNFSetup::~frmNFSetup() {
    // The boxes lose the focus while the dialog goes: no recount on a half-destroyed dialog.
    for (QLineEdit* box : m_val) {
        // Entry 0 was never given a box.
        if (box) {
            box->removeEventFilter(this);
            disconnect(box, nullptr, this, nullptr);
        }
    }
}

// The two option frames stand right of the value columns, as wide as the wider of them needs in
// this font (title and options), and the window widens to hold them.
void frmNFSetup::placeFrames() {
    // right() is the last pixel inside the box, hence the + 1. Box 7 starts at 240 and is 81 wide,
    // so right() is 320 and the frames start at 320 + 1 + 16 = 337.
    const int left = m_val[7]->geometry().right() + 1 + px(240);
    QWidget* const frames[] = {m_optE->parentWidget(), m_coordFrame};
    int width = px(1455);
    for (const QWidget* f : frames) {
        width = std::max(width, f->minimumSizeHint().width());
    }
    const int tops[] = {px(120), px(1440)};
    for (int i = 0; i < 2; ++i) {
        QWidget* f = frames[i];
        f->setGeometry(left, tops[i], width, std::max(px(1095), f->minimumSizeHint().height()));
    }
    // With frames 97 pixels wide, 337 + 97 + 14 = 448 fits the normal 463; the window grows once
    // they need more than 112.
    setFixedSize(std::max(px(6945), left + width + px(210)), px(3675));
}

void frmNFSetup::layoutForm() {
    const bool line = m_state.lineMode;
    setWindowTitle(AddInstanceSuffix(line ? QStringLiteral("Near Field Analysis -- Line")
                                          : QStringLiteral("Near Field Analysis")));
    m_rowHead[1]->setText(line ? QStringLiteral("End 1") : QStringLiteral("Start"));
    m_rowHead[2]->setText(line ? QStringLiteral("End 2") : QStringLiteral("Stop"));
    m_rowHead[3]->setText(QStringLiteral("Step"));
    m_rowHead[3]->setVisible(!line);
    for (int c = 1; c <= 3; ++c) {
        // 3 * c picks the step box of each column, which a line with its two ends has no use for.
        m_val[static_cast<std::size_t>(3 * c)]->setVisible(!line);
    }
    m_coordFrame->setVisible(!line);
    m_stepsPts->setText(line ? QStringLiteral("No. Points") : QStringLiteral("Total Steps"));
    m_total->setVisible(!line);
    m_linePts->setVisible(line);
}

void frmNFSetup::writeBoxes() {
    // setChecked below sends toggled, which would otherwise call coordsChanged in the middle of
    // the refill.
    m_refreshing = true;
    const Description& d = curDesc();
    const QStringList heads = NFColumnHeads(m_state, cfg().Bear, d.LenUnitText);
    for (int c = 1; c <= 3; ++c) {
        // The list counts from 0 and the labels from 1; value() gives an empty text if the list is
        // shorter.
        m_coord[static_cast<std::size_t>(c)]->setText(heads.value(c - 1));
    }
    const QStringList boxes = NFBoxTexts(m_state, cfg().Bear, d.LenFactor);
    for (int i = 1; i <= 9; ++i) {
        m_val[static_cast<std::size_t>(i)]->setText(boxes.value(i - 1));
    }
    // Any field other than "H" selects E, and any coordinate system other than "S" selects
    // Cartesian.
    if (m_state.lineMode) {
        (m_state.lineField == QLatin1String("H") ? m_optH : m_optE)->setChecked(true);
        m_linePts->setText(QString::number(m_state.linePoints));
    } else {
        (m_state.gridField == QLatin1String("H") ? m_optH : m_optE)->setChecked(true);
        (m_state.coords == QLatin1String("S") ? m_spherical : m_cartesian)->setChecked(true);
        // The boxes were just written from m_state, so the count comes from there without reading
        // them back.
        recount(false);
    }
    m_refreshing = false;
}

void frmNFSetup::recount(bool check) {
    if (m_state.lineMode) {
        return;
    }
    // A copy, so that recounting never alters m_state, even when a box is invalid.
    NFEditState s = m_state;
    if (check) {
        QStringList boxes;
        for (int i = 1; i <= 9; ++i) {
            boxes << m_val[static_cast<std::size_t>(i)]->text();
        }
        if (!NFReadBoxes(boxes, QString(), cfg().Bear, curDesc().LenFactor, s)) {
            m_total->clear();
            return;
        }
    }
    // A negative result means more points than the limit, the case Ok refuses, and shows as blank.
    const int32_t total = NFEditGridPoints(s, startOptions().MaxNFSteps);
    m_total->setText(total < 0 ? QString() : QString::number(total));
}

// Turns the grid into the newly chosen coordinate system. m_state.coords still names the old one
// on entry, which is how a real switch is told from a repeated signal.
void frmNFSetup::coordsChanged() {
    if (m_refreshing) {
        return;
    }
    const bool toSpherical = m_spherical->isChecked();
    if ((m_state.coords == QLatin1String("S")) == toSpherical) {
        return;
    }
    // The boxes as shown, in the old system; a box that is not a number keeps the old value.
    QStringList boxes;
    for (int i = 1; i <= 9; ++i) {
        boxes << m_val[static_cast<std::size_t>(i)]->text();
    }
    // Must come before the conversion, so that typed but unstored values are converted too.
    // Writing to m_state is no commitment: the set-up itself changes only through NFEditStore.
    NFReadBoxes(boxes, QString(), cfg().Bear, curDesc().LenFactor, m_state);
    NFConvertGrid(m_state, toSpherical);
    // Needed here because the rewritten boxes send no textEdited.
    markChanged();
    writeBoxes();
}

void frmNFSetup::markChanged() {
    if (!m_refreshing) {
        m_changed = true;
    }
}

void frmNFSetup::Ok() {
    // Ok without an edit closes the dialog but reports it as cancelled, so the set-up and the
    // results are left alone.
    if (!m_changed) {
        m_cancelled = true;
        accept();
        return;
    }
    QStringList boxes;
    for (int i = 1; i <= 9; ++i) {
        boxes << m_val[static_cast<std::size_t>(i)]->text();
    }
    // Each refusal below returns with the dialog open and m_state as it was, since only this copy
    // has been filled.
    NFEditState s = m_state;
    if (!NFReadBoxes(boxes, m_linePts->text(), cfg().Bear, curDesc().LenFactor, s)) {
        MsgBox(
            QStringLiteral("One or more cells contain invalid data. Correct or select 'Cancel'."),
            mb::Exclamation, QStringLiteral("Near Field Data Error"));
        return;
    }
    const int32_t limit = startOptions().MaxNFSteps;
    const QString tooMany =
        QStringLiteral("Too many steps. Maximum is ") + QString::number(limit) + QLatin1Char('.');
    if (s.lineMode) {
        // The limit itself is allowed: with a limit of 100, 100 points pass and 101 are refused,
        // as are 0 and fewer.
        if (s.linePoints > limit) {
            MsgBox(tooMany, mb::Exclamation, QStringLiteral("NF Data Error"));
            return;
        }
        if (s.linePoints <= 0) {
            MsgBox(QStringLiteral("There must be at least one step."), mb::Exclamation,
                   QStringLiteral("NF Data Error"));
            return;
        }
        s.lineField = m_optH->isChecked() ? QStringLiteral("H") : QStringLiteral("E");
    } else {
        if (NFEditGridPoints(s, limit) < 0) {
            MsgBox(tooMany, mb::Exclamation, QStringLiteral("NF Data Error"));
            return;
        }
        // Clicks on E or H only mark a change; the choice itself is read from the button here.
        s.gridField = m_optH->isChecked() ? QStringLiteral("H") : QStringLiteral("E");
        s.coords = m_spherical->isChecked() ? QStringLiteral("S") : QStringLiteral("C");
    }
    m_state = s;
    // Reached only after every check. The results go with the old set-up, so they are cleared in
    // the same step.
    NFEditStore(s);
    shell().ClearNFResults();
    m_cancelled = false;
    accept();
}

void frmNFSetup::Cancel() {
    m_cancelled = true;
    reject();
}

bool frmNFSetup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    int box = 0;
    for (int i = 1; i <= 9; ++i) {
        if (watched == m_val[static_cast<std::size_t>(i)]) {
            box = i;
        }
    }
    if (box == 0) {
        return QDialog::eventFilter(watched, event);
    }
    // Undoes the box numbering: box 8 gives column 7 / 3 + 1 = 3 and row 7 % 3 + 1 = 2.
    const int c = (box - 1) / 3 + 1;
    const int r = (box - 1) % 3 + 1;
    // A line hides the third row, so Down from row 2 wraps to row 1 and the focus never goes to a
    // hidden box.
    const int rows = m_state.lineMode ? 2 : 3;
    int nc = c;
    int nr = r;
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
            // Left and Right keep the row: Right from box 8 (column 3, row 2) leads to column 1,
            // row 2, which is box 2.
            nc = c == 1 ? 3 : c - 1;
            break;
        case Qt::Key_Right:
            nc = c == 3 ? 1 : c + 1;
            break;
        case Qt::Key_Up:
            nr = r == 1 ? rows : r - 1;
            break;
        case Qt::Key_Down:
            nr = r >= rows ? 1 : r + 1;
            break;
        default:
            // Other keys, digits among them, go on to the box as usual.
            return QDialog::eventFilter(watched, event);
    }
    QLineEdit* next = m_val[static_cast<std::size_t>(3 * (nc - 1) + nr)];
    next->setFocus();
    next->selectAll();
    // The arrow key ends here, so the text cursor in the box does not move as well.
    return true;
}

void frmNFSetup::keyPressEvent(QKeyEvent* event) {
    // Keys that DialogKeyPress does not take fall through to QDialog. The Ok action clicks the
    // button, so it runs the same checks as the mouse does.
    if (!DialogKeyPress(
            event, m_changed, m_cancel, [this] { m_ok->click(); }, [this] { Cancel(); })) {
        QDialog::keyPressEvent(event);
    }
}

void EditNearFieldSetup(bool& cancelled) {
    frmNFSetup dialog;
    dialog.exec();
    // The value exec() returns would not do: an Ok without changes also accepts, yet counts as
    // cancelled.
    cancelled = dialog.cancelled();
}
