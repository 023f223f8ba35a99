/*
 * Checks how an option is read from an ini file: which line supplies it, how its text becomes a
 * typed value, and which default stands in when the file, the key or the value is unusable. The
 * table cases write the file at startValues().IniFilePath and then ask for one key, so that file
 * and the decimal delimiter are the state they share and must be set before the read. Later tests
 * go below the option table, to the raw read with its buffer and error number, to the recognition
 * of header lines, and to the conversion of a margin text into inches.
 */
#include "settingsfixture.h"

#include "common/tarvoini.h"

namespace {

using SpecialOptionsTest = SettingsFixture;

}  // namespace

TEST_F(SpecialOptionsTest, IniCases) {
    struct Case {
        const char* file;
        const char* key;
        // Holds the type the option is expected in as well as its value: int16_t for SrcZSigDig,
        // int32_t for MaxNFSteps, float for the percentages, text for names. An empty VVariant, as
        // for "AltFont=", expects no value at all.
        VVariant expected;
        // Selects a comma as the decimal delimiter for this case. 9.5 and 9,5 must both give 9.5f
        // under either setting, so the file's separator need not match the delimiter in force.
        bool comma = false;
    };
    const QByteArray head = "[Special Options]\r\n";
    // A number out of range gives the default, not the nearest bound: SrcZSigDig accepts 7 but
    // turns 8 into 4, and PlotTextSizePct accepts 50 but turns 50.1 into 8.75. A value with text
    // behind the number is refused whole, so "80;comment" gives the default 75 and not 80.
    const Case cases[] = {
        // Case of sections and keys, blanks around "=".
        {"[special options]\nmaxnfsteps = 200000\n", "MaxNFSteps", int32_t(200000)},
        {"  [ SPECIAL OPTIONS ]  \n  MAXNFSTEPS=150000  \n", "MaxNFSteps", int32_t(150000)},
        // At and past the bounds.
        {"[Special Options]\nMaxNFSteps=50000\n", "MaxNFSteps", int32_t(100000)},
        {"[Special Options]\nMaxNFSteps=100000\n", "MaxNFSteps", int32_t(100000)},
        {"[Special Options]\nCalcProgReduction=3\n", "CalcProgReduction", int32_t(3)},
        {"[Special Options]\nCalcProgReduction=4\n", "CalcProgReduction", int32_t(0)},
        {"[Special Options]\nCalcProgReduction=-1\n", "CalcProgReduction", int32_t(0)},
        {"[Special Options]\nWireInfoDist=-1\n", "WireInfoDist", int32_t(-1)},
        {"[Special Options]\nWireInfoDist=-2\n", "WireInfoDist", int32_t(3)},
        {"[Special Options]\nSrcZSigDig=7\n", "SrcZSigDig", int16_t(7)},
        {"[Special Options]\nSrcZSigDig=8\n", "SrcZSigDig", int16_t(4)},
        {"[Special Options]\nSrcZSigDig=3\n", "SrcZSigDig", int16_t(3)},
        {"[Special Options]\nSrcZSigDig=x\n", "SrcZSigDig", int16_t(4)},
        {"[Special Options]\nPlotTextSizePct=50\n", "PlotTextSizePct", 50.0f},
        {"[Special Options]\nPlotTextSizePct=50.1\n", "PlotTextSizePct", 8.75f},
        {"[Special Options]\nPlotTextSizePct=0.99\n", "PlotTextSizePct", 8.75f},
        {"[Special Options]\nMaxRamMB=0\n", "MaxRamMB", int32_t(0)},
        {"[Special Options]\nMaxRamMB=512\n", "MaxRamMB", int32_t(512)},
        {"[Special Options]\nx64MaxUsedRAMPct=100\n", "x64MaxUsedRAMPct", 100.0f},
        {"[Special Options]\nx64MaxUsedRAMPct=101\n", "x64MaxUsedRAMPct", 75.0f},
        {"[Special Options]\nx64MaxUsedRAMPct=150\n", "x64MaxUsedRAMPct", 75.0f},
        {"[Special Options]\nx64MaxUsedRAMPct=50.5\n", "x64MaxUsedRAMPct", 50.5f},
        {"[Special Options]\nx64MaxUsedAvailRAMPct=50.5\n", "x64MaxUsedAvailRAMPct", 50.5f},
        {"[Special Options]\nx64MaxUsedAvailRAMPct=-1\n", "x64MaxUsedAvailRAMPct", 100.0f},
        {"[Special Options]\n2DDataBoxDispFontSize=3\n", "2DDataBoxDispFontSize", 0.0f},
        {"[Special Options]\n2DDataBoxDispFontSize=30\n", "2DDataBoxDispFontSize", 30.0f},
        // Both separators.
        {"[Special Options]\nPlotTextSizePct=9,5\n", "PlotTextSizePct", 9.5f},
        {"[Special Options]\nPlotTextSizePct=9.5\n", "PlotTextSizePct", 9.5f},
        {"[Special Options]\nPlotTextSizePct=9.5\n", "PlotTextSizePct", 9.5f, true},
        {"[Special Options]\nPlotTextSizePct=9,5\n", "PlotTextSizePct", 9.5f, true},
        // Empty values take the default, whatever the type.
        {"[Special Options]\nSrcZSigDig=\n", "SrcZSigDig", int16_t(4)},
        {"[Special Options]\nSrcZSigDig=   \n", "SrcZSigDig", int16_t(4)},
        {"[Special Options]\nQXNIF=\n", "QXNIF", "QX.NEC"},
        {"[Special Options]\nAltFont=\n", "AltFont", VVariant()},
        // Text after a number.
        {"[Special Options]\nMaxNFSteps=200000 x\n", "MaxNFSteps", int32_t(100000)},
        {"[Special Options]\nMaxCMWidth=80;comment\n", "MaxCMWidth", int32_t(75)},
        // Comments and "[" lines.
        {"[Special Options]\n;MaxCMWidth=120\n", "MaxCMWidth", int32_t(75)},
        {"[Special Options]\nAltFont=[x]\n", "AltFont", VVariant()},
        {"[Special Options]\nAltFont=Courier [Bold\nAltFont=Mono\n", "AltFont", "Mono"},
        // The first matching key wins; other sections are not searched.
        {"[Special Options]\nMaxCMWidth=90\nMaxCMWidth=95\n", "MaxCMWidth", int32_t(90)},
        // A value holding brackets is neither data nor a header, and no header ends the search.
        {"[special options]\nrwqx1 = Enable\nAltFont=[x]\nReadEN=Enable\nSrcZSigDig=6\n",
         "SrcZSigDig", int16_t(6)},
        {"[special options]\nAltFont=[x]\nS1PFormat=ri\n", "S1PFormat", "RI"},
        {"[Special Options]\nAltFont=a [b] c\nMaxCMWidth=90\n", "MaxCMWidth", int32_t(90)},
        {"[Special Options]\nWSPad=1\n[Other]\nMaxCMWidth=120\n", "MaxCMWidth", int32_t(120)},
        {"[Special Options]\n[Special Options]\nMaxCMWidth=110\n", "MaxCMWidth", int32_t(110)},
        {"[Other]\nMaxCMWidth=120\n[Special Options]\nWSPad=1\n", "MaxCMWidth", int32_t(75)},
        {"[Other]\nMaxCMWidth=120\n[Special Options]\nMaxCMWidth=66\n", "MaxCMWidth", int32_t(66)},
        {"MaxCMWidth=120\n", "MaxCMWidth", int32_t(75)},
        {"", "MaxCMWidth", int32_t(75)},
        // Line ends, upper case, texts.
        {"[Special Options]\rS1PFormat=ri\r", "S1PFormat", "RI"},
        {"[Special Options]\r\nNoUnixCk=true\r\n", "NoUnixCk", "TRUE"},
        {"[Special Options]\n", "S1PFormat", "MA"},
        {"[Special Options]\n", "NoUnixCk", ""},
        {"[Special Options]\nQXETWK=off\n", "QXETWK", "off"},
        {"[Special Options]\nAltFont=D\xc3\xa9j\xc3\xa0 Vu Sans\n", "AltFont",
         "D\u00e9j\u00e0 Vu Sans"},
        {"[Special Options]\nAltFont=Caf\xe9\n", "AltFont", "Caf\u00e9"},  // Windows-1252
        {"[Special Options]\nPrDataLineSp=1,4 x\n", "PrDataLineSp", "1,4 x"},
        {"[Special Options]\nAltFont = a = b\n", "AltFont", "a = b"},
    };
    for (const Case& c : cases) {
        // Set for both kinds of case, because the delimiter would otherwise stay as the case
        // before left it.
        setDecimalDelim(c.comma ? QLatin1Char(',') : QLatin1Char('.'));
        // Rewriting the file keeps one case's keys from answering the next. QByteArray holds the
        // literal's raw bytes, which the encoding cases need: C3 A9 is read as one UTF-8 letter,
        // while a lone E9 is not valid UTF-8 and must be read as Windows-1252.
        writeFile(startValues().IniFilePath, QByteArray(c.file));
        const VVariant got = GetSpecialOptionOf(c.key);
        EXPECT_EQ(got, c.expected) << c.key << " in: " << c.file;
    }
    (void)head;
}

TEST_F(SpecialOptionsTest, MissingFileGivesEveryDefault) {
    // The result is ignored, since a file that was never there serves as well as one just removed.
    QFile::remove(startValues().IniFilePath);
    // Walking the table itself brings a newly added option under this check without a new case
    // here.
    for (const SpecialOptionSpec& s : SpecialOptionTable()) {
        VVariant expected = s.def;
        // An upper-cased option has its default raised to upper case too, and an empty default is
        // expected as empty text rather than as an empty VVariant.
        if (s.upperCase) {
            expected = VVariant(s.def.isEmpty() ? QString() : s.def.toText().toUpper());
        }
        EXPECT_EQ(GetSpecialOptionOf(s.key), expected) << s.key;
    }
    // Neither an empty key nor a key outside the table is an error; both give an empty VVariant,
    // and the default of 1 passed in the first call is not returned.
    EXPECT_EQ(GetSpecialOption("", int32_t(1), 2, 0), VVariant());
    EXPECT_EQ(GetSpecialOptionOf("NoSuchOption"), VVariant());
}

TEST_F(SpecialOptionsTest, LongValuesAreCut) {
    writeFile(startValues().IniFilePath,
              "[Special Options]\nAltFont=" + QByteArray(2000, 'a') + "\n");
    // The cut is silent and leaves one character less than 1024, just as the next test gets 3
    // characters out of a size of 4.
    EXPECT_EQ(GetSpecialOptionOf("AltFont").toText().size(), 1023);
}

TEST_F(SpecialOptionsTest, ReadIniStringFillsTheBufferAndReportsErrors) {
    writeFile(startValues().IniFilePath, "[S]\nK=value\n");
    // The caller supplies a string that already has its full length. The read fills it in place
    // and leaves the size at 10, so TrimAtNull is needed to get the text.
    QString buffer(10, QLatin1Char(' '));
    int32_t errNo = 0;
    // Section and key match without regard to case: the file has [S] and K. The answer 5 counts
    // the characters of "value" without the ending null.
    EXPECT_EQ(ReadIniString("s", "k", "def", buffer, 10, startValues().IniFilePath, errNo), 5);
    EXPECT_EQ(errNo, 0);
    EXPECT_EQ(buffer.size(), 10);
    EXPECT_EQ(TrimAtNull(buffer), "value");
    // One place of the given size is kept for the null, so a size of 4 leaves room for "val" and
    // returns 3.
    EXPECT_EQ(ReadIniString("s", "k", "def", buffer, 4, startValues().IniFilePath, errNo), 3);
    EXPECT_EQ(TrimAtNull(buffer), "val");
    EXPECT_EQ(ReadIniString("T", "k", "def", buffer, 10, startValues().IniFilePath, errNo), 3);
    EXPECT_EQ(TrimAtNull(buffer), "def");
    // A missing file differs from a missing section: the fallback "def" is not counted, the length
    // is 0 and errNo carries the reason.
    EXPECT_EQ(ReadIniString("S", "k", "def", buffer, 10, root() + "none.ini", errNo), 0);
    EXPECT_EQ(errNo, 53);
    // Cleared so that the 53 from the call before cannot satisfy the check for a nonzero number
    // below.
    errNo = 0;
    EXPECT_EQ(ReadIniString("S", "k", "def", buffer, 10, root(), errNo), 0);
    EXPECT_NE(errNo, 0);
}

TEST_F(SpecialOptionsTest, HeaderLines) {
    struct Case {
        const char* line;
        bool header;
        const char* name;
    };
    // A header must open with a bracket and close it again. "[]" and an ordinary line both give an
    // empty name, so callers have to go by the flag and not by the name.
    const Case cases[] = {
        {"[Special Options]", true, "Special Options"},
        {"[ a ]", true, "a"},
        {"x=[y]", false, ""},
        {"abc[", false, ""},
        {"[abc", false, ""},
        {"]abc[", false, ""},
        {"[]", true, ""},
    };
    for (const Case& c : cases) {
        bool isHeader = false;
        const QString name = IniLineReader::headerName(c.line, isHeader);
        EXPECT_EQ(isHeader, c.header) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
    }
}

TEST_F(SpecialOptionsTest, PrinterMargin) {
    struct Case {
        VVariant option;
        float inches;
    };
    // A trailing c in either case means centimetres: 2.54 / 2.54 = 1 inch. Without it the number
    // is taken as inches, with a comma allowed as separator; 10 is lowered to 3. Text without a
    // number, a lone "c" and an empty option answer -1.
    const Case cases[] = {
        {"2.54 c", 1.0f}, {"2.54C", 1.0f},     {"10", 3.0f}, {"1,5", 1.5f},
        {"x", -1.0f},     {VVariant(), -1.0f}, {"c", -1.0f},
    };
    for (const Case& c : cases) {
        // Compared with a small tolerance, because dividing centimetres by 2.54 need not give
        // exactly 1.0f.
        EXPECT_FLOAT_EQ(PrinterMarginInches(c.option), c.inches);
    }
}
