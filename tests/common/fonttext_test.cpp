/*
 * Tests the text form of a font and its use for the editor font kept for each window. The text is
 * "#1", two digits for the length of the name, the name, seven characters for the size and one
 * digit each for bold and italic. The length is what lets a name contain spaces or digits without
 * a separator after it.
 */
#include "common/fonttext.h"

#include "settingsfixture.h"

namespace {

using FontText = SettingsFixture;

// "#111Courier New0010.0001" is a name of 11 characters, the size 0010.00, then 0 for bold and 1
// for italic. Only the decimal sign in the size depends on the setting.
TEST_F(FontText, WrittenWithTheLocalSeparatorAndReadWithEither) {
    struct Case {
        QChar delim;
        FontChoice font;
        const char* text;
    };
    const Case cases[] = {
        {QLatin1Char('.'), {QStringLiteral("Arial"), 8.25, false, false}, "#105Arial0008.2500"},
        {QLatin1Char(','), {QStringLiteral("Arial"), 8.25, false, false}, "#105Arial0008,2500"},
        {QLatin1Char('.'),
         {QStringLiteral("Courier New"), 10.0, false, true},
         "#111Courier New0010.0001"},
        {QLatin1Char('.'),
         {QStringLiteral("DejaVu Sans"), 12.5, true, false},
         "#111DejaVu Sans0012.5010"},
    };
    for (const Case& c : cases) {
        setDecimalDelim(c.delim);
        EXPECT_EQ(FontToText(c.font), QString::fromLatin1(c.text)) << c.text;
        // Read back under the other separator too: a settings file may travel.
        for (const QChar reading : {QLatin1Char('.'), QLatin1Char(',')}) {
            setDecimalDelim(reading);
            FontChoice back;
            ASSERT_TRUE(FontFromText(QString::fromLatin1(c.text), back)) << c.text;
            EXPECT_EQ(back.name, c.font.name);
            EXPECT_DOUBLE_EQ(back.size, c.font.size);
            EXPECT_EQ(back.bold, c.font.bold);
            EXPECT_EQ(back.italic, c.font.italic);
        }
    }
    // The loop leaves the comma in use.
    setDecimalDelim(QLatin1Char('.'));
    // Any digit but 0 sets an attribute; anything else clears it.
    FontChoice f;
    // After the size 0009.00 come 2, which sets bold, and 0, which clears italic.
    ASSERT_TRUE(FontFromText(QStringLiteral("#105Arial0009.0020"), f));
    EXPECT_TRUE(f.bold);
    EXPECT_FALSE(f.italic);
    // The x is no digit, and the place for italic is missing altogether: the text is still read,
    // with both cleared.
    ASSERT_TRUE(FontFromText(QStringLiteral("#105Arial0009.00x"), f));
    EXPECT_FALSE(f.bold);
    EXPECT_FALSE(f.italic);
}

// Wrong marks, a text cut short, a length of 99 that runs past the end and a size with a letter in
// it are refused.
TEST_F(FontText, OtherTextsAreNotFonts) {
    for (const char* text : {"", "#1", "Arial,10,-1,5,50,0,0,0,0,0", "#2Arial0008.2500",
                             "#199Arial0008.2500", "#105Arial00x8.2500"}) {
        FontChoice f;
        // Set beforehand to show that a refusal leaves the caller's name alone.
        f.name = QStringLiteral("Kept");
        EXPECT_FALSE(FontFromText(QString::fromLatin1(text), f)) << text;
        EXPECT_EQ(f.name, QStringLiteral("Kept")) << text;
    }
}

// The editor font under its window's key; an unreadable entry leaves the window's own font.
TEST_F(FontText, EditorFontIsKeptPerWindow) {
    SaveEditorFont(QStringLiteral("frmEditor"), {QStringLiteral("Courier New"), 11, true, false});
    EXPECT_EQ(GetSettingsValue(QStringLiteral("frmEditor.Scintilla_Font")),
              QStringLiteral("#111Courier New0011.0010"));
    FontChoice f{QStringLiteral("Mono"), 9, false, false};
    ASSERT_TRUE(RestoreEditorFont(QStringLiteral("frmEditor"), f));
    EXPECT_EQ(f.name, QStringLiteral("Courier New"));
    EXPECT_DOUBLE_EQ(f.size, 11);
    EXPECT_TRUE(f.bold);

    FontChoice other{QStringLiteral("Mono"), 9, false, false};
    // Nothing is stored under this window's key yet; the font saved for frmEditor must not be
    // taken for it.
    EXPECT_FALSE(RestoreEditorFont(QStringLiteral("frmMMA"), other));
    SetSettingsValue(QStringLiteral("frmMMA.Scintilla_Font"), VVariant(QStringLiteral("junk")));
    EXPECT_FALSE(RestoreEditorFont(QStringLiteral("frmMMA"), other));
    EXPECT_EQ(other.name, QStringLiteral("Mono"));
    // A size of 0 keeps the window's size.
    SetSettingsValue(QStringLiteral("frmMMA.Scintilla_Font"),
                     VVariant(QStringLiteral("#105Arial0000.0000")));
    ASSERT_TRUE(RestoreEditorFont(QStringLiteral("frmMMA"), other));
    EXPECT_EQ(other.name, QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(other.size, 9);
}

}  // namespace
