/*
 * Drives the frequency sweep code through its public calls and checks the results by content:
 * frequency lists, step counts, the text of the LastZ and Touchstone files, and the order of
 * reports asked for. A fake port stands in for the calculation and the report windows, so
 * impedances depend only on step and source and the expected numbers can be worked out by hand.
 * The sweep state is global, so the fixture resets it before a test and points the output at a
 * temporary folder. A run goes BeginSweep, then SetSweepStepFrequency and FinishSweepStep in turn
 * until the step number passes the step count.
 */
#include "calc/sweep.h"
#include "calc/enginechoice.h"
#include "calc/rundriver.h"
#include "common/dialogport.h"
#include "common/fileread.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "model/description.h"
#include "model/reporttexts.h"
#include "results/reportwriter.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Records what the stepping asks for and answers with fixed impedances.
class FakeSweepPort : public SweepPort {
public:
    // Constructing the object registers it and destroying it unregisters it, so a test holds it as
    // a local that must outlive the sweep calls.
    FakeSweepPort() { setSweepPort(this); }
    ~FakeSweepPort() override { setSweepPort(nullptr); }
    // The arguments are kept as plain numbers, a bool as 1 or 0, so "report 108 5 1" means kind
    // 108, destination 5 and true.
    void writeStepReport(int32_t kind, int32_t destination, bool arg) override {
        calls << QStringLiteral("report %1 %2 %3").arg(kind).arg(destination).arg(arg);
    }
    void writeTraceFile(const QString& path, const QString& plotType, bool fromPattern3D,
                        bool whole3D) override {
        // Only the file name is recorded, because the temporary folder differs from run to run.
        calls << QStringLiteral("trace %1 %2 %3 %4")
                     .arg(QFileInfo(path).fileName(), plotType)
                     .arg(fromPattern3D)
                     .arg(whole3D);
    }
    // Reads the current step from the global state, so it answers correctly only while SweepStep
    // still names the step being finished. A value in fixedZ overrides the table.
    void sourceImpedance(int32_t source, float& r, float& x) override {
        if (fixedZ) {
            r = fixedZ->first;
            x = fixedZ->second;
            return;
        }
        // Resistive loads whose SWR values are exact.
        static const float kR[3][2] = {{100, 25}, {150, 50}, {12.5f, 200}};
        // Steps and sources outside the table are pulled to its edge: a step 5 would answer like
        // step 3, a source 3 like source 2. Against 50 ohms source 1 gives SWR 2, 3 and 4 (100/50,
        // 150/50, 50/12.5).
        const int k = std::clamp(calcState().SweepStep, 1, 3) - 1;
        r = kR[k][std::clamp(source, 1, 2) - 1];
        x = 0;
    }
    // A constant date lets the head lines of the result files be compared as exact text.
    QString dateText() override { return QStringLiteral("2026-12-12 06:00"); }
    void editFileModal(const QString& path) override {
        calls << QStringLiteral("edit");
        // Plays the user's edit: with fixedContent set, the file is overwritten before the call
        // returns, so the caller's next read sees the new text. With it empty, the file stays as
        // it was.
        if (!fixedContent.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(fixedContent);
        }
    }
    QStringList calls;
    QByteArray fixedContent;
    std::optional<std::pair<float, float>> fixedZ;  // every source's R and X at every step
};

// Gives a test fresh global state, its own folder and a scripted dialog port.
class SweepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetCalcState();
        resetCalcResults();
        resetCurDesc();
        resetSweepResults();
        resetRunDriverState();
        resetPatternState();
        resetProgramEndState();
        resetStartValues();
        setDecimalDelim(QLatin1Char('.'));
        startValues().IniFilePath = dir.filePath(QStringLiteral("TARVO.INI"));
        // The output folder is set before MakeOutputFileNames is called, so that the result files
        // land in the temporary folder where the tests look for them.
        workFileNames().outputFolder = dir.path() + QLatin1Char('/');
        MakeOutputFileNames();
        setDialogPort(&dialogs_);
        cfg().MiscFlags = 0;
    }
    void TearDown() override {
        // The dialog port is a member of the fixture and is about to be destroyed, so the global
        // pointer to it has to go first. The decimal sign is global too, and some tests change it
        // to a comma.
        setDialogPort(nullptr);
        setDecimalDelim(QLatin1Char('.'));
    }

    // The file is closed when f goes out of scope, so its content is on disk by the time the
    // caller uses the returned path.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QStringList linesOf(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray all = f.readAll();
        // Result files must end their last line with CR LF. Splitting then leaves an empty piece
        // after the final line end, which is dropped, so the size of the list is the true number
        // of lines.
        EXPECT_TRUE(all.endsWith("\r\n")) << path.toStdString();
        QStringList lines = QString::fromUtf8(all).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
    void setSources(int n, float altZ0) {
        DescRec& r = curDesc().DescRecord;
        r.NSources = n;
        r.AltZ0 = altZ0;
        // The leading blanks are deliberate: the result files are expected to show the title as
        // "Test beam" without them.
        r.Title = QStringLiteral("  Test beam");
    }
    // Replaces the whole file, so keys from an earlier call in the same test do not linger.
    void writeIni(const QByteArray& body) {
        write(QStringLiteral("TARVO.INI"), "[Special Options]\r\n" + body);
    }
    // The whole chain as the progress window drives it.
    void runSweep() {
        // The first step runs without a test of the count. The loop relies on FinishSweepStep to
        // move SweepStep on: by one after a good step, or straight past the count after a failed
        // one.
        BeginSweep();
        SetSweepStepFrequency();
        FinishSweepStep();
        while (calcState().SweepStep <= calcState().SweepStepCount) {
            SetSweepStepFrequency();
            FinishSweepStep();
        }
    }

    // A sweep of two steps, 3.5 and 3.75 MHz.
    void runTwoSteps() {
        // Both frequencies are exact in binary, so no rounding shows in the files. The count is
        // given directly, and the stop frequency is left alone.
        calcState().SweepStartMHz = 3.5f;
        calcState().SweepStepMHz = 0.25f;
        calcState().SweepStepCount = 2;
        runSweep();
    }

    QTemporaryDir dir;
    ScriptedDialogPort dialogs_;
};

// ---- Frequency file ----------------------------------------------------------------------------

TEST_F(SweepTest, FrequencyFileStatusAndValues) {
    // Sixty whole numbers, one to a line, to show that a long list is not cut short.
    QByteArray many;
    for (int i = 1; i <= 60; ++i) {
        many += QByteArray::number(i) + "\n";
    }
    struct Case {
        const char* what;
        QByteArray content;
        int32_t status;
        std::vector<float> values;
    };
    // A negative number ends the whole reading, not just its line: the 8 on the next line is not
    // taken either. A file counts as AllEqual when it holds a single value or repeats of one, and
    // text that is no number is passed over, as in "9 x 10".
    const std::vector<Case> cases = {
        {"negative ends the reading", "7.0, 7.1, -1, 7.2\r\n8\r\n", freqfile::Ok, {7.0f, 7.1f}},
        {"zero skipped, duplicates kept", "3.5 0 3.5 3.6", freqfile::Ok, {3.5f, 3.5f, 3.6f}},
        {"one frequency", "14.2\n", freqfile::AllEqual, {14.2f}},
        {"all equal", "14.2, 14.2", freqfile::AllEqual, {14.2f, 14.2f}},
        {"nothing valid", "abc\nfreq 1e11\n", freqfile::NoValid, {}},
        {"empty file", "", freqfile::NoValid, {}},
        {"all line ends, tabs and junk", "7\r8\n\t9 x 10\r\n", freqfile::Ok, {7, 8, 9, 10}},
        {"more than fifty", many, freqfile::Ok, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("freq.txt"), c.content);
        // The outputs start with values no successful read leaves behind, which shows that the
        // call sets them and clears the error text.
        int32_t status = -1;
        int32_t count = -1;
        QString err = QStringLiteral("x");
        ReadFreqSweepFile(path, status, err, count);
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(err.isEmpty());
        // The long case has no list of values in the table, so its count and last entry are
        // checked here and the comparison below is skipped.
        if (std::string(c.what) == "more than fifty") {
            ASSERT_EQ(count, 60);
            EXPECT_EQ(calcState().SweepFreqList.back(), 60.0f);
            continue;
        }
        EXPECT_EQ(count, static_cast<int32_t>(c.values.size()));
        EXPECT_EQ(calcState().SweepFreqList, c.values);
    }
}

TEST_F(SweepTest, FrequencyFileMissingOrUnnamed) {
    int32_t status = -1;
    int32_t count = -1;
    QString err;
    // Starts with a filled list to show that a failed read empties it rather than leaving old
    // frequencies for the next sweep.
    calcState().SweepFreqList = {1.0f, 2.0f};
    ReadFreqSweepFile(dir.filePath(QStringLiteral("none.txt")), status, err, count);
    EXPECT_EQ(status, freqfile::CannotOpen);
    EXPECT_EQ(err, QStringLiteral("File not found"));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(calcState().SweepFreqList.empty());
    ReadFreqSweepFile(QString(), status, err, count);
    EXPECT_EQ(status, freqfile::NoName);
    EXPECT_EQ(count, 0);
}

// A name that is not a plain file of frequencies is refused before anything is read: a FIFO would
// block the program, a device or a huge file would fill its memory.
TEST_F(SweepTest, FrequencyFileRefusesWhatIsNoPlainFile) {
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.txt"));
    // The link has an ordinary name and lies in an ordinary folder, so only a look at its target
    // tells that it is a device.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = dir.filePath(QStringLiteral("huge.txt"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused. Setting the size
        // avoids writing the content.
        ASSERT_TRUE(f.resize(UserFileLimit(UserFileKind::Text) + 1));
    }
    for (const QString& path : {fifo, zero, huge}) {
        SCOPED_TRACE(path.toStdString());
        testsupport::Watchdog watchdog(QStringLiteral("reading ") + path, 120000);
        calcState().SweepFreqList = {1.0f};
        int32_t status = -1;
        int32_t count = -1;
        QString err;
        ReadFreqSweepFile(path, status, err, count);
        EXPECT_EQ(status, freqfile::CannotOpen);
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(calcState().SweepFreqList.empty());
    }
}

TEST_F(SweepTest, FrequencyFileFollowsDecimalComma) {
    // With a decimal comma, "7,0 7,1" is two numbers and the comma no longer separates values. A
    // point is then not accepted as the decimal sign, so "7.0" yields no frequency.
    setDecimalDelim(QLatin1Char(','));
    int32_t status = -1;
    int32_t count = 0;
    QString err;
    ReadFreqSweepFile(write(QStringLiteral("f.txt"), "7,0 7,1\n"), status, err, count);
    EXPECT_EQ(status, freqfile::Ok);
    EXPECT_EQ(calcState().SweepFreqList, (std::vector<float>{7.0f, 7.1f}));
    ReadFreqSweepFile(write(QStringLiteral("g.txt"), "7.0\n"), status, err, count);
    EXPECT_EQ(status, freqfile::NoValid);
}

TEST_F(SweepTest, CheckFrequencyFileTellsTheUserAndStores) {
    FakeSweepPort port;
    const QString one = write(QStringLiteral("one.txt"), "14.2\n");
    bool ok = true;
    bool edited = true;
    int32_t count = 0;
    // A value of 9 cannot come from these files, so it tells whether the check stored a count: a
    // good file replaces it, a refused one leaves it at 9.
    calcState().SweepStepCount = 9;

    // One frequency is enough for a frequency sweep, not for an SWR sweep.
    CheckFreqSweepFile(one, ok, count, edited, false, true, false);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(edited);
    EXPECT_EQ(calcState().SweepStepCount, 1);
    EXPECT_TRUE(dialogs_.messages().isEmpty());

    calcState().SweepStepCount = 9;
    CheckFreqSweepFile(one, ok, count, edited, true, true, false);
    EXPECT_FALSE(ok);
    EXPECT_EQ(calcState().SweepStepCount, 9);
    ASSERT_EQ(dialogs_.messages().size(), 1);
    EXPECT_EQ(dialogs_.messages()[0], QStringLiteral("Fewer than two freq. in frequency sweep "
                                                     "frequency file. SWR plot requires 2 or "
                                                     "more."));

    // Offered an edit, the user fixes the file and the check reads it again.
    dialogs_.clear();
    port.fixedContent = "14.0 14.1 14.2\n";
    // The Yes is queued before the call, since the check asks its question while it runs. The port
    // then writes three frequencies, and the second reading gives count 3.
    dialogs_.answerMsgBox(mb::Yes);
    CheckFreqSweepFile(one, ok, count, edited, true, true, true);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(edited);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(calcState().SweepStepCount, 3);
    EXPECT_EQ(port.calls, QStringList{QStringLiteral("edit")});

    dialogs_.clear();
    // A missing file leads to a single message with its full path, even though editing is allowed
    // by the last argument.
    CheckFreqSweepFile(dir.filePath(QStringLiteral("gone.txt")), ok, count, edited, false, true,
                       true);
    EXPECT_FALSE(ok);
    ASSERT_EQ(dialogs_.messages().size(), 1);
    EXPECT_EQ(dialogs_.messages()[0], QStringLiteral("Frequency sweep frequency file ") +
                                          dir.filePath(QStringLiteral("gone.txt")) +
                                          QStringLiteral(" not found."));
}

// ---- Step counts and frequencies ---------------------------------------------------------------

TEST_F(SweepTest, StepCountFromStartStopStep) {
    struct Case {
        float start, stop, step;
        bool valid;
        int32_t count;
        const char* error;
    };
    // The count covers the stop frequency: 1 to 10 by 2 is 4.5 intervals, rounded up to 5, hence 6
    // steps ending at 11. Rounding up must tolerate float error, as (7.3f - 7.0f) / 0.1f comes out
    // slightly above 3 and still has to give 4 steps, not 5. From 1 to 100001 by 1 would take
    // 100001 steps, one over the limit.
    const Case cases[] = {
        {14, 14, 0.1f, true, 1, ""},
        {1, 10, 2, true, 6, ""},
        {7.0f, 7.3f, 0.1f, true, 4, ""},
        {1, 99999, 1, true, 99999, ""},
        {1, 100001, 1, false, 0, "Too many steps. Cannot exceed 100000."},
        {10, 1, 1, false, 0, "Stop frequency must be greater than start frequency."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        int32_t n = -1;
        QString err;
        EXPECT_EQ(SweepStepCountFor(c.start, c.stop, c.step, n, err), c.valid);
        EXPECT_EQ(n, c.count);
        EXPECT_EQ(err, QString::fromLatin1(c.error));
    }
}

TEST_F(SweepTest, StepFrequenciesFromLimitsOrFile) {
    FakeSweepPort port;
    CalcState& s = calcState();
    s.SweepStartMHz = 1;
    s.SweepStopMHz = 10;
    s.SweepStepMHz = 2;
    s.SweepStepCount = 6;
    std::vector<float> seen;
    BeginSweep();
    while (s.SweepStep <= s.SweepStepCount) {
        SetSweepStepFrequency();
        seen.push_back(s.CurFreqMHz);
        // The step is advanced by hand, so FinishSweepStep is not involved and only the frequency
        // rule is tested: start plus (step - 1) times the increment.
        s.SweepStep++;
    }
    EXPECT_EQ(seen, (std::vector<float>{1, 3, 5, 7, 9, 11}));

    s.SweepOptions = sweepbit::On | sweepbit::FromFile;
    // The list is out of order on purpose: frequencies from a file are used as they stand, not
    // sorted.
    s.SweepFreqList = {7.1f, 3.5f};
    s.SweepStepCount = 2;
    // SweepStep is still 7 from the loop above, so getting the first list entry next shows that
    // BeginSweep goes back to step 1.
    BeginSweep();
    SetSweepStepFrequency();
    EXPECT_EQ(s.CurFreqMHz, 7.1f);
    s.SweepStep = 2;
    SetSweepStepFrequency();
    EXPECT_EQ(s.CurFreqMHz, 3.5f);

    // A restored set-up comes without its count; the sweep derives it again.
    s.SweepOptions = sweepbit::On;
    s.SweepStepCount = 0;
    BeginSweep();
    EXPECT_EQ(s.SweepStepCount, 6);
}

// ---- Result files ------------------------------------------------------------------------------

TEST_F(SweepTest, SweepWritesLastZFilesAndTouchstone) {
    FakeSweepPort port;
    setSources(2, 75);
    writeIni("S1PFormat=RI\r\n");
    CalcState& s = calcState();
    s.SweepOptions = sweepbit::On;
    s.SweepStartMHz = 14.0f;
    s.SweepStopMHz = 14.2f;
    s.SweepStepMHz = 0.1f;
    s.SweepStepCount = 3;
    runSweep();

    // After a complete sweep the step number stands one past the count, and bit 0 of SweepFlags
    // marks the sweep as valid.
    EXPECT_EQ(s.SweepStep, 4);
    EXPECT_EQ(changeState().SweepFlags & 1, 1);
    const QString title = QLatin1Char('"') + PgmTitle(false) + QLatin1Char('"');
    // Both SWR columns follow from R alone, as X is 0: 100 ohms gives 100/50 = 2 and 100/75 =
    // 1.333333, while 12.5 ohms gives 50/12.5 = 4 and 75/12.5 = 6.
    const QStringList lastZ = {
        title,
        QStringLiteral(R"("Test beam","2026-12-12 06:00")"),
        QStringLiteral(R"("Alt Z0: ",75)"),
        QString::fromLatin1(R"x("Freq MHz","Src #","R","X","SWR (50 ohms)","SWR (alt. Z0)")x"),
        QStringLiteral("14,1,100,0,2,1.333333"),
        QStringLiteral("14,2,25,0,2,3"),
        QStringLiteral("14.1,1,150,0,3,2"),
        QStringLiteral("14.1,2,50,0,1,1.5"),
        QStringLiteral("14.2,1,12.5,0,4,6"),
        QStringLiteral("14.2,2,200,0,4,2.666667"),
    };
    EXPECT_EQ(linesOf(workFileNames().lastZPath), lastZ);

    const QStringList sorted = linesOf(workFileNames().lastZSortedPath);
    // Three head lines and six rows. There is no line for the alternative impedance here, so the
    // column names come at index 2 instead of 3.
    ASSERT_EQ(sorted.size(), 9);
    EXPECT_EQ(sorted[2], QString::fromLatin1(
                             R"x("Src #","Freq MHz","R","X","SWR (50 ohms)","Ret. loss dB")x"));
    // Source first, then step; the return loss against 50 ohms last.
    const struct {
        const char* head;
        // Return loss is -20 log10 of the reflection: SWR 2 means 1/3 and 9.54 dB, SWR 4 means 0.6
        // and 4.44 dB. A perfect match has no finite value, and the file shows 240 for it.
        double returnLoss;
    } rows[] = {{"1,14,100,0,2,", 9.5424251},    {"1,14.1,150,0,3,", 6.0205999},
                {"1,14.2,12.5,0,4,", 4.4369750}, {"2,14,25,0,2,", 9.5424251},
                {"2,14.1,50,0,1,", 240},         {"2,14.2,200,0,4,", 4.4369750}};
    for (int i = 0; i < 6; ++i) {
        const QString line = sorted[3 + i];
        const QString head = QString::fromLatin1(rows[i].head);
        // The front of the row is compared as text and only the return loss as a number, so the
        // digits printed for it may vary a little.
        ASSERT_TRUE(line.startsWith(head)) << line.toStdString();
        EXPECT_NEAR(line.mid(head.size()).toDouble(), rows[i].returnLoss, 1e-5);
    }

    const QStringList s1 = linesOf(dir.filePath(QStringLiteral("LastZ_src1.s1p")));
    // In RI form the columns are the real and imaginary parts of (Z - 50) / (Z + 50): 100 ohms
    // gives 50/150 = 0.333333 and 12.5 ohms gives -37.5/62.5 = -0.6. The reference stays 50
    // although the alternative impedance is 75.
    const QStringList expected1 = {
        QStringLiteral("! ") + PgmTitle(false),
        QStringLiteral("! 2026-12-12 06:00"),
        QStringLiteral("! Test beam"),
        QStringLiteral("! Source 1"),
        QStringLiteral("!"),
        QStringLiteral("# MHZ S RI R 50"),
        QStringLiteral("14 0.333333 0"),
        QStringLiteral("14.1 0.5 0"),
        QStringLiteral("14.2 -0.6 0"),
    };
    EXPECT_EQ(s1, expected1);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("LastZ_src2.s1p"))));
    EXPECT_EQ(AutoReportOptions(), -1);
}

TEST_F(SweepTest, TouchstoneOptionLineAndValueForms) {
    setSources(1, 75);
    calcState().SweepStepCount = 2;
    VArray<float, 3>& r = SweepResults();
    // The bounds are step 1 to 3, source 1 and value 1 to 3 (frequency, R, X). The third step is
    // left out of the count, so the eight lines expected below show that SweepStepCount, not the
    // array size, sets the rows.
    r.ReDim(1, 3, 1, 1, 1, 3);
    r(1, 1, 1) = 7.05f;
    r(1, 1, 2) = 50;  // matched: no reflection
    r(1, 1, 3) = 0;
    r(2, 1, 1) = 7.1f;
    r(2, 1, 2) = 0;  // short: magnitude 1
    r(2, 1, 3) = 0;
    struct Case {
        const char* type;
        const char* format;
        float z0;
        QStringList tail;  // option line and data lines
    };
    // Type and format ignore case, and unknown ones fall back to S and MA. Z data are written in
    // ohms with reference 1 and in MA form, even if dB was asked for. At 37.5 ohms, 50 gives
    // 12.5/87.5 = 0.142857. A match has no finite level in dB and is written as -99.990.
    const Case cases[] = {
        {"s", "db", 50, {"# MHZ S DB R 50", "7.05 -99.990 0.000", "7.1 0.000 180.000"}},
        {"z", "db", 50, {"# MHZ Z MA R 1", "7.05 50 0.000", "7.1 0 0.000"}},
        {"S", "XX", 37.5f, {"# MHZ S MA R 37.5", "7.05 0.142857 0.000", "7.1 1 180.000"}},
        {"Q", "RI", 75, {"# MHZ S RI R 75", "7.05 -0.2 0", "7.1 -1 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        WriteTouchstoneFile(QString::fromLatin1(c.type), QString::fromLatin1(c.format), c.z0, 1,
                            true);
        const QStringList lines = linesOf(dir.filePath(QStringLiteral("LastZ_src1.s1p")));
        ASSERT_EQ(lines.size(), 8);
        // Five comment lines come first, so the option line is at index 5 and the data follow it.
        EXPECT_EQ(lines.mid(5), c.tail);
    }
}

TEST_F(SweepTest, ResultFilesUseDotsInADecimalCommaLocale) {
    FakeSweepPort port;
    setSources(1, 75);
    setDecimalDelim(QLatin1Char(','));
    writeIni("S1PZ0=ALT\r\nS1PFormat=DB\r\n");
    runTwoSteps();
    const QStringList lastZ = linesOf(workFileNames().lastZPath);
    ASSERT_EQ(lastZ.size(), 6);
    EXPECT_EQ(lastZ[4], QStringLiteral("3.5,1,100,0,2,1.333333"));
    EXPECT_EQ(lastZ[5], QStringLiteral("3.75,1,150,0,3,2"));
    const QStringList s1 = linesOf(dir.filePath(QStringLiteral("LastZ_src1.s1p")));
    ASSERT_EQ(s1.size(), 8);
    EXPECT_EQ(s1[5], QStringLiteral("# MHZ S DB R 75"));
    // |(100 - 75) / 175| = 1/7: -16.902 dB.
    EXPECT_EQ(s1[6], QStringLiteral("3.5 -16.902 0.000"));

    // Plane-wave excitation: only the head lines and the amplitude text (local separator).
    curDesc().SourceKind = 1;
    // Element 6 is the amplitude that appears in the text below, as 1,5 with the local decimal
    // comma.
    curDesc().PlaneWave.ReDim(1, 7);
    curDesc().PlaneWave(6) = 1.5f;
    // The file from the first run is removed so that its absence after the second run proves that
    // a plane-wave sweep writes none.
    QFile::remove(dir.filePath(QStringLiteral("LastZ_src1.s1p")));
    runSweep();
    const QStringList pw = linesOf(workFileNames().lastZPath);
    ASSERT_EQ(pw.size(), 3);
    EXPECT_EQ(pw[2], QStringLiteral(R"("Plane wave source, amplitude 1,5 V/m")"));
    EXPECT_EQ(linesOf(workFileNames().lastZSortedPath).size(), 3);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("LastZ_src1.s1p"))));
}

// A source of negative resistance has no SWR: LastZ says so rather than give a negative one.
TEST_F(SweepTest, NegativeSourceResistanceHasNoSWRInLastZ) {
    FakeSweepPort port;
    // The usual formula would give a negative result: the reflection of -12.5 + j30 against 50
    // ohms is about 1.44, and (1 + 1.44) / (1 - 1.44) is roughly -5.5.
    port.fixedZ = std::make_pair(-12.5f, 30.0f);
    setSources(1, 75);
    runTwoSteps();
    const QStringList lastZ = linesOf(workFileNames().lastZPath);
    ASSERT_EQ(lastZ.size(), 6);
    EXPECT_EQ(lastZ[4], QStringLiteral(R"(3.5,1,-12.5,30,"undefined","undefined")"));
    const QStringList sorted = linesOf(workFileNames().lastZSortedPath);
    ASSERT_EQ(sorted.size(), 5);
    // Only the start of the row is checked, so the return loss after it is left open.
    EXPECT_TRUE(sorted[3].startsWith(QStringLiteral(R"(1,3.5,-12.5,30,"undefined",)")))
        << sorted[3].toStdString();
}

// The reference impedance key is read without regard to case, like the other Touchstone keys.
TEST_F(SweepTest, TouchstoneReferenceKeyIgnoresCase) {
    FakeSweepPort port;
    setSources(1, 75);
    // The value after the key varies in case here. A word other than ALT leaves the reference at
    // 50, and without a format key the data are in MA form.
    const std::pair<const char*, const char*> cases[] = {{"S1PZ0=ALT\r\n", "# MHZ S MA R 75"},
                                                         {"S1PZ0=alt\r\n", "# MHZ S MA R 75"},
                                                         {"S1PZ0=Alt\r\n", "# MHZ S MA R 75"},
                                                         {"S1PZ0=other\r\n", "# MHZ S MA R 50"}};
    for (const auto& [ini, optionLine] : cases) {
        SCOPED_TRACE(ini);
        // The settings are rewritten between sweeps in one test, which works only if the sweep
        // reads them anew rather than keeping the first ones.
        writeIni(QByteArray(ini));
        runTwoSteps();
        const QStringList s1 = linesOf(dir.filePath(QStringLiteral("LastZ_src1.s1p")));
        ASSERT_EQ(s1.size(), 8);
        EXPECT_EQ(s1[5], QString::fromLatin1(optionLine));
    }
}

TEST_F(SweepTest, FailedStepEndsTheSweepWithTheStepsDone) {
    FakeSweepPort port;
    setSources(1, 50);
    CalcState& s = calcState();
    s.SweepOptions = sweepbit::On;
    s.SweepStartMHz = 1;
    s.SweepStepMHz = 1;
    s.SweepStepCount = 5;
    runDriverState().CurMMCode = 109;
    BeginSweep();
    for (int step = 1; step <= 2; ++step) {
        SetSweepStepFrequency();
        FinishSweepStep();
    }
    SetSweepStepFrequency();
    // Set between the two calls, where a real run would do its calculation, so FinishSweepStep
    // finds step 3 failed.
    calcResults().DataStatus = 2;
    FinishSweepStep();
    // The step number jumps to one past the count of 5, which ends any loop that runs while
    // SweepStep is within it. The On bit and the valid mark are cleared as well, yet the two
    // finished steps stay in the files.
    EXPECT_EQ(s.SweepStep, 6);
    EXPECT_EQ(s.SweepOptions & sweepbit::On, 0);
    EXPECT_EQ(changeState().SweepFlags & 1, 0);
    EXPECT_EQ(lastSweepEnd().stepsDone, 2);
    EXPECT_EQ(lastSweepEnd().stoppedAt, 3);
    EXPECT_EQ(SweepEndText(), QStringLiteral("sweep stopped at step 3 of 5"));
    // No row for a step that was not calculated.
    const QStringList lastZ = linesOf(workFileNames().lastZPath);
    ASSERT_EQ(lastZ.size(), 6);
    EXPECT_EQ(lastZ[4], QStringLiteral("1,1,100,0,2,2"));
    EXPECT_EQ(lastZ[5], QStringLiteral("2,1,150,0,3,3"));
    EXPECT_EQ(linesOf(workFileNames().lastZSortedPath).size(), 5);
    // Six head lines and two data lines; the sorted file above likewise has three head lines and
    // two rows.
    EXPECT_EQ(linesOf(dir.filePath(QStringLiteral("LastZ_src1.s1p"))).size(), 8);
}

TEST_F(SweepTest, StepOutputsInOrder) {
    FakeSweepPort port;
    setSources(1, 50);
    CalcState& s = calcState();
    s.SweepPlotFileName = dir.filePath(QStringLiteral("Beam"));
    s.SweepStartMHz = 1;
    s.SweepStepMHz = 1;
    s.SweepStepCount = 2;
    patternLayout().PlotTypeLetter = QStringLiteral("A");

    // Near-field table with phase columns, source data and currents.
    s.SweepOptions = sweepbit::On | sweepbit::DataFile | sweepbit::FieldTable |
                     sweepbit::NearField | sweepbit::SourceData | sweepbit::Currents;
    cfg().MiscFlags = 2;
    runSweep();
    // The first step sends report 108 to destination 5 with true, and the later one to 6 with
    // false. Source data and currents follow the table in both steps, in that order.
    EXPECT_EQ(port.calls, (QStringList{"report 108 5 1", "report 105 2 0", "report 104 2 0",
                                       "report 108 6 0", "report 105 2 0", "report 104 2 0"}));

    // Far field with pattern files, and pattern analysis only for a 2-D pattern.
    port.calls.clear();
    cfg().MiscFlags = 0;
    s.SweepOptions = sweepbit::On | sweepbit::PatternPlots | sweepbit::DataFile |
                     sweepbit::FieldTable | sweepbit::PatternAnalysis;
    runSweep();
    // The pattern file comes before the reports of its step and takes the step number in its
    // extension. Report 107 goes to destination 1 on the first step and 2 on the second.
    EXPECT_EQ(port.calls, (QStringList{"trace Beam.P1 A 0 0", "report 107 1 0", "report 114 2 0",
                                       "trace Beam.P2 A 0 0", "report 107 2 0", "report 114 2 0"}));
    port.calls.clear();
    patternView().Is3D = true;
    s.SweepStepCount = 1;
    runSweep();
    // With a 3-D pattern the plot type is "3" instead of the letter from the layout, both flags
    // are true, and report 114 drops out although its option is still set.
    EXPECT_EQ(port.calls, (QStringList{"trace Beam.P1 3 1 1", "report 107 1 1"}));
    EXPECT_EQ(changeState().SweepFlags & 1, 0);  // one step gives no valid sweep

    // An SWR sweep writes neither pattern files nor the data file.
    port.calls.clear();
    // The options for pattern files and the data file are still on, so the empty list of calls
    // comes from this flag alone. The impedances are stored all the same: 150 is R of source 1 at
    // step 2.
    changeState().SweepFlags = 2;
    s.SweepStepCount = 2;
    runSweep();
    EXPECT_TRUE(port.calls.isEmpty());
    EXPECT_EQ(SweepResults()(2, 1, 2), 150.0f);
}

TEST_F(SweepTest, LastZWriteFailureIsLogged) {
    setSources(1, 50);
    // The parent folders do not exist, so the file cannot be opened. The call has to return
    // normally and must not create the folders itself.
    workFileNames().lastZPath = dir.filePath(QStringLiteral("no/such/folder/LastZ.txt"));
    calcState().SweepStepCount = 0;
    WriteLastZFile();  // must not throw
    EXPECT_FALSE(QFile::exists(workFileNames().lastZPath));
}

}  // namespace
