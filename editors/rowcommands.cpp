/*
 * Carries out the item menu's row commands on the current description. RunRowCommand writes the
 * undo record, GetRowOpParams turns the dialog entries or the chosen rows into a RowOpParams, and
 * AddItems or DeleteCopyMoveRows then changes the rows, adjusts the wire numbers other items refer
 * to, and finishes through complete. List places and First/Last are counted from 1, workRows from
 * 0. Split, Stack and the height change only have their values collected here.
 */
#include "editors/rowcommands.h"

#include "common/dialogport.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/sessionlog.h"
#include "common/shellport.h"
#include "common/vvariant.h"
#include "model/inputs.h"
#include "model/itemtexts.h"
#include "model/rowops.h"
#include "model/wirerefs.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Only "G" counts as wires here; the references to wire numbers are updated for that letter alone.
bool isWires(const GridEditor& e) {
    return e.menuType() == QLatin1String("G");
}

InputItem wholeItem(const QString& label, const VVariant& value,
                    int32_t rule = QualBoundCode::Positive) {
    InputItem item;
    item.label = label;
    item.value = value;
    item.dataType = QualDataType::Int32;
    item.rule = rule;
    return item;
}

// Zero is refused but negative values pass, so a height change can lower as well as raise.
InputItem lengthItem(const QString& label, const VVariant& value) {
    InputItem item;
    item.label = label;
    item.value = value;
    item.dataType = QualDataType::Single;
    item.rule = QualBoundCode::NonZero;
    return item;
}

int32_t wholeOf(const VVariant& v) {
    return static_cast<int32_t>(v.toDouble());
}

// One dialog for the First/Last range (when withRange) and the operation's own values, shown
// again with the user's entries while the range does not fit the list. values receives the
// entries after the range, converted. False when cancelled.
bool askRowValues(InputsSpec spec, const QString& noun, const QString& verb, int32_t count,
                  bool withRange, RowOpParams& p, std::vector<VVariant>& values) {
    // The range goes in front of the operation's own items, so First is item 0, Last is item 1
    // and, for Split, the number of parts becomes item 2.
    if (withRange) {
        spec.items.insert(
            spec.items.begin(),
            {wholeItem(QStringLiteral("First ") + noun + QStringLiteral(" to ") + verb,
                       VVariant(1)),
             wholeItem(QStringLiteral("Last ") + noun + QStringLiteral(" to ") + verb,
                       VVariant(count))});
    }
    const size_t lead = withRange ? 2 : 0;
    for (;;) {
        InputsDialogResult result;
        if (!dialogs().getInputs(InputsDialogFor(spec), result)) {
            return false;
        }
        // Entries are copied back into the spec before the range check, so a rejected dialog comes
        // up again with what the user typed. At most four values are taken from a result.
        for (size_t i = 0; i < spec.items.size() && i < 4; ++i) {
            spec.items[i].value = result.values[i];
        }
        if (withRange) {
            VVariant f = spec.items[0].value;
            VVariant l = spec.items[1].value;
            bool ok = false;
            // The check works on copies, so the entries kept in the spec stay as typed whatever it
            // does to its arguments.
            CheckFirstLast(f, l, count, ok, true);
            if (!ok) {
                continue;
            }
            p.first = wholeOf(f);
            p.last = wholeOf(l);
        }
        // Only the operation's own entries are handed back, so callers index from 0 whether or not
        // a range was asked.
        values.clear();
        for (size_t i = lead; i < spec.items.size(); ++i) {
            values.push_back(spec.items[i].value);
        }
        return true;
    }
}

int32_t rowOpHelpId(const QString& menuType) {
    if (menuType == QLatin1String("G")) {
        return 182;
    }
    if (menuType == QLatin1String("M")) {
        return 175;
    }
    static const QStringList others{QStringLiteral("S"), QStringLiteral("L"),  QStringLiteral("T"),
                                    QStringLiteral("X"), QStringLiteral("LN"), QStringLiteral("N")};
    return others.contains(menuType) ? 170 : 0;
}

// The section of the manual on one command of the item menu; empty for the window's own.
QString rowOpHelpTopic(int itemOp, bool media) {
    switch (itemOp) {
        case itemop::Add:
            return media ? QString() : QStringLiteral("editing.html#add-items");
        case itemop::Delete:
            return media ? QString() : QStringLiteral("editing.html#delete-items");
        case itemop::MoveInList:
            return QStringLiteral("editing.html#move-in-list");
        case itemop::ChangeHeightBy:
            return QStringLiteral("wiretools.html#change-height");
        case itemop::Split:
            return QStringLiteral("wiretools.html#split");
        case itemop::Stack:
            return QStringLiteral("wiretools.html#stack");
        default:
            return QString();
    }
}

// Wire numbers follow the rows (items on deleted wires go with them), then the completion.
void complete(GridEditor& editor, const QString& caption, const QString& callerPath) {
    ChangeMarks& m = editor.marks();
    // The marks are set and the items recounted before ChangeComplete, so it works from the new
    // state. Changed wires also make connections and lengths stale, which other items do not.
    m.ViewStale = true;
    if (isWires(editor)) {
        m.ConnStale = true;
        m.LengthsStale = true;
        m.ReopenObjWindows = true;
    }
    editor.recount();
    editor.ChangeComplete(caption, callerPath);
}

}  // namespace

// The text also serves as the caption passed to ChangeComplete. Operations that do not add,
// delete, copy or move give an empty one.
QString RowCommandCaption(int itemOp, const MenuTypeTexts& texts) {
    switch (itemOp) {
        case itemop::Add:
            return QStringLiteral("add ") + texts.nouns;
        case itemop::Delete:
            return QStringLiteral("delete ") + texts.nouns;
        case itemop::Copy:
            return QStringLiteral("copy ") + texts.nouns;
        case itemop::MoveInList:
            return QStringLiteral("move ") + texts.nouns;
        default:
            return QString();
    }
}

// Starts from defaults covering the whole list, asks for what the operation still needs, then
// fills workRows. Returns false on cancel, for an unknown operation or for an empty range. Add
// returns early with only count and position set, as it has no source rows.
bool GetRowOpParams(int itemOp, const GridEditor& editor, RowOpParams& p,
                    const std::vector<int>& chosen) {
    const MenuTypeTexts& t = editor.texts();
    const int32_t count = editor.itemCount();
    p = RowOpParams{};
    p.last = count;
    // Place count + 1 means after the last item: 6 in a list of five.
    p.position = count + 1;
    const bool media = editor.menuType() == QLatin1String("M");
    // Chosen rows stand in for the range: only the other values are asked.
    std::vector<int> rows;
    // Row numbers outside the list and repeats are dropped: with five items, chosen rows 4, 1, 1
    // and 7 become 1 and 4 after sorting.
    for (const int r : chosen) {
        if (r >= 0 && r < count && std::find(rows.begin(), rows.end(), r) == rows.end()) {
            rows.push_back(r);
        }
    }
    std::sort(rows.begin(), rows.end());
    // Media ignore a choice because their rows are fixed, and Add ignores it because it works on
    // new rows.
    const bool useChosen = !rows.empty() && !media && itemOp != itemop::Add;
    const InputItem placeItem =
        wholeItem(QStringLiteral("Place in list above ") + t.noun, VVariant(count + 1));
    InputsSpec spec;
    spec.helpId = rowOpHelpId(editor.menuType());
    std::optional<BoxHelpTopic> help;
    // The help topic is held until the function returns, so it exists while the dialogs below are
    // open. An empty topic creates none.
    if (const QString topic = rowOpHelpTopic(itemOp, media); !topic.isEmpty()) {
        help.emplace(VVariant(topic), false);
    }
    QString verb;
    switch (itemOp) {
        case itemop::Add: {
            spec.title = QStringLiteral("Add ") + t.nouns;
            if (media) {
                // A medium is added by a plain question, with no number or place to enter; the
                // position keeps its default at the end of the list.
                if (MsgBox(QStringLiteral("Add second ground medium?"), mb::OKCancel | mb::Question,
                           spec.title) != mb::OK) {
                    return false;
                }
                p.count = 1;
                return true;
            }
            spec.items = {
                wholeItem(QStringLiteral("Number of ") + t.noun + QStringLiteral("s to add"),
                          VVariant()),
                placeItem};
            std::vector<VVariant> v;
            // No verb is passed because it appears only in the First/Last labels, which Add does
            // not show.
            if (!askRowValues(spec, t.noun, QString(), count, false, p, v)) {
                return false;
            }
            p.count = wholeOf(v[0]);
            // A place beyond the end is pulled back to the end: 99 in a list of five becomes 6.
            // The entry rule already keeps it above 0.
            p.position = std::min(wholeOf(v[1]), count + 1);
            return true;
        }
        case itemop::Delete:
            // The verb stays empty for media, which skips the dialog below; the range 2 to 2 then
            // gives the single work row 1.
            if (media) {
                // Only the second medium can go.
                p.first = p.last = 2;
                break;
            }
            spec.title = QStringLiteral("Delete ") + t.nouns;
            verb = QStringLiteral("delete");
            break;
        case itemop::Copy:
            spec.title = QStringLiteral("Copy ") + t.nouns;
            verb = QStringLiteral("copy");
            spec.items = {placeItem};
            break;
        case itemop::MoveInList:
            spec.title = QStringLiteral("Move ") + t.noun + QStringLiteral(" in list");
            verb = QStringLiteral("move in list");
            spec.items = {placeItem};
            break;
        case itemop::Stack: {
            const Description& d = curDesc();
            spec.title = QStringLiteral("Stack");
            verb = QStringLiteral("stack");
            // The stacking distance is offered as one wavelength in the user's length units,
            // rounded to six significant digits.
            spec.items = {
                placeItem,
                lengthItem(QStringLiteral("Stacking distance (") + d.LenUnitText + QLatin1Char(')'),
                           VVariant(FormatSigDigits(d.Wavelength * d.LenFactor, 6)))};
            break;
        }
        case itemop::Split:
            spec.title = QStringLiteral("Split");
            spec.prompt = QStringLiteral("*Enter 1 to split all into one-segment wires.");
            verb = QStringLiteral("split");
            spec.items = {wholeItem(QStringLiteral("*Number to split each into"), VVariant(1),
                                    QualBoundCode::AtLeastOne)};
            break;
        case itemop::ChangeHeightBy:
            spec.title = QStringLiteral("Change height (by)");
            verb = QStringLiteral("raise/lower");
            spec.items = {lengthItem(
                QStringLiteral("Height change (") + curDesc().LenUnitText + QLatin1Char(')'),
                VVariant())};
            break;
        default:
            return false;
    }
    // Deleting chosen rows needs no values, so no dialog appears here; DeleteCopyMoveRows still
    // asks for confirmation.
    if (!verb.isEmpty() && (!useChosen || !spec.items.empty())) {
        const bool withRange = !useChosen;
        // Split and change height start in the value they ask for.
        if (itemOp == itemop::Split || itemOp == itemop::ChangeHeightBy) {
            // Index 2 is the first item after First and Last; without a range the value itself is
            // item 0.
            spec.focusIndex = withRange ? 2 : 0;
        }
        std::vector<VVariant> v;
        if (!askRowValues(spec, t.noun, verb, count, withRange, p, v)) {
            return false;
        }
        // The indexes into v follow the order in which the items were listed above: the place
        // first, then the distance.
        if (itemOp == itemop::Stack) {
            p.position = std::min(wholeOf(v[0]), count + 1);
            p.value = static_cast<float>(v[1].toDouble());
        } else if (itemOp == itemop::Copy || itemOp == itemop::MoveInList) {
            p.position = std::min(wholeOf(v[0]), count + 1);
        } else if (itemOp == itemop::Split) {
            // The number of parts travels in the float value field, after being cut to a whole
            // number.
            p.value = static_cast<float>(wholeOf(v[0]));
        } else if (itemOp == itemop::ChangeHeightBy) {
            p.value = static_cast<float>(v[0].toDouble());
        }
    }
    p.workRows.clear();
    // Chosen rows may have gaps: rows 1 and 4 give first 2, last 5 and count 2. Code that uses
    // these parameters must go by workRows, since first to last would take in unchosen items.
    if (useChosen) {
        p.workRows = rows;
        p.first = rows.front() + 1;
        p.last = rows.back() + 1;
        p.count = static_cast<int32_t>(rows.size());
        return true;
    }
    // A range is contiguous: first 2 and last 4 give count 3 and work rows 1, 2 and 3.
    p.count = p.last - p.first + 1;
    for (int32_t r = p.first; r <= p.last; ++r) {
        p.workRows.push_back(r - 1);
    }
    return p.count > 0;
}

void AddItems(GridEditor& editor, int count, int position) {
    Description& d = curDesc();
    const QString& kind = editor.menuType();
    const int32_t n = editor.itemCount();
    // Clamping lets a caller pass any position; in a list of five, 0 becomes 1 and 50 becomes 6.
    position = std::clamp(position, 1, n + 1);
    InsertKindRows(d, kind, n, count, position);
    // Wires appended at the end renumber nothing. Two wires inserted at place 3 of five turn the
    // old wires 3 to 5 into 5 to 7, so references to them have to move along.
    if (isWires(editor) && position < n + 1) {
        int32_t changed = 0;
        UpdateObjWireRefs(d, wireref::Inserted, changed, {}, count, position, 1);
    }
    complete(editor, RowCommandCaption(itemop::Add, editor.texts()), QStringLiteral("AddItems"));
}

// Works on p.workRows through a reference, so changes to the row list reach the caller's
// parameters. Returns false, without completing, when there are no rows, the user cancels or the
// operation is not one of the three.
bool DeleteCopyMoveRows(int itemOp, GridEditor& editor, RowOpParams& p) {
    Description& d = curDesc();
    const QString& kind = editor.menuType();
    const int32_t n = editor.itemCount();
    const bool wires = isWires(editor);
    std::vector<int>& rows = p.workRows;
    if (rows.empty()) {
        return false;
    }
    int newCount = n;
    int32_t changed = 0;
    if (itemOp == itemop::Delete) {
        int selected = static_cast<int>(rows.size());
        int32_t kinds = 0;
        bool cancel = false;
        // The row list is passed along to the confirmation, so it is tested again for being empty
        // before anything is deleted.
        ConfirmDeleteRows(kind, n, editor.texts().itemName, rows, selected, kinds, cancel);
        if (cancel || rows.empty()) {
            return false;
        }
        DeleteKindRows(d, kind, n, &rows, 0, 0, newCount);
        if (wires) {
            UpdateObjWireRefs(d, wireref::Deleted, changed, rows, static_cast<int>(rows.size()), 0,
                              1);
        }
    } else if (itemOp == itemop::Copy) {
        // The question comes up only when something sits on the wires being copied, and before the
        // copy is made.
        bool copyAttached = false;
        if (wires && ObjKindsOnWires(d, rows) != 0) {
            copyAttached = MsgBox(MessageText(315), mb::YesNo | mb::Question,
                                  QStringLiteral("Copy Wires")) == mb::Yes;
        }
        CopyKindRows(d, kind, n, p.position, &rows, 0, 0, newCount, 1);
        if (wires) {
            const int k = static_cast<int>(rows.size());
            // With the attached items copied too, the references need replicating wherever the
            // copies go. Without them, only existing wires pushed down by the copies matter, so a
            // copy placed at the end needs no update.
            if (copyAttached) {
                UpdateObjWireRefs(d, wireref::Replicated, changed, rows, k, p.position, 1);
            } else if (p.position < n + 1) {
                UpdateObjWireRefs(d, wireref::Inserted, changed, {}, k, p.position, 1);
            }
        }
    } else if (itemOp == itemop::MoveInList) {
        // Copies go in at the place, then the originals (renumbered past the copies) go.
        const std::vector<int> before = rows;
        // The row numbers from before the copy are kept because the reference update at the end is
        // expressed in them.
        const int k = static_cast<int>(rows.size());
        CopyKindRows(d, kind, n, p.position, &rows, 0, 0, newCount, 1);
        std::vector<int> originals = rows;
        for (int& r : originals) {
            // Originals at or below the insertion place have been pushed down by k. Moving row 3
            // to place 2 puts its copy at row 1 and the original at row 4; moving row 0 to place 4
            // leaves the original at row 0. Without this shift the wrong rows would be deleted.
            if (r + 1 >= p.position) {
                r += k;
            }
        }
        // The list holds originals and copies at this point, so the deletion has to be given the
        // enlarged count, not n.
        int afterDelete = newCount;
        DeleteKindRows(d, kind, newCount, &originals, 0, 0, afterDelete);
        if (wires) {
            // The references are updated in one step as a move. Treating it as an insertion and a
            // deletion would take the items on the moved wires away with the originals.
            UpdateObjWireRefs(d, wireref::Moved, changed, before, k, p.position, 1);
        }
    } else {
        return false;
    }
    complete(editor, RowCommandCaption(itemOp, editor.texts()),
             QStringLiteral("DeleteCopyMoveRows"));
    return true;
}

// Asks for a range alone, so the list of further values comes back empty. first and last are
// written only when the dialog is accepted.
bool AskGroupRange(const GridEditor& editor, int32_t& first, int32_t& last) {
    const MenuTypeTexts& t = editor.texts();
    const QString nouns = t.noun + QLatin1Char('s');
    InputsSpec spec;
    spec.title = QStringLiteral("Group Modify ") + t.itemName + QLatin1Char('s');
    spec.prompt = QStringLiteral("Select ") + nouns + QStringLiteral(" to modify. To select non-") +
                  QStringLiteral("sequential ") + nouns +
                  QStringLiteral(", first make selection ") +
                  QStringLiteral("with buttons at left of grid, then select '") + t.itemName +
                  QStringLiteral(":Group Modify' from the menu.");
    spec.helpId = 67;
    RowOpParams p;
    std::vector<VVariant> none;
    if (!askRowValues(spec, t.noun, QStringLiteral("modify"), editor.itemCount(), true, p, none)) {
        return false;
    }
    first = p.first;
    last = p.last;
    return true;
}

// Returns true only when the rows were changed; false covers a cancelled dialog as well as an
// operation this code does not carry out.
bool RunRowCommand(int itemOp, GridEditor& editor, GridEnvironment& env,
                   const std::vector<int>& chosen) {
    const QByteArray letters = editor.menuType().toLatin1();
    // The undo record is written before the questions, while the description is still unchanged,
    // and so also when the user then cancels. The window letters go in as two codes: "LN" gives L
    // and N, "G" gives G and 0.
    env.WriteUndoTmp({1, letters.size() > 0 ? letters.at(0) : 0,
                      letters.size() > 1 ? letters.at(1) : 0, itemOp, 0, 0});
    RowOpParams p;
    if (!GetRowOpParams(itemOp, editor, p, chosen)) {
        return false;
    }
    if (itemOp == itemop::Add) {
        AddItems(editor, p.count, p.position);
        return true;
    }
    return DeleteCopyMoveRows(itemOp, editor, p);
}
