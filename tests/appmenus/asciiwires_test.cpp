// Wires imported from a plain text file: wire lines with units and gauges, GW cards, and the
// report of the lines that could not be used.
#include "app/apptestfixture.h"

#include "app/asciiwires.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "state/editorport.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include <memory>

namespace {

// Fixture for running the importer without a user: each import reads a file written into a
// temporary directory, the file prompt is answered by a script, and the importer's four results
// land in members that the tests then check. These members persist between imports in one test, so
// a check always concerns the latest call.
class AsciiWires : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
    }
    // Undoes SetUp in reverse order, so the scripted dialogs go before the program ports and the
    // base fixture goes last.
    void TearDown() override {
        dialogs.reset();
        removeProgramPorts();
        ShellTest::TearDown();
    }
    // Writes the text, queues its path as the answer to the file prompt, then imports. The path is
    // the same on every call, so Truncate is needed to drop the text of an earlier import. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void importText(const QByteArray& text, bool replace) {
        const QString path = dir.filePath(QStringLiteral("wires.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        dialogs->answerFile({path});
        ImportAsciiWires(replace, reportReady, report, unitsChanged, nothingImported);
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
    bool reportReady = false;
    QStringList report;
    bool unitsChanged = false;
    bool nothingImported = false;
};

TEST_F(AsciiWires, WireLinesWithUnitsAndBadLines) {
    const int before = curDesc().DescRecord.NWires;
    // Of the four wire lines, the third and sixth lines of the file are usable; the fourth has six
    // values and the fifth a diameter that is not a number.
    importText(
        "; two wires in feet\r\n"
        "ft\r\n"
        "0,0,10, 0,0,20, 0.1, 7\r\n"
        "0,5,10, 0,5,20\r\n"
        "0,9,10, 0,9,20, xyz, 3\r\n"
        "0,10,10, 0,10,20, #14, 5\r\n",
        false);
    ASSERT_FALSE(nothingImported);
    const Description& d = curDesc();
    ASSERT_EQ(d.DescRecord.NWires, before + 2);
    // Wires count from 1, so the first added one is before + 1. Rejected lines take no slot, which
    // puts the #14 wire at w + 1.
    const int w = before + 1;
    // Lengths are stored in metres although the file is in feet: a z of 10 becomes about 3.048.
    EXPECT_NEAR(d.WireEnds(3, 1, w), 10.0f / 3.28084f, 1e-5);
    EXPECT_NEAR(d.WireEnds(3, 2, w), 20.0f / 3.28084f, 1e-5);
    EXPECT_NEAR(d.WireDia(w), 0.1f / 3.28084f, 1e-6);
    EXPECT_EQ(d.WireSegs(w), 7);
    EXPECT_EQ(d.WireSegs(w + 1), 5);
    EXPECT_EQ(d.DescRecord.UnitsLetter.text(), QStringLiteral("F"));
    EXPECT_TRUE(unitsChanged);
    ASSERT_TRUE(reportReady);
    // contains() compares whole entries, so the wording and the final full stop, absent here but
    // present in the next message, must match exactly.
    EXPECT_TRUE(
        report.contains(QStringLiteral("Line 4: Invalid wire spec - fewer than 7 parameters")))
        << report.join('\n').toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Line 5: Invalid wire spec - invalid diameter.")));
    EXPECT_EQ(report[4], QStringLiteral("         --------------- IMPORT WIRES ---------------"));
}

TEST_F(AsciiWires, GwCardsReplaceTheWires) {
    importText(
        "CM a card file\nGW 1 9 0 0 0 0 0 5 .01\nGW 2 3 1 1 1 1 1 1 .01\nGW 3 0 0 0 0 1 "
        "0 0 .01\n",
        true);
    ASSERT_FALSE(nothingImported);
    const Description& d = curDesc();
    // Only the first card survives. With replace set, the earlier wires are gone and it becomes
    // wire 1.
    ASSERT_EQ(d.DescRecord.NWires, 1);
    EXPECT_EQ(d.WireSegs(1), 9);
    // A GW card gives the radius, so .01 is stored as a diameter of 0.02.
    EXPECT_FLOAT_EQ(d.WireDia(1), 0.02f);
    EXPECT_FALSE(unitsChanged);
    EXPECT_TRUE(report.contains(QStringLiteral("Line 3: Invalid wire spec - zero length wire.")))
        << report.join('\n').toStdString();
    // This card has nine values like the others, but its segment count is 0; that is reported with
    // this message too.
    EXPECT_TRUE(
        report.contains(QStringLiteral("Line 4: Invalid wire spec - wrong number of parameters.")));
}

// Nothing usable, or Cancel: the description stays as it was.
TEST_F(AsciiWires, NothingUsableChangesNothing) {
    const int before = curDesc().DescRecord.NWires;
    importText("; only a comment\n\n", false);
    EXPECT_TRUE(nothingImported);
    EXPECT_TRUE(report.contains(QStringLiteral("No valid wires found. Description unchanged.")));
    // Even with replace set, the old wires must survive when no line is usable.
    importText("1,2,3\n", true);
    EXPECT_TRUE(nothingImported);
    EXPECT_EQ(curDesc().DescRecord.NWires, before);
    dialogs->cancelFile();
    ImportAsciiWires(true, reportReady, report, unitsChanged, nothingImported);
    EXPECT_TRUE(nothingImported);
    // The member is reused from the imports above, so this also requires a cancelled call to leave
    // the flag false.
    EXPECT_FALSE(reportReady);
    EXPECT_EQ(curDesc().DescRecord.NWires, before);
}

// Wires > Other > Import Wires From ASCII File > Add: a wire line without a segment count is
// segmented by the finer guideline (0.05 wavelength), one marked "M" by the coarser one.
TEST_F(AsciiWires, WiresWithoutACountFollowTheGuidelineTheirMarkChooses) {
    Description& d = curDesc();
    d.DescRecord.FreqMHz = 10.0f;  // a wavelength of 29.98 m
    // Wavelength is a stored value, so it must be refreshed after the frequency is set; the
    // expected counts below depend on it.
    RefreshFreqValues(d, 299792458.0, 2.0 * M_PI, d.DescRecord.FreqMHz, d.Wavelength, false);
    ASSERT_NEAR(d.Wavelength, 29.98f, 0.01f);
    const int before = d.DescRecord.NWires;
    const QString path = dir.filePath(QStringLiteral("marks.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; 2 m and 10 m wires\r\n"
            "0,0,0, 0,0,2, 0.002\r\n"
            "0,1,0, 0,1,2, 0.002, M\r\n"
            "0,2,0, 0,2,10, 0.002, m\r\n"
            "0,3,0, 0,3,10, 0.002, 0\r\n"
            "0,4,0, 0,4,10, 0.002\r\n");
    f.close();
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(wires, nullptr);
    QAction* add = wires->findChild<QAction*>(QStringLiteral("mnuOtherImportAdd"));
    ASSERT_NE(add, nullptr);
    // The answer must be queued before trigger(), which runs the import at once.
    dialogs->answerFile({path});
    add->trigger();
    ASSERT_EQ(d.DescRecord.NWires, before + 5) << dialogs->messages().join('\n').toStdString();
    // 0.05 wavelength is about 1.5 m, so 2 m spans 1.33 of it and gets 2 segments, and 10 m spans
    // 6.67 and gets 7. The marked wires get 1 and 3, with either case of the letter. An explicit
    // count of 0 acts like a missing one.
    const int expected[] = {2, 1, 3, 7, 7};
    for (int i = 0; i < 5; ++i) {
        // The file's first line is a comment, so wire i comes from line i + 2.
        EXPECT_EQ(d.WireSegs(before + 1 + i), expected[i]) << "line " << i + 2;
    }
    wires->close();
}

}  // namespace
