/*
 * Scans the item ends of a description for negative wire fields, which name virtual segments, and
 * turns them into a user table, a next free number, an under-use check and a text listing.
 * noteUsers collects the ends and usedNumbers reduces them to sorted distinct numbers;
 * ListVirtSegUsers and NextFreeVirtSeg build on both, while the check and the listing read the
 * finished table. The one piece of shared state is the list-window handler, which must be set
 * before ShowVirtSegConnections can display anything.
 */
#include "model/virtsegusers.h"

#include "common/vbconv.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One item end on a virtual segment; seg holds the number already turned positive.
struct User {
    int32_t seg, type, item, end;
};

// Walks types, then items, then ends, and so fixes the order of discovery that the table keeps.
std::vector<User> noteUsers(const Description& d) {
    std::vector<User> users;
    if (!d.ObjPos.isAllocated()) {
        return users;
    }
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        if (t == objtype::Source && d.SourceKind == 1) {
            continue;
        }
        const int count = std::min(ObjectCount(t, d.DescRecord), d.ObjPos.UBound(4));
        const int ends = ObjectEndCount(t, true);
        for (int item = 1; item <= count; ++item) {
            for (int e = 1; e <= ends; ++e) {
                const float f = d.ObjPos(t, objfield::Wire, e, item);
                // Fields of 0 or more name no virtual segment. The other two tests keep CLng and
                // the later -w inside 32 bits.
                if (!std::isfinite(f) || f <= -2.0e9f || f >= 0.0f) {
                    continue;
                }
                const int32_t w = CLng(f);
                // A fraction such as -0.3 rounds to 0 and is dropped here.
                if (w < 0) {
                    users.push_back({-w, t, item, e});
                }
            }
        }
    }
    return users;
}

// Sorting comes first because unique removes equal neighbours: 7, 2, 7 becomes 2, 7.
std::vector<int32_t> usedNumbers(const std::vector<User>& users) {
    std::vector<int32_t> numbers;
    numbers.reserve(users.size());
    for (const User& u : users) {
        numbers.push_back(u.seg);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

ShowListHandler& showListHandler() {
    static ShowListHandler handler;
    return handler;
}

}  // namespace

void ListVirtSegUsers(const Description& d, VArray<int32_t, 3>& users, int32_t& count,
                      int32_t& most) {
    most = 0;
    count = 0;
    const std::vector<User> noted = noteUsers(d);
    if (noted.empty()) {
        return;
    }
    const std::vector<int32_t> numbers = usedNumbers(noted);
    count = static_cast<int32_t>(numbers.size());
    users.ReDim(1, 4, 1, count, 0, 10);
    for (const User& u : noted) {
        // The search finds an exact match, since numbers was built from these same users. With
        // numbers 2, 5, 7, segment 5 gets k = 2.
        const int k = static_cast<int>(std::lower_bound(numbers.begin(), numbers.end(), u.seg) -
                                       numbers.begin() + 1);
        // Slot 0 keeps counting past ten while the detail slots stop there, so 12 users give a
        // count of 12 and ten recorded entries.
        const int32_t n = ++users(1, k, 0);
        if (n <= 10) {
            users(1, k, n) = u.seg;
            users(2, k, n) = u.type;
            users(3, k, n) = u.item;
            users(4, k, n) = u.end;
            most = std::max(most, n);
        }
    }
}

// Walks the sorted numbers and stops at the first gap: start 1 with 1, 2, 4 in use moves the
// candidate to 2, then 3, and returns 3 on meeting 4. Numbers below start change nothing.
int32_t NextFreeVirtSeg(const Description& d, int32_t start) {
    const std::vector<int32_t> numbers = usedNumbers(noteUsers(d));
    int32_t candidate = start;
    for (int32_t used : numbers) {
        if (candidate < used) {
            return candidate;
        }
        if (used >= candidate) {
            candidate = used + 1;
        }
    }
    return numbers.empty() ? start : std::max(start, numbers.back() + 1);
}

bool AnyVirtSegUnderUsed(const Description& d) {
    VArray<int32_t, 3> users;
    int32_t count = 0;
    int32_t most = 0;
    ListVirtSegUsers(d, users, count, most);
    for (int k = 1; k <= count; ++k) {
        if (users(1, k, 0) < 2) {
            return true;
        }
    }
    return false;
}

QString VirtSegKindTag(int t) {
    switch (t) {
        case 1:
            return QStringLiteral("Src");
        case 2:
            return QStringLiteral("Load");
        case 3:
            return QStringLiteral("TL");
        case 4:
            return QStringLiteral("Xfmr");
        case 5:
            return QStringLiteral("LNet");
        case 6:
            return QStringLiteral("YNet");
        default:
            return QString();
    }
}

QList<QStringList> VirtSegConnectionCells(const Description& d) {
    VArray<int32_t, 3> users;
    int32_t count = 0;
    int32_t most = 0;
    ListVirtSegUsers(d, users, count, most);
    if (count == 0) {
        return {QStringList{QStringLiteral("No virtual segments defined.")}};
    }
    QList<QStringList> rows;
    for (int k = 1; k <= count; ++k) {
        QStringList row;
        // Slot 1 is filled for each listed segment, because a number gets a row through having a
        // user.
        row << QStringLiteral("V%1:").arg(users(1, k, 1));
        const int recorded = std::min<int32_t>(users(1, k, 0), 10);
        for (int u = 1; u <= most; ++u) {
            // Empty cells pad the shorter rows to the width of the fullest one.
            if (u > recorded) {
                row << QString();
                continue;
            }
            const int t = users(2, k, u);
            QString cell = VirtSegKindTag(t) + QString::number(users(3, k, u));
            if (ObjectEndCount(t, false) == 2) {
                cell += QLatin1Char('-') + QString::number(users(4, k, u));
            }
            row << cell;
        }
        rows << row;
    }
    return rows;
}

void ShowVirtSegConnections(const Description& d) {
    const QList<QStringList> cells = VirtSegConnectionCells(d);
    // Calling an empty std::function would throw, so the handler is tested first.
    if (showListHandler()) {
        showListHandler()(cells, QStringLiteral("Virtual Segment Connections"),
                          QStringLiteral("frmVirtSegInfo"));
    }
}

void setShowListHandler(ShowListHandler handler) {
    showListHandler() = std::move(handler);
}
