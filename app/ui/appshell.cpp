#include "app/ui/appshell.h"

#include "app/commanddispatch.h"
#include "app/exampledescs.h"
#include "app/instances.h"
#include "app/ui/autolinkserver.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/frmstartup.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/ui/formhelpers.h"
#include "common/ui/formposition.h"
#include "common/ui/qtdialogport.h"
#include "model/reporttexts.h"
#include "results/ui/frmeditor.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

AppShell::AppShell() {
    setAvgGainLabelHandler([this](const QString& avgGain, const QString& loss) {
        if (m_cc) {
            m_cc->setAvgGainTexts(avgGain, loss);
        }
    });
    m_placements = std::make_unique<FormPlacementKeeper>();
    qApp->installEventFilter(m_placements.get());
    m_quietShow = std::make_unique<QuietShowDuringRequests>();
    qApp->installEventFilter(m_quietShow.get());
}

AppShell::~AppShell() {
    qApp->removeEventFilter(m_quietShow.get());
    qApp->removeEventFilter(m_placements.get());
    setAvgGainLabelHandler(nullptr);
    delete m_splash;
    delete m_cc;
}

void AppShell::MMChangeComplete(int32_t changeKind, int32_t detail, int32_t flag) {
    ::MMChangeComplete(changeKind, detail, flag != 0);
    if (changeKind == -1) {
        RefreshCCGrid();
    }
}

void AppShell::RefreshCCGrid() {
    if (m_cc) {
        m_cc->RefreshCCGrid();
    }
}

void AppShell::focusControlCenter() {
    if (m_cc) {
        SafeSetFocus(m_cc);
    }
}

void AppShell::ClearFFResults() {
    // The results themselves become invalid, not only their labels.
    ClearFFResultState();
    if (m_cc) {
        m_cc->setAvgGainTexts(QString(), QString());
    }
}

void AppShell::ClearNFResults() {
    ::ClearNFResults();
}

bool AppShell::IsResultWinOpen(int32_t kind) {
    return ::IsResultWinOpen(kind);
}

int32_t AppShell::resultWinTag(int32_t kind) {
    return ResultWinTag(kind);
}

void AppShell::unloadResultWin(int32_t kind) {
    UnloadResultWin(kind);
}

void AppShell::CloseResultWins(int32_t mode) {
    // The antenna-description window goes only when asked: it shows no results.
    for (const int32_t kind : {104, 105, 106, 107, 108, 114, 115}) {
        UnloadResultWin(kind);
    }
    if (mode != 0) {
        UnloadResultWin(118);
    }
}

void AppShell::UnzipExampleDescs() {
    ::UnzipExampleDescs();
}

void AppShell::endAutoLink() {
    if (m_autoLink) {
        m_autoLink->endSession();
    }
}

void AppShell::PublishAutoHandles(bool clear) {
    if (clear) {
        if (!m_autoPublished) {
            return;
        }
        for (const char* key : {"MainForm", "Request", "Response"}) {
            SetAutoQXValue(QString::fromLatin1(key), VVariant(0));
        }
        m_autoPublished = false;
        m_autoLink.reset();
        return;
    }
    if (m_autoPublished || !RunningInstances(startValues().instanceNumber).isEmpty()) {
        return;
    }
    m_autoLink = std::make_unique<AutoLinkServer>();
    if (!m_autoLink->start()) {
        m_autoLink.reset();
        return;
    }
    const QString path = m_autoLink->fullServerName();
    // The program's own id goes last: a client that finds it finds this session's link beside it,
    // not one a crashed session left.
    SetAutoQXValue(QStringLiteral("Request"), VVariant(path));
    SetAutoQXValue(QStringLiteral("Response"), VVariant(path));
    SetAutoQXValue(QStringLiteral("MainForm"),
                   VVariant(QString::number(QCoreApplication::applicationPid())));
    m_autoPublished = true;
}

void AppShell::ReleaseGlobalObjects() {
    // The program-wide tables and helper objects free themselves; the windows were unloaded
    // before this call. A notice a request left on the screen must not keep the program running:
    // what it told is told again at the next start.
    CloseUnattendedBoxes();
}

void AppShell::CleanInstanceFolder(int32_t instance, int32_t mode, bool all) {
    ::CleanInstanceFolder(instance, mode, all);
}

void AppShell::EnableSourceButtons(int32_t sourceKind) {
    if (m_cc) {
        m_cc->EnableSourceActions(sourceKind);
    }
}

void AppShell::SetActionButton11FarField() {
    if (m_cc) {
        m_cc->SetPlotButton(111);
    }
}

bool AppShell::controlCenterVisible() {
    return m_cc && m_cc->isVisible();
}

bool AppShell::controlCenterMinimised() {
    return m_cc && m_cc->isMinimized();
}

void AppShell::focusFirstAction() {
    if (m_cc) {
        SafeSetFocus(m_cc->cmdMMAction(1));
    }
}

void AppShell::focusActiveControl() {
    if (m_cc && m_cc->focusWidget()) {
        SafeSetFocus(m_cc->focusWidget());
    }
}

void AppShell::UpdateCCRow(int32_t code) {
    if (m_cc) {
        m_cc->RefreshCCRow(code);
    }
}

QList<ShellPort::LoadedWindow> AppShell::loadedWindows() {
    QList<LoadedWindow> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName().isEmpty() || !w->isVisible()) {
            continue;
        }
        LoadedWindow lw;
        lw.name = w->objectName();
        lw.tag = w->property("Tag").toString();
        lw.id = reinterpret_cast<quintptr>(w);
        out.append(lw);
    }
    return out;
}

void AppShell::unloadWindow(quintptr id) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (reinterpret_cast<quintptr>(w) != id) {
            continue;
        }
        if (m_cc && w == m_cc.data()) {
            m_cc->unloadByProgram();
        } else {
            w->close();
        }
        return;
    }
}

quintptr AppShell::keyboardWindow() {
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) {
        return reinterpret_cast<quintptr>(active);
    }
    return m_cc && m_cc->isVisible() ? reinterpret_cast<quintptr>(m_cc.data()) : 0;
}

void AppShell::giveKeyboardBack(quintptr id) {
    if (id == 0) {
        return;
    }
    // Asked also where the window still is the active one: the windows shown meanwhile are made
    // active only as their showing is handled, after this.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A window closed meanwhile (one shown anew in its place) is not looked for again.
        if (reinterpret_cast<quintptr>(w) == id && w->isVisible() && !w->isMinimized()) {
            w->raise();
            activateUnlessRequest(w);
            // What the program put up by itself without the keyboard (an opened deck's import
            // report) stays in front of it.
            for (QWidget* other : QApplication::topLevelWidgets()) {
                if (other != w && other->isVisible() &&
                    other->testAttribute(Qt::WA_ShowWithoutActivating)) {
                    other->raise();
                }
            }
            return;
        }
    }
}

void AppShell::ShowSplash() {
    if (!m_splash) {
        m_splash = new frmStartup;
    }
    m_splash->ShowSplash();
    QApplication::processEvents();
}

void AppShell::UnloadSplash() {
    if (m_splash) {
        m_splash->close();
        m_splash->deleteLater();
        m_splash = nullptr;
    }
}

void AppShell::ShowControlCenter() {
    if (!m_cc) {
        m_cc = new frmMainMenu;
        setControlCenterWindow(m_cc);
    }
    m_cc->ShowControlCenter();
    CoreStartup::ShowControlCenter();
}

void AppShell::UpdateMenuVisibility() {
    if (m_cc) {
        m_cc->UpdateMenuVisibility();
    }
}

void AppShell::ApplyUtilMenuLevel(int32_t level) {
    // The window built later takes the level from the start options itself.
    if (m_cc) {
        m_cc->ShowUtilityMenus(level);
    }
}
