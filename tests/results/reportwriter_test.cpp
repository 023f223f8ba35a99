/*
 * These tests check the formatting of text reports and the path they take to a window or a file.
 * The first tests call the row, label and head builders directly and compare exact strings. The
 * later ones run whole reports, which gather lines in one shared report buffer and then hand the
 * text to the report window port or write it to the sweep data file. The port is replaced by a
 * recorder, so a test can look at the text, the busy pointer calls and the range questions
 * afterwards. The decimal separator, the buffer and the current description are shared state, so
 * what a test sets there governs the calls that follow.
 */
#include "reportfixture.h"

#include "common/vberror.h"
#include "model/reporttexts.h"
#include "model/upkeep.h"
#include "portfakes.h"
#include "results/reportwriter.h"
#include "state/patternlayout.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Records what the writer hands to the text window.
class RecordingWindows : public ReportWindowPortStub {
public:
    void ShowReportWindow(int32_t kind, bool delimited, const QString& text,
                          int32_t longestLine) override {
        shown.push_back({kind, delimited, text, longestLine});
    }
    // The position is filled in whether or not the window is open; only the return value tells the
    // caller that, by comparing the name with openWindow.
    bool reportWindowPos(const QString& name, int32_t& left, int32_t& top) override {
        left = 100;
        top = 200;
        return name == openWindow;
    }
    void setBusyPointer(bool busy) override { busyCalls.push_back(busy); }
    // The range is filled in even when the answer is a cancel, so a caller that ignores the
    // cancelled flag would go on with plausible values from 10 to 20.
    void GetTableRange(QString& sliceType, bool& cancelled, float& start, float& stop) override {
        ++rangeAsked;
        cancelled = cancelRange;
        sliceType = "E";
        start = 10;
        stop = 20;
    }
    struct Shown {
        int32_t kind;
        bool delimited;
        QString text;
        int32_t longest;
    };
    std::vector<Shown> shown;
    std::vector<bool> busyCalls;
    QString openWindow;
    bool cancelRange = false;
    int rangeAsked = 0;
};

// A file that cannot be opened yields a marker text instead of an empty string, so a failed
// comparison tells a missing file from an empty one.
QString readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return QStringLiteral("<missing>");
    }
    return QString::fromUtf8(f.readAll());
}

using ReportWriter = ReportFixture;

TEST_F(ReportWriter, FixedColumnsRowPlacesTextsByAlignment) {
    struct Case {
        QStringList texts;
        std::vector<int32_t> positions;
        QString align;
        int32_t origin;
        QString expected;
    };
    // Positions are columns counted from the origin: with origin 15, position 16 is column 2,
    // hence one blank before "a". Centring puts the 8 characters of "Currents" at 40 - 4 = column
    // 36, after 35 blanks. In "LRX" the right-aligned "bb" ends at 8 and so starts one column
    // before that position; X reuses this shift, and "c" lands in column 11 instead of 12. A
    // single letter serves all the texts of a row.
    const Case cases[] = {
        {{"ab", "c"}, {1, 2}, "L", 1, "abc"},            // collision: follows directly
        {{"ab", "c"}, {1, 5}, "L", 1, "ab  c"},          //
        {{"abc", "xy"}, {5, 10}, "R", 1, "  abc   xy"},  // right-aligned: ends at column
        {{"Currents"}, {40}, "C", 1, QString(35, ' ') + "Currents"},
        {{"a", "b"}, {16, 27}, "L", 15, " a" + QString(10, ' ') + "b"},
        {{"a", "bb", "c"}, {3, 8, 12}, "LRX", 1, "  a   bb  c"},  // X keeps R's offset
        {{"a", "b"}, {1}, "L", 1, ""},                            // too few positions
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixedColumnsRow(c.texts, c.positions, c.align, c.origin), c.expected)
            << c.texts.join("|").toStdString();
    }
}

TEST_F(ReportWriter, DelimitedRowQuotesByMode) {
    // The four texts cover a word with outer blanks, a plain number, a number with exponent and an
    // empty text. NonNumeric quotes the empty one too, as it is not a number.
    const QStringList t = {" Open ", "1.5", "-2E-03", ""};
    EXPECT_EQ(DelimitedRow(t, quotemode::NonNumeric, true, false), R"("Open",1.5,-2E-03,"")");
    // The last argument adds a closing comma. The comma that ends the FirstOnly, SecondOnly and
    // None rows is something else: the separator before the empty fourth text.
    EXPECT_EQ(DelimitedRow(t, quotemode::All, true, true), R"("Open","1.5","-2E-03","",)");
    EXPECT_EQ(DelimitedRow(t, quotemode::FirstOnly, true, false), R"("Open",1.5,-2E-03,)");
    EXPECT_EQ(DelimitedRow(t, quotemode::SecondOnly, false, false), R"( Open ,"1.5",-2E-03,)");
    EXPECT_EQ(DelimitedRow(t, quotemode::None, true, false), "Open,1.5,-2E-03,");
    // Inner quotes are not escaped.
    EXPECT_EQ(DelimitedRow({"a\"b"}, quotemode::All, true, false), "\"a\"b\"");
    // With the comma as local separator a dot number is still a number.
    setDecimalDelim(QLatin1Char(','));
    EXPECT_EQ(DelimitedRow({"0.25", "x"}, quotemode::NonNumeric, true, false), "0.25,\"x\"");
}

// In fixed text the fourth argument picks the separator: 0 a blank, 1 an equals sign, 2 a colon,
// and the unknown code 7 gives an empty result. Delimited text uses a comma whatever that code is.
// An empty value drops the separator as well, so no stray blank or comma follows the label.
TEST_F(ReportWriter, LabelValueTextSeparators) {
    EXPECT_EQ(LabelValueText("Max", "3", false, 0, 0), "Max 3");
    EXPECT_EQ(LabelValueText("Max", "", false, 0, 0), "Max");
    EXPECT_EQ(LabelValueText("Max", "3", false, 1, 0), "Max = 3");
    EXPECT_EQ(LabelValueText("Max", "3", false, 2, 0), "Max: 3");
    EXPECT_EQ(LabelValueText("Max", "3", false, 7, 0), "");
    EXPECT_EQ(LabelValueText(" Max ", "3", true, 1, quotemode::NonNumeric), "\"Max\",3");
    EXPECT_EQ(LabelValueText("Max", "", true, 1, quotemode::All), "\"Max\"");
}

TEST_F(ReportWriter, BufferGrowsAndTracksLongestLine) {
    ResetReportBuffer(kReportBufferStep);
    AddReportLine(QString(), true);
    EXPECT_EQ(ReportBuffer().longestLine, 0);
    // Positions count from 1, so an empty line moves the next one to 1 + 2 = 3 for its CR LF. The
    // line end does not count towards longestLine.
    EXPECT_EQ(ReportBuffer().nextPos, 3);
    const QString longLine(70000, 'x');
    AddReportLine(longLine, true);
    // One line of 70000 characters needs more than one extra step, so the buffer must grow by as
    // many steps as the line requires, not by one per call.
    EXPECT_EQ(ReportBuffer().capacity, 3 * kReportBufferStep);
    EXPECT_EQ(ReportBuffer().longestLine, 70000);
    AddReportLine("tail   ", false);
    // The last line was added without a line end, and its trailing blanks are gone from the text.
    EXPECT_EQ(ReportBufferText(), "\r\n" + longLine + "\r\ntail");
    ResetReportBuffer(0);
}

TEST_F(ReportWriter, SectionAndSliceHeadsInBothLayoutsAndSeparators) {
    // Fixed text shows numbers with the local separator, so its expected strings change with the
    // loop.
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        setDecimalDelim(sep);
        const QString loc = sep == ',' ? "14,25" : "14.25";
        auto fixed = build([] {
            AddSectionHead("TITLE", 14.25f, false, 3, 2, "extra");
            AddSliceHead(false, "A", 12.5f, false, false, 0, 1, 0);
            AddSliceHead(false, "E", 90, true, false, 0, 0, 3);
            return ReportBufferText();
        });
        const QString slice = sep == ',' ? "12,5" : "12.5";
        EXPECT_EQ(fixed, (QStringList{"", "  TITLE", "", "extra", "Frequency = " + loc + " MHz", "",
                                      "", "Azimuth Pattern   Elevation angle = " + slice + " deg.",
                                      "   Elevation Pattern   Azimuth bearing = 90 deg."}));
        auto delimited = build([] {
            AddSectionHead("TITLE", 14.25f, true, 3, 2, "extra");
            AddSliceHead(false, "A", 12.5f, false, true, 0, 1, 0);
            return ReportBufferText();
        });
        // The expected numbers keep the point under both separators, since a decimal comma would
        // split the field in two. The layout arguments 3, 2 and 1 are passed as for fixed text but
        // yield no blank lines or indents here.
        EXPECT_EQ(delimited, (QStringList{"\"TITLE\"", "\"extra\"", "\"Frequency (MHz):\",14.25",
                                          "\"Azimuth Pattern   Elevation angle (deg):\",12.5"}));
    }
    setDecimalDelim(QLatin1Char('.'));
    // With the first argument true, the value 2 is a height instead of an angle, and the 1000 is
    // shown as the distance.
    auto gw = build([] {
        AddSliceHead(true, "A", 2, false, false, 1000, 0, 0);
        AddSliceHead(true, "A", 2, false, true, 1000, 0, 0);
        return ReportBufferText();
    });
    EXPECT_EQ(gw, (QStringList{"Azimuth Pattern   Distance = 1000 m  Height = 2 m",
                               "\"Azimuth Pattern   Distance:\",1000,\"Height(m):\",2"}));
}

TEST_F(ReportWriter, HeadOfBothLayouts) {
    startValues().PgmName = "Velmora";
    curDesc().DescRecord.Title = "  Dipole";
    int32_t longest = 0;
    // The marker makes the head take its title from the current description, set just above.
    const QStringList fixed = lines(ReportHead(false, kCurrentTitleMarker, longest));
    ASSERT_EQ(fixed.size(), 4);
    EXPECT_EQ(fixed[0], QString(22, ' ') + PgmTitle(false));
    EXPECT_EQ(fixed[1], "");
    // The 8 characters of the title and 22 blanks fill 30 columns, and 15 more blanks come before
    // the rest of the line.
    EXPECT_TRUE(fixed[2].startsWith("  Dipole" + QString(22 + 15, ' '))) << fixed[2].toStdString();
    EXPECT_EQ(fixed[3], "");
    EXPECT_EQ(longest, std::max(fixed[0].size(), fixed[2].size()));
    const QStringList delimited = lines(ReportHead(true, kCurrentTitleMarker, longest));
    ASSERT_EQ(delimited.size(), 2);
    EXPECT_EQ(delimited[0], "\"" + PgmTitle(false) + "\"");
    EXPECT_TRUE(delimited[1].startsWith("\"Dipole\",\"")) << delimited[1].toStdString();
    // Six quotes mean three quoted fields: the trimmed title and two more whose contents are left
    // open.
    EXPECT_EQ(delimited[1].count('"'), 6);
}

TEST_F(ReportWriter, WindowGetsHeadAndBodyWithLongestLine) {
    RecordingWindows windows;
    setReportWindowPort(&windows);
    makeWires({1});
    setCurrents({{0.5f, 0}});
    ReportCurrents(0, false);
    ASSERT_EQ(windows.shown.size(), 1u);
    const auto& s = windows.shown[0];
    EXPECT_EQ(s.kind, reportkind::Currents);
    EXPECT_FALSE(s.delimited);
    const QStringList l = lines(s.text);
    EXPECT_EQ(l[4], "         --------------- CURRENT DATA ---------------");
    // The longest line is counted again over head and body together, because the window must get
    // the maximum of both and not that of the body alone.
    int32_t longest = 0;
    for (const QString& x : l) {
        longest = std::max<int32_t>(longest, static_cast<int32_t>(x.size()));
    }
    EXPECT_EQ(s.longest, longest);
    // The buffer is emptied after every report.
    EXPECT_EQ(ReportBuffer().capacity, 0);

    // Kind 115 has no body: the head alone; any other unknown kind the same.
    ReportFreqSweep();
    ASSERT_EQ(windows.shown.size(), 2u);
    EXPECT_EQ(windows.shown[1].kind, reportkind::SweepData);
    EXPECT_EQ(lines(windows.shown[1].text).size(), 4);
}

TEST_F(ReportWriter, SweepDataFileStartsWithHeadAndAppendsBodies) {
    makeWires({1});
    setCurrents({{0.5f, 0}});
    calcState().SweepDataFileName = path("sweep.txt");
    ReportCurrents(1, false);
    QStringList l = lines(readFile(path("sweep.txt")));
    ASSERT_GE(l.size(), 8);
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[3], "");
    EXPECT_EQ(l[4], "         --------------- CURRENT DATA ---------------");
    // This count is the four head lines plus the body. If it were 20, the second report would add
    // one empty record and 16 body lines, giving 37.
    const int first = static_cast<int>(l.size());
    ReportCurrents(2, false);
    l = lines(readFile(path("sweep.txt")));
    // An empty record, then the body again without a head.
    ASSERT_EQ(l.size(), first + 1 + (first - 4));
    EXPECT_EQ(l[first], "");
    EXPECT_EQ(l[first + 1], "         --------------- CURRENT DATA ---------------");

    // Appending to a file that does not exist creates it without a head.
    calcState().SweepDataFileName = path("new.txt");
    ReportCurrents(2, false);
    l = lines(readFile(path("new.txt")));
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "         --------------- CURRENT DATA ---------------");

    // A file that cannot be opened is the caller's error.
    calcState().SweepDataFileName = path("no/such/folder/x.txt");
    // The error is caught by hand because its number has to be checked, not just its type.
    try {
        ReportCurrents(1, false);
        FAIL() << "no error raised";
    } catch (const VBError& e) {
        EXPECT_EQ(e.number(), vberr::PathFileAccess);
    }
    // The buffer is emptied even when the file cannot be opened, so a failed report leaves no text
    // behind for the next one.
    EXPECT_EQ(ReportBuffer().capacity, 0);
}

// The destination code carries two choices: its remainder by 4 picks the target, and the added 4
// asks for the wide columns, seen here by the phase heading. The second argument switches the
// notice.
TEST_F(ReportWriter, NearFieldDestinationsModuloFour) {
    RecordingWindows windows;
    setReportWindowPort(&windows);
    calcState().SweepDataFileName = path("nf.txt");
    // 5: starts the sweep file (5 mod 4 = 1) in the wide format, without the notice.
    ReportNearField(5, false, false);
    EXPECT_TRUE(windows.shown.empty());
    const QString text = readFile(path("nf.txt"));
    EXPECT_FALSE(text.contains("ATTENTION"));
    EXPECT_TRUE(text.contains("Ex Pha"));
    // 4: the window, wide.
    ReportNearField(4, true, false);
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_TRUE(windows.shown[0].text.contains("ATTENTION"));
    EXPECT_TRUE(windows.shown[0].text.contains("Ex Pha"));
}

TEST_F(ReportWriter, FarFieldRangeAskedFor3DAndCancelWritesNothing) {
    RecordingWindows windows;
    setReportWindowPort(&windows);
    patternView().Is3D = true;
    windows.cancelRange = true;
    calcState().SweepDataFileName = path("ff.txt");
    ReportFarFieldTable(1, false, false, false);
    EXPECT_TRUE(windows.shown.empty());
    // Destination 1 would start the file, so its absence shows that the range is asked before any
    // file is opened.
    EXPECT_FALSE(QFile::exists(path("ff.txt")));
    windows.cancelRange = false;
    ReportFarFieldTable(0, false, false, false);
    // The cancelled call counts as a question too, hence two.
    EXPECT_EQ(windows.rangeAsked, 2);
    EXPECT_EQ(farFieldRange().SliceType, "E");
    EXPECT_FLOAT_EQ(farFieldRange().RangeStop, 20);
    // Reusing the stored range asks nothing.
    ReportFarFieldTable(0, true, false, false);
    EXPECT_EQ(windows.rangeAsked, 2);
    EXPECT_EQ(windows.shown.size(), 2u);
}

TEST_F(ReportWriter, LargeReportShowsNoticeAndResetsPointer) {
    RecordingWindows windows;
    setReportWindowPort(&windows);
    bool grew = false;
    bool notified = false;
    ResetReportBuffer(kReportBufferStep);
    // A need of 1000 fits the first step, so nothing grows and the pointer is left alone even
    // though a notice is allowed.
    EnsureReportBuffer(1000, "frmCU", true, grew, notified);
    EXPECT_FALSE(grew);
    EXPECT_TRUE(windows.busyCalls.empty());
    EnsureReportBuffer(100000, "frmCU", false, grew, notified);
    EXPECT_TRUE(grew);
    EXPECT_FALSE(notified);
    // With the far-field table window open the notice goes into it.
    windows.openWindow = "frmTA";
    EnsureReportBuffer(200000, "frmCU", true, grew, notified);
    EXPECT_TRUE(grew);
    // The flag stays false although a notice was shown, because the text went into a window that
    // was already open.
    EXPECT_FALSE(notified);
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(windows.shown[0].kind, reportkind::FarFieldTable);
    EXPECT_EQ(windows.shown[0].text, "Formatting. . . Please wait.");
    EndReportNotice(notified);
    // The pointer is set back although notified is false, so EndReportNotice has to be called
    // after either kind of notice.
    EXPECT_EQ(windows.busyCalls, (std::vector<bool>{true, false}));
    ResetReportBuffer(0);
}

}  // namespace
