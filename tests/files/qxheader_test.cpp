/*
 * Checks how the fixed header record is turned into a description and back, and how file names
 * lead to a file kind, a dialog filter and a resolved path. The header tests fill a
 * DescHeaderRecord by hand, because the layout version decides which fields count. The FileKinds
 * tests work through shared state, so switches, current names and queued dialog answers must be
 * set before the call that uses them.
 */
#include "files/qxheader.h"
#include "common/binaryio.h"
#include "common/filechoice.h"
#include "common/scripteddialogport.h"
#include "files/descfilekinds.h"
#include "filestestsupport.h"

#include <QDir>

namespace {

DescHeaderRecord headerOf(int16_t version) {
    DescHeaderRecord h;
    h.version = version;
    h.fileId = 1304;
    return h;
}

TEST(QXHeader, WireCountByLayout) {
    // The two counts disagree on purpose: layout 49 takes the 16-bit 12, layout 50 takes the wide
    // count even though it is 0.
    for (const auto& [version, wires] : {std::pair<int16_t, int>{49, 12}, {50, 0}}) {
        DescHeaderRecord h = headerOf(version);
        h.wireCount16 = 12;
        h.wireCount = 0;
        DescRec r;
        FileHeaderToDesc(h, r, QStringLiteral("H"));
        EXPECT_EQ(r.NWires, wires) << version;
    }
}

TEST(QXHeader, PolarisationAndAnalysisLetters) {
    struct Case {
        int16_t number;
        const char* letter;
        int expected;
    };
    // A number such as 4 wins over the letter. With number 0 the letter decides, A giving 2 and T
    // giving 1.
    for (const Case& c : {Case{0, "A", 2}, Case{9, " ", 1}, Case{4, "A", 4}, Case{0, "T", 1}}) {
        DescHeaderRecord h = headerOf(50);
        h.fieldTypeNumber = c.number;
        h.oldFieldTypeLetter = c.letter;
        DescRec r;
        FileHeaderToDesc(h, r, QStringLiteral("H"));
        EXPECT_EQ(r.FieldsToPlot, c.expected) << c.number << c.letter;
    }
    struct Letters {
        const char* type;
        FixedText<1> ext;
        const char* expected;
    };
    // The extension matters under type H: M stays M, and a blank type becomes H even with X beside
    // it. With H and an empty extension, the letter passed as third argument is used.
    for (const Letters& c : {Letters{"H", "X", "X"}, Letters{"H", FixedText<1>(), "X"},
                             Letters{"M", FixedText<1>(), "M"}, Letters{" ", "X", "H"}}) {
        DescHeaderRecord h = headerOf(50);
        h.analysisType = c.type;
        h.analysisTypeExt = c.ext;
        DescRec r;
        FileHeaderToDesc(h, r, QStringLiteral("X"));
        EXPECT_EQ(r.AnalysisLetter.text(), QString::fromLatin1(c.expected)) << c.type;
    }
    Description d;
    d.DescRecord.AnalysisLetter = "X";
    DescHeaderRecord h;
    DescToFileHeader(d, h, 6.28318530717958, 14.0f, 1304);
    EXPECT_EQ(h.analysisType, "H");
    EXPECT_EQ(h.analysisTypeExt, "X");
}

TEST(QXHeader, NoSourceFlagByLayout) {
    // The flags hold 3. In layout 47 bit 2 marks the one stored source as not real, so the count
    // drops to 0; layout 46 keeps the source. Both strip the bit, leaving OptionBits 1.
    for (const auto& [version, sources] : {std::pair<int16_t, int>{46, 1}, {47, 0}}) {
        DescHeaderRecord h = headerOf(version);
        h.sourceCount = 1;
        h.optionFlags = 2 | 1;
        DescRec r;
        FileHeaderToDesc(h, r, QStringLiteral("H"));
        EXPECT_EQ(r.NSources, sources) << version;
        EXPECT_EQ(r.OptionBits, 1) << version;
    }
    // SourceKind 1 alone does not raise the flag: with 2 real sources, bit 2 stays clear.
    Description d;
    d.SourceKind = 1;
    d.DescRecord.NSources = 2;
    DescHeaderRecord h;
    DescToFileHeader(d, h, 6.28318530717958, 14.0f, 1304);
    EXPECT_EQ(h.sourceCount, 2);
    EXPECT_EQ(h.optionFlags & 2, 0);
}

TEST(QXHeader, ReconcileLetters) {
    Description d;
    DescHeaderRecord h = headerOf(50);
    h.loadValueType = " ";
    h.oldLoadType = "S";
    h.plotType = " ";
    h.oldPlotType = "A";
    // Mode R fills blank current letters from the old ones, mode S derives the old ones from the
    // current. The header is reused, so the second call must replace the old A with E.
    ReconcileHeaderLetters(h, QStringLiteral("R"), 0, 6.28318530717958, d, 0.0f);
    EXPECT_EQ(h.loadValueType, "L");
    EXPECT_EQ(h.plotType, "A");
    h.loadValueType = "R";
    h.plotType = "3";
    ReconcileHeaderLetters(h, QStringLiteral("S"), 0, 6.28318530717958, d, 14.0f);
    EXPECT_EQ(h.oldLoadType, "S");
    EXPECT_EQ(h.oldPlotType, "E");
}

TEST(QXHeader, PackedImageRoundTrip) {
    DescHeaderRecord h = headerOf(50);
    h.title = QStringLiteral("Short");
    h.frequencyMHz = 14.1f;
    // 70000 does not fit in 16 bits, so it survives only in a wider field.
    h.itemRecords = 70000;
    h.spareSingle = {9, 8, 7, 6};
    const QByteArray bytes = packDescHeader(h);
    ASSERT_EQ(bytes.size(), 170);
    EXPECT_EQ(bytes.mid(18, 30), QByteArray("Short                         "));
    BinaryReader r(bytes);
    const DescHeaderRecord back = readDescHeader(r);
    EXPECT_EQ(back.title, h.title);
    EXPECT_EQ(back.itemRecords, 70000);
    EXPECT_EQ(back.spareSingle, h.spareSingle);
    EXPECT_FLOAT_EQ(back.frequencyMHz, 14.1f);
}

using FileKinds = FilesTest;

TEST_F(FileKinds, KindByExtension) {
    struct Case {
        const char* name;
        bool rwqx1;
        bool readTmp;
        int32_t kind;
    };
    const Case cases[] = {
        {"a.qx", false, false, 0},  {"a.NEC", false, false, 1},  {"a.En", false, false, -1},
        {"a.QX1", false, false, 0}, {"a.QX1", true, false, 2},   {"x.Tmp", false, true, 2},
        {"x.Tmp", false, false, 0}, {"noext", false, false, -3}, {"a.txt", true, true, -3},
    };
    for (const Case& c : cases) {
        // Both switches are set on each pass, so no case inherits them. Switch 2 makes QX1 kind 2
        // and switch 3 does so for TMP; when off, either extension counts as kind 0.
        fileState().SpecialSwitches[2] = c.rwqx1;
        fileState().SpecialSwitches[3] = c.readTmp;
        EXPECT_EQ(DescFileKind(QString::fromLatin1(c.name)), c.kind) << c.name;
    }
    workFileNames().descFilePath = QStringLiteral("/d/ant.NEC");
    EXPECT_EQ(DescFileKind(QString()), 1);
}

TEST_F(FileKinds, Filters) {
    std::array<QString, 2> exts;
    QString filter;
    fileState().SpecialSwitches[2] = true;
    fileState().SpecialSwitches[3] = true;
    fileState().SpecialSwitches[4] = true;
    BuildDescFilter(true, exts, false, filter);
    EXPECT_EQ(filter,
              "Tarvo, NEC (*.QX, *.NEC, *.QX1, *.TMP)|*.QX;*.qx;*.NEC;*.nec;*.QX1;*.qx1;"
              "*.TMP;*.tmp|Kesta (*.EN)|*.EN;*.en");
    EXPECT_EQ(exts[0], "QX,NEC,QX1,TMP");
    EXPECT_EQ(exts[1], "EN");
    // The third argument drops TMP and the EN group although their switches are still on. exts[1]
    // holds EN from the first call, so it must be cleared, not just left alone.
    BuildDescFilter(true, exts, true, filter);
    EXPECT_EQ(filter, "Tarvo, NEC (*.QX, *.NEC, *.QX1)|*.QX;*.qx;*.NEC;*.nec;*.QX1;*.qx1");
    EXPECT_TRUE(exts[1].isEmpty());
}

TEST_F(FileKinds, SaveDialogProposesQXForAKestaFile) {
    ScriptedDialogPort port;
    SetDescFileName(QStringLiteral("/a/ANT.EN"));
    // Kind -1 belongs to EN files. The flags below start opposite to their expected values, so an
    // output that is never written fails the test.
    workFileNames().descFileKind = -1;
    port.answerFile({path("ANT.QX")});
    QString fileSpec;
    bool isNec = true;
    bool cancel = true;
    bool isBlock = true;
    GetDescFileSpec(fileSpec, QStringLiteral("S"), isNec, cancel, false, isBlock);
    ASSERT_EQ(port.asked().size(), 1);
    EXPECT_EQ(port.asked()[0].file.fileName, "/a/ANT.QX");
    EXPECT_TRUE(port.asked()[0].file.save);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(fileSpec, path("ANT.QX"));
    EXPECT_FALSE(isNec);
    EXPECT_FALSE(isBlock);

    // A chosen extension the filter does not allow is refused with a message, and the dialog
    // comes back with the refused name in it (here to be cancelled).
    port.clear();
    // One answer is queued for two dialogs, so the second one is cancelled.
    port.answerFile({path("ANT.txt")});
    GetDescFileSpec(fileSpec, QStringLiteral("r"), isNec, cancel, true, isBlock);
    EXPECT_TRUE(cancel);
    ASSERT_EQ(port.asked().size(), 3);
    EXPECT_EQ(port.asked()[1].title, "Extension Not Allowed");
    EXPECT_EQ(port.asked()[1].prompt, "File extension must be one of the following: QX, NEC.");
    EXPECT_EQ(port.asked()[2].kind, ScriptedDialogPort::Kind::FileDialog);
    EXPECT_EQ(port.asked()[2].file.fileName, path("ANT.txt"));
}

TEST_F(FileKinds, OpenDialogKeepsTheFilterOutsideAddMode) {
    ScriptedDialogPort port;
    fileState().SpecialSwitches[4] = true;
    writeAll(path("old.EN"), "x");
    port.answerFile({path("old.EN")}, 2);
    QString fileSpec;
    bool isNec = false;
    bool cancel = false;
    bool isBlock = false;
    GetDescFileSpec(fileSpec, QStringLiteral("R"), isNec, cancel, false, isBlock);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(GetSettingsValue(QStringLiteral("DefDescFilesToShow")), "2");
    EXPECT_EQ(port.asked()[0].file.filterIndex, 1);
    // The EN file is refused here, and filter 1 from this answer must not replace the stored 2.
    port.answerFile({path("old.EN")}, 1);
    GetDescFileSpec(fileSpec, QStringLiteral("R"), isNec, cancel, true, isBlock);
    EXPECT_TRUE(cancel);  // no Kesta files in add mode
    EXPECT_EQ(GetSettingsValue(QStringLiteral("DefDescFilesToShow")), "2");
}

TEST_F(FileKinds, StoredPaths) {
    const QString folder = dir.path() + QStringLiteral("/");
    EXPECT_EQ(ResolveStoredPath(QString(), folder), QString());
    EXPECT_EQ(ResolveStoredPath(QStringLiteral("/gone/away/G.NGD"), folder), folder + "G.NGD");
    EXPECT_EQ(ResolveStoredPath(QStringLiteral("G.NGD"), folder), folder + "G.NGD");
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // The folder exists but G.NGD is never created in it, so the folder's existence is what keeps
    // a stored path.
    const QString kept = dir.path() + QStringLiteral("/sub/G.NGD");
    EXPECT_EQ(ResolveStoredPath(kept, QStringLiteral("/elsewhere/")), kept);
}

}  // namespace

// "#" in an allowed extension stands for a number above 0 (its leading digits count).
TEST(FileSpecExtensions, NumberedEntriesNeedANumberAboveZero) {
    // P3a passes through P# because its leading digits give 3, while P0 gives 0. PF4 fails: PF and
    // PF3 need an exact match, and P# finds an F where a digit must follow.
    const QString list = QStringLiteral("PF,PF3,ENT,P#,F#");
    struct Case {
        const char* ext;
        bool allowed;
    };
    const Case cases[] = {{"P3", true},   {"F12", true}, {"pf3", true}, {"P3a", true},
                          {"P0", false},  {"PX", false}, {"P", false},  {"", false},
                          {"PF4", false}, {"Q1", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ExtensionAllowed(QString::fromLatin1(c.ext), list), c.allowed) << c.ext;
    }
    EXPECT_FALSE(ExtensionAllowed(QStringLiteral("1"), QStringLiteral("#")));
    EXPECT_TRUE(ExtensionAllowed(QStringLiteral("#"), QStringLiteral("#")));
}
