#include "editors/rowcommands.h"

#include "common/dialogport.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/sessionlog.h"
#include "common/shellport.h"
#include "common/vvariant.h"
#include "model/itemtexts.h"
#include "model/rowops.h"
#include "model/wirerefs.h"

#include <algorithm>
#include <cmath>

namespace {

bool isWires(const GridEditor& e) {
    return e.menuType() == QLatin1String("G");
}

// One whole-number entry, above 0; asked again after a bad entry. False when cancelled.
bool askWhole(const QString& label, const QString& title, const QString& defaultText, int32_t& out,
              const QString& note = QString()) {
    const QString prompt = note.isEmpty() ? label : label + QLatin1Char('\n') + note;
    for (;;) {
        QString answer;
        if (!dialogs().inputBox(prompt, title, defaultText, answer)) {
            return false;
        }
        bool ok = false;
        const int v = answer.trimmed().toInt(&ok);
        if (ok && v > 0) {
            out = v;
            return true;
        }
        MsgBox(QStringLiteral("\"") + label + QStringLiteral("\" must be a whole number above 0."),
               mb::OKOnly | mb::Exclamation, QStringLiteral("Input Error"));
    }
}

// One number entry, not zero; asked again after a bad entry. False when cancelled.
bool askNonZero(const QString& label, const QString& title, const QString& defaultText,
                float& out) {
    for (;;) {
        QString answer;
        if (!dialogs().inputBox(label, title, defaultText, answer)) {
            return false;
        }
        double v = 0;
        if (ParseLocalNumber(answer.trimmed(), v) && v != 0 && std::isfinite(v) &&
            std::fabs(v) <= 3.0e38) {
            out = static_cast<float>(v);
            return true;
        }
        MsgBox(QStringLiteral("\"") + label + QStringLiteral("\" must be a number other than 0."),
               mb::OKOnly | mb::Exclamation, QStringLiteral("Input Error"));
    }
}

bool askRange(const QString& noun, const QString& verb, const QString& title, int32_t count,
              RowOpParams& p, const QString& prompt = QString()) {
    const QString lead = prompt.isEmpty() ? QString() : prompt + QStringLiteral("\n\n");
    for (;;) {
        int32_t first = 1;
        int32_t last = count;
        if (!askWhole(lead + QStringLiteral("First ") + noun + QStringLiteral(" to ") + verb, title,
                      QString::number(first), first) ||
            !askWhole(lead + QStringLiteral("Last ") + noun + QStringLiteral(" to ") + verb, title,
                      QString::number(last), last)) {
            return false;
        }
        VVariant f(first);
        VVariant l(last);
        bool ok = false;
        CheckFirstLast(f, l, count, ok, true);
        if (ok) {
            p.first = static_cast<int32_t>(f.toDouble());
            p.last = static_cast<int32_t>(l.toDouble());
            return true;
        }
    }
}

bool askPosition(const QString& noun, const QString& title, int32_t count, RowOpParams& p) {
    int32_t pos = count + 1;
    if (!askWhole(QStringLiteral("Place in list above ") + noun, title, QString::number(pos),
                  pos)) {
        return false;
    }
    p.position = std::min(pos, count + 1);
    return true;
}

// Wire numbers follow the rows (items on deleted wires go with them), then the completion.
void complete(GridEditor& editor, const QString& caption, const QString& callerPath) {
    ChangeMarks& m = editor.marks();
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

bool GetRowOpParams(int itemOp, const GridEditor& editor, RowOpParams& p,
                    const std::vector<int>& chosen) {
    const MenuTypeTexts& t = editor.texts();
    const int32_t count = editor.itemCount();
    p = RowOpParams{};
    p.last = count;
    p.position = count + 1;
    const bool media = editor.menuType() == QLatin1String("M");
    // Chosen rows stand in for the range: only the other values are asked.
    std::vector<int> rows;
    for (const int r : chosen) {
        if (r >= 0 && r < count && std::find(rows.begin(), rows.end(), r) == rows.end()) {
            rows.push_back(r);
        }
    }
    std::sort(rows.begin(), rows.end());
    const bool useChosen = !rows.empty() && !media && itemOp != itemop::Add;
    auto range = [&](const QString& verb, const QString& title) {
        return useChosen || askRange(t.noun, verb, title, count, p);
    };
    switch (itemOp) {
        case itemop::Add: {
            const QString title = QStringLiteral("Add ") + t.nouns;
            if (media) {
                if (MsgBox(QStringLiteral("Add second ground medium?"), mb::OKCancel | mb::Question,
                           title) != mb::OK) {
                    return false;
                }
                p.count = 1;
                return true;
            }
            int32_t n = 1;
            if (!askWhole(QStringLiteral("Number of ") + t.noun + QStringLiteral("s to add"), title,
                          QString(), n) ||
                !askPosition(t.noun, title, count, p)) {
                return false;
            }
            p.count = n;
            return true;
        }
        case itemop::Delete:
            if (media) {
                // Only the second medium can go.
                p.first = p.last = 2;
            } else if (!range(QStringLiteral("delete"), QStringLiteral("Delete ") + t.nouns)) {
                return false;
            }
            break;
        case itemop::Copy: {
            const QString title = QStringLiteral("Copy ") + t.nouns;
            if (!range(QStringLiteral("copy"), title) || !askPosition(t.noun, title, count, p)) {
                return false;
            }
            break;
        }
        case itemop::MoveInList: {
            const QString title = QStringLiteral("Move ") + t.noun + QStringLiteral(" in list");
            if (!range(QStringLiteral("move in list"), title) ||
                !askPosition(t.noun, title, count, p)) {
                return false;
            }
            break;
        }
        case itemop::Stack: {
            const QString title = QStringLiteral("Stack");
            const Description& d = curDesc();
            if (!range(QStringLiteral("stack"), title) || !askPosition(t.noun, title, count, p) ||
                !askNonZero(
                    QStringLiteral("Stacking distance (") + d.LenUnitText + QLatin1Char(')'), title,
                    FormatSigDigits(d.Wavelength * d.LenFactor, 6), p.value)) {
                return false;
            }
            break;
        }
        case itemop::Split: {
            const QString title = QStringLiteral("Split");
            int32_t pieces = 1;
            if (!range(QStringLiteral("split"), title) ||
                !askWhole(QStringLiteral("*Number to split each into"), title, QString(), pieces,
                          QStringLiteral("*Enter 1 to split all into one-segment wires."))) {
                return false;
            }
            p.value = static_cast<float>(pieces);
            break;
        }
        case itemop::ChangeHeightBy: {
            const QString title = QStringLiteral("Change height (by)");
            if (!range(QStringLiteral("raise/lower"), title) ||
                !askNonZero(
                    QStringLiteral("Height change (") + curDesc().LenUnitText + QLatin1Char(')'),
                    title, QString(), p.value)) {
                return false;
            }
            break;
        }
        default:
            return false;
    }
    p.workRows.clear();
    if (useChosen) {
        p.workRows = rows;
        p.first = rows.front() + 1;
        p.last = rows.back() + 1;
        p.count = static_cast<int32_t>(rows.size());
        return true;
    }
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
    position = std::clamp(position, 1, n + 1);
    InsertKindRows(d, kind, n, count, position);
    if (isWires(editor) && position < n + 1) {
        int32_t changed = 0;
        UpdateObjWireRefs(d, wireref::Inserted, changed, {}, count, position, 1);
    }
    complete(editor, RowCommandCaption(itemop::Add, editor.texts()), QStringLiteral("AddItems"));
}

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
        bool copyAttached = false;
        if (wires && ObjKindsOnWires(d, rows) != 0) {
            copyAttached = MsgBox(MessageText(315), mb::YesNo | mb::Question,
                                  QStringLiteral("Copy Wires")) == mb::Yes;
        }
        CopyKindRows(d, kind, n, p.position, &rows, 0, 0, newCount, 1);
        if (wires) {
            const int k = static_cast<int>(rows.size());
            if (copyAttached) {
                UpdateObjWireRefs(d, wireref::Replicated, changed, rows, k, p.position, 1);
            } else if (p.position < n + 1) {
                UpdateObjWireRefs(d, wireref::Inserted, changed, {}, k, p.position, 1);
            }
        }
    } else if (itemOp == itemop::MoveInList) {
        // Copies go in at the place, then the originals (renumbered past the copies) go.
        const std::vector<int> before = rows;
        const int k = static_cast<int>(rows.size());
        CopyKindRows(d, kind, n, p.position, &rows, 0, 0, newCount, 1);
        std::vector<int> originals = rows;
        for (int& r : originals) {
            if (r + 1 >= p.position) {
                r += k;
            }
        }
        int afterDelete = newCount;
        DeleteKindRows(d, kind, newCount, &originals, 0, 0, afterDelete);
        if (wires) {
            UpdateObjWireRefs(d, wireref::Moved, changed, before, k, p.position, 1);
        }
    } else {
        return false;
    }
    complete(editor, RowCommandCaption(itemOp, editor.texts()),
             QStringLiteral("DeleteCopyMoveRows"));
    if (changed != 0) {
        // Items went with their wires (or were copied along): their rows count them anew.
        shell().RefreshCCGrid();
    }
    return true;
}

bool AskGroupRange(const GridEditor& editor, int32_t& first, int32_t& last) {
    const MenuTypeTexts& t = editor.texts();
    const QString nouns = t.noun + QLatin1Char('s');
    const QString prompt =
        QStringLiteral("Select ") + nouns + QStringLiteral(" to modify. To select non-") +
        QStringLiteral("sequential ") + nouns + QStringLiteral(", first make selection ") +
        QStringLiteral("with buttons at left of grid, then select '") + t.itemName +
        QStringLiteral(":Group Modify' from the menu.");
    RowOpParams p;
    if (!askRange(t.noun, QStringLiteral("modify"),
                  QStringLiteral("Group Modify ") + t.itemName + QLatin1Char('s'),
                  editor.itemCount(), p, prompt)) {
        return false;
    }
    first = p.first;
    last = p.last;
    return true;
}

bool RunRowCommand(int itemOp, GridEditor& editor, GridEnvironment& env,
                   const std::vector<int>& chosen) {
    const QByteArray letters = editor.menuType().toLatin1();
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
