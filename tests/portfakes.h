/*
 * Stands in for the shell, plot, editor, results and calculation ports in tests. A test fills the
 * public fields of a fake beforehand; queries answer from those fields, while the logged commands
 * append one text entry to the CallLog and in some cases change the same fields, so later queries
 * see the effect. Queries such as isShown leave no entry. FakeCalc also writes into FakeResults,
 * because a geometry check run through one port opens the list that the other port reports on. The
 * log has to exist before the fakes and outlive them, since they keep references to it.
 */
#pragma once

// Fakes of the window ports that record every call in one shared list, so that a test can check
// the order in which the upkeep and the description operations touch the windows. Each fake
// installs itself and restores the silent port when destroyed.

#include "common/plotport.h"
#include "common/shellport.h"
#include "state/calcport.h"
#include "state/editorport.h"
#include "state/fileport.h"
#include "state/reportstate.h"
#include "state/resultsport.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Entries are plain text, the method name followed by the logged arguments, so a test can compare
// the whole list with a QStringList. The position in the list is the order of calls across the
// fakes that share the log.
struct CallLog {
    QStringList calls;
    void add(const QString& call) { calls.append(call); }
};

using ShellPortStub = SilentShellPort;

class FakeShell : public ShellPortStub {
public:
    explicit FakeShell(CallLog& log) : m_log(log) { setShellPort(this); }
    // The destructor passes nullptr whatever port is installed at that moment. Keep one fake of a
    // kind alive at a time, or the end of one also uninstalls the other.
    ~FakeShell() override { setShellPort(nullptr); }
    // Only kind reaches the log; two calls that differ just in the other arguments give equal
    // entries.
    void MMChangeComplete(int32_t kind, int32_t, int32_t) override {
        m_log.add(QStringLiteral("MMChangeComplete %1").arg(kind));
    }
    void RefreshCCGrid() override { m_log.add(QStringLiteral("RefreshCCGrid")); }
    void focusControlCenter() override { m_log.add(QStringLiteral("focusControlCenter")); }
    bool controlCenterVisible() override { return ccVisible; }
    void focusFirstAction() override { m_log.add(QStringLiteral("focusFirstAction")); }
    void focusActiveControl() override { m_log.add(QStringLiteral("focusActiveControl")); }
    void UpdateCCRow(int32_t code) override {
        m_log.add(QStringLiteral("UpdateCCRow %1").arg(code));
    }
    bool IsResultWinOpen(int32_t kind) override { return openResults.contains(kind); }
    // The sign carries the comma setting: with 3 in commaResults the tag for kind 3 is -3,
    // otherwise 3. Whether the window is open plays no part.
    int32_t resultWinTag(int32_t kind) override {
        return commaResults.contains(kind) ? -kind : kind;
    }
    // After this IsResultWinOpen answers false for the kind, but an entry in commaResults stays.
    void unloadResultWin(int32_t kind) override {
        m_log.add(QStringLiteral("unloadResultWin %1").arg(kind));
        openResults.remove(kind);
    }
    // Just logged: openResults keeps its kinds, so IsResultWinOpen answers as before the call.
    void CloseResultWins(int32_t mode) override {
        m_log.add(QStringLiteral("CloseResultWins %1").arg(mode));
    }

    bool ccVisible = false;
    // Kinds the test declares open; unloadResultWin takes them out again.
    QSet<int32_t> openResults;
    QSet<int32_t> commaResults;

private:
    CallLog& m_log;
};

using PlotPortStub = SilentPlotPort;

class FakePlots : public PlotPortStub {
public:
    explicit FakePlots(CallLog& log) : m_log(log) { setPlotPort(this); }
    ~FakePlots() override { setPlotPort(nullptr); }
    // The colour and size setters and the three methods after them are empty and leave no entry,
    // so they cannot disturb a comparison of the complete log.
    void Set2DPlotColors(const VArray<int32_t, 1>&, const VArray<int32_t, 1>&) override {}
    void Set2DPlotSizes(const VArray<int32_t, 1>&) override {}
    void Set3DPlotColors(const VArray<int32_t, 1>&) override {}
    void Set3DPlotSizes(const VArray<int32_t, 1>&) override {}
    void SetViewAntennaColors(const VArray<int32_t, 1>&) override {}
    void SetViewAntennaSizes(const VArray<int32_t, 1>&) override {}
    void SetSWRPlotColors(const VArray<int32_t, 1>&) override {}
    void SetSWRPlotSizes(const VArray<int32_t, 1>&) override {}
    void invalidateViewScale() override {}
    void showCurrentResultTrace() override {}
    void CurrentFieldColumn() override {}
    bool isPlotShown(const QString& role) override { return shown.contains(role); }
    // The call is logged even when the role is not in shown; removing a missing entry from the set
    // does nothing.
    void unloadPlot(const QString& role) override {
        m_log.add(QStringLiteral("unloadPlot ") + role);
        shown.remove(role);
    }
    // Both flags are dropped, so the entry tells that the call came but not how it was asked for.
    void ShowViewAntenna(bool, bool) override { m_log.add(QStringLiteral("ShowViewAntenna")); }
    void UpdateWireOpsUnits() override { m_log.add(QStringLiteral("UpdateWireOpsUnits")); }
    void Draw2DDataPanel() override { m_log.add(QStringLiteral("Draw2DDataPanel")); }
    void clearSweepTraceBlock() override { m_log.add(QStringLiteral("clearSweepTraceBlock")); }

    QSet<QString> shown;

private:
    CallLog& m_log;
};

class FakeEditors : public SilentEditorPort {
public:
    explicit FakeEditors(CallLog& log) : m_log(log) { setEditorPort(this); }
    ~FakeEditors() override { setEditorPort(nullptr); }
    // "G" also counts as shown while "C" is in the set, but not the other way round. With only "C"
    // present, unload("G") therefore leaves isShown("G") true.
    bool isShown(const QString& letter) override {
        return shown.contains(letter) || (letter == QLatin1String("G") && shown.contains("C"));
    }
    void unload(const QString& letter) override {
        m_log.add(QStringLiteral("unload ") + letter);
        shown.remove(letter);
    }
    // Of the position only the row is logged: letter "G" with row 2 gives "show G 2". Showing a
    // letter twice gives two entries but one member of the set.
    void show(const QString& letter, const WiresGridPos& pos) override {
        m_log.add(QStringLiteral("show %1 %2").arg(letter).arg(pos.row));
        shown.insert(letter);
    }
    void releaseWiresRowCache() override { m_log.add(QStringLiteral("releaseWiresRowCache")); }
    void RefreshListWindow(const QString& letter, int32_t arg) override {
        m_log.add(QStringLiteral("RefreshListWindow %1 %2").arg(letter).arg(arg));
    }
    // The commit succeeds unless the test has put the letter into refusing; ok is written on
    // either path.
    void CommitPendingEdit(const QString& letter, bool& ok) override {
        m_log.add(QStringLiteral("CommitPendingEdit ") + letter);
        ok = !refusing.contains(letter);
    }
    void focus(const QString& letter) override { m_log.add(QStringLiteral("focus ") + letter); }
    void clearEntryFlags() override { m_log.add(QStringLiteral("clearEntryFlags")); }

    QSet<QString> shown;
    QSet<QString> refusing;

private:
    CallLog& m_log;
};

using ResultsPortStub = SilentResultsPort;

using ReportWindowPortStub = SilentReportWindowPort;

class FakeResults : public ResultsPortStub {
public:
    explicit FakeResults(CallLog& log) : m_log(log) { setResultsPort(this); }
    ~FakeResults() override { setResultsPort(nullptr); }
    // Flags are logged as 1 or 0, so a table with comma set reads "ReportFarFieldTable 1".
    void ReportFarFieldTable(int32_t, bool, bool comma, int32_t) override {
        m_log.add(QStringLiteral("ReportFarFieldTable %1").arg(comma));
    }
    void ReportNearField(int32_t option, bool, bool comma) override {
        m_log.add(QStringLiteral("ReportNearField %1 %2").arg(option).arg(comma));
    }
    void ReportPatternAnalysis(int32_t, bool comma) override {
        m_log.add(QStringLiteral("ReportPatternAnalysis %1").arg(comma));
    }
    void ReportDescription() override { m_log.add(QStringLiteral("ReportDescription")); }
    bool checkListShown() override { return listShown; }
    // Gives 0 when no list is shown, whereas checkListKind keeps returning the last kind, because
    // unloadCheckList clears listShown and leaves listKind alone.
    int32_t shownCheckKind() override { return listShown ? listKind : 0; }
    int32_t checkListKind() override { return listKind; }
    void unloadCheckList() override {
        m_log.add(QStringLiteral("unloadCheckList"));
        listShown = false;
    }
    void focusCheckList() override { m_log.add(QStringLiteral("focusCheckList")); }

    bool listShown = false;
    int32_t listKind = 0;

private:
    CallLog& m_log;
};

class FakeCalc : public SilentCalcPort {
public:
    FakeCalc(CallLog& log, FakeResults& results) : m_log(log), m_results(results) {
        setCalcPort(this);
    }
    ~FakeCalc() override { setCalcPort(nullptr); }
    // With findings other than 0 the list opens whatever the flags say. With findings at 0 it
    // opens only if both toggleOn and keepList are false. So findings 2 with keepList true opens
    // it, and findings 0 with keepList true does not. A list that is already open stays open in
    // either case; toggleOff and forced are logged and have no other effect.
    void RunGeometrySegCheck(bool keepList, int32_t kind, int32_t& result, bool toggleOn,
                             bool toggleOff, bool forced) override {
        m_log.add(QStringLiteral("RunGeometrySegCheck keep=%1 kind=%2 on=%3 off=%4 forced=%5")
                      .arg(keepList)
                      .arg(kind)
                      .arg(toggleOn)
                      .arg(toggleOff)
                      .arg(forced));
        result = findings;
        // toggleOn asks for port findings only: none, no list.
        if (!(toggleOn && findings == 0) && (findings != 0 || !keepList)) {
            // Written straight into the results fake, so checkListShown and shownCheckKind report
            // the list from here on.
            m_results.listShown = true;
            m_results.listKind = kind;
        }
    }
    void RefreshSDCView(bool& switched) override {
        m_log.add(QStringLiteral("RefreshSDCView"));
        switched = false;
    }
    // The answer comes from cancelRestrictions alone; mode and bits are logged but do not
    // influence it.
    bool ConfirmEngineRestrictions(int32_t mode, int32_t bits) override {
        m_log.add(QStringLiteral("ConfirmEngineRestrictions %1 %2").arg(mode).arg(bits));
        return cancelRestrictions;
    }
    void ApplyEngineRestrictions(int32_t mode) override {
        m_log.add(QStringLiteral("ApplyEngineRestrictions %1").arg(mode));
    }

    // Set by the test before the check runs; it is both the result handed back and what decides
    // whether a list opens.
    int32_t findings = 0;
    bool cancelRestrictions = false;

private:
    CallLog& m_log;
    FakeResults& m_results;
};

// All of them at once.
struct WindowFakes {
    // Members are built in the order written and destroyed in reverse, so the log must stay first:
    // the fakes below bind to it.
    CallLog log;
    FakeShell shell{log};
    FakePlots plots{log};
    FakeEditors editors{log};
    FakeResults results{log};
    // Must follow results, to which it keeps a reference.
    FakeCalc calc{log, results};
};
