/*
 * Drives the program's text windows as real Qt widgets: report windows, one for each kind, filled
 * through the report window port, and free windows that edit a file. Message boxes and file and
 * font dialogs are answered from a script that must be filled before the command runs, and which
 * records what was asked. A closed window is deleted only by a posted event, so tests flush those
 * events before they check that it is gone. A report window's tag holds kind and format together:
 * 104 is fixed columns, -104 comma-delimited.
 */
#include "app/commanddispatch.h"
#include "calc/enginechoice.h"
#include "common/fonttext.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "common/ui/formposition.h"
#include "model/upkeep.h"
#include "portfakes.h"
#include "results/reportwindowinfo.h"
#include "results/reportwriter.h"
#include "results/ui/frmeditor.h"
#include "results/ui/frmfindtext.h"
#include "results/ui/qtreportwindows.h"
#include "state/calcstate.h"
#include "state/resultsport.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// The length leaves out the line ends themselves: "ab\r\ncdefg\r\n" gives 5. The lone LF counts as
// a character, so "ab\ncdef" gives 2 + 1 + 4 = 7.
TEST(ReportWindowText, LongestLineCountsOnlyCrLfAsLineEnd) {
    struct Case {
        QString text;
        int32_t longest;
    };
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("abc\r\nde"), 3},
        {QStringLiteral("ab\r\ncdefg\r\n"), 5},
        {QStringLiteral("ab\ncdef"), 7},  // a lone LF stays in the line
        {QStringLiteral("\r\n\r\n"), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LongestLineLength(c.text), c.longest) << c.text.toStdString();
    }
}

TEST(ReportWindowText, KindsAndCaptions) {
    // A kind is recognised with either sign, since the minus only marks the comma-delimited form.
    // Kind 1000 is a report window too, but can't be looked up as the single window of its kind.
    EXPECT_TRUE(IsReportWindow(-107));
    EXPECT_TRUE(IsReportWindow(1000));
    EXPECT_FALSE(IsReportWindow(0));
    EXPECT_FALSE(IsReportWindow(109));
    EXPECT_FALSE(HasProgramWideWindow(1000));
    EXPECT_EQ(reportWindowInfo(-107).windowName, QStringLiteral("frmTA"));
    EXPECT_EQ(reportWindowInfo(104).helpTopic, 37);
    EXPECT_FALSE(reportWindowInfo(115).commaDelimOffered);
    // A kind without a report window still gets an entry, with a general help topic, so callers
    // need no check of their own.
    EXPECT_EQ(reportWindowInfo(0).helpTopic, 45);

    // The order of choice is the given title, then the file name without its folder, then
    // "Untitled". With the second argument false, the last argument is used whatever the file is.
    EXPECT_EQ(EditorCaption(QStringLiteral("Currents"), true, QStringLiteral("/x/a.txt"), "P"),
              QStringLiteral("Currents"));
    EXPECT_EQ(EditorCaption(QString(), true, QStringLiteral("/x/a.txt"), "P"),
              QStringLiteral("a.txt"));
    EXPECT_EQ(EditorCaption(QString(), true, QString(), "P"), QStringLiteral("Untitled"));
    EXPECT_EQ(EditorCaption(QString(), false, QStringLiteral("/x/a.txt"), "P"),
              QStringLiteral("P"));
}

TEST(ReportWindowText, FindInTextHonoursFlagsAndRange) {
    // The words start at offsets 0, 5, 12 and 18. The underscore belongs to a word, so a
    // whole-word search from 1 passes over "gain_x" and finds 12.
    const QString text = QStringLiteral("Gain gain_x Gain\r\nGAIN");
    struct Case {
        QString what;
        int32_t from;
        int32_t to;
        int32_t flags;
        int32_t found;
    };
    // An end of 100 lies far beyond the 22 characters and simply means the end of the text. In the
    // case with the range 1 to 15, "Gain" starts at 12 but ends at 16, so it is not found.
    const Case cases[] = {
        {QStringLiteral("gain"), 0, 100, 0, 0},
        {QStringLiteral("gain"), 0, 100, findflag::MatchCase, 5},
        {QStringLiteral("gain"), 1, 100, findflag::WholeWord, 12},
        {QStringLiteral("gain"), 13, 100, findflag::WholeWord, 18},
        {QStringLiteral("Gain"), 13, 100, findflag::WholeWord | findflag::MatchCase, -1},
        {QStringLiteral("Gain"), 1, 15, findflag::MatchCase, -1},  // the match must end in range
        {QString(), 0, 100, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindInText(text, c.what, c.from, c.to, c.flags), c.found)
            << c.what.toStdString() << " from " << c.from << " flags " << c.flags;
    }
}

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override { setReportWindowPort(&port); }
    void TearDown() override {
        // Only the report kinds are closed here. A free window has to be closed by the test that
        // made it, or a later search for a window with tag 0 could find the wrong one.
        for (int32_t kind : {104, 105, 106, 107, 108, 114, 115, 118}) {
            if (frmEditor* w = ResultWin(kind)) {
                w->close();
            }
        }
        // close() only posts the deletion. Sending it here deletes the windows while their port is
        // still installed, and the next test starts without them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setReportWindowPort(nullptr);
    }

    // A text window on "alpha beta gamma" whose "beta " has just been cut.
    static frmEditor* windowWithBetaCut() {
        // The range 6 to 11 covers "beta " with its blank, which leaves "alpha gamma" and puts
        // "beta " on the clipboard. The text then counts as changed, so a caller that closes the
        // window must first queue an answer to the save question. The window deletes itself after
        // closing.
        auto* win = new frmEditor;
        EditorOpenOptions o;
        o.initText = QStringLiteral("alpha beta gamma");
        win->OpenFile(o);
        win->scinWrap().SetSelStart(6);
        win->scinWrap().SetSelEnd(11);
        win->Cut();
        return win;
    }
    static void showReport(int32_t kind, bool delimited, const QString& text) {
        // The longest line is handed over along with the text because the window takes its width
        // from it.
        reportWindows().ShowReportWindow(kind, delimited, text, LongestLineLength(text));
    }

    ScriptedDialogPort dialogsPort;
    QtReportWindowPort port;
    // The search tests rely on this text: it has "Gain" and "gain" in different case on separate
    // lines, and no line end after the last line.
    const QString report = QStringLiteral("CURRENTS\r\nWire 1  Gain 2.15 dBi\r\nWire 2  gain");
};

TEST_F(EditorWindowTest, ReportShownReadOnlyUnderItsTitleAndReplacedInPlace) {
    showReport(104, false, report);
    frmEditor* win = ResultWin(104);
    ASSERT_NE(win, nullptr);
    // The window must really be on the screen before the visibility of its menu entries can be
    // checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win, 30000));
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Currents"));
    EXPECT_EQ(win->scinWrap().GetText(), report);
    EXPECT_TRUE(win->scinWrap().GetReadOnly());
    EXPECT_EQ(win->lngTag(), 104);
    EXPECT_TRUE(IsResultWinOpen(104));
    EXPECT_FALSE(win->mnuSave()->isVisible());
    EXPECT_TRUE(win->mnuSaveAs()->isVisible());
    EXPECT_TRUE(win->mnuAscii()->isChecked());

    // A new text for an open window replaces the text and keeps the window and its format.
    showReport(104, true, QStringLiteral("second"));
    EXPECT_EQ(ResultWin(104), win);
    EXPECT_EQ(win->scinWrap().GetText(), QStringLiteral("second"));
    // The second call asked for the comma-delimited form, which would be -104. An open window
    // keeps its tag, because changing the format is the job of the Format commands.
    EXPECT_EQ(win->lngTag(), 104);
    EXPECT_TRUE(win->scinWrap().GetReadOnly());
    EXPECT_FALSE(win->changed());

    // Closing clears the open flag; the next report opens a fresh window.
    win->close();
    // Without this the closed window would still exist, and the next report could not be shown to
    // come up in a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(IsResultWinOpen(104));
    EXPECT_EQ(ResultWin(104), nullptr);
    showReport(104, false, report);
    ASSERT_NE(ResultWin(104), nullptr);
    EXPECT_TRUE(IsResultWinOpen(104));
    EXPECT_TRUE(dialogsPort.asked().isEmpty());
}

TEST_F(EditorWindowTest, CommaDelimitedOnlyWhereOffered) {
    showReport(107, true, QStringLiteral("\"a\",1"));
    frmEditor* table = ResultWin(107);
    ASSERT_NE(table, nullptr);
    // Kind 107 offers the comma-delimited form, so the request shows in the negative tag, in the
    // flag and in the menu's check marks alike.
    EXPECT_EQ(table->lngTag(), -107);
    EXPECT_TRUE(table->commaDelimited());
    EXPECT_TRUE(table->mnuCommaDelim()->isChecked());
    EXPECT_FALSE(table->mnuAscii()->isChecked());
    EXPECT_EQ(table->windowTitle(), QStringLiteral("Far Field Data"));

    showReport(118, true, QStringLiteral("listing"));
    frmEditor* listing = ResultWin(118);
    ASSERT_NE(listing, nullptr);
    // Kind 118 does not offer the form: the request is dropped without a message, and the whole
    // Format menu is hidden.
    EXPECT_FALSE(listing->commaDelimited());
    EXPECT_FALSE(listing->mnuFormat()->menuAction()->isVisible());

    // Other kinds have no report window.
    showReport(109, false, QStringLiteral("x"));
    EXPECT_EQ(ResultWin(109), nullptr);
}

TEST_F(EditorWindowTest, SaveAsWritesTheTextWithOneMoreLineEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    showReport(104, false, report);
    frmEditor* win = ResultWin(104);
    ASSERT_NE(win, nullptr);

    const QString path = dir.filePath(QStringLiteral("currents.txt"));
    // The answer is queued first because SaveAs runs its dialog to the end before it returns.
    dialogsPort.answerFile({path});
    EXPECT_TRUE(win->SaveAs());
    ASSERT_EQ(dialogsPort.asked().size(), 1);
    const FileDialogRequest& req = dialogsPort.asked()[0].file;
    EXPECT_TRUE(req.save);
    EXPECT_TRUE(req.overwritePrompt);
    EXPECT_EQ(req.title, QStringLiteral("Save As"));
    // Each label in the filter is followed by its pattern, with a bar between all parts.
    EXPECT_EQ(req.filter, QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the CR characters are compared as well. The
    // report has no line end of its own at the end; saving adds one.
    EXPECT_EQ(f.readAll(), (report + QStringLiteral("\r\n")).toLatin1());
    // A report window keeps its title after saving.
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Currents"));

    // Cancelled: nothing asked beyond the dialog, nothing written.
    dialogsPort.clear();
    dialogsPort.cancelFile();
    EXPECT_FALSE(win->SaveAs());
    EXPECT_TRUE(dialogsPort.messages().isEmpty());
}

TEST_F(EditorWindowTest, FailedSaveIsReportedAndLeavesTheFileUntouched) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    showReport(104, false, report);
    frmEditor* win = ResultWin(104);
    ASSERT_NE(win, nullptr);
    // The folder is missing, so the file cannot be created whatever rights the test runs with.
    const QString bad = dir.filePath(QStringLiteral("missing/folder/x.txt"));
    dialogsPort.answerFile({bad});
    EXPECT_FALSE(win->SaveAs());
    ASSERT_EQ(dialogsPort.messages().size(), 1);
    EXPECT_TRUE(dialogsPort.messages()[0].startsWith(QStringLiteral("Unable to save file.")));
    // The window takes on a file name only after a successful save, so a failed one leaves it
    // without a file.
    EXPECT_EQ(win->fileSpec(), QString());
    EXPECT_FALSE(QFile::exists(bad));
}

// A text saved under a symbolic link of the user's goes where the link leads, as he opened or
// named it; the link stays his.
TEST_F(EditorWindowTest, ASaveUnderALinkWritesTheFileItLeadsTo) {
    struct Case {
        const char* what;
        bool saveAs;
    };
    // The two cases reach the link by different ways: one reads the text through it and saves
    // back, the other names it in the dialog for a report that had no file before.
    const Case cases[] = {{"Save of a file opened through the link", false},
                          {"Save As onto the link", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("elsewhere/notes.txt"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        {
            // The inner block closes the file, and so writes it out, before the editor reads it.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("his text\r\n");
        }
        const QString link = dir.filePath(QStringLiteral("notes.txt"));
        ASSERT_TRUE(QFile::link(target, link));
        frmEditor* win = nullptr;
        if (c.saveAs) {
            showReport(104, false, report);
            win = ResultWin(104);
            ASSERT_NE(win, nullptr);
            dialogsPort.answerFile({link});
            EXPECT_TRUE(win->SaveAs());
        } else {
            // False means that the window was opened; the function returns true when it opened
            // nothing.
            EXPECT_FALSE(OpenFileInEditor(link, false, false, true, false));
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // A free window has tag 0, which sets it apart from the report windows among the
                // program's top-level widgets.
                if (auto* e = qobject_cast<frmEditor*>(w); e != nullptr && e->lngTag() == 0) {
                    win = e;
                }
            }
            ASSERT_NE(win, nullptr);
            win->scinWrap().editor()->setText(QStringLiteral("his text, edited"));
            win->Save();
        }
        // A save that put a new file in place of the name would leave a plain file here and the
        // old text in the target. The link must stay a link, and it must still lead to the same
        // file.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The two cases save different texts, so the check is only that the target no longer holds
        // the old one.
        EXPECT_NE(f.readAll(), QByteArray("his text\r\n"));
        win->close();
        dialogsPort.clear();
    }
}

TEST_F(EditorWindowTest, FindNextWalksTheMatchesAndStartsOverAtTheEnd) {
    showReport(104, false, report);
    frmEditor* win = ResultWin(104);
    ASSERT_NE(win, nullptr);
    ScinWrap& w = win->scinWrap();
    win->Find();
    frmFindText* find = win->findDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    find->txtSearch()->setText(QStringLiteral("gain"));

    // Case is ignored until the box is ticked, so "gain" finds "Gain" at offset 18 first and
    // "gain" at 41 next. FindNext returns the offset and selects the match.
    const int32_t first = report.indexOf(QStringLiteral("Gain"));
    EXPECT_EQ(find->FindNext(), first);
    EXPECT_EQ(w.GetSelStart(), first);
    EXPECT_EQ(w.GetSelLength(), 4);
    EXPECT_EQ(w.GetSelText(), QStringLiteral("Gain"));
    const int32_t second = report.lastIndexOf(QStringLiteral("gain"));
    EXPECT_EQ(find->FindNext(), second);
    EXPECT_TRUE(dialogsPort.messages().isEmpty());

    // After the last match the search does not wrap round by itself: it returns -1, says that it
    // is finished and drops the selection. Only the call after that begins at the top.
    EXPECT_EQ(find->FindNext(), -1);
    ASSERT_EQ(dialogsPort.messages().size(), 1);
    EXPECT_EQ(dialogsPort.messages()[0], QStringLiteral("Search is finished."));
    EXPECT_EQ(dialogsPort.asked()[0].title, QStringLiteral("Find"));
    EXPECT_EQ(w.GetSelLength(), 0);
    // Starts again at the top; F3 in the window runs the open dialog's Find Next.
    win->FindNext();
    EXPECT_EQ(w.GetSelStart(), first);

    find->chkMatchCase()->setChecked(true);
    // The first match is selected at this point, so the search goes on behind it and lands on the
    // lower-case word, the only one that still fits.
    EXPECT_EQ(find->FindNext(), second);
}

TEST_F(EditorWindowTest, OneLineSelectionBecomesTheSearchText) {
    showReport(104, false, report);
    frmEditor* win = ResultWin(104);
    ASSERT_NE(win, nullptr);
    ScinWrap& w = win->scinWrap();
    w.SetSelStart(0);
    w.SetSelEnd(8);
    win->Find();
    // The selection 0 to 8 is the whole first line without its line end, so it is taken over as
    // the search text.
    EXPECT_EQ(win->findDialog()->txtSearch()->text(), QStringLiteral("CURRENTS"));
    win->findDialog()->close();
    // The range 2 to 14 takes in the CR LF at 8 and 9. Such a selection is not taken, and the
    // search text from before stays.
    w.SetSelStart(2);
    w.SetSelEnd(14);  // across a line end
    win->Find();
    EXPECT_EQ(win->findDialog()->txtSearch()->text(), QStringLiteral("CURRENTS"));
}

TEST_F(EditorWindowTest, WordWrapAndFont) {
    showReport(104, false, report);
    frmEditor* win = ResultWin(104);
    ASSERT_NE(win, nullptr);
    EXPECT_FALSE(win->scinWrap().GetWordWrap());
    win->ToggleWordWrap();
    EXPECT_TRUE(win->scinWrap().GetWordWrap());
    EXPECT_TRUE(win->mnuWordWrap()->isChecked());
    // The menu entry and the direct call must switch the same state, so one turns on what the
    // other turns off.
    win->mnuWordWrap()->trigger();
    EXPECT_FALSE(win->scinWrap().GetWordWrap());

    FontChoice font;
    font.name = QStringLiteral("Monospace");
    font.size = 13.4;
    font.bold = true;
    dialogsPort.answerFont(font);
    win->SetFontFromDialog();
    // pointSize() gives whole points, so the chosen 13.4 reads as 13.
    EXPECT_EQ(win->scinWrap().Font.pointSize(), 13);
    EXPECT_TRUE(win->scinWrap().Font.bold());
    // Cancelled: the font stays.
    dialogsPort.clear();
    // With no answer in the script, the font dialog behaves as cancelled.
    win->SetFontFromDialog();
    EXPECT_EQ(win->scinWrap().Font.pointSize(), 13);
}

// Each report kind comes back where the user closed it, with the font chosen there, even with
// the program's placement keeper watching every window: one window class serves many roles.
TEST_F(EditorWindowTest, AReportComesBackWhereItWasWithItsFont) {
    // Places and fonts stored by earlier tests would otherwise decide where these windows open.
    clearSettingsStore();
    FormPlacementKeeper keeper;
    // The keeper sees the events of every window in the program, as it would in normal running, so
    // the test shows that it does not disturb the places the report windows keep for themselves.
    qApp->installEventFilter(&keeper);
    struct Placed {
        int32_t kind;
        QRect frame;  // position of the frame, size of the inside
    };
    const Placed placed[] = {{104, QRect(130, 95, 520, 310)}, {105, QRect(40, 60, 300, 200)}};
    FontChoice font;
    font.name = QStringLiteral("Monospace");
    font.size = 8.25;
    font.italic = true;
    for (const Placed& p : placed) {
        showReport(p.kind, false, report);
        frmEditor* win = ResultWin(p.kind);
        ASSERT_NE(win, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win, 30000));
        win->move(p.frame.topLeft());
        win->resize(p.frame.size());
        // The font is chosen in the first window only, yet both are expected to come back with it.
        if (p.kind == 104) {
            dialogsPort.answerFont(font);
            win->SetFontFromDialog();
        }
        win->close();
        // The window has to be gone before the second round, which would otherwise only replace
        // the text in the one still open and prove nothing about stored places.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The place is stored under a key with the window's own name, while the font has one key for
    // all report windows.
    EXPECT_TRUE(GetSettingsValue(QStringLiteral("frmCU_Pos")).startsWith(QLatin1Char('B')));
    EXPECT_EQ(GetSettingsValue(QStringLiteral("frmMMA.Scintilla_Font")), FontToText(font));

    for (const Placed& p : placed) {
        SCOPED_TRACE(p.kind);
        showReport(p.kind, false, report);
        frmEditor* win = ResultWin(p.kind);
        ASSERT_NE(win, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win, 30000));
        EXPECT_EQ(win->pos(), p.frame.topLeft());
        EXPECT_EQ(win->size(), p.frame.size());
        // The report windows share one font.
        EXPECT_EQ(win->scinWrap().Font.family(), font.name);
        // The quarter point must survive the way through the settings text; rounding to whole
        // points would lose it.
        EXPECT_DOUBLE_EQ(win->scinWrap().Font.pointSizeF(), 8.25);
        EXPECT_TRUE(win->scinWrap().Font.italic());
        win->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qApp->removeEventFilter(&keeper);
}

TEST_F(EditorWindowTest, ScinWrapReadOnlyTextAndEmptySelection) {
    QWidget host;
    ScinWrap w;
    EXPECT_EQ(w.GetText(), QString());  // inert before Create
    EXPECT_EQ(w.FindText(QStringLiteral("a"), 0, 0, 0, false), -1);
    ASSERT_EQ(w.Create(&host), 0);
    // Read-only keeps the user from editing but not the program: SetText still replaces the text
    // and leaves the flag set.
    w.SetReadOnly(true);
    w.SetText(QStringLiteral("abc abc"));
    EXPECT_EQ(w.GetText(), QStringLiteral("abc abc"));
    EXPECT_TRUE(w.GetReadOnly());
    EXPECT_EQ(w.GetSelText(), QString());
    EXPECT_EQ(w.FindText(QStringLiteral("abc"), 0, 0, 0, false), 0);
    // With the last argument true, the search goes on behind the match found before, from 0 to 4.
    // The caret then stands at the end of the match, 4 + 3 = 7.
    EXPECT_EQ(w.FindText(QStringLiteral("abc"), 0, 0, 0, true), 4);
    EXPECT_EQ(w.GetCurrentPos(), 7);
    // Positions count characters, not bytes.
    w.SetText(QStringLiteral("\u00e9t\u00e9 abc"));
    // Each accented letter takes two bytes in UTF-8, so the byte offset would be 6 and the byte
    // length 9. The wrapper has to convert both to 4 and 7.
    EXPECT_EQ(w.FindText(QStringLiteral("abc"), 0, 0, 0, false), 4);
    EXPECT_EQ(w.GetSelText(), QStringLiteral("abc"));
    EXPECT_EQ(w.GetLength(), 7);
}

TEST_F(EditorWindowTest, EditedFreeWindowAsksBeforeClosing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    auto* win = new frmEditor;
    // The guard becomes null when the window is deleted, so the test can ask about it without
    // touching a dead object.
    QPointer<frmEditor> guard(win);
    EditorOpenOptions o;
    // A name without a file gives an empty window that already carries the name, and it does not
    // count as changed.
    o.initFileSpec = path;  // not there yet
    win->OpenFile(o);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("notes.txt"));
    EXPECT_FALSE(win->changed());
    win->scinWrap().editor()->setText(QStringLiteral("typed"));
    EXPECT_TRUE(win->changed());

    dialogsPort.answerMsgBox(mb::Cancel);
    win->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cancel must stop the closing altogether. This is an assertion because the lines below go on
    // using the window.
    ASSERT_FALSE(guard.isNull());

    // Yes saves to its file; a failed save asks again.
    dialogsPort.clear();
    dialogsPort.answerMsgBox(mb::Yes);
    win->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Saving adds the line end here too, so five typed characters become seven bytes.
    EXPECT_EQ(f.readAll(), QByteArray("typed\r\n"));
}

TEST_F(EditorWindowTest, UntitledWindowAsksAgainWhenSaveAsIsCancelled) {
    auto* win = new frmEditor;
    QPointer<frmEditor> guard(win);
    win->OpenFile(EditorOpenOptions{});
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Untitled"));
    win->scinWrap().editor()->setText(QStringLiteral("typed"));
    // The three answers are used in one close: Yes leads to the Save As dialog since there is no
    // file name, cancelling that brings the question back, and No then closes without saving. That
    // makes two messages.
    dialogsPort.answerMsgBox(mb::Yes);
    dialogsPort.cancelFile();
    dialogsPort.answerMsgBox(mb::No);
    win->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(dialogsPort.messages().size(), 2);
}

}  // namespace

namespace {

// Records the rebuilds that the format commands ask for.
class RebuildLog : public ResultsPortStub {
public:
    void ReportCurrents(int32_t mode, bool commaDelimited) override {
        (void)mode;
        // Only the request is noted. No report is built, so whatever changes in the window during
        // the test was done by the window itself.
        calls.append(commaDelimited ? QStringLiteral("104 comma") : QStringLiteral("104 ascii"));
    }
    void ReportFarFieldTable(int32_t mode, bool refresh, bool commaDelimited,
                             int32_t extra) override {
        (void)mode;
        // The entry lists refresh, comma-delimited and the extra argument, with flags written as 1
        // or 0.
        calls.append(QStringLiteral("107 %1 %2 %3").arg(refresh).arg(commaDelimited).arg(extra));
    }
    QStringList calls;
};

TEST_F(EditorWindowTest, FormatCommandsRebuildOnlyOnAChange) {
    RebuildLog log;
    setResultsPort(&log);
    showReport(104, false, report);
    frmEditor* win = ResultWin(104);
    ASSERT_NE(win, nullptr);
    // The window is already in this format, so no rebuild may be asked for.
    win->FormatAscii();  // already fixed columns
    EXPECT_TRUE(log.calls.isEmpty());
    win->mnuCommaDelim()->trigger();
    // The second trigger finds the format already set, which is why the log holds a single entry.
    // A checkable entry could also lose its mark by this click; the check below makes sure that it
    // stays.
    win->mnuCommaDelim()->trigger();
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("104 comma")});
    // The tag turns negative although the log rebuilt nothing, so the command itself sets it.
    EXPECT_EQ(win->lngTag(), -104);
    EXPECT_EQ(ResultWinTag(104), -104);
    EXPECT_TRUE(win->mnuCommaDelim()->isChecked());
    EXPECT_FALSE(win->mnuAscii()->isChecked());
    win->FormatAscii();
    EXPECT_EQ(log.calls.last(), QStringLiteral("104 ascii"));
    EXPECT_EQ(ResultWinTag(104), 104);

    // dBuV/m keeps the comma-delimited layout; closing any text window forgets the choice.
    showReport(107, true, QStringLiteral("table"));
    frmEditor* table = ResultWin(107);
    ASSERT_NE(table, nullptr);
    table->FormatDBuVm();
    // The entry reads as a refresh, still comma-delimited, with 1 as the extra argument for
    // dBuV/m.
    EXPECT_EQ(log.calls.last(), QStringLiteral("107 1 1 1"));
    EXPECT_TRUE(DBuVmChosen());
    UnloadResultWin(107);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(DBuVmChosen());
    EXPECT_FALSE(IsResultWinOpen(107));
    // Once the window is gone its tag falls back to the positive kind, so the next one starts with
    // fixed columns.
    EXPECT_EQ(ResultWinTag(107), 107);
    // The log is local to this test, so the port must not point to it any longer.
    setResultsPort(nullptr);
}

}  // namespace

namespace {

TEST_F(EditorWindowTest, UndoTogglesTheLastCutOrInsert) {
    frmEditor* win = windowWithBetaCut();
    ScinWrap& w = win->scinWrap();
    EXPECT_EQ(w.GetText(), QStringLiteral("alpha gamma"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta "));
    // One step is kept, and Undo swaps between the text before and after it: the first call puts
    // "beta " back, the second cuts it again.
    win->Undo();
    EXPECT_EQ(w.GetText(), QStringLiteral("alpha beta gamma"));
    win->Undo();
    EXPECT_EQ(w.GetText(), QStringLiteral("alpha gamma"));

    // Paste inserts without replacing the selection; an empty clipboard changes nothing.
    w.SetSelStart(0);
    // "alpha" is selected but survives: the clipboard's "beta " goes in before it.
    w.SetSelEnd(5);
    win->Paste();
    EXPECT_EQ(w.GetText(), QStringLiteral("beta alpha gamma"));
    win->Undo();
    EXPECT_EQ(w.GetText(), QStringLiteral("alpha gamma"));
    QGuiApplication::clipboard()->clear();
    win->Paste();
    // If the empty paste had left the earlier one as the last step, this Undo would bring "beta "
    // back in front. The text has to stay as it is.
    win->Undo();
    EXPECT_EQ(w.GetText(), QStringLiteral("alpha gamma"));

    w.SetSelStart(0);
    // The range takes in the blank after "alpha", so only "gamma" is left. Delete can be undone
    // just like Cut.
    w.SetSelEnd(6);
    win->Delete();
    EXPECT_EQ(w.GetText(), QStringLiteral("gamma"));
    win->Undo();
    EXPECT_EQ(w.GetText(), QStringLiteral("alpha gamma"));
    // The text was edited, so closing asks whether to save; No lets the window go.
    dialogsPort.answerMsgBox(mb::No);
    win->close();
}

// Text typed after a cut ends what Undo may take back: the cut's text put back at its old place
// landed inside the typing's words, or undid the cut and left the typing.
TEST_F(EditorWindowTest, TypingEndsTheUndoOfTheCommandBefore) {
    struct Case {
        const char* name;
        int caret;
        const char* typed;
    };
    // The cut was made at offset 6. One case types before that place, which moves it by two, and
    // the other types at the end of the 11 characters, which leaves it where it was.
    const Case cases[] = {
        {"typed before the cut's place", 0, "XXalpha gamma"},
        {"typed after it", 11, "alpha gammaXX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmEditor* win = windowWithBetaCut();
        ScinWrap& w = win->scinWrap();
        ASSERT_EQ(w.GetText(), QStringLiteral("alpha gamma"));
        w.SetSelStart(c.caret);
        w.SetSelEnd(c.caret);
        // Real key events are sent to the editor widget, because the rule concerns typing and not
        // text set by the program.
        QTest::keyClicks(w.editor(), QStringLiteral("XX"));
        ASSERT_EQ(w.GetText(), QLatin1String(c.typed));
        win->Undo();
        // Undo does nothing at all here: neither does "beta " come back nor do the typed letters
        // go.
        EXPECT_EQ(w.GetText(), QLatin1String(c.typed));
        dialogsPort.answerMsgBox(mb::No);
        win->close();
    }
}

TEST_F(EditorWindowTest, ReadOnlyReportRefusesEditingCommands) {
    showReport(104, false, report);
    frmEditor* win = ResultWin(104);
    ASSERT_NE(win, nullptr);
    // The commands are hidden from the menu and are still called directly below, since each must
    // refuse by itself and not rely on the menu.
    EXPECT_FALSE(win->mnuCut()->isVisible());
    EXPECT_FALSE(win->mnuPaste()->isVisible());
    win->scinWrap().SetSelStart(0);
    win->scinWrap().SetSelEnd(8);
    win->Cut();
    win->Delete();
    win->InsertTimeDate();
    EXPECT_EQ(win->scinWrap().GetText(), report);
    // Nothing to save: closing asks nothing.
    win->close();
    EXPECT_TRUE(dialogsPort.asked().isEmpty());
}

TEST_F(EditorWindowTest, NewAndOpenReplaceTheTextAfterTheSaveQuestion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("other.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("from disk\r\n");
    }
    auto* win = new frmEditor;
    win->OpenFile(EditorOpenOptions{});
    win->scinWrap().editor()->setText(QStringLiteral("draft"));

    // Cancel ends Open before the file dialog comes up, so no file answer is needed for this call.
    dialogsPort.answerMsgBox(mb::Cancel);
    win->Open();
    EXPECT_EQ(win->scinWrap().GetText(), QStringLiteral("draft"));

    // No throws the draft away, and only then is the file chosen.
    dialogsPort.answerMsgBox(mb::No);
    dialogsPort.answerFile({path});
    win->Open();
    EXPECT_EQ(win->scinWrap().GetText(), QStringLiteral("from disk\r\n"));
    EXPECT_EQ(win->windowTitle(), QStringLiteral("other.txt"));
    // Loading a file sets the text to unchanged, which lets New below go ahead without a question.
    EXPECT_FALSE(win->changed());

    win->New();  // unchanged: no question
    EXPECT_EQ(win->scinWrap().GetText(), QString());
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Untitled"));
    // The two messages belong to the two Open calls.
    EXPECT_EQ(dialogsPort.messages().size(), 2);
    win->close();
}

}  // namespace

namespace {

TEST_F(EditorWindowTest, OpenFileInEditorRefusesOrCreatesMissingFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("new.txt"));
    // The third argument decides about a missing file: true refuses it with a message, false opens
    // an empty window under its name. The result is true when nothing was opened.
    EXPECT_TRUE(OpenFileInEditor(missing, false, true, true, false));
    ASSERT_EQ(dialogsPort.messages().size(), 1);
    EXPECT_TRUE(dialogsPort.messages()[0].startsWith(
        QStringLiteral("Unable to open file %1 due to '").arg(missing)));

    dialogsPort.clear();
    EXPECT_FALSE(OpenFileInEditor(missing, false, false, true, false));
    EXPECT_TRUE(dialogsPort.messages().isEmpty());
    frmEditor* win = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* e = qobject_cast<frmEditor*>(w); e != nullptr && e->lngTag() == 0) {
            win = e;
        }
    }
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("new.txt"));
    EXPECT_EQ(win->scinWrap().GetText(), QString());
    EXPECT_FALSE(win->scinWrap().GetReadOnly());
    win->scinWrap().editor()->setText(QStringLiteral("x"));
    // The missing file is created only now, by the first save, and no dialog is needed since the
    // name is known.
    win->Save();  // a named window saves to its own file
    EXPECT_TRUE(QFile::exists(missing));
    win->close();

    // Cancelled file dialog: nothing opened.
    EXPECT_TRUE(OpenFileInEditor(QString(), true, true, true, false));
}

}  // namespace

namespace {

TEST_F(EditorWindowTest, SweepWindowShowsTheSweepDataFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sweep.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MHz,Z\r\n");
    }
    // The calculation state is shared by all tests in the program, so the old name is kept and put
    // back at the end.
    const QString before = calcState().SweepDataFileName;
    calcState().SweepDataFileName = path;
    // Kind 115 reads its text from the sweep data file, so the text passed here must not appear.
    showReport(115, true, QStringLiteral("ignored"));
    frmEditor* win = ResultWin(115);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->scinWrap().GetText(), QStringLiteral("MHz,Z\r\n"));
    EXPECT_FALSE(win->commaDelimited());  // not offered for the sweep data
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Frequency Sweep Data"));
    calcState().SweepDataFileName = before;
}

TEST_F(EditorWindowTest, ReportWindowWidthFollowsItsLongestLineUpToTheScreen) {
    showReport(105, false, QStringLiteral("short"));
    // 3000 characters are wider than an ordinary screen, so this window runs into the limit while
    // the five characters of the other stay well below it.
    showReport(106, false, QString(3000, QLatin1Char('x')));
    frmEditor* narrow = ResultWin(105);
    frmEditor* wide = ResultWin(106);
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_LT(narrow->width(), wide->width());
    const int screenWidth = wide->screen()->availableGeometry().width();
    // A report window may take at most 90 percent of the width available on its screen.
    EXPECT_LE(wide->width(), static_cast<int>(std::lround(0.9 * screenWidth)));
}

TEST_F(EditorWindowTest, EngineOutputOpensReadOnlyUnderItsUpperCaseName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Nec2.Out"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("engine output\r\n");
    }
    const QString before = engineChoiceState().EngineOutFileName;
    // The stored name differs from the file's in case and has blanks at its end; the file must
    // still be recognised as the engine's output.
    engineChoiceState().EngineOutFileName = QStringLiteral("nec2.out  ");
    EXPECT_FALSE(OpenFileInEditor(path, false, true, true, false));
    // The shared state is put back at once, since the window has already been opened by its name.
    engineChoiceState().EngineOutFileName = before;
    frmEditor* win = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Engine output gets tag 1000, so it is found among the top-level widgets by that number
        // and not through ResultWin.
        if (auto* e = qobject_cast<frmEditor*>(w); e != nullptr && e->lngTag() == 1000) {
            win = e;
        }
    }
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("NEC2.OUT"));
    EXPECT_TRUE(win->scinWrap().GetReadOnly());
    EXPECT_FALSE(win->scinWrap().GetWordWrap());
    EXPECT_FALSE(win->mnuSave()->isVisible());
    EXPECT_EQ(ResultWin(1000), nullptr);  // no program-wide window
    win->close();
}

}  // namespace

namespace {

// The path of a Control Center report command: the upkeep's MakeResultText through the program's
// report builders into the text window of the kind.
TEST_F(EditorWindowTest, ReportCommandReachesItsWindow) {
    // These are the real report builders instead of a recording stub, so the whole way from
    // command to window is run.
    QtResultsPort builders;
    setResultsPort(&builders);
    MakeResultText(reportkind::DescListing, false, false, 0);
    // The builders live only in this test, so the port is cleared as soon as the command is done.
    setResultsPort(nullptr);
    frmEditor* win = ResultWin(reportkind::DescListing);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Antenna Description"));
    EXPECT_FALSE(win->scinWrap().GetText().isEmpty());
    EXPECT_TRUE(IsResultWinOpen(reportkind::DescListing));
}

}  // namespace

namespace {

// The editing keys of a free text window (antenna notes, the INI file) reach the window's Edit
// menu, as the menu lists them.
TEST_F(EditorWindowTest, EditingKeysActInAFreeTextWindow) {
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("Dipole.TXT"));
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("alpha beta");
    f.close();
    ASSERT_FALSE(OpenFileInEditor(notes, false, true, true, false, false, 19));
    frmEditor* win = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* e = qobject_cast<frmEditor*>(w); e && e->isVisible()) {
            win = e;
        }
    }
    ASSERT_NE(win, nullptr);
    win->activateWindow();
    // Key shortcuts reach only the active window, so nothing below would work before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(win));
    ScinWrap& w = win->scinWrap();
    QsciScintilla* editor = w.editor();
    editor->setFocus();
    QGuiApplication::clipboard()->clear();

    struct Step {
        const char* name;
        int selStart;  // -1: keep the selection
        int selEnd;
        Qt::Key key;
        const char* text;
        const char* clipboard;
        int selectedFrom;  // -1: not checked
        int selectedTo;
    };
    // The steps build on each other: each starts from the text and clipboard that the one before
    // left. The paste at 10 puts six characters in and leaves the caret at 16; the last one goes
    // in at 0, before the selected "alpha", and leaves it at 6.
    const Step steps[] = {
        {"Ctrl+A selects all", 3, 3, Qt::Key_A, "alpha beta", "", 0, 10},
        {"Ctrl+C copies", 6, 10, Qt::Key_C, "alpha beta", "beta", -1, -1},
        {"Ctrl+X cuts", 0, 6, Qt::Key_X, "beta", "alpha ", -1, -1},
        {"Ctrl+Z undoes the cut", -1, -1, Qt::Key_Z, "alpha beta", "alpha ", -1, -1},
        // The caret stands after what was put in, where the next key typed goes.
        {"Ctrl+V pastes", 10, 10, Qt::Key_V, "alpha betaalpha ", "alpha ", 16, 16},
        {"Ctrl+V before a selection", 0, 5, Qt::Key_V, "alpha alpha betaalpha ", "alpha ", 6, 6},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The undo step must follow the cut with nothing in between, so it leaves the selection
        // alone.
        if (s.selStart >= 0) {
            w.SetSelStart(s.selStart);
            w.SetSelEnd(s.selEnd);
        }
        QTest::keyClick(editor, s.key, Qt::ControlModifier);
        EXPECT_EQ(w.GetText(), QLatin1String(s.text));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QLatin1String(s.clipboard));
        if (s.selectedFrom >= 0) {
            EXPECT_EQ(w.GetSelStart(), s.selectedFrom);
            EXPECT_EQ(w.GetSelEnd(), s.selectedTo);
        }
    }

    // The keys act on what the window holds when they are pressed, not on what the Edit menu
    // found when it was last opened: opened with nothing selected and an empty clipboard, then
    // closed, Ctrl+C copies a selection made afterwards and Ctrl+V pastes a text put on the
    // clipboard afterwards.
    QMenu* edit = nullptr;
    for (QAction* a : win->menuBar()->actions()) {
        if (a->text() == QLatin1String("&Edit")) {
            edit = a->menu();
        }
    }
    ASSERT_NE(edit, nullptr);
    const auto openAndCloseEdit = [edit, editor] {
        // popup() returns at once, unlike exec(), so the test can close the menu again. The short
        // wait lets it open, and the focus must go back to the editor, which receives the keys.
        edit->popup(QPoint(0, 0));
        QTest::qWait(10);
        edit->close();
        editor->setFocus();
    };
    w.SetText(QStringLiteral("gamma delta"));
    w.SetSelStart(0);
    w.SetSelLength(0);
    QGuiApplication::clipboard()->clear();
    openAndCloseEdit();
    // The range 6 to 11 is "delta", selected only after the menu had found nothing to copy.
    w.SetSelStart(6);
    w.SetSelEnd(11);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("delta"));
    QGuiApplication::clipboard()->clear();
    w.SetSelStart(0);
    w.SetSelLength(0);
    openAndCloseEdit();
    QGuiApplication::clipboard()->setText(QStringLiteral("new "));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.GetText(), QStringLiteral("new gamma delta"));
    // And the other way: enabled when the menu was opened, the keys do nothing once the
    // selection is gone.
    w.SetSelStart(0);
    w.SetSelEnd(3);
    openAndCloseEdit();
    w.SetSelStart(0);
    w.SetSelLength(0);
    // The menu was opened while "new" was selected, yet with the selection gone there is nothing
    // to cut, and the text stays whole.
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(w.GetText(), QStringLiteral("new gamma delta"));

    // F5's time and date too leave the caret after them.
    w.SetSelStart(4);
    w.SetSelLength(0);
    QTest::keyClick(editor, Qt::Key_F5);
    // The inserted text depends on the clock, so its length is worked out: "new gamma delta" had
    // 15 characters, and the rest is new. Inserted at 4, it must leave the caret at 4 plus that
    // length.
    const auto added = static_cast<int32_t>(w.GetText().size()) - 15;
    EXPECT_GT(added, 0);
    EXPECT_EQ(w.GetSelStart(), 4 + added);
    EXPECT_EQ(w.GetSelEnd(), 4 + added);

    // The window was edited, so the save question is answered with No before closing.
    dialogsPort.answerMsgBox(mb::No);
    win->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
