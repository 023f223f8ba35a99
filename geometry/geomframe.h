#pragma once

#include "geometry/geomports.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The frame of the geometry tools: how a completed change leaves the program consistent (wire
// lengths and connections, item references, stale results, refreshed windows, one undo step),
// the command entries that are not tools of their own, and small shared helpers.
//
// Wire lists handed between the tools are zero-based rows (k names wire k + 1) unless a name
// says "wires".

// Snapping tolerance of the geometry tools' sines and cosines, in radians.
inline constexpr float kTrigSnapTol = 0.0001f;
float TrigSnapTol();

// The completion chain on the current description, in its fixed order: results marked stale,
// lengths, connections, renumbering (with the copy factor), item windows, geometry check and the
// Control Center's Wires row, antenna view, stale plots, description listing, working rows,
// undo step.
void CompleteGeomChange(const GeomChange& change);

// The completion outside the Wires window, with its thirteen arguments. rows: zero-based rows.
void ChangeCompleteSub(const QString& letter, const QString& caption, int mode,
                       const std::vector<int>& rows, int shift, int firstWire, bool lengths,
                       bool connections, bool reopenAll, bool inhibit, bool addUndo, int undoKind,
                       bool geomCheck);

// After a transform of the listed rows (or of copies of them). With copiesMade: copies blocks of
// n new wires; moveNew: they were appended after oldCount and move to listPosition when that lies
// before oldCount + 1; the item references follow (copyItems: the items of the listed wires are
// copied onto the copies). Completes through the Wires window when it is open.
void FinishWireGeometryChange(const std::vector<int>& rows, bool complete, const QString& caption,
                              bool copiesMade, bool copyItems, int n, int listPosition, int copies,
                              bool moveNew, int oldCount);

// caller + "/" + name, or name alone for an empty caller.
QString JoinCallPath(const QString& caller, const QString& name);

// Range form (first > 0): first..first + count - 1 (count 0: up to last). Rows form (first 0):
// the given zero-based rows (at most count of them when count > 0). zeroBased: the list holds
// rows, else wire numbers. With selectRows and letter "G" the list becomes the Wires window's
// working rows. count comes back as the length of the list.
void BuildWireList(std::vector<int>& list, int first, int& count, const std::vector<int>* rows,
                   int last, bool zeroBased, const QString& letter, bool selectRows);

// Fits a first..last range to count items: both above count is refused (with showMessage, the
// "Input Error" message); otherwise each is limited to 1..count and the two are put in order.
void GeomCheckFirstLast(int32_t& first, int32_t& last, int32_t count, bool& ok, bool showMessage);

// Shows a tool's dialog (show(ok, cancel)) until the user cancels (false) or, when the dialog asks
// for a First/Last range, until that range fits count wires (true).
template <typename Values, typename Show>
bool AskUntilRangeFits(bool showRange, int32_t count, Values& v, Show show) {
    for (;;) {
        bool ok = false;
        bool cancel = false;
        show(ok, cancel);
        if (cancel) {
            return false;
        }
        if (!showRange) {
            return true;
        }
        bool fits = false;
        GeomCheckFirstLast(v.first, v.last, count, fits, true);
        if (fits) {
            return true;
        }
    }
}

// Creation-tool codes and their words.
namespace structcode {
inline constexpr int Radials = 35;
inline constexpr int Helix = 36;
inline constexpr int Loop = 37;
inline constexpr int WireGrid = 38;
inline constexpr int Meander = 39;
inline constexpr int Catenary = 40;
}  // namespace structcode

// A creation tool: sets cancel, or returns with newCount (wires made), firstNew (the first new
// wire, 0 when appended or renumbered by the tool) and itemsChanged.
struct CreateToolResult {
    bool cancel = true;
    int newCount = 0;
    int firstNew = 0;
    bool itemsChanged = false;
};
using CreateTool = std::function<CreateToolResult()>;
// The creation tools built elsewhere register here (radials is built in).
void setCreateStructureTool(int code, CreateTool tool);
QString CreateStructureWord(int code);

void RunCreateStructure(int code, bool& cancel);
void RunImportWires(bool replace, bool& cancel);
void RunAutoSeg(bool conservative, bool fixOnly, bool refocus, bool& nothingChanged,
                const QString& callerPath);

// Installs the geometry tools' completion behind the model's wire-tools port (deletions and
// insertions done by the model complete through ChangeCompleteSub).
void installGeometryTools();
