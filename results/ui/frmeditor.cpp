#include "results/ui/frmeditor.h"

#include "app/commanddispatch.h"
#include "app/keptwork.h"
#include "app/shellglobals.h"
#include "calc/enginechoice.h"
#include "common/cp1252.h"
#include "common/decknotes.h"
#include "common/dialogport.h"
#include "common/filechoice.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/filewrite.h"
#include "common/fonttext.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/msgwindow.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "common/startvalues.h"
#include "common/tarvoini.h"
#include "common/ui/formhelpers.h"
#include "common/ui/formposition.h"
#include "common/ui/textprint.h"
#include "files/descfilekinds.h"
#include "model/description.h"
#include "model/upkeep.h"
#include "results/ioncapfile.h"
#include "results/reportwindowinfo.h"
#include "results/ui/frmfindtext.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/startoptions.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace {

std::map<int32_t, QPointer<frmEditor>>& resultWins() {
    static std::map<int32_t, QPointer<frmEditor>> wins;
    return wins;
}

QString readWholeFile(const QString& path) {
    QByteArray bytes;
    ReadUserFile(path, UserFileKind::Text, bytes);
    return fromCp1252OrUtf8(bytes);
}

// False, with the message shown, for a name that is no text to show: a FIFO or a device would
// hold the window in its reading for ever, a huge file fill the memory, a NUL cut it short.
bool textFileReadable(const QString& path) {
    const UserFileCheck check = CheckUserFile(path, UserFileKind::EditedText);
    if (check.refused()) {
        MsgBox(UserFileMessage(path, check), mb::Exclamation);
        return false;
    }
    return true;
}

QString textFilter() {
    return QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*");
}

QString defaultFixedFontName() {
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"fixedsys", "courier new", "courier"}) {
        for (const QString& f : families) {
            if (f.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                return f;
            }
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

FontChoice fontChoiceOf(const QFont& f) {
    FontChoice c;
    c.name = f.family();
    c.size = f.pointSizeF();
    c.bold = f.bold();
    c.italic = f.italic();
    return c;
}

QFont fontOf(const FontChoice& c) {
    QFont f(c.name);
    f.setPointSizeF(c.size);
    f.setBold(c.bold);
    f.setItalic(c.italic);
    return f;
}

}  // namespace

bool& DBuVmChosen() {
    static bool chosen = false;
    return chosen;
}

frmEditor::frmEditor(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildMenus();
}

frmEditor::~frmEditor() {
    delete m_find;
}

void frmEditor::setLngTag(int32_t tag) {
    m_lngTag = tag;
    setProperty("Tag", QString::number(tag));
}

void frmEditor::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    m_mnuNew = file->addAction(QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N), this,
                               &frmEditor::New);
    m_mnuOpen = file->addAction(QStringLiteral("&Open. . ."), QKeySequence(Qt::CTRL | Qt::Key_O),
                                this, &frmEditor::Open);
    m_mnuSave = file->addAction(QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                                &frmEditor::Save);
    m_mnuSaveAs = file->addAction(QStringLiteral("Save &As. . ."), this, [this] { SaveAs(); });
    m_mnuIONCAP = file->addAction(QStringLiteral("Write &IONCAP/VOACAP File. . ."), this,
                                  [] { WriteIONCAPFile(); });
    m_mnuIONCAP->setVisible(false);
    m_mnuPrint = file->addAction(QStringLiteral("&Print. . ."), QKeySequence(Qt::CTRL | Qt::Key_P),
                                 this, &frmEditor::Print);
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    connect(edit, &QMenu::aboutToShow, this, &frmEditor::refreshEditMenu);
    KeepKeysCurrent(this, [this] { refreshEditMenu(); });
    m_mnuUndo = edit->addAction(QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), this,
                                &frmEditor::Undo);
    edit->addSeparator();
    m_mnuCut = edit->addAction(QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), this,
                               &frmEditor::Cut);
    m_mnuCopy = edit->addAction(QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), this,
                                &frmEditor::Copy);
    m_mnuPaste = edit->addAction(QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), this,
                                 &frmEditor::Paste);
    m_mnuDelete = edit->addAction(QStringLiteral("De&lete"), this, &frmEditor::Delete);
    m_mnuTimeDate = edit->addAction(QStringLiteral("Time/&Date"), QKeySequence(Qt::Key_F5), this,
                                    &frmEditor::InsertTimeDate);
    edit->addAction(QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A), this,
                    [this] {
                        m_wrap.SetSelStart(0);
                        m_wrap.SetSelEnd(m_wrap.GetLength());
                    });
    edit->addSeparator();
    m_mnuWordWrap = edit->addAction(QStringLiteral("&Word Wrap"), this, &frmEditor::ToggleWordWrap);
    m_mnuWordWrap->setCheckable(true);
    edit->addAction(QStringLiteral("Set &Font. . ."), this, &frmEditor::SetFontFromDialog);

    QMenu* search = menuBar()->addMenu(QStringLiteral("&Search"));
    search->addAction(QStringLiteral("&Find. . ."), QKeySequence(Qt::CTRL | Qt::Key_F), this,
                      &frmEditor::Find);
    search->addAction(QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3), this,
                      &frmEditor::FindNext);

    m_mnuFormat = menuBar()->addMenu(QStringLiteral("F&ormat"));
    m_mnuAscii =
        m_mnuFormat->addAction(QStringLiteral("ASCII text"), this, &frmEditor::FormatAscii);
    m_mnuCommaDelim = m_mnuFormat->addAction(QStringLiteral("Comma Delimited"), this,
                                             &frmEditor::FormatCommaDelim);
    m_mnuDBuVm = m_mnuFormat->addAction(QStringLiteral("&dBuV/m"), this, &frmEditor::FormatDBuVm);
    for (QAction* a : {m_mnuAscii, m_mnuCommaDelim, m_mnuDBuVm}) {
        a->setCheckable(true);
    }
    m_mnuFormat->menuAction()->setVisible(false);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&Topical"), QKeySequence(Qt::Key_F1), this,
                    &frmEditor::ShowHelpTopic);
}

void frmEditor::refreshEditMenu() {
    const bool sel = m_wrap.GetSelLength() != 0;
    m_mnuCut->setEnabled(sel);
    m_mnuCopy->setEnabled(sel);
    m_mnuDelete->setEnabled(sel);
    m_mnuUndo->setEnabled(m_undoState != 0);
    m_mnuPaste->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
}

void frmEditor::New() {
    if (AskSaveChanges(false) == mb::Cancel) {
        return;
    }
    m_wrap.SetText(QString());
    m_fileSpec.clear();
    m_changed = false;
    updateCaption();
}

void frmEditor::Open() {
    if (AskSaveChanges(false) == mb::Cancel) {
        return;
    }
    FileSpecArgs args;
    args.title = EditorCaption(QStringLiteral("Open File"), false, QString(), QString());
    args.defaultFolder =
        m_fileSpec.isEmpty() ? programFolder() : QFileInfo(m_fileSpec).absolutePath();
    QString path;
    if (!GetFileSpec(path, args) || !textFileReadable(path)) {
        return;
    }
    if (frmEditor* shown = TextWindowOn(path); shown != nullptr && shown != this) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    m_fileSpec = path;
    m_wrap.SetText(readWholeFile(m_fileSpec));
    m_diskTarget = WhereLinksLead(m_fileSpec);
    m_diskStamp = StampOfFile(m_diskTarget);
    m_changed = false;
    updateCaption();
    m_wrap.SetSelStart(0);
    m_wrap.SetSelLength(0);
    m_undoState = 0;
    m_undoPos = 0;
    m_undoLen = 0;
    m_undoText.clear();
}

void frmEditor::Copy() {
    if (m_wrap.GetSelLength() != 0) {
        QGuiApplication::clipboard()->setText(m_wrap.GetSelText());
    }
}

void frmEditor::Cut() {
    if (!m_editOk || m_wrap.GetSelLength() == 0) {
        return;
    }
    Copy();
    m_undoPos = m_wrap.GetSelStart();
    m_undoLen = m_wrap.GetSelLength();
    m_undoText = m_wrap.GetSelText();
    m_undoState = 1;
    const QScopedValueRollback<bool> own(m_ownEdit, true);
    m_wrap.DeleteSelection();
}

void frmEditor::Delete() {
    if (!m_editOk || m_wrap.GetSelLength() == 0) {
        return;
    }
    m_undoPos = m_wrap.GetSelStart();
    m_undoLen = m_wrap.GetSelLength();
    m_undoText = m_wrap.GetSelText();
    m_undoState = 3;
    const QScopedValueRollback<bool> own(m_ownEdit, true);
    m_wrap.DeleteSelection();
}

void frmEditor::insertWithUndo(const QString& text) {
    if (!m_editOk) {
        return;
    }
    m_undoPos = m_wrap.GetSelStart();
    m_undoLen = static_cast<int32_t>(text.size());
    m_undoText = text;
    m_undoState = 2;
    const QScopedValueRollback<bool> own(m_ownEdit, true);
    m_wrap.InsertText(m_undoPos, text);
    // The next key typed follows what was put in, not goes in front of it.
    m_wrap.SetSelStart(m_undoPos + m_undoLen);
    m_wrap.SetSelEnd(m_undoPos + m_undoLen);
}

void frmEditor::Paste() {
    insertWithUndo(QGuiApplication::clipboard()->text());
}

void frmEditor::InsertTimeDate() {
    const QDateTime now = QDateTime::currentDateTime();
    insertWithUndo(now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") +
                   now.toString(QStringLiteral("MM-dd-yyyy")));
}

void frmEditor::Undo() {
    if (!m_editOk) {
        return;
    }
    const QScopedValueRollback<bool> own(m_ownEdit, true);
    if (m_undoState == 1 || m_undoState == 3) {
        m_wrap.InsertText(m_undoPos, m_undoText);
        m_undoLen = static_cast<int32_t>(m_undoText.size());
        m_undoState = 2;
    } else if (m_undoState == 2) {
        m_wrap.SetSelStart(m_undoPos);
        m_wrap.SetSelEnd(m_undoPos + m_undoLen);
        m_wrap.DeleteSelection();
        m_undoState = 1;
    }
}

int32_t frmEditor::helpTopic() const {
    if (!IsReportWindow(m_lngTag) && m_helpContextID != 0) {
        return m_helpContextID;
    }
    return reportWindowInfo(m_lngTag).helpTopic;
}

void frmEditor::ShowHelpTopic() {
    HelpCaller().ShowHelp(appGlobals().HelpFilePath, VVariant(helpTopic()));
}

QString frmEditor::windowName() const {
    if (HasProgramWideWindow(m_lngTag)) {
        return reportWindowInfo(m_lngTag).windowName;
    }
    return objectName();
}

QString frmEditor::fontKey() const {
    if (IsReportWindow(m_lngTag)) {
        return QStringLiteral("frmMMA");
    }
    return m_fixedFont ? objectName() + QStringLiteral("_Fixed") : objectName();
}

void frmEditor::OpenFile(const EditorOpenOptions& o, int32_t* initStatus) {
    m_modal = o.modal;
    m_printerMarginIn = o.printerMarginIn >= 0.0f ? o.printerMarginIn : 0.75f;
    m_localDir = o.localDirNoSlash;
    const bool report = IsReportWindow(m_lngTag);
    if (report) {
        SetResultWinOpen(QString::number(std::abs(m_lngTag)), true);
        m_commaDelim = m_lngTag < 0 && o.enableCommaDelim;
        m_dBuVm = DBuVmChosen() && o.enabledBuVm;
    } else {
        m_commaDelim = false;
        m_dBuVm = false;
    }
    m_fixedFont = o.fixedFont;
    updateFormatChecks();

    const int32_t status = m_wrap.Create(this);
    if (initStatus != nullptr) {
        *initStatus = status;
    }
    m_ready = m_wrap.editor() != nullptr;
    if (m_ready) {
        setCentralWidget(m_wrap.editor());
        connect(m_wrap.editor(), &QsciScintilla::textChanged, this, [this] {
            m_changed = true;
            // Text typed (or changed from the text's own menu) since the last command: that
            // command's undo record would put its text back where it no longer belongs.
            if (!m_ownEdit) {
                m_undoState = 0;
            }
        });
    }

    QFont font(o.fixedFont ? defaultFixedFontName() : QStringLiteral("Sans Serif"), 10);
    FontChoice stored = fontChoiceOf(font);
    if (RestoreEditorFont(fontKey(), stored)) {
        font = fontOf(stored);
    }
    if (o.fixedFont) {
        font.setStyleHint(QFont::Monospace);
    }
    m_wrap.Font = font;
    m_wrap.SetFont();
    m_wrap.SetScrollBars(3);

    m_wrap.SetText(o.initFileSpec.isEmpty() ? o.initText : readWholeFile(o.initFileSpec));
    m_wrap.SetReadOnly(!o.editOk);

    // Each report kind has a placement of its own, so the window keeps it under its role's name.
    KeepOwnPlacement(this);
    bool placed = false;
    if (!GetSettingsValue(windowName() + QStringLiteral("_Pos")).isEmpty()) {
        const FormPlacement p = RestoreFormPos(this, windowName(), false, 3);
        if (p.found) {
            RestoreFormPos(this, windowName(), false, 0);
            if (p.state == 2) {
                MaximiseOnceShown(this);
            }
            placed = true;
        }
    }
    if (!placed) {
        resize(640, 400);
        if (report) {
            int32_t longest = o.longestLineChars;
            if (!o.initFileSpec.isEmpty()) {
                longest = LongestLineLength(m_wrap.GetText());
            }
            // 500 twips of room beside the text, never wider than 90% of the screen.
            const QFontMetrics fm(font);
            const int textWidth =
                fm.horizontalAdvance(QString(longest, QLatin1Char('X'))) + logicalDpiX() / 3;
            int screenWidth = 1024;
            if (const QScreen* s = screen()) {
                screenWidth = s->availableGeometry().width();
            }
            resize(std::min(textWidth, static_cast<int>(std::lround(0.9 * screenWidth))), height());
        }
        PlaceFirstTime(this);
    }

    for (QAction* a :
         {m_mnuNew, m_mnuOpen, m_mnuUndo, m_mnuCut, m_mnuPaste, m_mnuDelete, m_mnuTimeDate}) {
        a->setVisible(o.editOk);
    }
    m_helpContextID = o.helpContextID;
    // F1 where the editing control takes the key itself reaches the same page as Help > Topical.
    setProperty("helpContextId", helpTopic());
    m_mnuSave->setVisible(o.saveOk);
    m_mnuSaveAs->setVisible(o.saveAsOk);
    m_mnuFormat->menuAction()->setVisible(o.enableCommaDelim || o.enabledBuVm);
    m_mnuAscii->setVisible(o.enableCommaDelim);
    m_mnuCommaDelim->setVisible(o.enableCommaDelim);
    m_mnuIONCAP->setVisible(o.enableIONCAP);
    m_mnuDBuVm->setVisible(o.enabledBuVm);

    m_editOk = o.editOk;
    m_showFileName = o.showFileName;
    m_fileSpec = o.initFileSpec;
    m_openedSpec = o.initFileSpec;
    m_diskTarget = o.initFileSpec.isEmpty() ? QString() : WhereLinksLead(m_fileSpec);
    m_diskStamp = o.initFileSpec.isEmpty() ? FileStamp{} : StampOfFile(m_diskTarget);
    m_title = o.title;
    m_fileTitle = o.fileTitle;
    m_saveAsOffer = o.saveAsOffer;
    updateCaption();

    m_mnuWordWrap->setChecked(o.wordWrap);
    m_wrap.SetWordWrap(o.wordWrap);
    m_changed = false;

    if (o.modal) {
        RestoreFocus(nullptr);
        setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        show();
        loop.exec();
    } else {
        show();
    }
}

void frmEditor::SetScinWrapText(const QString& text) {
    m_wrap.SetText(text);
    m_changed = false;
}

void frmEditor::updateCaption() {
    const bool opened = !m_fileTitle.isEmpty() && m_fileSpec == m_openedSpec;
    setWindowTitle(EditorCaption(opened ? m_fileTitle : m_title, m_showFileName, m_fileSpec,
                                 QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

void frmEditor::updateFormatChecks() {
    m_mnuCommaDelim->setChecked(m_commaDelim);
    m_mnuAscii->setChecked(!m_commaDelim);
    m_mnuDBuVm->setChecked(m_dBuVm);
}

void frmEditor::Save() {
    if (m_fileSpec.isEmpty()) {
        SaveAs();
    } else {
        SaveToPath(m_fileSpec);
    }
}

bool frmEditor::SaveAs() {
    FileSpecArgs args;
    args.save = true;
    args.title = EditorCaption(QStringLiteral("Save As"), false, QString(), QString());
    args.filter = textFilter();
    args.filterIndex = 1;
    QString path;
    if (!m_saveAsOffer.isEmpty() && m_fileSpec == m_openedSpec) {
        path = m_saveAsOffer;
    } else if (!m_showFileName || m_fileSpec.isEmpty()) {
        args.defaultFolder = m_localDir.isEmpty() ? OutputFolderNoSlash() : m_localDir;
    } else {
        // The current file in its own folder.
        path = QFileInfo(m_fileSpec).absoluteFilePath();
    }
    if (!GetFileSpec(path, args)) {
        return false;
    }
    return SaveToPath(path);
}

void frmEditor::Print() {
    PrinterChoice choice;
    choice.suggestedFile = TextPrintFileName(windowTitle());
    choice.selectionAvailable = m_wrap.GetSelLength() != 0;
    if (!dialogs().choosePrinter(choice)) {
        return;
    }
    const QString text = choice.selectionOnly ? m_wrap.GetSelText() : m_wrap.GetText();
    if (text.isEmpty()) {
        MsgBox(QStringLiteral("Unable to print. Reported error is 'No text to print'."),
               mb::Exclamation, windowTitle());
        return;
    }
    ShowMsg(QStringLiteral("Preparing to print. . . Please wait. . ."), QString(), true, -1, -1,
            true, 0);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    QString pdf;
    if (!ChoosePrintFile(choice.outputFile, true, windowTitle(), pdf)) {
        UnloadMsg();
        return;
    }
    if (!pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else if (!choice.printerName.isEmpty()) {
        printer.setPrinterName(choice.printerName);
    }
    printer.setCopyCount(std::max(choice.copies, 1));
    printer.setPageOrientation(choice.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    SetTextPageMargins(printer, m_printerMarginIn);
    if (!printer.isValid()) {
        UnloadMsg();
        MsgBox(QStringLiteral("Unable to locate printer."), mb::Exclamation, windowTitle());
        return;
    }
    // The text prints in the font the window shows it in.
    QFont font = m_wrap.Font;
    if (m_fixedFont) {
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    QTextDocument doc;
    doc.setDefaultFont(font);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.setPlainText(text);
    const PrintFileMark before = MarkPrintFile(printer, pdf);
    const bool printed = PrintDocumentPages(printer, doc);
    UnloadMsg();
    if (!pdf.isEmpty()) {
        TellPrintedFile(pdf, before, printed, choice.outputFile.isEmpty(), QStringLiteral("text"),
                        windowTitle());
    } else if (!printed) {
        MsgBox(QStringLiteral("Unable to print. Reported error is 'The printer could not be "
                              "opened'."),
               mb::Exclamation, windowTitle());
    }
}

bool frmEditor::SaveToPath(const QString& path) {
    QString error;
    // Two working files of the program's stay its own when the user saves them here: LAST.txt,
    // which the next exit replaces with the notes of the description it leaves, and a deck's
    // notes, which live in the program's instance folder and go with it. Any other file is the
    // user's, also one he saves in that folder: what the program wrote under a name he gave (a
    // sweep's files, a print, the empty frequency list it made for him to fill) is his to keep,
    // and his edit leaves it off the record.
    // LAST.txt saved here is recorded as typed, so that the exit that gives LAST.QX another
    // description's notes keeps a copy of these first.
    const bool lastNotes = IsLastDescNotes(path);
    const bool own =
        lastNotes ? IsOwnFileOf(path, OwnFileKind::Unnamed) ||
                        IsOwnFileOf(path, OwnFileKind::TypedLastNotes)
                  : IsOwnFileOf(path, OwnFileKind::Unnamed) && !DeckOfNotesFile(path).isEmpty();
    // Another window or program may have written the file since this one read it: its text is
    // not dropped without a word. What cannot be written at all (a FIFO put there, a read-only
    // file) is refused by the save itself.
    // A link put at the name since leads the save into another file: the question names it.
    const QString leadsTo = WhereLinksLead(path);
    const QFileInfo onDisk(leadsTo);
    const bool linkNow = QFileInfo(path).isSymLink();
    const QString question =
        leadsTo == m_diskTarget || !linkNow
            ? path + QStringLiteral(
                         " was changed since this window read it (by another window or "
                         "program).\nWrite the text of this window over it?")
            : path + QStringLiteral(" is now a link to ") + leadsTo +
                  QStringLiteral(
                      ", put there since this window read it (another program).\n"
                      "Write the text of this window over ") +
                  leadsTo + QStringLiteral("?");
    // A link that leads nowhere is the user's as any link is: the save would put a file of its
    // own in its place.
    if (linkNow && !QFileInfo::exists(path)) {
        MsgBox(path + QStringLiteral(" is a symbolic link to ") + QFileInfo(path).symLinkTarget() +
                   QStringLiteral(", which is not there. Nothing is written; the text stays in "
                                  "this window (File > Save As keeps it elsewhere)."),
               mb::Exclamation, windowTitle());
        return false;
    }
    // A window that found no file at its name asks as well about one made there since.
    const QString madeSince =
        linkNow
            ? path + QStringLiteral(" was made since this window opened, a link to ") + leadsTo +
                  QStringLiteral(
                      " (by another program).\nWrite the text of this window "
                      "over ") +
                  leadsTo + QStringLiteral("?")
            : path + QStringLiteral(
                         " was made since this window opened (by another window or "
                         "program).\nWrite the text of this window over it?");
    if (path == m_fileSpec && onDisk.isFile() && onDisk.permission(QFileDevice::WriteOwner) &&
        (m_diskStamp.valid ? !UnchangedSince(leadsTo, m_diskStamp) : !m_fileSpec.isEmpty()) &&
        MsgBox(m_diskStamp.valid ? question : madeSince,
               mb::YesNo | mb::Exclamation | mb::DefaultButton2, windowTitle()) != mb::Yes) {
        return false;
    }
    if (!m_wrap.SaveToFile(path, error)) {
        MsgBox(QStringLiteral("Unable to save file. Reported error is '%1'.").arg(error),
               mb::Exclamation, windowTitle());
        return false;
    }
    m_diskTarget = WhereLinksLead(path);
    m_diskStamp = StampOfFile(m_diskTarget);
    if (own && lastNotes) {
        RecordOwnFile(path, OwnFileKind::TypedLastNotes);
    } else if (own) {
        RecordOwnFileInOwnFolder(path);
    }
    m_fileSpec = path;
    updateCaption();
    m_changed = false;
    return true;
}

void frmEditor::Find() {
    if (m_find == nullptr) {
        m_find = new frmFindText(this);
    }
    m_find->FindText(&m_wrap);
}

void frmEditor::FindNext() {
    if (m_find != nullptr && m_find->isVisible()) {
        m_find->FindNext();
    } else {
        Find();
    }
}

void frmEditor::ToggleWordWrap() {
    const bool wrap = !m_wrap.GetWordWrap();
    m_wrap.SetWordWrap(wrap);
    m_mnuWordWrap->setChecked(wrap);
}

void frmEditor::SetFontFromDialog() {
    FontChoice choice;
    choice.name = m_wrap.Font.family();
    choice.size = m_wrap.Font.pointSizeF();
    choice.bold = m_wrap.Font.bold();
    choice.italic = m_wrap.Font.italic();
    // A proportional face would break the columns of a fixed-font window's text.
    choice.fixedPitchOnly = m_fixedFont;
    const BoxHelpTopic help(VVariant(QStringLiteral("reports.html#text-windows")), false);
    if (!dialogs().chooseFont(choice)) {
        return;
    }
    QFont f(choice.name);
    f.setPointSizeF(choice.size > 0 ? choice.size : m_wrap.Font.pointSizeF());
    f.setBold(choice.bold);
    f.setItalic(choice.italic);
    if (m_fixedFont) {
        f.setStyleHint(QFont::Monospace);
    }
    m_wrap.Font = f;
    m_wrap.SetFont();
}

void frmEditor::FormatAscii() {
    if (m_commaDelim) {
        m_commaDelim = false;
        setLngTag(std::abs(m_lngTag));
        MakeResultText(std::abs(m_lngTag), true, false, 0);
    }
    updateFormatChecks();
}

void frmEditor::FormatCommaDelim() {
    if (!m_commaDelim) {
        m_commaDelim = true;
        setLngTag(-std::abs(m_lngTag));
        MakeResultText(std::abs(m_lngTag), true, true, 0);
    }
    updateFormatChecks();
}

void frmEditor::FormatDBuVm() {
    m_dBuVm = !m_dBuVm;
    DBuVmChosen() = m_dBuVm;
    MakeResultText(std::abs(m_lngTag), true, m_commaDelim, m_dBuVm ? 1 : 0);
    updateFormatChecks();
}

int frmEditor::AskSaveChanges(bool noCancel) {
    if (!m_editOk || !m_changed) {
        return mb::No;
    }
    // A No given to an open or a Save As that the session's end then cut off chose nothing for
    // the end: the text is kept all the same.
    if (m_exitAnswered) {
        if (boxWait() == BoxWait::SessionEnd) {
            keepAtSessionEnd();
        }
        return mb::No;
    }
    // What his Yes brings (why the save failed, the question again) is his to read and answer,
    // also in a request's questions, where a box nobody waits for would stand beside the next.
    std::optional<UserSeesNotices> answered;
    for (;;) {
        // Also when the session ends while the Save As of an earlier round is up: nobody is left
        // to choose a name, and the text must not be dropped.
        if (boxWait() == BoxWait::SessionEnd) {
            keepAtSessionEnd();
            return mb::No;
        }
        // Only the user may say whether his typing goes into the file.
        // The window's own section, unless the caller's (the exit's) stands.
        const VVariant outer = currentBoxHelpTopic();
        const BoxHelpTopic help(outer.isNull() || outer.isEmpty()
                                    ? VVariant(QStringLiteral("reports.html#text-windows"))
                                    : outer,
                                !(outer.isNull() || outer.isEmpty()) && currentBoxHelpButton());
        const int answer = MsgBox(
            QStringLiteral("Contents have changed. Do you want to save?"),
            (noCancel ? mb::YesNo : mb::YesNoCancel) | mb::Question | mb::UserOnly, windowTitle());
        if (answer != mb::Yes) {
            return answer;
        }
        if (!answered) {
            answered.emplace();
        }
        const bool saved = m_fileSpec.isEmpty() ? SaveAs() : SaveToPath(m_fileSpec);
        if (saved) {
            return answer;
        }
        // A session end that came within this round's boxes has kept the text already: kept or
        // told lost twice, it would be told twice at the next start.
        if (!m_changed) {
            return mb::No;
        }
    }
}

void frmEditor::keepAtSessionEnd() {
    if (!m_changed) {
        return;
    }
    const QString title = QLatin1Char('"') + windowTitle() + QLatin1Char('"');
    // Nobody said the typing may replace the file: the file stays as it was, and the text is
    // kept in a new file named after its file: beside the session log, for the next start to
    // name; failing that beside its own file, or in the program's data folder. The user's
    // runtime folder comes last: the logout that may have ended the session empties it.
    // A deck's notes are typed into a working file that goes with the session: they are named
    // and kept after the deck, as the deck's notes are on every other road.
    const QString deck = m_fileSpec.isEmpty() ? QString() : DeckOfNotesFile(m_fileSpec);
    QString ownFolder;
    QString stem = QStringLiteral("UnsavedText_");
    QString ext = QStringLiteral(".txt");
    QString what;
    if (!deck.isEmpty()) {
        ownFolder = QFileInfo(deck).absolutePath();
        stem = DeckNotesKeptStem(deck);
        what = DeckNotesKeptWhat(
            deck, QStringLiteral("typed in ") + title + QStringLiteral(" and not saved"));
    } else {
        if (!m_fileSpec.isEmpty()) {
            ownFolder = QFileInfo(m_fileSpec).absolutePath();
            stem += QFileInfo(m_fileSpec).fileName();
            if (stem.endsWith(ext, Qt::CaseInsensitive)) {
                ext = stem.right(ext.size());
                stem.chop(ext.size());
            }
        }
        what = QStringLiteral("the unsaved text of ") + title +
               (m_fileSpec.isEmpty() ? QString()
                                     : QStringLiteral(" (its file ") + m_fileSpec +
                                           QStringLiteral(" is left as it was)"));
    }
    const QByteArray bytes = m_wrap.FileBytes();
    m_changed = false;
    QString failures;
    if (const QString path =
            WriteKeptText(ownFolder, stem, ext, m_fileSpec.isEmpty(), bytes, failures);
        !path.isEmpty()) {
        LogLine(QStringLiteral("Session end: ") + what + QStringLiteral(" is kept in ") + path);
        RecordKeptWork(keptkind::Text, path, what);
        return;
    }
    const QString lost = what.left(1).toUpper() + what.mid(1) +
                         QStringLiteral(" could not be kept (") + failures + QLatin1Char(')');
    LogLine(QStringLiteral("** Session end: ") + lost + QStringLiteral(": it is lost"));
    std::fprintf(stderr, "Velmora: %s: it is lost.\n", lost.toLocal8Bit().constData());
    RecordLostWork(lost + QStringLiteral("."));
}

bool AskTextWindowsBeforeExit(const QString& helpTopic) {
    // Once he has answered one window, the next window's question is his to answer at once (in a
    // request's questions it came without the keyboard, his keys lost).
    std::optional<UserSeesNotices> answered;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* editor = qobject_cast<frmEditor*>(w);
        if (editor == nullptr || !editor->isVisible()) {
            continue;
        }
        // The question belongs to what closes the windows, whichever text window it is about.
        const BoxHelpTopic help(VVariant(helpTopic), false);
        const bool asks = editor->holdsUnsavedText() && !editor->exitAnswered();
        const int answer = editor->AskSaveChanges(false);
        if (asks && !answered) {
            answered.emplace();
        }
        if (answer == mb::Cancel) {
            ForgetTextWindowsExitAnswers();
            return false;
        }
        editor->setExitAnswered(answer == mb::No);
    }
    return true;
}

frmEditor* TextWindowOn(const QString& path) {
    const QString wanted = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* editor = qobject_cast<frmEditor*>(w);
        if (editor != nullptr && editor->isVisible() && editor->mayEdit() &&
            !editor->fileSpec().isEmpty() &&
            QDir::cleanPath(QFileInfo(editor->fileSpec()).absoluteFilePath()) == wanted) {
            return editor;
        }
    }
    return nullptr;
}

void ForgetTextWindowsExitAnswers() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* editor = qobject_cast<frmEditor*>(w)) {
            editor->setExitAnswered(false);
        }
    }
}

void frmEditor::closeEvent(QCloseEvent* event) {
    if (AskSaveChanges(false) == mb::Cancel) {
        event->ignore();
        return;
    }
    DBuVmChosen() = false;
    SaveFormPos(this, std::nullopt, windowName());
    SaveEditorFont(fontKey(), fontChoiceOf(m_wrap.Font));
    if (IsReportWindow(m_lngTag)) {
        SetResultWinOpen(QString::number(std::abs(m_lngTag)), false);
    }
    if (m_find != nullptr) {
        m_find->close();
    }
    m_wrap.SetText(QString());
    event->accept();
}

void frmEditor::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_ready &&
        !shellState().AutomationBusy) {
        m_wrap.SetFocus();
    }
    QMainWindow::changeEvent(event);
}

frmEditor* ResultWin(int32_t kind) {
    auto& wins = resultWins();
    const auto it = wins.find(std::abs(kind));
    return it == wins.end() ? nullptr : it->second.data();
}

int32_t ResultWinTag(int32_t kind) {
    const frmEditor* win = ResultWin(kind);
    return win != nullptr ? win->lngTag() : kind;
}

void UnloadResultWin(int32_t kind) {
    if (frmEditor* win = ResultWin(kind)) {
        win->close();
    }
}

void ShowReportWindow(int32_t kind, bool commaDelim, const QString& text,
                      int32_t longestLineChars) {
    if (!HasProgramWideWindow(kind)) {
        return;
    }
    const ReportWindowInfo info = reportWindowInfo(kind);
    const QString sweepFile = calcState().SweepDataFileName;
    frmEditor* win = ResultWin(kind);
    if (win != nullptr && IsResultWinOpen(kind)) {
        win->SetScinWrapText(kind == reportkind::SweepData ? readWholeFile(sweepFile) : text);
        return;
    }
    if (win == nullptr) {
        win = new frmEditor;
        resultWins()[kind] = win;
    }
    win->setLngTag(commaDelim ? -kind : kind);
    EditorOpenOptions o;
    o.fixedFont = true;
    o.wordWrap = false;
    o.title = info.title;
    o.saveOk = false;
    o.editOk = false;
    o.showFileName = false;
    o.enableCommaDelim = info.commaDelimOffered;
    o.localDirNoSlash = OutputFolderNoSlash();
    o.printerMarginIn = startOptions().PrinterMargin;
    if (kind == reportkind::FarFieldTable) {
        const VVariant opt = GetSpecialOptionOf(QStringLiteral("dBuVperM"));
        const bool dBuVOption =
            opt.isText() &&
            opt.toText().trimmed().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
        o.enabledBuVm = dBuVOption && curDesc().DescRecord.GndWaveDist != 0.0f;
        o.enableIONCAP = patternView().Is3D;
    }
    int32_t status = 0;
    if (kind == reportkind::SweepData) {
        o.initFileSpec = sweepFile;
        win->OpenFile(o, &status);
    } else {
        o.initText = text;
        o.longestLineChars = longestLineChars;
        win->OpenFile(o, &status);
        ShowEditorInitError(status);
    }
}

bool OpenFileInEditor(const QString& path, bool readOnly, bool mustExist, bool wordWrap,
                      bool fixedFont, bool modal, int32_t helpContextID, const QString& fileTitle,
                      const QString& saveAsOffer) {
    QString file = path;
    if (file.isEmpty()) {
        FileSpecArgs args;
        args.title = QStringLiteral("Open File");
        args.defaultFolder = OutputFolderNoSlash();
        args.mustExist = mustExist;
        args.helpTopic = QStringLiteral("reports.html#text-windows");
        if (!GetFileSpec(file, args)) {
            return true;
        }
    }
    if (!textFileReadable(file)) {
        return true;
    }
    // A second window on the file would save over what the first saved, and the first over it.
    if (frmEditor* shown = TextWindowOn(file)) {
        if (!modal) {
            shown->raise();
            shown->activateWindow();
            return true;
        }
        // The window this one would open over cannot be used while this one is up.
        if (shown->holdsUnsavedText()) {
            MsgBox(file + QStringLiteral(" is open in a text window that holds changes not "
                                         "saved, and cannot be used while this dialog is up. "
                                         "Close this dialog, save or close that window, and "
                                         "then edit the file from here."),
                   mb::Exclamation);
            return true;
        }
        // Nothing there that is not in the file: this window takes its place.
        if (!shown->close()) {
            return true;
        }
    }
    if (!path.isEmpty()) {
        int code = 0;
        QString errText;
        CkDir(file, 1, code, errText);
        if (code != 0 && (mustExist || code != 1)) {
            QString msg = MessageText(257);
            msg.replace(msg.indexOf(QStringLiteral("@@")), 2, file);
            msg.replace(msg.indexOf(QStringLiteral("@@")), 2, errText);
            MsgBox(msg, mb::Exclamation);
            return true;
        }
    }
    auto* win = new frmEditor;
    EditorOpenOptions o;
    const QString engineOut = engineChoiceState().EngineOutFileName.trimmed();
    if (!engineOut.isEmpty() &&
        QFileInfo(file).fileName().compare(engineOut, Qt::CaseInsensitive) == 0) {
        win->setLngTag(kEngineOutputKind);
        o.initFileSpec = file;
        o.title = engineOut.toUpper();
        o.fixedFont = true;
        o.wordWrap = false;
        o.saveOk = false;
        o.editOk = false;
        o.helpContextID = helpContextID;
        o.printerMarginIn = startOptions().PrinterMargin;
        win->OpenFile(o);
        return false;
    }
    o.initFileSpec = file;
    o.fileTitle = fileTitle;
    o.saveAsOffer = saveAsOffer;
    o.helpContextID = helpContextID;
    o.saveAsOk = true;
    o.localDirNoSlash = OutputFolderNoSlash();
    o.printerMarginIn = startOptions().PrinterMargin;
    win->setLngTag(0);
    o.fixedFont = fixedFont;
    o.wordWrap = wordWrap;
    o.modal = modal;
    o.saveOk = !readOnly;
    o.editOk = !readOnly;
    int32_t status = 0;
    win->OpenFile(o, &status);
    ShowEditorInitError(status);
    return false;
}

void ShowEditorInitError(int32_t status) {
    if (status != 0) {
        LogLine(QStringLiteral("*** Scintilla Init Errror %1").arg(status));
        MsgBox(QStringLiteral("Tarvo Editor initialization error."), mb::OKOnly);
    }
}
