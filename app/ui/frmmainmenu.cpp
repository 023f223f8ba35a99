#include "app/ui/frmmainmenu.h"

#include "app/ccgrid.h"
#include "app/commanddispatch.h"
#include "app/dispatcher.h"
#include "app/enginetable.h"
#include "app/filecmds.h"
#include "app/shellglobals.h"
#include "app/startoptions.h"
#include "app/startup.h"
#include "app/ui/sessionend.h"
#include "calc/enginechoice.h"
#include "common/dialogport.h"
#include "common/formplacement.h"
#include "common/helpcaller.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "common/startvalues.h"
#include "common/tarvoini.h"
#include "common/ui/dialogkeys.h"
#include "common/ui/formhelpers.h"
#include "common/ui/formposition.h"
#include "common/ui/qtdialogport.h"
#include "common/winhelpers.h"
#include "model/description.h"
#include "model/enginerestrictions.h"
#include "model/reporttexts.h"
#include "model/upkeep.h"
#include "results/ui/frmeditor.h"
#include "state/calcstate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

constexpr int px(int twips) {
    return twips / 15;
}

struct ButtonDef {
    const char* caption;
    int top;
    int helpId;  // the report buttons lead to their report's page of the manual
};
constexpr ButtonDef kButtons[] = {
    {"Open", 240, 0},       {"Save As", 480, 0},    {"Ant Notes", 720, 0}, {"Currents", 1080, 37},
    {"Src Dat", 1320, 141}, {"Load Dat", 1560, 87}, {"FF Tab", 1800, 51},  {"NF Tab", 2040, 102},
    {"SWR", 2280, 0},       {"View Ant", 2520, 0},  {"FF Plot", 3720, 0}};

constexpr int kGridRows = 21;

}  // namespace

frmMainMenu::frmMainMenu(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMainMenu"));
    setProperty("helpContextId", 31);
    auto* central = new QWidget(this);
    setCentralWidget(central);

    m_fraActions = new QFrame(central);
    m_fraActions->setObjectName(QStringLiteral("fraActions"));
    m_fraActions->setGeometry(0, 0, px(1095), px(4095));
    m_fraActions->installEventFilter(this);
    for (int i = 1; i <= 11; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(kButtons[i - 1].caption), m_fraActions);
        b->setObjectName(QStringLiteral("cmdMMAction_%1").arg(i));
        b->setGeometry(px(120), px(kButtons[i - 1].top), px(855), px(255) + 2);
        connect(b, &QPushButton::clicked, this, [this, i] { actionClicked(i); });
        if (kButtons[i - 1].helpId != 0) {
            b->setProperty("helpContextId", kButtons[i - 1].helpId);
        }
        m_buttons[static_cast<size_t>(i)] = b;
    }
    // A disabled button keeps its mouse presses from the frame; the near-field notice needs them.
    m_buttons[8]->installEventFilter(this);
    m_lblCalcEng = new QLabel(m_fraActions);
    m_lblCalcEng->setObjectName(QStringLiteral("lblCalcEng"));
    m_lblCalcEng->setGeometry(px(240), px(3480), px(735), px(255));
    m_lblCalcEng->setVisible(appGlobals().MultipleEngines);

    m_caption = new QPushButton(central);
    m_caption->setObjectName(QStringLiteral("Grid1Caption"));
    m_caption->setFlat(true);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px;"));
    connect(m_caption, &QPushButton::clicked, this, [] {
        if (!shellState().TraceViewMode) {
            MM(1);
        }
    });

    m_grid = new QTableWidget(kGridRows, 3, central);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setProperty("helpContextId", 33);
    buildGrid();

    m_lblAvgGain = new QLabel(central);
    m_lblAvgGain->setObjectName(QStringLiteral("lblAvgGain"));
    m_lblLoss = new QLabel(central);
    m_lblLoss->setObjectName(QStringLiteral("lblLossInModel"));
    QFont lossFont = m_lblLoss->font();
    lossFont.setBold(true);
    lossFont.setItalic(true);
    m_lblLoss->setFont(lossFont);
    m_lblLoss->setStyleSheet(QStringLiteral("color: rgb(255, 128, 0);"));
    m_prg1 = new QProgressBar(central);
    m_prg1->setObjectName(QStringLiteral("prg1"));
    m_prg1->setVisible(false);
    m_prg1->setTextVisible(false);

    m_txtMsgIn = new QLineEdit(central);
    m_txtMsgIn->setObjectName(QStringLiteral("txtMsgIn"));
    m_txtMsgIn->setVisible(false);
    m_txtMsgOut = new QLineEdit(central);
    m_txtMsgOut->setObjectName(QStringLiteral("txtMsgOut"));
    m_txtMsgOut->setVisible(false);
    m_cmdInvisible = new QPushButton(central);
    m_cmdInvisible->setObjectName(QStringLiteral("cmdInvisible"));
    m_cmdInvisible->setVisible(false);
    m_cmdInvisible->setEnabled(false);
    m_tmrAddDelCols = new QTimer(this);
    m_tmrAddDelCols->setObjectName(QStringLiteral("tmrAddDelCols"));
    m_tmrAddDelCols->setInterval(1);

    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    buildMenus();
    ShowUtilityMenus(startOptions().UtilLevel);
}

QPushButton* frmMainMenu::cmdMMAction(int index) const {
    return index >= 1 && index <= 11 ? m_buttons[static_cast<size_t>(index)] : nullptr;
}

void frmMainMenu::buildGrid() {
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setMouseTracking(true);
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c < 3; ++c) {
            m_grid->setItem(r, c, new QTableWidgetItem);
        }
    }
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { chooseRow(row); });
    // A window the row brought forward that the second click of a double-click took the
    // keyboard from.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!m_rowOpened && old != nullptr && now != nullptr && now->window() == this &&
            old->window() != this && m_rowChosen.isValid() &&
            m_rowChosen.elapsed() <= QApplication::doubleClickInterval()) {
            m_rowOpened = old->window();
        }
    });
}

void frmMainMenu::measureColumns() {
    QFont plain = font();
    QFont bold = plain;
    bold.setBold(true);
    const QFontMetricsF fp(plain);
    const QFontMetricsF fb(bold);
    const double w = fp.horizontalAdvance(QLatin1Char('W'));
    double g0 = 0;
    double g1 = 0;
    for (int code = 2; code <= kCCLastRow; ++code) {
        g0 = std::max(g0, std::floor(fp.horizontalAdvance(CCGridText(1, code))));
        g1 = std::max(g1, std::floor(fb.horizontalAdvance(CCGridText(2, code))));
    }
    const double wY = fb.horizontalAdvance(QStringLiteral("Y Param Networks"));
    const double wG = fp.horizontalAdvance(QStringLiteral("GW"));
    const double width0 = w + std::max(fp.horizontalAdvance(QLatin1Char('X')) + g0, wG);
    const double width1 = 2 * w + std::max(fb.horizontalAdvance(QLatin1Char('X')) + g1, wY);
    const double marker = shellState().TraceViewMode ? 0.0 : fb.horizontalAdvance(kCCMarker);
    const double gridWidth = 32 * fb.horizontalAdvance(QLatin1Char('W')) + marker;
    m_grid->setColumnWidth(0, static_cast<int>(width0));
    m_grid->setColumnWidth(1, static_cast<int>(width1));
    m_grid->setColumnWidth(2, std::max(40, static_cast<int>(gridWidth - width0 - width1) - 3));
    m_gridWidth = static_cast<int>(gridWidth) + 2 * m_grid->frameWidth();
    m_grid->setFixedWidth(m_gridWidth);
}

void frmMainMenu::styleRow(int row) {
    if (m_rowStylingSuppressed) {
        return;
    }
    const int code = row + 2;
    bool notBold = (shellState().TraceViewMode && !TraceViewAllows(code)) || code == 2 || code == 4;
    if (code == 3) {
        notBold = CCGridText(1, 3).isEmpty();
    } else if (code == 22) {
        notBold = notBold || NoGroundWaveAllowed();
    }
    QTableWidgetItem* item = m_grid->item(row, 1);
    QFont f = m_grid->font();
    f.setBold(!notBold);
    item->setFont(f);
}

void frmMainMenu::fillGrid() {
    const bool tips = appGlobals().ShowTooltips;
    for (int r = 0; r < kGridRows; ++r) {
        const int code = r + 2;
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem* item = m_grid->item(r, c);
            item->setText(CCGridText(c + 1, code));
            item->setToolTip(tips ? CCGridText(0, code) : QString());
        }
        styleRow(r);
    }
    m_caption->setText(DoubleAmpersands(CCGridText(3, 1)));
    m_caption->setToolTip(tips ? QStringLiteral("Description title; click to change") : QString());
}

void frmMainMenu::RefreshCCGrid() {
    RefreshCCGridTexts();
    fillGrid();
    SyncTraceViewControls();
}

void frmMainMenu::SyncTraceViewControls() {
    const bool traceView = shellState().TraceViewMode;
    for (int i = 1; i <= 11; ++i) {
        m_buttons[static_cast<size_t>(i)]->setVisible(!traceView || TraceViewAllows(100 + i));
    }
    // Without a primary trace there is nothing to plot or tabulate yet.
    const bool farField = !traceView || dispatchState().TraceViewHasData;
    m_buttons[7]->setEnabled(farField);
    m_buttons[11]->setEnabled(farField);
    if (QAction* mode = menuItem(QStringLiteral("mnuViewTraceView"))) {
        mode->setChecked(traceView);
    }
    if (QAction* open = menuItem(QStringLiteral("mnuFileOpen"))) {
        open->setText(traceView ? QStringLiteral("&Open Primary Trace")
                                : QStringLiteral("&Open Description. . ."));
    }
    // The heading holds the description's title, its item; in Trace View it stands for none.
    m_caption->setProperty(kItemNameProperty,
                           traceView ? QString() : QStringLiteral("Description title"));
    // In Trace View the window and its rows stand for the saved patterns, not a description.
    setProperty("helpContextId", traceView ? 0 : 31);
    setProperty("helpTopic", traceView ? QStringLiteral("traceview.html") : QString());
    m_grid->setProperty("helpContextId", traceView ? 0 : 33);
    m_grid->setProperty("helpTopic", traceView ? QStringLiteral("traceview.html") : QString());
    if (traceView) {
        m_lblCalcEng->clear();
    } else if (appGlobals().MultipleEngines) {
        m_lblCalcEng->setText(CurrentEngineLabel());
    }
}

void frmMainMenu::RefreshCCRow(int code) {
    if (code < 1 || code > kCCLastRow) {
        return;
    }
    RefreshCCRowValue(code);
    fillGrid();
}

void frmMainMenu::SetPlotButton(int code) {
    const QString caption = PlotButtonCaption(code);
    m_buttons[11]->setText(caption);
    m_buttons[11]->setProperty("helpContextId", code == 115 ? 55 : 0);
    m_buttons[11]->setToolTip(appGlobals().ShowTooltips ? ButtonTips(111) : QString());
}

void frmMainMenu::EnableSourceActions(int sourceKind) {
    m_buttons[5]->setEnabled(sourceKind != 1);
    m_buttons[9]->setEnabled(sourceKind != 1);
}

void frmMainMenu::SetActionButtonTips() {
    // The plot button's tip follows too: it is the eleventh.
    for (int i = 1; i <= 11; ++i) {
        m_buttons[static_cast<size_t>(i)]->setToolTip(
            appGlobals().ShowTooltips ? ButtonTips(100 + i) : QString());
    }
}

void frmMainMenu::SetActionButtonFonts() {
    const QString name = GetSpecialOptionOf(QStringLiteral("ButtonFontName")).toText().trimmed();
    const VVariant sizeOption = GetSpecialOptionOf(QStringLiteral("ButtonFontSize"));
    const double size = sizeOption.isNumeric() ? sizeOption.toDouble() : 0.0;
    for (int i = 1; i <= 11; ++i) {
        QPushButton* b = m_buttons[static_cast<size_t>(i)];
        QFont f = b->font();
        if (!name.isEmpty()) {
            f.setFamily(name);
        }
        if (size > 0) {
            f.setPointSizeF(size);
        }
        b->setFont(f);
    }
}

void frmMainMenu::setAvgGainTexts(const QString& avgGain, const QString& loss) {
    m_lblAvgGain->setText(avgGain);
    m_lblLoss->setText(loss);
    placeGainLabels();
}

void frmMainMenu::placeGainLabels() {
    // The gain text may be wider than its place in a larger font: the loss text keeps a blank
    // after it.
    const QFontMetrics fm(m_lblAvgGain->font());
    const int gainWidth =
        std::max(px(3135), fm.horizontalAdvance(m_lblAvgGain->text() + QLatin1Char(' ')));
    m_lblAvgGain->resize(gainWidth, m_lblAvgGain->height());
    m_lblLoss->setGeometry(m_lblAvgGain->x() + gainWidth, m_lblAvgGain->y(),
                           std::max(px(2175), m_grid->width() - gainWidth), m_lblAvgGain->height());
}

void frmMainMenu::layoutWindow() {
    // The button column keeps its groups (tops on a 240-twip pitch), but every button is as tall
    // and wide as its caption needs in the buttons' current font.
    int buttonHeight = px(255) + 2;
    int buttonWidth = px(855);
    for (int i = 1; i <= 11; ++i) {
        const QPushButton* b = m_buttons[static_cast<size_t>(i)];
        const QFontMetrics fm(b->font());
        buttonHeight = std::max(buttonHeight, fm.height() + 8);
        buttonWidth = std::max(buttonWidth, fm.horizontalAdvance(b->text()) + 16);
    }
    const int pitch = buttonHeight + 2;
    const auto rowTop = [pitch](int twips) { return twips * pitch / 240; };
    for (int i = 1; i <= 11; ++i) {
        m_buttons[static_cast<size_t>(i)]->setGeometry(px(120), rowTop(kButtons[i - 1].top),
                                                       buttonWidth, buttonHeight);
    }
    m_lblCalcEng->setGeometry(px(120), rowTop(3480), buttonWidth, buttonHeight);
    m_lblCalcEng->setAlignment(Qt::AlignCenter);
    m_fraActions->setGeometry(0, 0, buttonWidth + 2 * px(120), rowTop(4095));
    const int gridLeft = m_fraActions->x() + m_fraActions->width() + px(200);
    const int rowHeight = m_grid->verticalHeader()->defaultSectionSize();
    for (int r = 0; r < kGridRows; ++r) {
        m_grid->setRowHeight(r, rowHeight);
    }
    const int captionHeight = static_cast<int>(rowHeight * 1.2) + 2;
    // On a screen too low for every row the table scrolls, so that the whole window, buttons
    // included, stays on it; on a larger screen nothing changes.
    int gridHeight = rowHeight * kGridRows + 2 * m_grid->frameWidth();
    const int menuBarHeight =
        menuBar() && !menuBar()->isHidden() ? menuBar()->sizeHint().height() : 0;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // The window manager's frame is known only once shown: a title bar's worth is set aside.
    const int frameHeight = frameGeometry().height() > height()
                                ? frameGeometry().height() - height()
                                : style()->pixelMetric(QStyle::PM_TitleBarHeight) + 12;
    const int labelsHeight = std::max(px(255), QFontMetrics(m_lblLoss->font()).height() + 2);
    const int room = s ? s->availableGeometry().height() - frameHeight - menuBarHeight -
                             captionHeight - labelsHeight - px(200)
                       : gridHeight;
    const bool scrolls = room < gridHeight;
    if (scrolls) {
        gridHeight = std::max({room, rowHeight * 4 + 2 * m_grid->frameWidth(),
                               rowTop(4095) - captionHeight - labelsHeight - px(200)});
    }
    m_grid->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_grid->setFixedWidth(
        m_gridWidth +
        (scrolls ? m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid) : 0));
    m_grid->setGeometry(gridLeft, captionHeight, m_grid->width(), gridHeight);
    m_caption->setGeometry(gridLeft, 0, m_grid->width(), captionHeight);
    const int gridBottom = m_grid->y() + m_grid->height();
    const int labelHeight = labelsHeight;
    m_lblAvgGain->setGeometry(gridLeft, gridBottom, px(3135), labelHeight);
    placeGainLabels();
    m_prg1->setGeometry(gridLeft, gridBottom + labelHeight, m_grid->width(), px(200));
    const int clientHeight = m_prg1->height() + std::max(m_fraActions->y() + m_fraActions->height(),
                                                         gridBottom + labelHeight);
    const int clientWidth = gridLeft + m_grid->width() + m_buttons[1]->x();
    m_fraActions->setFixedHeight(std::max(m_fraActions->height(), clientHeight));
    centralWidget()->setFixedSize(clientWidth, clientHeight);
    // The menu bar counts also before the window is first shown (it is not "visible" then).
    setFixedSize(clientWidth, clientHeight + menuBarHeight);
}

void frmMainMenu::ShowControlCenter() {
    // With no place stored, the program's default place (shifted per instance), not wherever
    // the window system puts the window once shown: a dialog opened at once (the primary trace
    // of Trace View) is centred on the place known now. A stored place is applied on showing.
    if (!isVisible() &&
        UnpackLongs(GetSettingsValue(objectName() + QStringLiteral("_Pos"))).size() < 5) {
        RestoreFormPos(this, QString(), false, 2);
    }
    UpdateMenuVisibility();
    setWindowTitle(PgmTitle(true));
    SetActionButtonTips();
    SetActionButtonFonts();
    // A description restored after a crash may come with its sweep on.
    SetPlotButton((calcState().SweepOptions & 1) != 0 ? 115 : 111);
    EnableSourceActions(curDesc().SourceKind);
    // The start-up description was loaded before this window existed.
    m_buttons[8]->setEnabled(
        (GetEngineRestrictions(-1, QString(), QString())& restrict ::NearField) == 0);
    startupPort().UnloadSplash();
    if (appGlobals().MultipleEngines) {
        ShowEngineLabel();
    }
    m_rowStylingSuppressed = false;
    measureColumns();
    RefreshCCGrid();
    layoutWindow();
    show();
    shellState().StartingUp = false;
    startValues().startingUp = false;
}

void frmMainMenu::ShowEngineLabel() {
    m_lblCalcEng->setText(CurrentEngineLabel());
    m_lblCalcEng->setVisible(true);
}

namespace {
// Tells why what the user chose is not carried out while a command runs; false when none runs.
// The dispatcher would drop it unseen. kind names what he chose it with, for the log.
bool refusedWhileCommandRuns(const QString& chosen, const QString& kind);
}  // namespace

void frmMainMenu::actionClicked(int index) {
    if (refusedWhileCommandRuns(m_buttons[static_cast<size_t>(index)]->text(),
                                QStringLiteral("Button"))) {
        return;
    }
    bool ok = true;
    CommitEditWindows(ok);
    if (!ok) {
        return;
    }
    MM(100 + index);
}

void frmMainMenu::chooseRow(int row) {
    if (row < 0) {
        return;
    }
    // The row's name stands in its second column, the first shows only whether it opens anything.
    if (const QTableWidgetItem* name = m_grid->item(row, 1);
        refusedWhileCommandRuns(name ? name->text() : QString(), QStringLiteral("Table row"))) {
        return;
    }
    // As the action buttons do: an entry refused in an edit window is told again, and the row's
    // command waits until it is corrected or undone.
    bool ok = true;
    CommitEditWindows(ok);
    if (!ok) {
        return;
    }
    const int code = row + 2;
    if (!shellState().TraceViewMode || TraceViewAllows(code)) {
        // A window shown by itself (the check list) takes no keyboard, so none is given it here.
        const auto opened = [this] {
            QList<QWidget*> windows;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w != this && w->isVisible() &&
                    !w->testAttribute(Qt::WA_ShowWithoutActivating) &&
                    (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) {
                    windows << w;
                }
            }
            return windows;
        };
        const QList<QWidget*> before = opened();
        m_rowOpened = nullptr;
        m_rowOpenedBy = row;
        m_rowChosen.start();
        MM(code);
        for (QWidget* w : opened()) {
            if (!before.contains(w)) {
                m_rowOpened = w;
            }
        }
    }
}

void frmMainMenu::showNFDisabledNotice() {
    const BoxHelpTopic help(VVariant(int32_t(128)));
    MsgBox(QStringLiteral("Near field analysis is disabled when MININEC-type ground is selected "
                          "and external NEC-4 engine is being used for calculation. For more "
                          "information, press Help and read the section on 'MININEC-type' "
                          "ground."),
           mb::Exclamation, QStringLiteral("Near Field Disabled"));
}

bool frmMainMenu::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_fraActions || watched == m_buttons[8]) &&
        event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        QPushButton* nf = m_buttons[8];
        if (me->button() == Qt::LeftButton && !nf->isEnabled() &&
            (watched == nf || nf->geometry().contains(me->position().toPoint()))) {
            showNFDisabledNotice();
            return true;
        }
    }
    if (m_grid != nullptr && watched == m_grid->viewport() &&
        event->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (m_rowOpened && m_rowOpened->isVisible() && m_grid->rowAt(at.y()) == m_rowOpenedBy) {
            // Once the window manager is done activating the Control Center.
            QTimer::singleShot(0, m_rowOpened, [w = m_rowOpened] {
                if (w && w->isVisible()) {
                    w->raise();
                    w->activateWindow();
                }
            });
        }
        m_rowOpened = nullptr;
        m_rowChosen.invalidate();
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int row = m_grid->currentRow();
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter ||
             ke->key() == Qt::Key_Space) &&
            row >= 0) {
            chooseRow(row);
            return true;
        }
        if (ke->key() == Qt::Key_Escape) {
            FocusVisibly(m_buttons[1]);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMainMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        FocusVisibly(m_buttons[1]);
        return;
    }
    // A button outside a dialog takes only Space by itself; Enter presses it as in the dialogs.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget());
            button && button->isEnabled() && button->isVisible()) {
            button->click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

namespace {

// What the user chose to end with while a command ran.
std::function<bool()> g_waitingExit;

bool commandRuns() {
    return dispatchState().MMBusy || shellState().AutomationBusy;
}

// The Control Center's caption tells that the program ends once the command has: the user sees
// his exit was taken.
void showExitWaiting(bool waiting) {
    if (QWidget* cc = controlCenterWindow()) {
        cc->setWindowTitle(waiting ? PgmTitle(true) + QString::fromUtf8(kExitWaitsCaption)
                                   : PgmTitle(true));
    }
}

// A request waiting for the user's answer (its open dialog, its save question, the trace dialog)
// would hold the exit until he gave one: his exit gives it up, the request then answers as
// cancelled and does nothing. A request's run goes on to its end as the user's would.
void giveUpRequestsQuestions() {
    if (boxWait() == BoxWait::AutomationAsksUser) {
        GiveUpOpenDialogs(false);
    }
}

// The exit chosen while a command ran, once no command runs any more.
void exitWhenCommandEnds() {
    DispatchState& d = dispatchState();
    if (d.ExitWaiting == 0 || endPgmDone() || boxWait() == BoxWait::SessionEnd) {
        // The session end ends the program its own way.
        d.ExitWaiting = 0;
        return;
    }
    if (commandRuns()) {
        // One it asks after the first was given up.
        giveUpRequestsQuestions();
        QTimer::singleShot(50, qApp, exitWhenCommandEnds);
        return;
    }
    LogLine(QStringLiteral("The command has ended: the exit goes on"));
    // Still set while the exit asks its questions: no request begins before it is decided.
    const std::function<bool()> exit = std::move(g_waitingExit);
    if (!exit()) {
        d.ExitWaiting = 0;
        showExitWaiting(false);
        LogLine(QStringLiteral("The exit was called off"));
    }
}

// A command (a request's run, say) holds the dispatcher, which would drop the exit unseen, and
// another request would begin as soon as it ends: the exit waits for it instead.
void exitAfterCommand(int32_t code, std::function<bool()> exit) {
    DispatchState& d = dispatchState();
    if (d.ExitWaiting == 0) {
        LogLine(
            QStringLiteral("Exit chosen while a command runs: the program ends when it has "
                           "ended; no request is begun meanwhile"));
        QTimer::singleShot(50, qApp, exitWhenCommandEnds);
    }
    d.ExitWaiting = code;
    g_waitingExit = std::move(exit);
    showExitWaiting(true);
    if (boxWait() == BoxWait::AutomationAsksUser) {
        LogLine(
            QStringLiteral("Exit chosen while a request waits for the user's answer: its "
                           "dialog is given up"));
        giveUpRequestsQuestions();
    }
}

bool refusedWhileCommandRuns(const QString& chosen, const QString& kind) {
    if (!commandRuns()) {
        return false;
    }
    // A row that names nothing (the blank one) starts nothing either.
    if (!chosen.trimmed().isEmpty()) {
        TellItemRefusedWhileCommandRuns(
            QString(chosen).remove(QLatin1Char('&')).remove(QStringLiteral(". . .")), kind);
    }
    return true;
}

// Items that go on while a command runs: the exits wait for it, and the manual changes nothing.
bool runsWhileCommandRuns(const QString& item) {
    static const QStringList kItems{QStringLiteral("mnuFileExit"),
                                    QStringLiteral("mnuFileExitNoSave"),
                                    QStringLiteral("mnuHelpContents")};
    return kItems.contains(item);
}

}  // namespace

void frmMainMenu::onItem(QAction* item, std::function<void()> fn) {
    connect(item, &QAction::triggered, this, [item, fn = std::move(fn)] {
        if (!commandRuns() || runsWhileCommandRuns(item->objectName())) {
            fn();
            return;
        }
        // A setting changed beneath the command would not be the one it runs with.
        if (item->isCheckable()) {
            item->setChecked(!item->isChecked());
        }
        refusedWhileCommandRuns(item->text(), QStringLiteral("Menu item"));
    });
}

void frmMainMenu::unloadByProgram() {
    m_programUnload = true;
    if (!m_closing) {
        close();
    }
}

void frmMainMenu::closeEvent(QCloseEvent* event) {
    if (m_programUnload) {
        event->accept();
        return;
    }
    if (commandRuns()) {
        // Nothing is committed beneath the command; the close comes again once it has ended.
        exitAfterCommand(
            120, [window = QPointer<frmMainMenu>(this)] { return window && window->close(); });
        event->ignore();
        return;
    }
    bool ok = true;
    CommitEditWindows(ok);
    if (!ok) {
        event->ignore();
        return;
    }
    m_closing = true;
    const bool ended = ExitFromWindows(120);
    m_closing = false;
    if (ended || m_programUnload) {
        event->accept();
    } else {
        event->ignore();
    }
}

bool ExitFromWindows(int32_t code) {
    if (commandRuns()) {
        exitAfterCommand(code, [code] { return ExitFromWindows(code); });
        return false;
    }
    if (!AskTextWindowsBeforeExit()) {
        return false;
    }
    // Leaving the description: notes changed in the instance folder go to its deck or aside.
    // No keeps them in a file of their own too: LAST.txt may take none, LAST.QX may not be
    // written (Exit Without Saving, its box), and the exit may not happen at all.
    if (bool cancelled = false; KeepChangedNecNotes(true, cancelled, true), cancelled) {
        ForgetTextWindowsExitAnswers();
        return false;
    }
    const bool ended = RunExitCommand(code);
    if (!ended) {
        ForgetTextWindowsExitAnswers();
        GiveBackNotesLeft();
    }
    return ended;
}
