#pragma once

#include "platform/helpviewer.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

// The manual's window: one per program, reused for every help request.
class frmHelp : public QWidget {
    Q_OBJECT
public:
    explicit frmHelp(QWidget* parent = nullptr);
    void showPlace(const QString& path, const QString& anchor);
    // The page and anchor shown.
    QUrl currentSource() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void goContents();
    // Pictures wider than the page's room are shown smaller, keeping their proportions.
    void fitPictures();
    QTextBrowser* m_browser;
    QToolButton* m_back;
    QToolButton* m_forward;
    QUrl m_contents;
    // The page shown: the browser names it only once the page's change has been signalled.
    QUrl m_page;
};

// Shows help pages in the manual's window.
class HelpWindowViewer : public HelpViewer {
public:
    ~HelpWindowViewer() override;
    bool showPage(const QString& path, const QString& anchor) override;
    // The window, when one is open.
    frmHelp* window() const { return m_window; }

private:
    QPointer<frmHelp> m_window;
};
