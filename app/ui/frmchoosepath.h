#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

// The folder chooser: a folder tree, the chosen path and Ok / Cancel / Default Path. A folder
// that is too long or takes no files is refused with a message and the dialog stays open.
class frmChoosePath : public QDialog {
    Q_OBJECT
public:
    frmChoosePath(const QString& promptWord, bool checkWritable, const QString& initialPath,
                  const QString& folderCode, int32_t maxLength, QWidget* parent = nullptr);

    // The folder shown as chosen.
    QString chosenPath() const { return m_path; }
    void selectFolder(const QString& path);
    void clickOk();
    void clickDefault();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showStoredPath();

    QString m_path;
    QString m_folderCode;
    int32_t m_maxLength;
    bool m_checkWritable;
    QFileSystemModel* m_model;
    QTreeView* m_dirChoosePath;
    QLabel* m_lblChoosePath;
    QPushButton* m_cmdOk;
};

// Shows the chooser modally; newPath is set unless cancelled, changed tells whether it differs
// from initialPath (letter case aside).
void ChoosePath(const QString& promptWord, bool checkWritable, const QString& initialPath,
                QString& newPath, bool& changed, const QString& folderCode, int32_t maxLength);
// The Options menu's folder items: true when folderSetting changed.
bool ChooseProgramFolder(const QString& promptWord, QString& folderSetting,
                         const QString& folderCode);
