#pragma once

// An item list window opened as the program opens it, with the undo store in a private folder
// and scripted answers to every question.

#include "editorfixture.h"

#include "app/ui/programports.h"
#include "common/filehelpers.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "editors/editorstate.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "files/blockfileport.h"
#include "files/recordfileport.h"
#include "files/undo.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

// Undo steps go to a folder of dir.
inline void useUndoFolderIn(const QTemporaryDir& dir) {
    resetUndoState();
    WorkFileNames& n = workFileNames();
    n.undoFolder = dir.filePath(QStringLiteral("Undo"));
    n.undoFolderSlash = n.undoFolder + QLatin1Char('/');
    n.clusterSize = 4096;
}

// Types text into the cell under the cursor of a window's grid and stores the row with Enter.
inline void typeAndEnter(frmMenus* win, const QString& text) {
    win->grid().setFocus();
    QTest::keyClicks(&win->grid(), text.left(1));
    QApplication::processEvents();
    QWidget* editor = win->grid().delegate().openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

// Puts the cursor of a window's grid on an item row and an absolute column.
inline void goToCell(frmMenus* win, int row, int col) {
    const QModelIndex i = win->model().indexOf(row, col);
    ASSERT_TRUE(i.isValid());
    win->grid().setCurrentIndex(i);
    win->grid().setFocus();
}

// Types into a window's grid key by key: the first key opens the cell editor, the rest go to it.
inline void typeKeys(frmMenus* win, const QString& text) {
    for (QChar c : text) {
        QWidget* editor = win->grid().delegate().openEditor();
        QTest::keyClicks(editor ? editor : &win->grid(), QString(c));
        QApplication::processEvents();
    }
}

// A key to the open cell editor, else to the grid.
inline void pressKey(frmMenus* win, Qt::Key k) {
    QWidget* editor = win->grid().delegate().openEditor();
    QTest::keyClick(editor ? editor : &win->grid(), k);
    QApplication::processEvents();  // the delegate closes its editor by a queued call
}

class ItemWindowTest : public ::testing::Test {
protected:
    // The description is set up by the test before open().
    void SetUp() override {
        setDecimalDelim(QLatin1Char('.'));
        settingsGlobals().Flags1 = 0;
        editorState().PresConnWires = false;
        useUndoFolderIn(dir);
        setFilePort(&files);
        installEditorWindows();
    }
    void TearDown() override {
        removeEditorWindows();
        setFilePort(nullptr);
        clearOwnFolders();
    }
    void open(const QString& letter) {
        resetUndoState();
        editors().show(letter, WiresGridPos{});
        win = editorWindows()->window(letter);
        ASSERT_NE(win, nullptr);
        QApplication::setActiveWindow(win);
    }
    QAction* action(const char* name) { return win->findChild<QAction*>(QLatin1String(name)); }
    void go(int row, int col) {
        const QModelIndex i = win->model().indexOf(row, col);
        ASSERT_TRUE(i.isValid());
        win->grid().setCurrentIndex(i);
        win->grid().setFocus();
    }
    // Right button on a cell; the dialog it opens is handed to work while it is up.
    void rightClick(int row, int col, std::function<void(QDialog*)> work) {
        bool seen = false;
        QTimer::singleShot(0, qApp, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            seen = true;
            work(dlg);
            if (dlg->isVisible()) {
                dlg->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
            }
        });
        const QModelIndex i = win->model().indexOf(row, col);
        QTest::mouseClick(win->grid().viewport(), Qt::RightButton, {},
                          win->grid().visualRect(i).center());
        QApplication::processEvents();
        EXPECT_TRUE(seen);
    }
    static void setText(QDialog* dlg, const char* name, const QString& text) {
        auto* e = dlg->findChild<QLineEdit*>(QLatin1String(name));
        ASSERT_NE(e, nullptr);
        e->setText(text);
    }
    static void ok(QDialog* dlg) { dlg->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click(); }
    int steps() const { return static_cast<int>(undoState().UndoList.size()); }
    QString lastCaption() const { return undoState().UndoList.back().caption; }

    QTemporaryDir dir;
    DescFilePort files{&recordFilePort()};
    ScriptedDialogPort dialogs;
    frmMenus* win = nullptr;
};

// Item list windows as the program opens them, through its own ports, with scripted answers to
// every question; the windows named by the fixture are closed after each test.
class ProgramItemWindowTest : public ::testing::Test {
protected:
    explicit ProgramItemWindowTest(std::initializer_list<const char*> windows)
        : m_windows(windows) {}
    void SetUp() override {
        setDecimalDelim(QLatin1Char('.'));
        settingsGlobals().Flags1 = 0;
        editorState().PresConnWires = false;
        useUndoFolderIn(dir);
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
    }
    void TearDown() override {
        for (const char* letter : m_windows) {
            editors().unload(QLatin1String(letter));
        }
        QApplication::processEvents();
        dialogs.reset();
        removeProgramPorts();
        clearOwnFolders();
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;

private:
    std::vector<const char*> m_windows;
};
