#pragma once

#include "common/ownfiles.h"
#include "results/ui/frmfindtext.h"
#include "results/ui/scinwrap.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>

class QAction;
class QMenu;

// How a text window is set up (the defaults are those of a free editing window).
struct EditorOpenOptions {
    bool fixedFont = false;
    QString initFileSpec;  // file to show; empty: initText
    QString initText;
    bool wordWrap = true;
    QString title;  // fixed caption
    // The caption while the window shows initFileSpec, where that is a working file whose name
    // means nothing to the user; a file saved under another name shows that name.
    QString fileTitle;
    // What Save As offers while the window shows such a working file: a name where the user
    // keeps things.
    QString saveAsOffer;
    bool modal = false;
    bool saveOk = true;
    bool saveAsOk = true;
    bool editOk = true;
    float printerMarginIn = -1.0f;
    QString localDirNoSlash;  // Save As folder without a file name; empty: the output folder
    bool enableCommaDelim = false;
    bool showFileName = true;
    int32_t longestLineChars = 0;
    bool enableIONCAP = false;
    int32_t helpContextID = 0;
    bool enabledBuVm = false;
};

// The program's text window: a report window (lngTag the report kind, negative when the report is
// shown comma-delimited) or a small editor for a text file.
class frmEditor : public QMainWindow {
    Q_OBJECT
public:
    explicit frmEditor(QWidget* parent = nullptr);
    ~frmEditor() override;

    int32_t lngTag() const { return m_lngTag; }
    void setLngTag(int32_t tag);

    // Sets the window up and shows it; the component's creation status comes back in initStatus.
    void OpenFile(const EditorOpenOptions& options, int32_t* initStatus = nullptr);
    void SetScinWrapText(const QString& text);

    ScinWrap& scinWrap() { return m_wrap; }
    frmFindText* findDialog() const { return m_find; }
    bool commaDelimited() const { return m_commaDelim; }
    bool changed() const { return m_changed; }
    // Typed text the user has not saved: closing the window would ask what to do with it.
    bool holdsUnsavedText() const { return m_editOk && m_changed; }
    // False for a window that only shows its file (View File, an engine's output).
    bool mayEdit() const { return m_editOk; }
    QString fileSpec() const { return m_fileSpec; }

    // The commands, as the menus carry them out.
    void New();
    void Open();
    void Cut();
    void Copy();
    void Paste();
    void Delete();
    void InsertTimeDate();
    void Undo();
    void ShowHelpTopic();
    // The context of Help > Topical: the report kind's, or the one the window was opened with.
    int32_t helpTopic() const;
    void Save();
    // False when cancelled or failed.
    bool SaveAs();
    bool SaveToPath(const QString& path);
    // Prints the text on the chosen printer, or into a PDF file where no printer is set up.
    void Print();
    void Find();
    void FindNext();
    void ToggleWordWrap();
    void SetFontFromDialog();
    void FormatAscii();
    void FormatCommaDelim();
    void FormatDBuVm();
    // Yes, No or Cancel (mb:: answers); saving on Yes until a save went through or was declined.
    // At a session end nobody answers: the text is kept (keepAtSessionEnd) and No returned.
    int AskSaveChanges(bool noCancel);
    // The No given to the program's exit holds until the exit is done or called off.
    void setExitAnswered(bool answered) { m_exitAnswered = answered; }
    bool exitAnswered() const { return m_exitAnswered; }
    // The file shown is no longer this text's: the text stays, and a save asks for a name.
    void letGoOfFile() {
        m_fileSpec.clear();
        m_openedSpec.clear();
    }

    QAction* mnuWordWrap() const { return m_mnuWordWrap; }
    QAction* mnuUndo() const { return m_mnuUndo; }
    QAction* mnuCut() const { return m_mnuCut; }
    QAction* mnuPaste() const { return m_mnuPaste; }
    QAction* mnuSave() const { return m_mnuSave; }
    QAction* mnuSaveAs() const { return m_mnuSaveAs; }
    QAction* mnuPrint() const { return m_mnuPrint; }
    QAction* mnuIONCAP() const { return m_mnuIONCAP; }
    QAction* mnuCommaDelim() const { return m_mnuCommaDelim; }
    QAction* mnuAscii() const { return m_mnuAscii; }
    QMenu* mnuFormat() const { return m_mnuFormat; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The PDF file of this window in the output folder, for printing without a printer.
    void buildMenus();
    void updateCaption();
    void updateFormatChecks();
    void refreshEditMenu();
    // Inserts at the selection start without replacing the selection; the undo step removes it.
    void insertWithUndo(const QString& text);
    QString windowName() const;
    QString fontKey() const;
    // Keeps the text in a file of its own beside the session log ("UnsavedText_" and the name of
    // its file, or a number when it has none), never in its file; the log names it.
    void keepAtSessionEnd();

    ScinWrap m_wrap;
    QPointer<frmFindText> m_find;
    int32_t m_lngTag = 0;
    bool m_commaDelim = false;
    bool m_dBuVm = false;
    bool m_changed = false;
    // Set while a command of the window changes the text, whose undo record it keeps.
    bool m_ownEdit = false;
    bool m_exitAnswered = false;
    bool m_editOk = true;
    bool m_fixedFont = false;
    bool m_ready = false;
    bool m_modal = false;
    bool m_showFileName = true;
    float m_printerMarginIn = -1.0f;
    QString m_fileSpec;
    QString m_localDir;
    QString m_title;
    QString m_fileTitle;    // the caption of m_openedSpec
    QString m_openedSpec;   // the file the window was opened on
    FileStamp m_diskStamp;  // m_fileSpec as this window last read or wrote it
    QString m_diskTarget;   // the file m_fileSpec led to then (itself, or where its link led)
    QString m_saveAsOffer;
    int32_t m_helpContextID = 0;
    // The one-step undo: 0 nothing, 1 cut, 2 inserted, 3 deleted.
    int16_t m_undoState = 0;
    int32_t m_undoPos = 0;
    int32_t m_undoLen = 0;
    QString m_undoText;

    QAction* m_mnuNew = nullptr;
    QAction* m_mnuOpen = nullptr;
    QAction* m_mnuUndo = nullptr;
    QAction* m_mnuCut = nullptr;
    QAction* m_mnuCopy = nullptr;
    QAction* m_mnuPaste = nullptr;
    QAction* m_mnuDelete = nullptr;
    QAction* m_mnuTimeDate = nullptr;
    QAction* m_mnuSave = nullptr;
    QAction* m_mnuSaveAs = nullptr;
    QAction* m_mnuWordWrap = nullptr;
    QAction* m_mnuAscii = nullptr;
    QAction* m_mnuCommaDelim = nullptr;
    QAction* m_mnuDBuVm = nullptr;
    QAction* m_mnuIONCAP = nullptr;
    QAction* m_mnuPrint = nullptr;
    QMenu* m_mnuFormat = nullptr;
};

// The far-field table's dBuV/m choice, kept between its windows; closing any text window clears it.
bool& DBuVmChosen();

// The program-wide window of a report kind (104..108, 114, 115, 118), nullptr when none exists.
frmEditor* ResultWin(int32_t kind);
// The tag of the open window of a kind (kind itself when none is open), and unloading it; for
// the shell's result-window queries.
int32_t ResultWinTag(int32_t kind);
void UnloadResultWin(int32_t kind);
// Shows a report's text in the window of its kind: replaces the text of the open window, else
// opens the window. Kind 115 shows the sweep data file.
void ShowReportWindow(int32_t kind, bool commaDelim, const QString& text, int32_t longestLineChars);
// Opens a text file in a new window; true when nothing was opened.
bool OpenFileInEditor(const QString& path, bool readOnly, bool mustExist, bool wordWrap,
                      bool fixedFont, bool modal = false, int32_t helpContextID = 0,
                      const QString& fileTitle = QString(), const QString& saveAsOffer = QString());
void ShowEditorInitError(int32_t status);
// The open text window that may edit the file, nullptr when none does: a window that only shows
// it saves nothing over anything.
frmEditor* TextWindowOn(const QString& path);

// Asks every changed text window, as the program's exit does before it writes anything, whether
// to save it (Yes, No, Cancel); false when the user cancelled, and the exit is called off. The
// answers hold until the windows close or ForgetTextWindowsExitAnswers. helpTopic: the manual's
// section for F1 in the questions.
bool AskTextWindowsBeforeExit(const QString& helpTopic = QStringLiteral("files.html#session"));
// The exit did not happen: each window asks again when it is closed.
void ForgetTextWindowsExitAnswers();
