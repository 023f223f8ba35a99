#include "calc/sweepsetup.h"
#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "model/description.h"
#include "portfakes.h"
#include "results/reportwriter.h"
#include "state/calcstate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Keeps the last error list it was given, so a test can read the lines after the call. The
// destructor sets the port to null and does not restore an earlier one, so two of these must not
// be alive at once.
class RecordingList : public SweepSetupPort {
public:
    RecordingList() { setSweepSetupPort(this); }
    ~RecordingList() override { setSweepSetupPort(nullptr); }
    void showErrorList(const QStringList& l, const std::vector<int32_t>& m,
                       const QString& t) override {
        lines = l;
        marks = m;
        title = t;
        ++shown;
        open = true;
    }
    void closeErrorList() override { open = false; }
    // Follows show and close, whereas shown only counts up. A test needs both to tell a list that
    // was closed again from one that never appeared.
    bool open = false;
    QStringList lines;
    std::vector<int32_t> marks;
    QString title;
    int shown = 0;
};

// Answers the table range question with slice E from 10 to 80. The values are filled in even when
// cancel is set, so the cancelled flag is the only difference between the two answers.
class RangeDialog : public ReportWindowPortStub {
public:
    RangeDialog() { setReportWindowPort(this); }
    ~RangeDialog() override { setReportWindowPort(nullptr); }
    void GetTableRange(QString& slice, bool& cancelled, float& start, float& stop) override {
        ++asked;
        cancelled = cancel;
        slice = QStringLiteral("E");
        start = 10;
        stop = 80;
    }
    bool cancel = false;
    int asked = 0;
};

class SweepSetupTest : public ::testing::Test {
protected:
    // The state is process-wide and would carry over from the test before. The decimal sign is
    // fixed too, because the entries are text: "0.1" has to parse and "1,5" has to fail wherever
    // the test runs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetCalcState();
        resetCurDesc();
        resetProgramEndState();
        resetReportState();
        setDecimalDelim(QLatin1Char('.'));
        setDialogPort(&dialogs_);
    }
    // The port points at a member of this fixture, which is destroyed right after the test.
    void TearDown() override { setDialogPort(nullptr); }

    // Takes the limits as text, just as typed, so that empty and unreadable boxes can be tested as
    // well. The sweep is switched on, since entries that are off are not checked.
    SweepSetupEntries limits(const char* start, const char* stop, const char* step,
                             bool swr = false) {
        SweepSetupEntries e;
        e.swrMode = swr;
        e.on = true;
        e.startText = QString::fromLatin1(start);
        e.stopText = QString::fromLatin1(stop);
        e.stepText = QString::fromLatin1(step);
        return e;
    }
    // The error lines after the five head lines.
    QStringList errorsOf(SweepSetupEntries e) {
        // The entries arrive by value, so the caller's copy stays as it was and can be altered for
        // the next check.
        const SweepSetupOutcome out = ValidateAndStoreSweepSetup(e);
        // An empty result stands for accepted entries. A refused setup with one fault has six
        // lines, and dropping the first five leaves that one.
        return out.keepOpen ? out.errorLines.mid(5) : QStringList();
    }

    QTemporaryDir dir;
    ScriptedDialogPort dialogs_;
    // Registers itself when the fixture is constructed, before SetUp runs, and so needs no line
    // there or in TearDown.
    RecordingList list;
};

TEST_F(SweepSetupTest, FrequencyLimitErrors) {
    // Starts with a blank because the name of the box is put in front of it.
    const QString range = QStringLiteral(" invalid. Must be > 0 and no greater than 1E+10.");
    struct Case {
        const char* start;
        const char* stop;
        const char* step;
        bool swr;
        QStringList errors;
    };
    // The rows sit on the edges of the rules. 14 to 14 is a single frequency, enough for a sweep
    // but not for an SWR graph. 1 to 10 by 2 passes although the step does not divide the span. 1
    // to 100001 by 1 makes 100001 points, one over the limit. Where a box is itself invalid, only
    // that is reported, with no added complaint about the order of start and stop.
    const Case cases[] = {
        {"14", "14", "0.1", false, {}},
        {"14",
         "14",
         "0.1",
         true,
         {"Only one frequency step has been specified. At least two "
          "are required for SWR graph."}},
        {"1", "10", "2", true, {}},
        {"", "abc", "1", false, {"Start freq" + range, "Stop freq" + range}},
        {"0", "1", "2e10", false, {"Start freq" + range, "Freq step" + range}},
        {"10", "1", "1", true, {"Stop frequency must be greater than start frequency."}},
        {"1", "100001", "1", false, {"Too many steps. Cannot exceed 100000."}},
        {"1,5", "3", "1", false, {"Start freq" + range}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.stop + " " + c.step);
        // Joined into one string so that a mismatch prints the whole list of errors. A row without
        // errors compares as the empty string.
        EXPECT_EQ(
            errorsOf(limits(c.start, c.stop, c.step, c.swr)).join(QLatin1Char('|')).toStdString(),
            c.errors.join(QLatin1Char('|')).toStdString());
    }
}

TEST_F(SweepSetupTest, ErrorListHeadAndNothingStored) {
    // Old settings are planted here so that the end of the check can show that refused entries
    // left them alone.
    calcState().SweepOptions = sweepbit::On | sweepbit::PatternPlots;
    calcState().SweepStartMHz = 7;
    // Only the empty start box is wrong, which gives five head lines and one error, six in all.
    SweepSetupEntries e = limits("", "7.3", "0.1");
    const SweepSetupOutcome out = ValidateAndStoreSweepSetup(e);
    EXPECT_TRUE(out.keepOpen);
    ASSERT_EQ(list.shown, 1);
    EXPECT_EQ(list.title, QStringLiteral("Frequency Sweep"));
    ASSERT_EQ(list.lines.size(), 6);
    EXPECT_EQ(list.lines[0],
              QStringLiteral("--------------- FREQUENCY SWEEP ERRORS ---------------"));
    EXPECT_EQ(list.lines[2],
              QStringLiteral("The following errors were found in the Frequency Sweep setup."));
    EXPECT_EQ(list.lines[3], QStringLiteral("These must be corrected or Frequency Sweep must be "
                                            "turned Off or Cancelled."));
    // There is one mark for each line. The two sentences at index 2 and 3 carry 255 and the other
    // four lines carry 0.
    EXPECT_EQ(list.marks, (std::vector<int32_t>{0, 0, 255, 255, 0, 0}));
    EXPECT_EQ(calcState().SweepOptions, sweepbit::On | sweepbit::PatternPlots);
    EXPECT_EQ(calcState().SweepStartMHz, 7.0f);

    // One frequency is a fault in SWR mode only. The new list replaces the recorded one and has
    // its own heading.
    SweepSetupEntries swr = limits("14", "14", "1", true);
    ValidateAndStoreSweepSetup(swr);
    EXPECT_EQ(list.lines[0], QStringLiteral("--------------- SWR SETUP ERRORS ---------------"));

    // The errors mended: their list goes with them.
    EXPECT_TRUE(list.open);
    SweepSetupEntries mended = limits("14", "15", "0.5", true);
    EXPECT_FALSE(ValidateAndStoreSweepSetup(mended).keepOpen);
    EXPECT_FALSE(list.open);
    // So it does when the sweep is turned off instead.
    ValidateAndStoreSweepSetup(e);
    ASSERT_TRUE(list.open);
    // The start box is still empty, so it is the switch alone that makes the entries acceptable
    // and closes the list.
    e.on = false;
    ValidateAndStoreSweepSetup(e);
    EXPECT_FALSE(list.open);
}

TEST_F(SweepSetupTest, SwitchingOffStoresOnlyTheOnBit) {
    CalcState& s = calcState();
    s.SweepOptions = sweepbit::On | sweepbit::DataFile | sweepbit::Currents;
    s.SweepStartMHz = 3;
    // Text that could never pass shows that the boxes are not looked at when the sweep is off.
    SweepSetupEntries e = limits("junk", "", "");
    e.on = false;
    const SweepSetupOutcome out = ValidateAndStoreSweepSetup(e);
    EXPECT_FALSE(out.keepOpen);
    EXPECT_TRUE(out.onOffChanged);
    // The boxes differ from the stored start of 3, but nothing of them is stored, so this does not
    // count as a change of settings.
    EXPECT_FALSE(out.settingsChanged);
    EXPECT_EQ(list.shown, 0);
    EXPECT_EQ(s.SweepOptions, sweepbit::DataFile | sweepbit::Currents);
    EXPECT_EQ(s.SweepStartMHz, 3.0f);
}

TEST_F(SweepSetupTest, OutputChecks) {
    const QString data = dir.filePath(QStringLiteral("sweep.txt"));
    // The folder "none" is never created, so opening this file has to fail.
    const QString noFolder = dir.filePath(QStringLiteral("none/sweep.txt"));
    struct Case {
        const char* what;
        bool nearField, is3D, plots, analysis, table;
        QString dataName;
        QString plotName;
        QStringList errors;
    };
    const QString noContents = QStringLiteral(
        "No contents have been specified for the data "
        "output file.");
    // The five flags stand in the order nearField, is3D, plots, analysis, table. Pattern analysis
    // counts as contents of the data file for a 2-D far field but not for 3-D, and the near field
    // needs no contents chosen at all. Rows about a file name tick the analysis so that the
    // contents error does not join in.
    const std::vector<Case> cases = {
        {"pattern analysis only, 2-D far field", false, false, false, true, false, data, "", {}},
        {"pattern analysis only, 3-D", false, true, false, true, false, data, "", {noContents}},
        {"nothing, near field", true, false, false, false, false, data, "", {}},
        {"nothing, far field", false, false, false, false, false, data, "", {noContents}},
        {"no data file name",
         false,
         false,
         false,
         true,
         false,
         "",
         "",
         {"Data File is checked but no file name has been entered."}},
        {"no plot file name",
         false,
         false,
         true,
         true,
         false,
         data,
         "",
         {"Pattern Plots is checked but no file name has been entered."}},
        {"plot file name ignored for the near field", true, false, true, false, true, data, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Valid limits, so that an error found can only come from the output choices.
        SweepSetupEntries e = limits("1", "2", "1");
        e.dataFile = true;
        e.nearField = c.nearField;
        e.is3D = c.is3D;
        e.patternPlot = c.plots;
        e.patternAnalysis = c.analysis;
        e.fieldTable = c.table;
        e.dataFileName = c.dataName;
        e.plotFileName = c.plotName;
        EXPECT_EQ(errorsOf(e), c.errors);
    }

    SweepSetupEntries e = limits("1", "2", "1");
    e.dataFile = true;
    e.currents = true;
    e.dataFileName = noFolder;
    const QStringList errors = errorsOf(e);
    ASSERT_EQ(errors.size(), 1);
    // The comparison stops at the opening quote and leaves the reason for the failure unchecked.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Unable to open output data file ") + noFolder +
                                     QStringLiteral(" due to '")));
}

TEST_F(SweepSetupTest, ThreeDFieldTableAsksTheRange) {
    RangeDialog range;
    SweepSetupEntries e = limits("1", "2", "1");
    e.is3D = true;
    e.dataFile = true;
    e.fieldTable = true;
    e.dataFileName = dir.filePath(QStringLiteral("d.txt"));
    // With 3-D, a data file and a field table all chosen, the range is asked for during
    // validation, and cancelling that question is reported as an error.
    range.cancel = true;
    EXPECT_EQ(errorsOf(e), QStringList{QStringLiteral(
                               "3D plot type specified but format not defined. Click Frequency "
                               "Sweep Setup Ok button to specify, or Cancel and change plot "
                               "type.")});
    range.cancel = false;
    EXPECT_TRUE(errorsOf(e).isEmpty());
    // Both calls asked, so a cancelled question is put again the next time. The slice and the stop
    // value checked next are the ones RangeDialog gave.
    EXPECT_EQ(range.asked, 2);
    EXPECT_EQ(farFieldRange().SliceType, QStringLiteral("E"));
    EXPECT_EQ(farFieldRange().RangeStop, 80.0f);
}

TEST_F(SweepSetupTest, FrequencyFileErrors) {
    const QString one = dir.filePath(QStringLiteral("one.txt"));
    QFile f(one);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("14.2\n");
    // Closed before the validation reads it, since written bytes may still sit in the buffer until
    // then.
    f.close();
    SweepSetupEntries e = limits("", "", "", true);
    e.readFromFile = true;
    EXPECT_EQ(errorsOf(e), QStringList{QStringLiteral("Read Frequencies From File is checked but "
                                                      "no file name has been entered.")});
    e.freqFileName = one;
    EXPECT_EQ(errorsOf(e), QStringList{QStringLiteral("There is only one frequency in frequency "
                                                      "file ") +
                                       one + QStringLiteral(". At least two are required.")});
    // The same file is fine for a frequency sweep; the limit boxes are not checked.
    e.swrMode = false;
    EXPECT_TRUE(errorsOf(e).isEmpty());
    EXPECT_EQ(calcState().SweepStepCount, 1);
    EXPECT_EQ(calcState().SweepOptions & sweepbit::FromFile, sweepbit::FromFile);
    // Neither the empty box nor the 14.2 from the file ends up as the start frequency.
    EXPECT_EQ(calcState().SweepStartMHz, 0.0f);
}

TEST_F(SweepSetupTest, StoringSetsBitsAndChangeFlags) {
    CalcState& s = calcState();
    // Bit 0 is set beforehand so that its clearing by a changed setup can be seen.
    changeState().SweepFlags = 1;
    curDesc().SourceKind = 1;  // plane wave: no source data
    SweepSetupEntries e = limits("7", "7.3", "0.1");
    e.patternPlot = true;
    e.plotFileName = dir.filePath(QStringLiteral("Beam"));
    e.dataFile = true;
    e.dataFileName = dir.filePath(QStringLiteral("d.txt"));
    // Ticked on purpose although a plane wave has no source data. The stored options below have no
    // bit for it, and the reloaded entries have it off.
    e.sourceData = true;
    e.currents = true;
    SweepSetupOutcome out = ValidateAndStoreSweepSetup(e);
    ASSERT_FALSE(out.keepOpen);
    EXPECT_TRUE(out.settingsChanged);
    EXPECT_TRUE(out.onOffChanged);
    EXPECT_EQ(s.SweepOptions,
              sweepbit::On | sweepbit::PatternPlots | sweepbit::DataFile | sweepbit::Currents);
    // The points are 7, 7.1, 7.2 and 7.3. In double arithmetic (7.3 - 7) / 0.1 falls just short of
    // 3, so truncating it and adding one would give 3 instead of 4.
    EXPECT_EQ(s.SweepStepCount, 4);
    EXPECT_EQ(s.SweepStopMHz, 7.3f);
    EXPECT_EQ(changeState().SweepFlags & 1, 0);

    // The same entries again change nothing and keep valid results.
    changeState().SweepFlags = 1;
    // Reading the entries back from the stored state must give texts that validate to the same
    // values, otherwise the second call would report a change and drop valid results.
    SweepSetupEntries again = LoadSweepSetupEntries(false, false);
    EXPECT_FALSE(again.sourceData);
    EXPECT_EQ(again.startText, QStringLiteral("7"));
    out = ValidateAndStoreSweepSetup(again);
    EXPECT_FALSE(out.settingsChanged);
    EXPECT_FALSE(out.onOffChanged);
    EXPECT_EQ(changeState().SweepFlags & 1, 1);

    // Clear Entries resets the count and the valid bit at once.
    ClearSweepEntries(again);
    EXPECT_FALSE(again.on);
    EXPECT_TRUE(again.startText.isEmpty());
    // No validation follows the clearing, so the call itself has changed the stored state and not
    // just the entries.
    EXPECT_EQ(s.SweepStepCount, 0);
    EXPECT_EQ(changeState().SweepFlags & 1, 0);
}

TEST_F(SweepSetupTest, EnablingFollowsTheChoices) {
    SweepSetupEntries e = limits("1", "2", "1");
    e.on = false;
    SweepSetupEnabling en = SweepSetupEnablingFor(e, false, false);
    EXPECT_FALSE(en.limitsFrame);
    EXPECT_FALSE(en.outputFrame);
    // The switch has to stay usable while both frames are disabled, or the sweep could not be
    // turned on again.
    EXPECT_TRUE(en.onOff);

    e.on = true;
    e.dataFile = true;
    e.readFromFile = true;
    e.is3D = true;
    en = SweepSetupEnablingFor(e, true, true);
    EXPECT_TRUE(en.limitsFrame);
    // The frame stays enabled while the boxes in it do not, because the frequencies now come from
    // a file.
    EXPECT_FALSE(en.limitBoxes);
    EXPECT_FALSE(en.editFile);  // no file name yet
    EXPECT_FALSE(en.nearField);
    EXPECT_TRUE(en.fieldTable);
    EXPECT_FALSE(en.sourceData);
    EXPECT_FALSE(en.patternAnalysis);

    e.swrMode = true;
    e.on = false;
    e.readFromFile = false;
    en = SweepSetupEnablingFor(e, false, false);
    EXPECT_TRUE(en.hideOutputs);
    // In SWR mode the limit boxes are enabled even with the switch off, unlike the frame in the
    // first case.
    EXPECT_TRUE(en.limitBoxes);
}

TEST_F(SweepSetupTest, ClearEntriesAsksFirst) {
    dialogs_.answerMsgBox(mb::No);
    EXPECT_FALSE(ConfirmClearSweepEntries());
    ASSERT_EQ(dialogs_.asked().size(), 1);
    EXPECT_EQ(dialogs_.asked()[0].title, QStringLiteral("Clear All Options"));
    // The second button is No, so pressing Enter without reading does not clear the entries.
    EXPECT_EQ(dialogs_.asked()[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);
}

}  // namespace
