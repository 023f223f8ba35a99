// Wires imported from a plain text file: wire lines with units and gauges, GW cards, and the
// report of the lines that could not be used.
#include "app/apptestfixture.h"

#include "app/asciiwires.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "model/descops.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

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
    void TearDown() override {
        dialogs.reset();
        removeProgramPorts();
        ShellTest::TearDown();
    }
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
    const int w = before + 1;
    EXPECT_NEAR(d.WireEnds(3, 1, w), 10.0f / 3.28084f, 1e-5);
    EXPECT_NEAR(d.WireEnds(3, 2, w), 20.0f / 3.28084f, 1e-5);
    EXPECT_NEAR(d.WireDia(w), 0.1f / 3.28084f, 1e-6);
    EXPECT_EQ(d.WireSegs(w), 7);
    EXPECT_EQ(d.WireSegs(w + 1), 5);
    EXPECT_EQ(d.DescRecord.UnitsLetter.text(), QStringLiteral("F"));
    EXPECT_TRUE(unitsChanged);
    ASSERT_TRUE(reportReady);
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
    ASSERT_EQ(d.DescRecord.NWires, 1);
    EXPECT_EQ(d.WireSegs(1), 9);
    EXPECT_FLOAT_EQ(d.WireDia(1), 0.02f);
    EXPECT_FALSE(unitsChanged);
    EXPECT_TRUE(report.contains(QStringLiteral("Line 3: Invalid wire spec - zero length wire.")))
        << report.join('\n').toStdString();
    EXPECT_TRUE(
        report.contains(QStringLiteral("Line 4: Invalid wire spec - wrong number of parameters.")));
}

// Nothing usable, or Cancel: the description stays as it was.
TEST_F(AsciiWires, NothingUsableChangesNothing) {
    const int before = curDesc().DescRecord.NWires;
    importText("; only a comment\n\n", false);
    EXPECT_TRUE(nothingImported);
    EXPECT_TRUE(report.contains(QStringLiteral("No valid wires found. Description unchanged.")));
    importText("1,2,3\n", true);
    EXPECT_TRUE(nothingImported);
    EXPECT_EQ(curDesc().DescRecord.NWires, before);
    dialogs->cancelFile();
    ImportAsciiWires(true, reportReady, report, unitsChanged, nothingImported);
    EXPECT_TRUE(nothingImported);
    EXPECT_FALSE(reportReady);
    EXPECT_EQ(curDesc().DescRecord.NWires, before);
}

}  // namespace
