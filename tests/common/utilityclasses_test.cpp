/*
 * Checks small helpers that share no data: splitting text into fields, sorting arrays, choosing
 * axis steps, and opening help pages. The first three are called directly and judged by their
 * results, mostly from tables of cases. The help tests instead register a recording viewer and a
 * scripted dialog through global setters, call ShowHelp and look at what was recorded. Those
 * setters receive the addresses of local objects, so the registration has to be undone before the
 * test ends.
 */
#include "common/axisstep.h"
#include "common/helpcaller.h"
#include "common/scripteddialogport.h"
#include "common/sorter.h"
#include "common/stringsplitter.h"
#include "platform/helpviewer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// Fields are stored from index 1, so the copy runs from 1 to count. The final true lets SplitText
// resize the array to suit the text.
QStringList split(const QString& text, char delimiter, bool blankMode) {
    VArray<QString, 1> parts;
    int count = -1;
    StringSplitter().SplitText(text, QLatin1Char(delimiter), blankMode, parts, count, true);
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << parts(i);
    return out;
}

TEST(StringSplitter, Fields) {
    struct Case {
        const char* text;
        char delimiter;
        bool blankMode;
        QStringList fields;
    };
    // With a blank as delimiter, leading blanks vanish and a run counts once, but a trailing blank
    // still opens an empty last field. With a comma, each one counts, so "x,,y" has an empty
    // middle field and blanks stay in the text. Blank mode lets blanks and tabs separate as well,
    // and blanks around a comma merge with it: "1.0 , 2.0" gives two fields. Empty text gives
    // none.
    const Case cases[] = {
        {"a  b", ' ', false, {"a", "b"}},
        {"a b ", ' ', false, {"a", "b", ""}},
        {"  a b", ' ', false, {"a", "b"}},
        {"x,,y", ',', false, {"x", "", "y"}},
        {"a,b,", ',', false, {"a", "b", ""}},
        {" a , b", ',', false, {" a ", " b"}},
        {"1.0   2.0,3.0", ',', true, {"1.0", "2.0", "3.0"}},
        {"1.0\t2.0\t3.0", ',', true, {"1.0", "2.0", "3.0"}},
        {"1.0 , 2.0", ',', true, {"1.0", "2.0"}},
        {"  GW 1  5 ", ' ', true, {"GW", "1", "5", ""}},
        {"", ',', true, {}},
        {"single", ',', false, {"single"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split(QString::fromLatin1(c.text), c.delimiter, c.blankMode), c.fields)
            << '"' << c.text << '"';
    }
}

TEST(StringSplitter, GrowAndFixedArrays) {
    VArray<QString, 1> parts(1, 3);
    int count = 0;
    // With the final false the array keeps its bounds 1 to 3, so the fourth field is dropped and
    // count stops at 3.
    StringSplitter().SplitText(QStringLiteral("1,2,3,4"), QLatin1Char(','), false, parts, count,
                               false);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(parts(3), "3");
    // Growing past 50 fields, then cut to the count.
    QStringList many;
    for (int i = 0; i < 120; ++i)
        many << QString::number(i);
    VArray<QString, 1> grown;
    StringSplitter().SplitText(many.join(QLatin1Char(',')), QLatin1Char(','), false, grown, count,
                               true);
    EXPECT_EQ(count, 120);
    EXPECT_EQ(grown.UBound(), 120);
    EXPECT_EQ(grown(120), "119");
    // Empty text leaves one element in the array although count is 0, so callers must go by count
    // and not by UBound.
    StringSplitter().SplitText(QString(), QLatin1Char(','), false, grown, count, true);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(grown.UBound(), 1);
}

TEST(Sorter, Sorts) {
    const std::vector<int> input = {5, -3, 9, 9, 0, 12, -3, 7, 1, 4, 4, 100, -50};
    std::vector<int> expected = input;
    std::sort(expected.begin(), expected.end());
    for (int which = 0; which < 2; ++which) {
        // Bounds 3 to 15 for the 13 values: a sort that assumed a first index of 0 or 1 would step
        // outside the array.
        VArray<int32_t, 1> a(3, 3 + static_cast<int>(input.size()) - 1);
        for (std::size_t i = 0; i < input.size(); ++i)
            a(3 + static_cast<int>(i)) = input[i];
        which == 0 ? Sorter().ShellSortLng(a) : Sorter().BubbleSortLng(a);
        for (std::size_t i = 0; i < input.size(); ++i) {
            EXPECT_EQ(a(3 + static_cast<int>(i)), expected[i]) << which;
        }
    }
    std::vector<int32_t> coll = {5, 3, 5, 1, 3};
    // Sorts in place and drops repeats, so the vector shrinks from five items to three.
    Sorter().SortUniqueColl(coll);
    EXPECT_EQ(coll, (std::vector<int32_t>{1, 3, 5}));
    std::vector<int32_t> one = {4};
    Sorter().SortUniqueColl(one);
    EXPECT_EQ(one, (std::vector<int32_t>{4}));
}

TEST(Sorter, SortColsByRowIsStable) {
    VArray<int32_t, 2> a(1, 2, 1, 4);
    // Columns 1 and 3 share the key 3. Ordering by key gives columns 2, 4, 1, 3, and a stable sort
    // has to keep 1 ahead of 3.
    const int keys[] = {3, 1, 3, 2};
    for (int c = 1; c <= 4; ++c) {
        a(1, c) = keys[c - 1];
        a(2, c) = c;  // original column
    }
    VArray<int32_t, 2> untouched = a;
    // Row 5 lies outside the rows 1 to 2; the call must then leave the array as it is.
    Sorter().SortColsByRow(5, untouched);
    EXPECT_TRUE(untouched == a);
    Sorter().SortColsByRow(1, a);
    const int order[] = {2, 4, 1, 3};
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(a(2, c), order[c - 1]);
    }
}

TEST(AxisStep, GridSteps) {
    struct Case {
        float range;
        int divisions;
        float step;
    };
    // The raw step, range / divisions, goes up to the next 1, 2 or 5 times a power of ten: 100 / 4
    // = 25 gives 50, 100 / 7 = 14.3 gives 20. A slight excess is tolerated, so 10.01 stays at 10
    // and does not jump to 20.
    const Case cases[] = {{100, 10, 10}, {100, 4, 50},    {100, 3, 50}, {100, 7, 20},
                          {1, 1, 1},     {10.01f, 1, 10}, {360, 8, 50}, {0.3f, 3, 0.1f}};
    for (const Case& c : cases) {
        float s1 = 0;
        float s2 = 0;
        // The same division count is passed for both axes, so the two steps must come out equal.
        AxisStep().GetGridSteps(c.range, c.divisions, c.divisions, s1, s2);
        EXPECT_FLOAT_EQ(s1, c.step) << c.range << "/" << c.divisions;
        EXPECT_EQ(s1, s2);
    }
    // The exponent is rounded down: 999.9 gives 2, and 0.05, being 5 times 10 to the power -2,
    // gives -2. An exact 1000 must give 3, which a logarithm falling just short of 3 would miss.
    const std::pair<float, int> decades[] = {
        {1000, 3}, {999.9f, 2}, {0.05f, -2}, {1, 0}, {9.99f, 0}};
    for (const auto& [x, e] : decades) {
        int got = 99;
        AxisStep().DecadeExponent(x, got);
        EXPECT_EQ(got, e) << x;
    }
}

// Joins path and anchor with "#" even when the anchor is empty, which is why the expected pages
// without an anchor still end in "#". Returning true reports the page as shown.
class RecordingViewer : public HelpViewer {
public:
    bool showPage(const QString& path, const QString& anchor) override {
        pages << path + QLatin1Char('#') + anchor;
        return true;
    }
    QStringList pages;
};

// A request always lands on a page that exists: its own, or the contents page.
TEST(HelpCaller, TopicKinds) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("help")));
    const QString help = dir.path() + QStringLiteral("/help/");
    // Only these two pages exist, so a topic that leads to another page must fall back to
    // index.html. Opening for writing is enough to create them.
    for (const char* page : {"index.html", "wires.html"}) {
        QFile f(help + QLatin1String(page));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // No such file is created: the pages are found in the help folder beside this path.
    const QString helpFile = dir.path() + QStringLiteral("/QXW70.chm");
    struct Case {
        VVariant topic;
        QString page;
    };
    // A topic may be a context number or a page name, each with or without an anchor.
    // "../help/wires.html" would reach an existing page, yet it goes to the contents because it is
    // a path and not a plain page name. Empty and fractional topics go there too.
    const Case cases[] = {
        {VVariant(int32_t(182)), QStringLiteral("wires.html#")},
        {VVariant(int16_t(136)), QStringLiteral("wires.html#segment-check")},
        {VVariant(int32_t(176)), QStringLiteral("index.html#")},   // its page is missing
        {VVariant(int32_t(1234)), QStringLiteral("index.html#")},  // no such context
        {VVariant(QStringLiteral("wires.html")), QStringLiteral("wires.html#")},
        {VVariant(QStringLiteral("wires.html#insulation")),
         QStringLiteral("wires.html#insulation")},
        {VVariant(QStringLiteral("../help/wires.html")), QStringLiteral("index.html#")},
        {VVariant(QStringLiteral("nothere.html#x")), QStringLiteral("index.html#")},
        {VVariant(), QStringLiteral("index.html#")},
        {VVariant(2.5), QStringLiteral("index.html#")},
    };
    RecordingViewer viewer;
    setHelpViewer(&viewer);
    for (const Case& c : cases) {
        // Emptied before the request so that the comparison also catches a second page opened for
        // one topic.
        viewer.pages.clear();
        HelpCaller().ShowHelp(helpFile, c.topic);
        EXPECT_EQ(viewer.pages, QStringList{help + c.page}) << c.page.toStdString();
    }
    // The viewer is a local object; leaving it registered would keep a dangling pointer for later
    // tests.
    setHelpViewer(nullptr);
}

// Without the manual the user is told where it was looked for, and nothing opens.
TEST(HelpCaller, MissingManualIsTold) {
    QTemporaryDir dir;
    ScriptedDialogPort dialogs;
    setDialogPort(&dialogs);
    RecordingViewer viewer;
    setHelpViewer(&viewer);
    HelpCaller().ShowHelp(dir.path() + QStringLiteral("/QXW70.chm"), VVariant(int32_t(182)));
    setHelpViewer(nullptr);
    setDialogPort(nullptr);
    EXPECT_TRUE(viewer.pages.isEmpty());
    // An assertion, not an expectation, because the next line reads element 0 and must not run on
    // an empty list.
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_TRUE(dialogs.asked()[0].prompt.contains(dir.path() + QStringLiteral("/help/")));
}

}  // namespace
