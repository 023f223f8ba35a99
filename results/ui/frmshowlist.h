#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QTableWidget;
class QAction;
class QMenu;

// One list for the list window: rows of cells, each row's text colour (0 black, 255 red,
// 33023 orange, 8421376 teal; the colour of every cell of the row) and bold flag.
struct ListShow {
    std::vector<QStringList> rows;
    QString title;
    std::vector<int32_t> colors;  // by row; missing rows are black
    std::vector<bool> bold;       // by row
    // 1 an ordinary list; 4 check results whose segmentation can be fixed, 5 nothing to fix:
    // both with the Segmentation (enabled in 4) and Edit menus.
    int32_t mode = 1;
    bool modal = false;
    QString formId;  // "G" the check results, empty any other list
    int32_t checkKind = 0;
    int32_t helpContextId = 0;  // the window's place in the manual; 0 for none
    QString helpTopic;          // else its place as a page name with "#" and anchor
    // By row: the manual's section (page name, "#", anchor) F1 opens while the row is the current
    // one; missing or empty rows take the window's.
    std::vector<QString> rowHelpTopics;
    // False: shown or refreshed without taking the keyboard from the window the user works in.
    bool takeFocus = true;
};

// The program's general list window: a titled table of text lines with their colours, which the
// user can print, save as a text file and close (Esc closes it too).
class frmShowList : public QMainWindow {
    Q_OBJECT
public:
    explicit frmShowList(QWidget* parent = nullptr);

    void ShowList(const ListShow& list);
    QTableWidget* grid() const { return m_grid; }
    QMenu* mnuSegmentation() const { return m_segMenu; }
    QMenu* mnuEdit() const { return m_editMenu; }
    const ListShow& list() const { return m_list; }

    // The lines as Save As writes them: every cell but a row's last padded to its column's
    // longest text + 3 blanks.
    QStringList savedLines() const;
    bool SaveToPath(const QString& path, QString& error) const;
    void SaveAs();
    void Print();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The window sized to the grid's rows and columns, within the screen.
    void fitToRows();
    // Within a width narrower than the lines (the room beside the main window's buttons): the
    // last column takes what is left and its lines wrap; the height follows the wrapped rows.
    void wrapLines();
    // The height for the first 15 rows, within the screen.
    int heightForRows() const;
    // "GLC_form" for the check results, "VS Info form" for the virtual-segment list, else empty.
    QString placementKey() const;
    // F1 finds the current row's own section, else the window's.
    void showHelpOfRow(int row);
    QTableWidget* m_grid = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_segMenu = nullptr;
    ListShow m_list;
};

// The window of the geometry and segmentation check results, while it is open.
frmShowList* checkListWindow();
// Shows a list: the check results replace the open check-result window; every other list gets a
// window of its own.
frmShowList* ShowList(const ListShow& list);
