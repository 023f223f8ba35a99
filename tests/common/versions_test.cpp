/*
 * Checks how version numbers are written, packed into one code and parsed back, and how the
 * version answer of a calculating engine is read and judged. The answer comes as a binary file
 * with a fixed text, two codes and up to three memory figures. ReadVersionAnswer fills a
 * VersionAnswer from it, VersionTextOfAnswer interprets a raw text of that form, and EngineAccepts
 * compares the codes with the one required. Read failures are told apart by error number.
 */
#include "common/versions.h"

#include "common/binaryio.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(VersionsTest, FormatVersion) {
    struct Case {
        int32_t major, minor, revision;
        bool letter, withRevision;
        const char* text;
    };
    // For major 0 the thousands of the revision choose the letter and its last two digits are
    // shown: 2005 gives C and 5. From 9000 on the hundreds count onward from J, so 9050 gives J,
    // 9150 gives K and 9999 gives S. Minor 71 is written as 7.1. With major 7 the letter setting
    // changes nothing.
    const Case cases[] = {
        {0, 71, 2005, true, true, "C7.1.5"},  {0, 71, 9150, true, false, "K7.1"},
        {0, 71, 9150, true, true, "K7.1.50"}, {0, 71, 9050, true, true, "J7.1.50"},
        {0, 71, 9999, true, true, "S7.1.99"}, {0, 70, 5, true, true, "A7.0.5"},
        {0, 5, 1000, true, true, "B.5.0"},    {7, 0, 3001, true, false, "7.0"},
        {7, 0, 3001, true, true, "7.0.3001"}, {0, 71, 2005, false, true, "0.71.2005"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatVersion(c.major, c.minor, c.revision, c.letter, c.withRevision), c.text)
            << c.text;
    }
}

TEST(VersionsTest, CodesAndTexts) {
    EXPECT_EQ(GetVersionCode(), kPgmMajor * 10000000 + kPgmMinor * 10000 + kPgmRevision);
    EXPECT_EQ(VersionCodeToText(0), "");
    // The code is major * 10000000 + minor * 10000 + revision, so 70003001 splits into 7, 0 and
    // 3001, and 712005 into 0, 71 and 2005.
    EXPECT_EQ(VersionCodeToText(70003001), "7.0.3001");
    EXPECT_EQ(VersionCodeToText(712005), "C7.1.5");
    EXPECT_EQ(PgmVersionText(), "7.0");

    EXPECT_EQ(GetVersionText(true, true, true, ""), "");
    EXPECT_EQ(GetVersionText(true, true, true, "6.0.12"), "6.0.12");
    EXPECT_EQ(GetVersionText(true, true, true, "0.71.2005"), "C7.1.5");
    EXPECT_EQ(GetVersionText(false, true, true, "0.71.2005"), "0.71.2005");
    EXPECT_EQ(GetVersionText(true, false, true, "6.0.12"), "6.0");
    // A part that is not a number gives empty text, even though the call leaves the revision out.
    EXPECT_EQ(GetVersionText(true, false, true, "6.x.12"), "");

    int32_t a = 1, b = 2, c = 3;
    EXPECT_TRUE(ParseVersionText("6.0.12", a, b, c));
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 12);
    // Exactly three numeric parts are required: two, four or an empty middle part are refused.
    EXPECT_FALSE(ParseVersionText("6.0", a, b, c));
    EXPECT_FALSE(ParseVersionText("6..1", a, b, c));
    EXPECT_FALSE(ParseVersionText("6.0.1.2", a, b, c));
}

TEST(VersionsTest, AddVersionFolder) {
    EXPECT_EQ(AddVersionFolder("/tmp/", false), "/tmp/Tarvo 7.0");
    EXPECT_EQ(AddVersionFolder("/tmp", true), "/tmp/Tarvo 7.0/");
    // A path that already ends in the version folder is not extended, whatever the case of its
    // letters. The second argument alone decides the closing slash.
    EXPECT_EQ(AddVersionFolder("/data/tarvo 7.0/", false), "/data/tarvo 7.0");
    EXPECT_EQ(AddVersionFolder("/data/tarvo 7.0/", true), "/data/tarvo 7.0/");
}

TEST(VersionsTest, AnswerTextAndPlatform) {
    struct Case {
        const char* raw;
        const char* text;
        int32_t platform;
    };
    // The platform stands between two slashes. "/1/" means x64 and is cut from the text, and the
    // blank before it stays, hence two blanks in the first result. Without a closing slash, or
    // with nothing between the slashes, the text stays whole and the platform is 0; "/x/" is cut
    // but also counts as 0.
    const Case cases[] = {
        {"6.0.12 /1/  ", "6.0.12  (x64)", 1}, {"6.0.12/0/   ", "6.0.12 (x86)", 0},
        {"6.0.12      ", "6.0.12 (x86)", 0},  {"6.0.12/1    ", "6.0.12/1 (x86)", 0},
        {"7.0.0//     ", "7.0.0// (x86)", 0}, {"7.0.0/x/    ", "7.0.0 (x86)", 0},
    };
    for (const Case& c : cases) {
        int32_t platform = -1;
        EXPECT_EQ(VersionTextOfAnswer(c.raw, platform), c.text) << c.raw;
        EXPECT_EQ(platform, c.platform) << c.raw;
    }
}

TEST(VersionsTest, AnswerFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/QXCalcIO.dat";
    // Writes a 12-character text and two 4-byte codes, 20 bytes in all, then 4 bytes for each
    // figure asked for and the extra bytes. The file is closed when the lambda returns, before it
    // is read.
    auto write = [&](int figures, int extraBytes) {
        BinaryWriter w;
        w.putFixedText("6.0.12 /1/", 12);
        w.putInt32(6000);
        w.putInt32(6015);
        const int32_t values[] = {4096, 2048, 7};
        for (int i = 0; i < figures; ++i) {
            w.putInt32(values[i]);
        }
        w.putBytes(QByteArray(extraBytes, '\0'));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(w.bytes());
    };
    VersionAnswer a;
    int32_t errNo = 0;
    QString errText;

    write(0, 0);  // exactly 20 bytes
    ASSERT_TRUE(ReadVersionAnswer(path, a, errNo, errText));
    EXPECT_EQ(a.rawText, "6.0.12 /1/  ");
    EXPECT_EQ(a.oldestCode, 6000);
    EXPECT_EQ(a.compatCode, 6015);
    EXPECT_EQ(a.memTotalMB, 0);
    EXPECT_EQ(a.memThird, 0);

    // The same VersionAnswer is used again, so the read after this one must also reset the figures
    // it does not find.
    write(3, 0);
    ASSERT_TRUE(ReadVersionAnswer(path, a, errNo, errText));
    EXPECT_EQ(a.memTotalMB, 4096);
    EXPECT_EQ(a.memAvailMB, 2048);
    EXPECT_EQ(a.memThird, 7);

    // 20 + 4 + 2 = 26 bytes: the second figure has only two of its four bytes, and the 2048 left
    // from the read before must become 0.
    write(1, 2);  // a cut figure is not read
    ASSERT_TRUE(ReadVersionAnswer(path, a, errNo, errText));
    EXPECT_EQ(a.memTotalMB, 4096);
    EXPECT_EQ(a.memAvailMB, 0);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One byte short of the fixed 20, which is a failure and not a partial answer.
    f.write(QByteArray(19, 'x'));
    f.close();
    EXPECT_FALSE(ReadVersionAnswer(path, a, errNo, errText));
    EXPECT_EQ(errNo, 62);

    EXPECT_FALSE(ReadVersionAnswer(dir.path() + "/none.dat", a, errNo, errText));
    EXPECT_EQ(errNo, 53);
}

TEST(VersionsTest, AcceptanceAndRequiredCodes) {
    VersionAnswer a;
    a.oldestCode = 6000;
    a.compatCode = 6015;
    EXPECT_TRUE(EngineAccepts(RequiredEngineCode(1), a));
    // An engine accepts a code from oldestCode to compatCode. Refusal at an oldest of 6013 and,
    // below, at a newest of 6011 pins the required code for engine 1 to 6012.
    a.oldestCode = 6013;
    a.compatCode = 6020;
    EXPECT_FALSE(EngineAccepts(RequiredEngineCode(1), a));
    a.oldestCode = 6000;
    a.compatCode = 6011;
    EXPECT_FALSE(EngineAccepts(RequiredEngineCode(1), a));
    // With both limits equal to the code, the comparison has to include each end.
    a.oldestCode = 6012;
    a.compatCode = 6012;
    EXPECT_TRUE(EngineAccepts(6012, a));

    EXPECT_EQ(RequiredEngineCode(2), 16012);
    EXPECT_EQ(RequiredEngineCode(3), 6005);
    EXPECT_EQ(RequiredEngineCode(7), 6005);
    EXPECT_EQ(RequiredEngineCode(6), 0);
    EXPECT_EQ(RequiredLibCode(1), 6012);
    EXPECT_EQ(RequiredLibCode(3), 6002);
    EXPECT_EQ(LibFileName(2), "QXWf27.so");
}
