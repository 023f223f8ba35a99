/*
 * Runs the version query of calculating engines and libraries and checks both its raw result and
 * the messages built from it. An engine test first writes instructions into a working folder under
 * the fixture's root, then starts the fake engine through GetComponentVersion, CkComponent or
 * CheckEngineAtStart; the answer comes back through QXCalcIO.dat in that same folder. The
 * instructions must therefore be in place before the query. Messages land in a ScriptedDialogPort,
 * where prompt and style can be read. The failure texts are also checked alone, without starting
 * an engine.
 */
#include "settingsfixture.h"

#include "calc/componentcheck.h"
#include "common/binaryio.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/scripteddialogport.h"
#include "fullfolder.h"
#include "testsupport.h"

#include <QFileInfo>

namespace {

// Engine 1 is the fake engine of the tests; its working folder holds its instructions.
class ComponentCheckTest : public SettingsFixture {
protected:
    // The base set-up comes first because the start values and root() used here belong to it. The
    // closing assertion stops a test early when the fake engine was not built; otherwise the query
    // would only report a missing program.
    void SetUp() override {
        SettingsFixture::SetUp();
        startValues().EngineTable(1, enginecol::ProgramFile) = VVariant("fakeengine");
        m_engineFolder = testsupport::buildDir() + "/tests/";
        m_work = root() + "work/";
        QDir().mkpath(m_work);
        ASSERT_TRUE(QFileInfo(m_engineFolder + "fakeengine").isFile());
    }
    void TearDown() override {
        // The limit is set through a free function and outlasts the fixture object, so the 300 ms
        // of the hanging-engine test would otherwise carry over into later tests.
        setVersionQueryTimeoutMs(m_timeoutMs);
        SettingsFixture::TearDown();
    }

    // The engine copies this answer into QXCalcIO.dat.
    void answer(const char* text, int32_t oldest, int32_t compat, int figures) {
        // The order of the writes is the layout of the answer: a text field of 12, the two version
        // numbers, then the optional figures.
        BinaryWriter w;
        w.putFixedText(text, 12);
        w.putInt32(oldest);
        w.putInt32(compat);
        for (int i = 0; i < figures; ++i) {
            // Three figures become 1000, 2000 and 3000, which the query returns as total, avail
            // and third. Being different, they reveal a swapped field.
            w.putInt32(1000 * (i + 1));
        }
        // The prepared answer lies outside the working folder, so removing QXCalcIO.dat after a
        // query does not touch it.
        writeFile(root() + "answer.bin", w.bytes());
        script("copy " + root().toUtf8() + "answer.bin QXCalcIO.dat\n");
    }
    void script(const QByteArray& text) { writeFile(m_work + "FakeEngine.txt", text); }

    // Gathers the output arguments of one query. The defaults describe a failed query, so a value
    // that is never set cannot pass for a success.
    struct Result {
        bool ok = false;
        bool found = false;
        QString text;
        int32_t errNo = 0;
        QString errText;
        int32_t platform = 0, total = 0, avail = 0, third = 0;
    };
    // Starts from a new Result each time, so no figure of an earlier query can show through. An
    // empty folder means the build's test folder and is never passed on as empty.
    Result query(int32_t index, int32_t libNo = 0, const QString& folder = QString()) {
        Result r;
        GetComponentVersion(index, r.ok, r.text, r.found, r.errNo, r.errText,
                            folder.isEmpty() ? m_engineFolder : folder, m_work, libNo, r.platform,
                            r.total, r.avail, r.third);
        return r;
    }

    QString m_engineFolder;
    QString m_work;
    // Read while the fixture is constructed, before a test body can change the limit, which makes
    // it the value to restore.
    const int32_t m_timeoutMs = versionQueryTimeoutMs();
};

}  // namespace

TEST_F(ComponentCheckTest, EngineAnswers) {
    answer("6.0.12 /1/", 6000, 6015, 3);
    Result r = query(1);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.found);
    // The "/1/" is taken out of the text and becomes platform 1, shown as "(x64)". The blank that
    // stood before it stays, hence two blanks here and one in the "(x86)" case below.
    EXPECT_EQ(r.text, "6.0.12  (x64)");
    EXPECT_EQ(r.platform, 1);
    EXPECT_EQ(r.total, 1000);
    EXPECT_EQ(r.third, 3000);
    EXPECT_FALSE(QFileInfo::exists(m_work + "QXCalcIO.dat"));  // the answer is removed

    answer("6.0.12", 6013, 6020, 0);
    r = query(1);
    EXPECT_FALSE(r.ok);
    // The engine ran and answered, so found stays true although its version numbers are refused.
    // Only ok tells the two outcomes apart.
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.text, "6.0.12 (x86)");
    EXPECT_EQ(r.total, 0);
}

TEST_F(ComponentCheckTest, CkComponentStoresFiguresOrReports) {
    // The port is not handed to the calls below; it receives their dialogs just by existing, so it
    // has to be created before them.
    ScriptedDialogPort dialogs;
    answer("7.0.0/1/", 6000, 6012, 3);
    EXPECT_TRUE(CkComponent(1, true, m_engineFolder, m_work, 0, true));
    EXPECT_TRUE(dialogs.asked().isEmpty());
    EXPECT_EQ(startValues().EngineTable(1, enginecol::Platform), VVariant(int32_t(1)));
    // The second figure of the answer, 2000, ends up in this column of the engine's row.
    EXPECT_EQ(startValues().EngineTable(1, enginecol::MemAvailMB), VVariant(int32_t(2000)));

    answer("7.0.0", 6013, 6020, 0);
    EXPECT_FALSE(CkComponent(1, true, m_engineFolder, m_work, 0, true));
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].prompt,
              "Calculating engine fakeengine is defective or an incompatible version.");
    // An engine that answers but does not fit gets the plain OK style, without the "Cannot
    // proceed." that follows a query that got no answer.
    EXPECT_EQ(dialogs.asked()[0].style, mb::OKOnly);
}

TEST_F(ComponentCheckTest, EngineThatNeverAnswersIsEndedAndReported) {
    ScriptedDialogPort dialogs;
    // A short limit is what is tested; whether the engine got far enough to hang or was ended
    // while a busy machine still started it, nothing of it may be left running.
    setVersionQueryTimeoutMs(300);
    script("hang\n");
    EXPECT_FALSE(CkComponent(1, true, m_engineFolder, m_work, 0, false));
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_TRUE(dialogs.asked()[0].prompt.contains("did not answer the version query"));
    EXPECT_TRUE(dialogs.asked()[0].prompt.endsWith(" Cannot proceed."));
    EXPECT_EQ(dialogs.asked()[0].style, mb::Critical);
    // Leftover processes are recognised by their working folder, which works here because the
    // engine runs in m_work.
    EXPECT_TRUE(testsupport::noProcessWorkingIn(m_work));
}

TEST_F(ComponentCheckTest, EngineFailures) {
    // No answer written: the answer file is missing.
    script("exit 0\n");
    Result r = query(1);
    EXPECT_FALSE(r.found);
    // The program itself started and ended normally, so the error is about the answer file. A
    // program that cannot be found gives 2 instead, as the next case shows.
    EXPECT_EQ(r.errNo, 53);

    // A missing program.
    r = query(1, 0, root() + "nowhere/");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.errNo, 2);
    EXPECT_TRUE(r.errText.endsWith(" reported when trying to run fakeengine"))
        << r.errText.toStdString();

    // A cut answer stays for inspection.
    writeFile(root() + "short.bin", "short");
    script("copy " + root().toUtf8() + "short.bin QXCalcIO.dat\n");
    r = query(1);
    EXPECT_EQ(r.errNo, 62);
    EXPECT_TRUE(QFileInfo::exists(m_work + "QXCalcIO.dat"));
}

// An engine that cannot write its answer into a working folder on a full disk is not broken:
// the message says the disk is full, not an error number of a program that could not run.
TEST_F(ComponentCheckTest, EngineOnAFullDiskIsReportedAsAFullDisk) {
    answer("7.0.0/1/", 6000, 6012, 3);
    // answer() has already written these instructions to m_work, but the small file system is
    // mounted over that folder and hides them, so they are handed in again. answer.bin lies in
    // root() and stays readable.
    const QByteArray instructions = "copy " + root().toUtf8() + "answer.bin QXCalcIO.dat\n";
    FullFolder disk(QDir(m_work).absolutePath(), true, {{"FakeEngine.txt", instructions}});
    if (!disk.ready()) {
        GTEST_SKIP() << "no small file system can be mounted here (needs the right to mount)";
    }
    ScriptedDialogPort dialogs;
    EXPECT_FALSE(CkComponent(1, true, m_engineFolder, m_work, 0, false));
    ASSERT_EQ(dialogs.asked().size(), 1);
    const QString said = dialogs.asked()[0].prompt;
    EXPECT_TRUE(said.contains(" is full") && said.contains(QDir(m_work).absolutePath()))
        << said.toStdString();
    EXPECT_FALSE(said.contains("error number")) << said.toStdString();
}

TEST_F(ComponentCheckTest, LibrariesAnswer) {
    for (int32_t lib = 1; lib <= 3; ++lib) {
        // Index -1 together with a library number asks a library instead of an engine, so no
        // instructions are written first.
        const Result r = query(-1, lib);
        EXPECT_TRUE(r.ok) << lib << " " << r.errText.toStdString();
        EXPECT_TRUE(r.found) << lib;
        EXPECT_EQ(r.text, "7.0.0") << lib;
    }
    ScriptedDialogPort dialogs;
    EXPECT_TRUE(CkComponent(-1, true, "", "", 2, false));
    EXPECT_TRUE(CheckOutsideLibraries());
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_F(ComponentCheckTest, StartChecksOfEngines) {
    ScriptedDialogPort dialogs;
    // The engine ends without an answer in both calls below. Only the second argument differs, so
    // it alone decides between going on and ending the start.
    script("exit 0\n");
    // Another engine that fails: reported, the start goes on.
    EXPECT_TRUE(CheckEngineAtStart(1, false, m_engineFolder, m_work));
    EXPECT_FALSE(sessionLog().pendingLines.contains("** Calculating engine compatibility error"));
    // The current engine that fails ends the start.
    EXPECT_FALSE(CheckEngineAtStart(1, true, m_engineFolder, m_work));
    EXPECT_TRUE(sessionLog().pendingLines.contains("** Calculating engine compatibility error"));
    // The port keeps its dialogs in order of appearance: the first belongs to the other engine,
    // the second to the current one.
    ASSERT_EQ(dialogs.asked().size(), 2);
    EXPECT_EQ(dialogs.asked()[0].style, mb::Exclamation);
    EXPECT_EQ(dialogs.asked()[1].style, mb::Critical);
}

TEST_F(ComponentCheckTest, FailureTexts) {
    struct Case {
        bool library;
        bool found;
        int32_t errNo;
        bool fatal;
        const char* text;
        int style;
    };
    // An answering component is reported as incompatible whatever the fatal flag says. Otherwise
    // the error number picks the sentence, 3 and 287 sharing one, and fatal adds "Cannot proceed."
    // and turns Exclamation into Critical. A number without a sentence of its own, such as 13, is
    // printed.
    const Case cases[] = {
        {true, true, 0, true, "Required file QXWf27.so is defective or an incompatible version.",
         mb::OKOnly},
        {true, false, 53, false,
         "Required file QXWf27.so is missing. It should be in directory /opt/tarvo.",
         mb::Exclamation},
        {true, false, 48, true,
         "Error when accessing QXWf27.so. Reported error was: cannot load. Cannot proceed.",
         mb::Critical},
        {false, false, 2, false,
         "Calculating engine QXWf27.so is missing. It should be in directory /opt/tarvo.",
         mb::Exclamation},
        {false, false, 3, false, "Unable to access directory /opt/tarvo to run QXWf27.so.",
         mb::Exclamation},
        {false, false, 287, true,
         "Unable to access directory /opt/tarvo to run QXWf27.so. Cannot proceed.", mb::Critical},
        {false, false, 193, false, "Calculating engine QXWf27.so appears to be defective.",
         mb::Exclamation},
        {false, false, 13, false, "Unable to run QXWf27.so. Reported system error number = 13.",
         mb::Exclamation},
    };
    for (const Case& c : cases) {
        // Starts at a value none of the cases expects, so a style left unset is noticed.
        int style = -1;
        EXPECT_EQ(ComponentFailureText(c.library, "QXWf27.so", "/opt/tarvo", c.found, c.errNo,
                                       "cannot load", c.fatal, style),
                  c.text);
        EXPECT_EQ(style, c.style) << c.text;
    }
}
