/*
 * Describes the report windows by kind and provides the caption, line-length and search helpers
 * for their text. The lookups scan one constant table and ignore the sign of the tag. The text
 * helpers work on their arguments alone, apart from the instance suffix added to a caption.
 */
#include "results/reportwindowinfo.h"

#include "model/reporttexts.h"

#include <QFileInfo>

#include <array>
#include <cstdlib>

namespace {

const std::array<ReportWindowInfo, 9>& table() {
    // Keep the array size equal to the number of rows: a spare element would have kind 0, and tag
    // 0 would then pass as a report window.
    static const std::array<ReportWindowInfo, 9> rows{{
        {104, QStringLiteral("frmCU"), QStringLiteral("Currents"), true, 37},
        {105, QStringLiteral("frmSD"), QStringLiteral("Source Data"), true, 141},
        {106, QStringLiteral("frmLD"), QStringLiteral("Load Data"), true, 87},
        {107, QStringLiteral("frmTA"), QStringLiteral("Far Field Data"), true, 51},
        {108, QStringLiteral("frmNF"), QStringLiteral("Near Field Data"), true, 102},
        {114, QStringLiteral("frmAN"), QStringLiteral("Pattern Analysis"), true, 45},
        {115, QStringLiteral("frmFSOutput"), QStringLiteral("Frequency Sweep Data"), false, 45},
        {118, QStringLiteral("frmPD"), QStringLiteral("Antenna Description"), false, 45},
        {kEngineOutputKind, QStringLiteral("frmEditor"), QString(), false, 45},
    }};
    return rows;
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

}  // namespace

bool IsReportWindow(int32_t tag) {
    const int32_t k = std::abs(tag);
    for (const ReportWindowInfo& r : table()) {
        if (r.kind == k) {
            return true;
        }
    }
    return false;
}

ReportWindowInfo reportWindowInfo(int32_t tag) {
    const int32_t k = std::abs(tag);
    for (const ReportWindowInfo& r : table()) {
        if (r.kind == k) {
            return r;
        }
    }
    ReportWindowInfo free;
    // Keeps the sign of the tag, whereas a table row carries the positive kind.
    free.kind = tag;
    return free;
}

bool HasProgramWideWindow(int32_t kind) {
    return IsReportWindow(kind) && std::abs(kind) != kEngineOutputKind;
}

int32_t LongestLineLength(const QString& text) {
    const QString crlf = QStringLiteral("\r\n");
    qsizetype longest = 0;
    qsizetype start = 0;
    // The <= lets an empty text, or one ending in CR LF, yield a last piece of length 0. For
    // "abc", CR LF, "de" the pieces measure 3 and 2, then start is 9, past the size of 7, and the
    // loop ends.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(crlf, start);
        if (end < 0) {
            end = text.size();
        }
        longest = std::max(longest, end - start);
        start = end + 2;
    }
    return static_cast<int32_t>(longest);
}

QString EditorCaption(const QString& title, bool showFileName, const QString& fileSpec,
                      const QString& programName) {
    QString caption;
    if (!title.isEmpty()) {
        caption = title;
    } else if (showFileName) {
        caption = fileSpec.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(fileSpec).fileName();
    } else {
        caption = programName;
    }
    return AddInstanceSuffix(caption);
}

int32_t FindInText(const QString& text, const QString& what, int32_t from, int32_t to,
                   int32_t flags) {
    // An empty search text would match at any position.
    if (what.isEmpty()) {
        return -1;
    }
    const Qt::CaseSensitivity cs =
        (flags & findflag::MatchCase) != 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The limit is exclusive and the whole match must fit before it: "cat" in "a cat" starts at 2
    // and ends at 5, so a limit of 4 gives -1. Later matches end even further on, so the search
    // can stop there.
    const qsizetype limit = std::min<qsizetype>(to, text.size());
    qsizetype pos = std::max<int32_t>(from, 0);
    while (pos <= limit) {
        pos = text.indexOf(what, pos, cs);
        if (pos < 0 || pos + what.size() > limit) {
            return -1;
        }
        if ((flags & findflag::WholeWord) == 0) {
            return static_cast<int32_t>(pos);
        }
        const qsizetype end = pos + what.size();
        // Neighbours are taken from the full text, even outside the searched range. In "reload
        // load" the match of "load" at 2 is rejected for the "e" before it, and the one at 7 is
        // accepted.
        const bool before = pos > 0 && isWordChar(text.at(pos - 1));
        const bool after = end < text.size() && isWordChar(text.at(end));
        if (!before && !after) {
            return static_cast<int32_t>(pos);
        }
        // Advances by one character, not by the match length, so overlapping candidates are tried
        // as well.
        ++pos;
    }
    return -1;
}
