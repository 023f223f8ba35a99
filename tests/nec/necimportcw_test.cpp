// Catenary (CW) cards of a NEC deck become the catenary's wires, one segment each.
#include "common/enginecaps.h"
#include "common/programend.h"
#include "files/fileservices.h"
#include "model/description.h"
#include "nec/necimport.h"
#include "platform/outsidelib.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class Reports : public FileServicesPort {
public:
    void ShowList(const QStringList& lines, const QString&) override { shown = lines; }
    QStringList MakeListHeading() override { return StandardListHeading(); }
    QStringList shown;
};

class NecImportCW : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setLibraryFolder(testsupport::buildDir());
        resetEngineState();
        resetFileState();
        resetNearFieldState();
        resetPatternState();
        resetCalcState();
        resetCurDesc();
        workFileNames().tempFilePath = dir.filePath(QStringLiteral("$NTEMP"));
        setFileServicesPort(&reports);
    }
    void TearDown() override {
        setFileServicesPort(nullptr);
        resetFileState();
        resetCurDesc();
        resetProgramEndState();
        setLibraryFolder(QString());
    }
    bool import(const QString& deck) {
        const QString path = dir.filePath(QStringLiteral("cw.nec"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(deck.toLatin1());
        f.close();
        bool failed = true;
        int32_t refresh = 0;
        int32_t prepare = 0;
        ImportNecFile(path, failed, refresh, prepare);
        return !failed;
    }

    QTemporaryDir dir;
    Reports reports;
};

TEST_F(NecImportCW, CatenaryCardMakesItsWires) {
    // 20 m span at 10 m, largest sag 1 m, ten wires of 1 mm radius.
    ASSERT_TRUE(import(QStringLiteral("CW 1 10 0 0 10 20 0 10 .001 5 1\nGE 0\nEX 0 1 5 0 1 0\n")))
        << reports.shown.join('\n').toStdString();
    const Description& d = curDesc();
    ASSERT_EQ(d.DescRecord.NWires, 10);
    EXPECT_NEAR(d.WireEnds(1, 1, 1), 0.0f, 1e-4);
    EXPECT_NEAR(d.WireEnds(3, 1, 1), 10.0f, 1e-4);
    EXPECT_NEAR(d.WireEnds(1, 2, 10), 20.0f, 1e-4);
    EXPECT_NEAR(d.WireEnds(3, 2, 10), 10.0f, 1e-4);
    // The middle hangs 1 m low.
    EXPECT_NEAR(d.WireEnds(3, 2, 5), 9.0f, 0.01);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(d.WireSegs(i), 1) << i;
        EXPECT_FLOAT_EQ(d.WireDia(i), 0.002f) << i;
        if (i > 1) {
            for (int c = 1; c <= 3; ++c) {
                EXPECT_FLOAT_EQ(d.WireEnds(c, 1, i), d.WireEnds(c, 2, i - 1)) << i;
            }
        }
    }
    // The source on tag 1, segment 5 is on the fifth wire.
    EXPECT_FLOAT_EQ(d.ObjPos(objtype::Source, objfield::Wire, 1, 1), 5.0f);
}

// A catenary that cannot be solved (a rope shorter than the span) makes no wires, and the report
// says so; the other wires of the deck stay.
TEST_F(NecImportCW, UnsolvableCatenaryMakesNoWires) {
    ASSERT_TRUE(
        import(QStringLiteral("GW 2 5 0 0 1 0 0 2 .001\nCW 1 10 0 0 10 20 0 10 .001 3 "
                              "5\nGE 0\nEX 0 2 3 0 1 0\n")));
    EXPECT_EQ(curDesc().DescRecord.NWires, 1);
    EXPECT_TRUE(reports.shown.contains(
        QStringLiteral("CW: Creation routine failed to converge. No catenary generated.")))
        << reports.shown.join('\n').toStdString();
}

}  // namespace
