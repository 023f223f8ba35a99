/*
 * Lets the user pick a folder from a directory tree and hands the path back to the caller.
 * ChoosePath() runs the dialog modally, and ChooseProgramFolder() wraps it for a stored folder
 * setting and applies the result. The label under the tree is the working choice: tree selection
 * and selectFolder() write it, and clickOk() checks it before copying it to m_path. Until then
 * m_path holds the initial or default path, so it counts as the answer only once the dialog is
 * accepted.
 */
#include "app/ui/frmchoosepath.h"

#include "app/folderchoice.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/helpcaller.h"
#include "common/programend.h"
#include "common/ui/formhelpers.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

frmChoosePath::frmChoosePath(const QString& promptWord, bool checkWritable,
                             const QString& initialPath, const QString& folderCode,
                             int32_t maxLength, QWidget* parent)
    : QDialog(parent),
      m_path(initialPath),
      m_folderCode(folderCode),
      m_maxLength(maxLength),
      m_checkWritable(checkWritable),
      m_model(new QFileSystemModel(this)),
      m_dirChoosePath(new QTreeView(this)),
      m_lblChoosePath(new QLabel(this)),
      m_cmdOk(new QPushButton(QStringLiteral("&Ok"), this)) {
    setObjectName(QStringLiteral("frmChoosePath"));
    setWindowTitle(QStringLiteral("Select ") + promptWord + QStringLiteral(" file folder"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    // F1 explains the folders, not the Options menu they are chosen from.
    setProperty("helpTopic", QStringLiteral("files.html#folders"));
    // AllDirs without QDir::Files keeps plain files out of the tree.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setRootPath(QDir::rootPath());
    m_dirChoosePath->setObjectName(QStringLiteral("dirChoosePath"));
    m_dirChoosePath->setModel(m_model);
    m_dirChoosePath->setHeaderHidden(true);
    for (int c = 1; c < m_model->columnCount(); ++c) {
        m_dirChoosePath->hideColumn(c);
    }
    m_lblChoosePath->setObjectName(QStringLiteral("lblChoosePath"));
    m_lblChoosePath->setWordWrap(true);
    m_cmdOk->setObjectName(QStringLiteral("cmdChoosePathOk"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdChoosePathCancel"));
    auto* defaultPath = new QPushButton(QStringLiteral("&Default Path"), this);
    defaultPath->setObjectName(QStringLiteral("cmdDefaultPath"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(cancel);
    buttons->addWidget(defaultPath);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_dirChoosePath, 1);
    layout->addWidget(m_lblChoosePath);
    layout->addLayout(buttons);
    resize(360, 460);
    connect(m_cmdOk, &QPushButton::clicked, this, &frmChoosePath::clickOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaultPath, &QPushButton::clicked, this, &frmChoosePath::clickDefault);
    // setModel() gives the view a new selection model, so this connection has to come after it.
    // Moving the focus to Ok also matters for the keyboard: a tree takes letter keys for its own
    // search, while a button lets O, D and C through to keyPressEvent().
    connect(m_dirChoosePath->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid()) {
                    m_lblChoosePath->setText(m_model->filePath(index));
                    m_cmdOk->setFocus();
                }
            });
    // The tree fills in as folders are read: keep the chosen one in sight.
    connect(m_model, &QFileSystemModel::directoryLoaded, this,
            [this] { m_dirChoosePath->scrollTo(m_dirChoosePath->currentIndex()); });
    // Runs last because it selects in the tree and needs the model and the connections above. The
    // dialog is still hidden here, so a missing folder is replaced without a message; showEvent()
    // gives it later.
    showStoredPath();
}

// Tries m_path, then the output folder, then the home folder. m_path itself is not changed: if it
// is "D:/gone", the message names D:/gone while the tree and label show the fallback, which Ok
// then takes.
void frmChoosePath::showStoredPath() {
    QString shown = m_path;
    if (shown.isEmpty() || !QDir(shown).exists()) {
        // A folder that is gone: start in the docs-and-output folder.
        const QString invalid = m_path;
        shown = workFileNames().outputFolderNoSlash;
        if (shown.isEmpty() || !QDir(shown).exists()) {
            shown = QDir::homePath();
        }
        if (isVisible()) {
            // F1 in the chooser's own boxes explains the folders, as in the chooser.
            const BoxHelpTopic help(VVariant(property("helpTopic").toString()), false);
            MsgBox(QStringLiteral("Current path ") + invalid + QStringLiteral(" is invalid."),
                   mb::OKOnly | mb::Exclamation);
        }
    }
    selectFolder(shown);
}

// The label is set first, so a path the model cannot find is still shown. When the current item
// changes, the selection handler replaces this text with the model's own form of the path.
void frmChoosePath::selectFolder(const QString& path) {
    const QModelIndex index = m_model->index(path);
    m_lblChoosePath->setText(StripTrailingBackslash(path));
    if (index.isValid()) {
        m_dirChoosePath->setCurrentIndex(index);
        m_dirChoosePath->scrollTo(index);
    }
}

// Checks the label's text, not m_path. A non-empty refusal leaves m_path as it was and the dialog
// open for another choice.
void frmChoosePath::clickOk() {
    const QString chosen = m_lblChoosePath->text();
    const QString refusal = FolderRefusal(chosen, m_maxLength, m_checkWritable);
    if (!refusal.isEmpty()) {
        const BoxHelpTopic help(VVariant(property("helpTopic").toString()), false);
        MsgBox(refusal, mb::OKOnly | mb::Exclamation);
        return;
    }
    m_path = chosen;
    accept();
}

// Overwrites m_path before Ok, yet a later Cancel leaves the caller's path alone, since
// ChoosePath() reads chosenPath() only after acceptance.
void frmChoosePath::clickDefault() {
    m_path = DefaultFolderForCode(m_folderCode);
    showStoredPath();
}

// The button letters work here without Alt. Other keys, Enter among them, go to QDialog.
void frmChoosePath::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_O:
            clickOk();
            return;
        case Qt::Key_D:
            clickDefault();
            return;
        case Qt::Key_C:
        case Qt::Key_Escape:
            reject();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// The dialog now counts as visible, so showStoredPath() can report the missing folder that the
// constructor passed over. An empty m_path is skipped and gets no message.
void frmChoosePath::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_path.isEmpty() && !QDir(m_path).exists()) {
        showStoredPath();
    }
}

void ChoosePath(const QString& promptWord, bool checkWritable, const QString& initialPath,
                QString& newPath, bool& changed, const QString& folderCode, int32_t maxLength) {
    // Set before the dialog runs, so that Cancel returns false with newPath untouched.
    changed = false;
    RestoreFocus(nullptr);
    frmChoosePath dialog(promptWord, checkWritable, initialPath, folderCode, maxLength,
                         controlCenterWindow());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    newPath = dialog.chosenPath();
    // "ant" beside "Ant" is another folder.
    changed = newPath != initialPath;
}

bool ChooseProgramFolder(const QString& promptWord, QString& folderSetting,
                         const QString& folderCode) {
    const QString initial = StripTrailingBackslash(folderSetting);
    QString newPath;
    bool changed = false;
    ChoosePath(promptWord, true, initial, newPath, changed, folderCode, kMaxFolderPathLength);
    // After Cancel or an unchanged choice the && stops here, so ApplyChosenFolder() is not called
    // and folderSetting keeps its value.
    return changed && ApplyChosenFolder(folderCode, initial, newPath, folderSetting);
}
