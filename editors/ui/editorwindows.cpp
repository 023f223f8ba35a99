/*
 * Joins the edit windows to the rest of the program in both directions. ProgramGridEnvironment
 * passes the grids' questions and side effects on to shared state such as wire loss, stepped
 * diameters and undo, while EditorWindows owns the frmMenus windows and answers calls made through
 * the editor port. The windows sit in a map by slot, and "C" uses the slot of "G", so opening one
 * retires the other. A closed window leaves the map at once but lives on in m_retired until Qt
 * deletes it. installEditorWindows must run before the port or editorWindows() can be used.
 */
#include "editors/ui/editorwindows.h"

#include "app/ccgrid.h"
#include "calc/enginechoice.h"
#include "calc/steppeddia.h"
#include "common/sessionlog.h"
#include "common/shellport.h"
#include "common/ui/formhelpers.h"
#include "editors/gridlayout.h"
#include "editors/rowcommands.h"
#include "editors/ui/frmmenus.h"
#include "files/undo.h"
#include "geometry/radials.h"
#include "model/description.h"
#include "model/rowops.h"
#include "model/wireloss.h"
#include "model/wirerefs.h"
#include "plot/ui/frmviewant.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

namespace {

std::unique_ptr<EditorWindows> g_windows;

// The order is tied to the bits of ReopenObjWindows: entry t - 1 belongs to bit t, so "S" is bit 1
// (value 2) and "N" is bit 6 (value 64).
const char* const kObjLetters[] = {"S", "L", "T", "X", "LN", "N"};

}  // namespace

// ---- Environment ---------------------------------------------------------------------------

QString ProgramGridEnvironment::WireMaterialName(const Description& d, int wire) {
    WireLossState& st = wireLossState();
    // Filled on first need. With an empty table the range check below would turn away any row and
    // no wire would get a name.
    if (st.WireLossMaterials.empty()) {
        InitWireLossTable();
    }
    const int32_t row = GetWireMaterialRow(d, wire, 1e-4, 1e-20);
    if (row < 0 || row >= static_cast<int32_t>(st.WireLossMaterials.size())) {
        return QString();
    }
    return st.WireLossMaterials[static_cast<size_t>(row)].shortName;
}

int32_t ProgramGridEnvironment::SDCGroupCode(int wire) {
    const SDCState& s = sdcState();
    // A wire outside the array counts as group code 0 instead of being read out of bounds.
    return s.SDCGroupCode.inBounds(wire) ? s.SDCGroupCode(wire) : 0;
}

QStringList ProgramGridEnvironment::SDCStatusWords(int wire) {
    VArray<QString, 1> words;
    GetSDCGroupStatusText(wire, words);
    QStringList list;
    for (int i = 1; i <= 8 && words.inBounds(i); ++i) {
        list << words(i);
    }
    // Empty words are dropped from the end alone, so a gap in the middle keeps later words in
    // their places: "a", "", "b", "" becomes three entries.
    while (!list.isEmpty() && list.back().isEmpty()) {
        list.removeLast();
    }
    return list;
}

void ProgramGridEnvironment::SDCWire(int wire, std::array<float, 6>& ends, float& dia) {
    const SDCState& s = sdcState();
    const Description& d = curDesc();
    for (int e = 1; e <= 2; ++e) {
        for (int k = 1; k <= 3; ++k) {
            const bool own = s.SDCWireEnds.inBounds(k, e, wire);
            // End 1 fills places 0 to 2 and end 2 places 3 to 5, so e = 2, k = 3 lands in 5. A
            // wire with no working copy takes its coordinates from the description.
            ends[static_cast<size_t>((e - 1) * 3 + k - 1)] =
                own ? s.SDCWireEnds(k, e, wire) : d.WireEnds(k, e, wire);
        }
    }
    dia = s.SDCWireDia.inBounds(wire) ? s.SDCWireDia(wire) : d.WireDia(wire);
}

bool ProgramGridEnvironment::NoInsulationAllowed() {
    // The leading :: picks the free function; without it this method would call itself without
    // end. The same holds for the other forwarding methods named like their targets.
    return ::NoInsulationAllowed();
}

bool ProgramGridEnvironment::NoSecondMediumAllowed() {
    return ::NoSecondMediumAllowed();
}

void ProgramGridEnvironment::RotateWireEnd(int wire, int end, float angleDeg, int mode, float& x,
                                           float& y, float& z, bool& failed) {
    ::RotateWireEnd(wire, end, angleDeg, mode, x, y, z, failed);
}

void ProgramGridEnvironment::WriteUndoTmp(const std::array<int32_t, 6>& tag) {
    SnapshotTag t = tag;
    ::WriteUndoTmp(t);
}

void ProgramGridEnvironment::AddUndo(const QString& caption, const QString& callerPath) {
    ::AddUndo(caption, true, 0, 0, callerPath);
}

void ProgramGridEnvironment::WireLossChanged() {
    // The material is looked up again before the row update, so the update comes after the new
    // result.
    FindWireLossMaterial(curDesc(), false);
    shell().UpdateCCRow(14);
}

void ProgramGridEnvironment::ReopenObjWindows(int32_t kinds) {
    EditorPort& ed = editors();
    // A window shown anew comes up with the keyboard; the user types on in the window he was in
    // (the Wires window after a segment count), not into the Sources' first cell.
    const QPointer<QWidget> typing = QApplication::activeWindow();
    bool shownAnew = false;
    for (int t = 1; t <= 6; ++t) {
        const QString letter = QLatin1String(kObjLetters[t - 1]);
        // A mask of 6 takes bits 1 and 2, "S" and "L", and -1 takes all six; windows that are not
        // open stay closed. The unload is needed because show() merely focuses a window that is
        // already up.
        if ((kinds == -1 || (kinds & (1 << t)) != 0) && ed.isShown(letter)) {
            ed.unload(letter);
            ed.show(letter, WiresGridPos{});
            shownAnew = true;
        }
    }
    // The window the user was in may be one just replaced. It is then closed but perhaps not yet
    // deleted, so the pointer can still be set and the visibility test has to rule it out.
    if (shownAnew && typing && typing->isVisible()) {
        typing->raise();
        activateUnlessRequest(typing);
    }
}

// ---- Windows -------------------------------------------------------------------------------

EditorWindows::EditorWindows() = default;

EditorWindows::~EditorWindows() {
    // Windows are unloaded while the port object is still whole. m_env is declared before
    // m_windows and so is destroyed after the windows that were given it.
    for (auto& [slot, w] : m_windows) {
        (void)slot;
        if (w) {
            w->unloadNow();
        }
    }
    for (const QPointer<frmMenus>& p : m_retired) {
        delete p.data();  // closed windows whose deferred deletion has not run yet
    }
}

QString EditorWindows::slotOf(const QString& letter) {
    return letter == QLatin1String("C") ? QStringLiteral("G") : letter;
}

// Gives nullptr for a hidden window and for a slot held by the other letter: with "C" open, asking
// for "G" finds nothing.
frmMenus* EditorWindows::window(const QString& letter) {
    const auto it = m_windows.find(slotOf(letter));
    if (it == m_windows.end() || !it->second || !it->second->isVisible()) {
        return nullptr;
    }
    return it->second->menuType() == letter ? it->second.get() : nullptr;
}

bool EditorWindows::isShown(const QString& letter) {
    return window(letter) != nullptr;
}

void EditorWindows::unload(const QString& letter) {
    const auto it = m_windows.find(slotOf(letter));
    if (it == m_windows.end() || !it->second || it->second->menuType() != letter) {
        return;
    }
    // Taken out of the map before it closes, so calls that come back here during the closing no
    // longer find it. Unlike window(), this also reaches a hidden window.
    std::unique_ptr<frmMenus> w = std::move(it->second);
    m_windows.erase(it);
    retire(std::move(w));
}

// A window may be unloaded from inside one of its own handlers: it closes now and is deleted
// once its handlers have returned.
void EditorWindows::retire(std::unique_ptr<frmMenus> w) {
    frmMenus* raw = w.release();
    raw->unloadNow();
    raw->deleteLater();
    // Entries whose window Qt has deleted have turned null and are cleared here, which keeps the
    // list from growing with each closing.
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(),
                                   [](const QPointer<frmMenus>& p) { return p.isNull(); }),
                    m_retired.end());
    m_retired.emplace_back(raw);
}

void EditorWindows::show(const QString& letter, const WiresGridPos& pos) {
    (void)pos;
    if (!ItemWindowTypes().contains(letter)) {
        LogLine(QStringLiteral("*** Error in EditorWindows.show: no edit window \"") + letter +
                QStringLiteral("\""));
        return;
    }
    const QString slot = slotOf(letter);
    auto it = m_windows.find(slot);
    if (it != m_windows.end() && it->second &&
        (it->second->menuType() != letter || !it->second->isVisible())) {
        std::unique_ptr<frmMenus> old = std::move(it->second);
        m_windows.erase(it);
        retire(std::move(old));
        // The erase made the iterator invalid; end() sends the code on to create a new window.
        it = m_windows.end();
    }
    if (it != m_windows.end() && it->second) {
        focus(letter);
        return;
    }
    auto w = std::make_unique<frmMenus>(letter, m_env);
    frmMenus* raw = w.get();
    // Stored before ShowForm, so that calls made while the window opens can find it once it is
    // visible.
    m_windows[slot] = std::move(w);
    raw->ShowForm();
    if (letter == QLatin1String("G")) {
        if (FrmViewAnt* view = frmVAPlot()) {
            view->wiresWindowShown();
        }
    }
}

void EditorWindows::releaseWiresRowCache() {}

void EditorWindows::RefreshListWindow(const QString& letter, int32_t refreshArg) {
    if (frmMenus* w = window(letter)) {
        w->RefreshListWindow(refreshArg != 0);
    }
}

void EditorWindows::CommitPendingEdit(const QString& letter, bool& ok) {
    // With no open window there is nothing to commit, and that counts as success.
    ok = true;
    if (frmMenus* w = window(letter)) {
        ok = w->UpdateEditedData();
    }
}

void EditorWindows::focus(const QString& letter) {
    if (frmMenus* w = window(letter)) {
        w->raise();
        activateUnlessRequest(w);
        w->grid().setFocus();
    }
}

void EditorWindows::clearEntryFlags() {
    // Walks the map itself, so hidden windows are reset too.
    for (auto& [slot, w] : m_windows) {
        (void)slot;
        if (w) {
            w->editor().inhibitAutoCoordMatch() = false;
        }
    }
}

bool EditorWindows::WiresWinOpen() {
    return isShown(QStringLiteral("G")) || isShown(QStringLiteral("C"));
}

bool EditorWindows::SDCWinOpen() {
    return isShown(QStringLiteral("C"));
}

void EditorWindows::closeSDCWin() {
    unload(QStringLiteral("C"));
}

void EditorWindows::ShowSDCMenu(bool enabled) {
    if (frmMenus* w = window(QStringLiteral("G"))) {
        w->setSDCMenuEnabled(enabled);
    }
}

bool EditorWindows::InhibitAutoCoordMatch() {
    if (frmMenus* w = window(QStringLiteral("G"))) {
        return w->editor().inhibitAutoCoordMatch();
    }
    return false;
}

void EditorWindows::RebindFromArray(const std::vector<int>& rows, int& failed) {
    // The window's own delete, on the rows chosen for it: its confirmation, its undo step.
    failed = -1;
    // The window must show "G"; with "C" in the slot, failed stays -1 and nothing is deleted.
    frmMenus* win = window(QStringLiteral("G"));
    if (!win || !isShown(QStringLiteral("G"))) {
        return;
    }
    // Success is judged by the wire count: for three rows, 10 wires must become 7. If 8 remain,
    // failed stays -1 although some wires are gone.
    const int32_t before = curDesc().DescRecord.NWires;
    win->SelectRows(rows);
    win->ItemChange(itemop::Delete);
    // A cancelled confirmation, or a wire kept because every wire was listed, is no deletion.
    if (before - curDesc().DescRecord.NWires == static_cast<int32_t>(rows.size())) {
        failed = 0;
    }
}

void installEditorWindows() {
    g_windows = std::make_unique<EditorWindows>();
    // The port gets a plain pointer, so g_windows has to own the object first and keep it while
    // the port is set.
    setEditorPort(g_windows.get());
    // The Wires grid's column switches ask the engine in use whether insulation is allowed.
    setNoInsulationAllowedSource([] { return ::NoInsulationAllowed(); });
}

void removeEditorWindows() {
    // Both hooks are cleared before the windows are destroyed, so neither can be called into an
    // object that is going away.
    setNoInsulationAllowedSource(nullptr);
    setEditorPort(nullptr);
    g_windows.reset();
}

EditorWindows* editorWindows() {
    return g_windows.get();
}
