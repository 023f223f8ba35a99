#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>

class QFrame;
class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

// The Control Center: eleven action buttons down the left, the summary grid of the description
// with its caption bar, the result labels and the progress bar under it, and the hidden boxes of
// the automation link. Every button and grid row ends in one dispatcher command.
class frmMainMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMainMenu(QWidget* parent = nullptr);

    // Builds the texts of the window and shows it (the start-up's last step).
    void ShowControlCenter();
    // The engine label above FF Plot names the engine now in use.
    void ShowEngineLabel();

    void RefreshCCGrid();
    // The action buttons, Open item and engine label as Trace View (with or without its primary
    // trace) or normal work wants them.
    void SyncTraceViewControls();
    void RefreshCCRow(int code);
    void SetPlotButton(int code);
    void EnableSourceActions(int sourceKind);
    void SetActionButtonTips();
    void SetActionButtonFonts();
    void setAvgGainTexts(const QString& avgGain, const QString& loss);
    // Which menus show for the current mode (Trace View keeps only the items tagged for it).
    void UpdateMenuVisibility();
    // Utilities items whose level tag is at most level show; the others are hidden.
    void ShowUtilityMenus(int level);
    // A menu item or menu of the menu bar by its name (engine items "mnuOptionsCalcEng_<i>").
    QAction* menuItem(const QString& name) const;
    // Closing by the program itself (the end of the program): never refused.
    void unloadByProgram();

    QPushButton* cmdMMAction(int index) const;
    QTableWidget* Grid1() const { return m_grid; }
    QPushButton* gridCaption() const { return m_caption; }
    QLabel* lblCalcEng() const { return m_lblCalcEng; }
    QLabel* lblAvgGain() const { return m_lblAvgGain; }
    QLabel* lblLossInModel() const { return m_lblLoss; }
    QProgressBar* prg1() const { return m_prg1; }
    QLineEdit* txtMsgIn() const { return m_txtMsgIn; }
    QLineEdit* txtMsgOut() const { return m_txtMsgOut; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Connects a menu item to its work. While a command runs (a request's run, say) the item is
    // not carried out and the user is told so; the exits wait for the command, the manual opens.
    void onItem(QAction* item, std::function<void()> fn);
    void buildGrid();
    void fillGrid();
    void styleRow(int row);
    void chooseRow(int row);
    void actionClicked(int index);
    void layoutWindow();
    void placeGainLabels();
    void measureColumns();
    void showNFDisabledNotice();
    void buildMenus();
    void buildFileMenu();
    void buildOptionsMenu();
    void buildOtherMenus();
    void tagMenus();
    void UpdateEngineMenu();
    void setOptionsMarks();
    void setSegCkMarks();
    void editPrinterLineWidth();

    QFrame* m_fraActions;
    std::array<QPushButton*, 12> m_buttons{};
    QLabel* m_lblCalcEng;
    QPushButton* m_caption;
    QTableWidget* m_grid = nullptr;
    int m_gridWidth = 0;  // without a scroll bar
    // The window the last row chosen opened or brought forward, that row and when: the second
    // click of a double-click on it, which the window manager takes for a click on the Control
    // Center, leaves the window in front with the keyboard.
    QPointer<QWidget> m_rowOpened;
    int m_rowOpenedBy = -1;
    QElapsedTimer m_rowChosen;
    QLabel* m_lblAvgGain;
    QLabel* m_lblLoss;
    QProgressBar* m_prg1;
    QLineEdit* m_txtMsgIn;
    QLineEdit* m_txtMsgOut;
    QPushButton* m_cmdInvisible;
    QTimer* m_tmrAddDelCols;
    bool m_rowStylingSuppressed = true;
    bool m_programUnload = false;
    bool m_closing = false;
};

// The end of the Control Center's caption while an exit waits for the running command.
inline constexpr char kExitWaitsCaption[] = " - ends when the running command has ended";

// The exit commands as the user gives them (120 Exit, 119 Exit Without Saving): the text windows
// are asked first, so that Cancel there calls the exit off and saved notes go with LAST.QX.
// True when the program ended.
bool ExitFromWindows(int32_t code);
