#include "results/ui/frmshowlist.h"

#include "common/dialogport.h"
#include "common/filechoice.h"
#include "common/filewrite.h"
#include "common/formplacement.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/ui/formhelpers.h"
#include "common/ui/formposition.h"
#include "common/ui/qtdialogport.h"
#include "common/ui/textprint.h"
#include "editors/ui/wireops.h"
#include "files/undo.h"
#include "model/reporttexts.h"
#include "platform/ui/besidemodal.h"
#include "state/startoptions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QWindow>

#include <algorithm>

namespace {

QPointer<frmShowList>& checkWindow() {
    static QPointer<frmShowList> w;
    return w;
}

QColor colourOf(int32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Wrapped lines break at blanks only. Qt's line breaking also breaks between a point and the
// digits after it, which split a number written without its leading zero (".01799") across two
// lines; a word joiner at every other break leaves the blanks as the only ones.
class BreakAtBlanksDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        const QString text = QStyledItemDelegate::displayText(value, locale);
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        QString shown;
        qsizetype from = 0;
        for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < text.size();
             at = breaks.toNextBoundary()) {
            if (!text.at(at - 1).isSpace()) {
                shown += QStringView(text).mid(from, at - from);
                shown += QChar(0x2060);
                from = at;
            }
        }
        shown += QStringView(text).mid(from);
        return shown;
    }
};

}  // namespace

frmShowList::frmShowList(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmShowList"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The lists fit their lines; only some keep a place, under a name of their own.
    KeepOwnPlacement(this);
    m_grid = new QTableWidget(this);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setShowGrid(false);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setItemDelegate(new BreakAtBlanksDelegate(m_grid));
    setCentralWidget(m_grid);
    // A click (either button) on a line makes it the current row.
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { showHelpOfRow(row); });
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Print"), this, &frmShowList::Print);
    file->addAction(QStringLiteral("&Save As. . ."), this, &frmShowList::SaveAs);
    file->addAction(QStringLiteral("&Close"), this, &QWidget::close);

    // The description's undo and redo, and the segmentation fixes, beside the check results.
    m_editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    // Outside the open menu the items stay enabled and decide when chosen: a key then acts on
    // the undo steps as they are when it is pressed.
    QAction* undo = m_editMenu->addAction(
        QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), this, [] {
            if (RefusedWhileRequestRuns(QStringLiteral("Undo"))) {
                return;
            }
            if (CanUndoRedo(false)) {
                UndoRedo(QStringLiteral("U"), QStringLiteral("frmShowList.mnuEditUndo_Click"));
            }
        });
    QAction* redo = m_editMenu->addAction(QStringLiteral("&Redo"), this, [] {
        if (RefusedWhileRequestRuns(QStringLiteral("Redo"))) {
            return;
        }
        if (CanUndoRedo(true)) {
            UndoRedo(QStringLiteral("R"), QStringLiteral("frmShowList.mnuEditRedo_Click"));
        }
    });
    // The redo key of the Control Center and the item windows.
    redo->setShortcuts(QKeySequence::Redo);
    connect(m_editMenu, &QMenu::aboutToShow, this, [undo, redo] {
        undo->setEnabled(CanUndoRedo(false));
        redo->setEnabled(CanUndoRedo(true));
    });
    connect(m_editMenu, &QMenu::aboutToHide, this, [undo, redo] {
        undo->setEnabled(true);
        redo->setEnabled(true);
    });
    m_segMenu = menuBar()->addMenu(QStringLiteral("&Segmentation"));
    m_segMenu->menuAction()->setProperty("helpContextId", 136);
    for (bool fixOnly : {true, false}) {
        QMenu* sub =
            m_segMenu->addMenu(fixOnly ? QStringLiteral("&Fix Segs") : QStringLiteral("&Auto Seg"));
        for (bool conservative : {true, false}) {
            sub->addAction(conservative ? QStringLiteral("&Conservative")
                                        : QStringLiteral("&Minimum Recommended"),
                           this, [fixOnly, conservative] {
                               // Through the wire command, which takes the snapshot the undo
                               // step is made from.
                               RunWireOp(18, conservative, fixOnly, true);
                           });
        }
    }
    m_editMenu->menuAction()->setVisible(false);
    m_segMenu->menuAction()->setVisible(false);
}

void frmShowList::ShowList(const ListShow& list) {
    m_list = list;
    const QString title = list.title.isEmpty() ? QStringLiteral("Tarvo") : list.title;
    setWindowTitle(AddInstanceSuffix(title));
    const bool checkMenus = list.mode == 4 || list.mode == 5;
    m_editMenu->menuAction()->setVisible(checkMenus);
    m_segMenu->menuAction()->setVisible(checkMenus);
    m_segMenu->menuAction()->setEnabled(list.mode == 4);
    int cols = 1;
    for (const QStringList& r : list.rows) {
        cols = std::max(cols, static_cast<int>(r.size()));
    }
    m_grid->clear();
    m_grid->setRowCount(static_cast<int>(list.rows.size()));
    m_grid->setColumnCount(cols);
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const int32_t colour = i < list.colors.size() ? list.colors[i] : 0;
        const bool bold = i < list.bold.size() && list.bold[i];
        for (int c = 0; c < list.rows[i].size(); ++c) {
            auto* item = new QTableWidgetItem(list.rows[i][c]);
            item->setForeground(colourOf(colour));
            QFont f = m_grid->font();
            f.setBold(bold);
            item->setFont(f);
            m_grid->setItem(static_cast<int>(i), c, item);
        }
    }
    m_grid->resizeColumnsToContents();
    m_grid->resizeRowsToContents();
    showHelpOfRow(m_grid->currentRow());
    fitToRows();
    if (list.modal) {
        setWindowModality(Qt::ApplicationModal);
    } else {
        standBesideModal(this);
    }
    // The check results and the virtual-segment list come back where the user left them; their
    // size always follows their lines. Other lists keep no place.
    const QString key = placementKey();
    // A list that opens after a change, or one the program puts up by itself (an opened deck's
    // import report), must not take the click meant for a button.
    const bool keepClear = !key.isEmpty() || !list.takeFocus;
    // Known before it is placed: a list that comes by itself hides no other window that did.
    setAttribute(Qt::WA_ShowWithoutActivating, !list.takeFocus);
    if (keepClear) {
        if (isVisible()) {
            // Where the user left it; a refresh with longer lines must not reach the buttons.
        } else if (!key.isEmpty() &&
                   UnpackLongs(GetSettingsValue(key + QStringLiteral("_Pos"))).size() >= 5) {
            RestoreFormPos(this, key, false, 2);
        } else {
            PlaceFirstTime(this);
        }
        if (KeepClearOfMainButtons(this)) {
            wrapLines();
        }
    }
    if (list.takeFocus) {
        if (QWindow* native = windowHandle()) {
            native->setProperty("_q_showWithoutActivating", false);
        }
        show();
    } else {
        // Seen, while the keys stay where they are (a new finding in a list the user moved
        // aside, too).
        ShowWithoutKeyboard(this);
    }
    // Its height settles only once shown: a list grown over the menu titles is placed again.
    if (keepClear && KeepClearOfMainButtons(this)) {
        wrapLines();
    }
    if (list.takeFocus) {
        raise();
        activateWindow();
    }
}

void frmShowList::showHelpOfRow(int row) {
    const QString topic = row >= 0 && static_cast<std::size_t>(row) < m_list.rowHelpTopics.size()
                              ? m_list.rowHelpTopics[static_cast<std::size_t>(row)]
                              : QString();
    // The key handling takes a context number before a page.
    setProperty("helpContextId", topic.isEmpty() ? m_list.helpContextId : 0);
    setProperty("helpTopic", topic.isEmpty() ? m_list.helpTopic : topic);
}

QString frmShowList::placementKey() const {
    if (m_list.formId == QLatin1String("G")) {
        return QStringLiteral("GLC_form");
    }
    if (m_list.formId == QLatin1String("V")) {
        return QStringLiteral("VS Info form");
    }
    return QString();
}

void frmShowList::fitToRows() {
    // 15 rows without scrolling at most, every column whole; at least as wide as the title.
    const int rows = m_grid->rowCount();
    const int frame = 2 * m_grid->frameWidth();
    int width = frame + fontMetrics().horizontalAdvance(QLatin1Char('W'));
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        width += m_grid->columnWidth(c);
    }
    if (rows > 15) {
        width += m_grid->verticalScrollBar()->sizeHint().width();
    }
    // The caption whole beside the window system's icon and buttons.
    const QString title = windowTitle();
    constexpr int kCaptionButtons = 110;
    width = std::max(width, static_cast<int>(1.34 * fontMetrics().horizontalAdvance(title)) + 55 +
                                kCaptionButtons);
    // Within the screen: a longer list scrolls instead.
    if (const QScreen* screen = this->screen()) {
        width = std::min(width, screen->availableGeometry().width() - 40);
    }
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    resize(width, height());
    resize(width, heightForRows());
}

int frmShowList::heightForRows() const {
    const int w = width();
    const int menuH = menuBar()->heightForWidth(w) > 0 ? menuBar()->heightForWidth(w)
                                                       : menuBar()->sizeHint().height();
    int rowsH = 0;
    for (int r = 0; r < std::min(15, m_grid->rowCount()); ++r) {
        rowsH += m_grid->rowHeight(r);
    }
    if (m_grid->rowCount() == 0) {
        rowsH = fontMetrics().height();
    }
    int height = menuH + rowsH + 2 * m_grid->frameWidth() + 2;
    if (const QScreen* screen = this->screen()) {
        height = std::min(height, screen->availableGeometry().height() - 80);
    }
    return height;
}

void frmShowList::wrapLines() {
    const int cols = m_grid->columnCount();
    if (cols == 0) {
        return;
    }
    int others = 0;
    for (int c = 0; c + 1 < cols; ++c) {
        others += m_grid->columnWidth(c);
    }
    const int room = width() - 2 * m_grid->frameWidth() -
                     m_grid->verticalScrollBar()->sizeHint().width() - others;
    m_grid->setWordWrap(true);
    m_grid->setTextElideMode(Qt::ElideNone);
    m_grid->setColumnWidth(cols - 1,
                           std::max(room, fontMetrics().horizontalAdvance(QLatin1Char('W')) * 4));
    m_grid->resizeRowsToContents();
    resize(width(), heightForRows());
}

QStringList frmShowList::savedLines() const {
    std::vector<int> longest;
    for (const QStringList& r : m_list.rows) {
        for (int c = 0; c < r.size(); ++c) {
            if (static_cast<int>(longest.size()) <= c) {
                longest.resize(static_cast<std::size_t>(c) + 1, 0);
            }
            longest[static_cast<std::size_t>(c)] =
                std::max(longest[static_cast<std::size_t>(c)], static_cast<int>(r[c].size()));
        }
    }
    QStringList out;
    for (const QStringList& r : m_list.rows) {
        QString line;
        for (int c = 0; c < r.size(); ++c) {
            line += c + 1 < r.size() ? r[c].leftJustified(longest[static_cast<std::size_t>(c)] + 3)
                                     : r[c];
        }
        out << line;
    }
    return out;
}

bool frmShowList::SaveToPath(const QString& path, QString& error) const {
    QString text;
    for (const QString& l : savedLines()) {
        text += l + QStringLiteral("\r\n");
    }
    return SaveWholeFile(path, text.toUtf8(), &error);
}

void frmShowList::SaveAs() {
    FileSpecArgs args;
    args.save = true;
    args.title = AddInstanceSuffix(QStringLiteral("Save As"));
    args.defaultFolder = OutputFolderNoSlash();
    args.filter = QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*");
    QString path;
    if (!GetFileSpec(path, args)) {
        return;
    }
    QString error;
    if (!SaveToPath(path, error)) {
        LogLine(QStringLiteral("*** Error in frmShowList.SaveAs writing ") + path +
                QStringLiteral(": ") + error);
        MsgBox(QStringLiteral("Unable to save file. Reported error is '") + error +
                   QStringLiteral("'."),
               mb::Exclamation, windowTitle());
    }
}

void frmShowList::Print() {
    PrinterChoice choice;
    choice.suggestedFile = TextPrintFileName(windowTitle());
    if (!dialogs().choosePrinter(choice)) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QString pdf;
    if (!ChoosePrintFile(choice.outputFile, true, windowTitle(), pdf)) {
        return;
    }
    if (!pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else if (!choice.printerName.isEmpty()) {
        printer.setPrinterName(choice.printerName);
    }
    printer.setCopyCount(std::max(choice.copies, 1));
    QString html = QStringLiteral("<pre style=\"font-size:12pt\">");
    const QStringList lines = savedLines();
    for (std::size_t i = 0; i < m_list.rows.size(); ++i) {
        const int32_t c = i < m_list.colors.size() ? m_list.colors[i] : 0;
        const bool b = i < m_list.bold.size() && m_list.bold[i];
        const QString line = lines.value(static_cast<qsizetype>(i)).toHtmlEscaped();
        html +=
            QStringLiteral("<span style=\"color:%1%2\">%3</span>\n")
                .arg(colourOf(c).name(), b ? QStringLiteral(";font-weight:bold") : QString(), line);
    }
    html += QStringLiteral("</pre>");
    SetTextPageMargins(printer, startOptions().PrinterMargin);
    QTextDocument doc;
    doc.setHtml(html);
    const PrintFileMark before = MarkPrintFile(printer, pdf);
    const bool printed = PrintDocumentPages(printer, doc);
    if (!pdf.isEmpty()) {
        TellPrintedFile(pdf, before, printed, choice.outputFile.isEmpty(), QStringLiteral("list"),
                        windowTitle());
    } else if (!printed) {
        MsgBox(QStringLiteral("Unable to print. Reported error is 'The printer could not be "
                              "opened'."),
               mb::Exclamation, windowTitle());
    }
}

void frmShowList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void frmShowList::closeEvent(QCloseEvent* event) {
    const QString key = placementKey();
    if (!key.isEmpty()) {
        SaveFormPos(this, std::nullopt, key);
    }
    // A closed window is deleted later: a check run before that must get a new window, not
    // this one, which would vanish right after showing the new results.
    if (checkWindow() == this) {
        checkWindow() = nullptr;
    }
    QMainWindow::closeEvent(event);
}

frmShowList* checkListWindow() {
    return checkWindow().data();
}

frmShowList* ShowList(const ListShow& list) {
    frmShowList* w = nullptr;
    if (list.formId == QLatin1String("G")) {
        w = checkWindow().data();
        if (!w) {
            w = new frmShowList;
            w->setObjectName(QStringLiteral("frmGLC"));
            checkWindow() = w;
        }
    } else {
        w = new frmShowList;
    }
    w->ShowList(list);
    return w;
}
