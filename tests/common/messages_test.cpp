/*
 * Checks the message table and the functions that load from it: number escapes are expanded, the
 * text is cut at each @@, and the pieces go to the global MsgParts or to a caller's array. Two
 * tests walk the whole table and the literal numbers in the sources, so a new message or call is
 * covered without a test of its own. MsgParts outlives each load, so tests about leftovers fill it
 * themselves first.
 */
#include "common/messages.h"

#include "common/dialogport.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// Every message number that the program's sources ask for with a literal number.
QSet<int32_t> numbersUsedInCode() {
    const QString root = QDir::cleanPath(testsupport::dataDir() + QStringLiteral("/../.."));
    // Sees just calls whose first argument starts with a digit; a number held in a variable or
    // constant is not checked. Since \s matches line breaks and files are searched whole, a call
    // broken after the parenthesis is found.
    const QRegularExpression call(
        QStringLiteral(R"(\b(?:LoadMessage|LoadMsgParts|ShowMessage)\s*\(\s*(\d+))"));
    QSet<int32_t> numbers;
    // A new source folder has to be added here, or its calls go unchecked. The tests are not
    // listed, so the deliberately missing 999 used below isn't demanded of the table.
    const QStringList folders = {"common", "model", "files",   "nec",      "calc",    "results",
                                 "plot",   "app",   "editors", "geometry", "platform"};
    for (const QString& folder : folders) {
        QDirIterator it(root + QLatin1Char('/') + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto& m : call.globalMatch(text)) {
                numbers.insert(m.captured(1).toInt());
            }
        }
    }
    return numbers;
}

}  // namespace

TEST(Messages, TableTextsAreWellFormed) {
    const QList<int32_t> numbers = MessageNumbers();
    // Stops here if the table comes back nearly empty, as the loop would then pass with little or
    // nothing checked.
    ASSERT_GT(numbers.size(), 100);
    // The lookbehind keeps an apostrophe after a letter, as in "can't", from opening a quotation.
    const QRegularExpression quoted(QStringLiteral("(?<![A-Za-z])'([^']+)'"));
    const QStringList buttons = {"OK", "Cancel", "Yes", "No", "Retry", "Abort", "Ignore", "Help"};
    for (int32_t n : numbers) {
        EXPECT_GE(n, 103);
        EXPECT_LE(n, 731);
        bool found = false;
        const QString text = MessageText(n, &found);
        EXPECT_TRUE(found);
        EXPECT_FALSE(text.contains(QLatin1Char('{'))) << n << ": unexpanded or unclosed escape";
        // Five pieces mean at most four placeholders in a message.
        EXPECT_LE(SplitAtPlaceholders(text).size(), 5) << n;
        // A button the text names is spelled as the box's button reads.
        for (const auto& m : quoted.globalMatch(text)) {
            for (const QString& button : buttons) {
                // Matching without regard to case finds the button that is meant; the exact
                // comparison then rejects a spelling such as 'CANCEL'.
                if (m.captured(1).compare(button, Qt::CaseInsensitive) == 0) {
                    EXPECT_EQ(m.captured(1).toStdString(), button.toStdString())
                        << n << ": " << text.toStdString();
                }
            }
        }
    }
}

TEST(Messages, EveryNumberTheCodeAsksForIsInTheTable) {
    for (int32_t n : numbersUsedInCode()) {
        bool found = false;
        MessageText(n, &found);
        EXPECT_TRUE(found) << "message " << n << " is used but missing";
    }
}

TEST(Messages, LoadSplitsAtPlaceholdersAfterExpandingEscapes) {
    int32_t count = 0;
    LoadMessage(103, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(MsgParts[0], "One or more ");
    EXPECT_EQ(MsgParts[1], " are incorrectly placed.");

    LoadMessage(282, count);
    ASSERT_EQ(count, 3);
    // The text begins with a placeholder, so the first piece is empty but still counted. Dropping
    // it would shift the pieces that follow.
    EXPECT_EQ(MsgParts[0], "");
    EXPECT_EQ(MsgParts[1], " is missing. It should be in directory ");
    EXPECT_EQ(MsgParts[2], ".");

    // A placeholder after a line break still splits, and the break is a real CR LF.
    LoadMessage(259, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(MsgParts[1], " characters.\r\nMaximum length permitted is ");

    LoadMessage(513, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(MsgParts[0], "Only azimuth plot permitted with Ground Wave.");
}

TEST(Messages, PartsOfALongerTextStayBehind) {
    int32_t count = 0;
    LoadMessage(272, count);  // Unable to open @@ file @@ due to '@@'.
    ASSERT_EQ(count, 4);
    LoadMessage(103, count);
    ASSERT_EQ(count, 2);
    // These pieces are left from message 272. A caller must go by count, not by which parts hold
    // text.
    EXPECT_EQ(MsgParts[2], " due to '");
    EXPECT_EQ(MsgParts[3], "'.");
}

TEST(Messages, SplitAndEscapeEdges) {
    // Each placeholder adds one piece, so n of them give n + 1, with empty pieces kept at the
    // ends.
    EXPECT_EQ(SplitAtPlaceholders("Value @@"), QStringList({"Value ", ""}));
    EXPECT_EQ(SplitAtPlaceholders("@@"), QStringList({"", ""}));
    EXPECT_EQ(SplitAtPlaceholders(""), QStringList({""}));
    EXPECT_EQ(SplitAtPlaceholders(ExpandCharEscapes("A{13}{10}@@B")), QStringList({"A\r\n", "B"}));
    EXPECT_EQ(ExpandCharEscapes("{34}x{34}"), "\"x\"");
    EXPECT_EQ(ExpandCharEscapes("{176}"), QString(QChar(0xB0)));
    EXPECT_EQ(ExpandCharEscapes("{128}"), QString(QChar(0x20AC)));  // the 1252 euro sign
    EXPECT_EQ(ExpandCharEscapes("a{b}c{13"), "a{b}c{13");           // not escapes: left alone
}

TEST(Messages, MissingNumberGivesFallbackAndIsLogged) {
    resetSessionLog();
    // A wrong count and an older part are set beforehand, to show that the fallback overwrites
    // count and part 0 but leaves part 1 alone.
    int32_t count = 7;
    MsgParts[1] = "older";
    LoadMessage(999, count);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(MsgParts[0].contains("999"));
    EXPECT_EQ(MsgParts[1], "older");
    EXPECT_TRUE(sessionLog().pendingLines.contains("999"));
    // Removes the logged line, so that later tests start with an empty log.
    resetSessionLog();
}

TEST(Messages, LoadMsgPartsFillsFromIndexOne) {
    VArray<QString, 1> parts;
    int32_t count = 0;
    // The longer text, with four pieces, is loaded first so that anything left over would show in
    // parts(4).
    LoadMsgParts(272, parts, count);
    LoadMsgParts(282, parts, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(parts.LBound(), 1);
    EXPECT_EQ(parts.UBound(), 10);
    EXPECT_EQ(parts(1), "");
    EXPECT_EQ(parts(2), " is missing. It should be in directory ");
    EXPECT_EQ(parts(3), ".");
    EXPECT_EQ(parts(4), "");  // re-created: nothing left from the longer text
}

TEST(Messages, ShowMessageShowsPartZeroAsWarning) {
    // Must exist before the calls: ShowMessage isn't handed a port, so the box reaches this one
    // through shared state.
    ScriptedDialogPort port;
    ShowMessage(513, "Plot");
    ShowMessage(103);
    ASSERT_EQ(port.asked().size(), 2);
    EXPECT_EQ(port.asked()[0].prompt, "Only azimuth plot permitted with Ground Wave.");
    EXPECT_EQ(port.asked()[0].title, "Plot");
    EXPECT_EQ(port.asked()[0].style, mb::Exclamation | mb::OKOnly);
    // Message 103 has two pieces, but the box shows just the first. Texts with placeholders have
    // to be put together by the caller.
    EXPECT_EQ(port.asked()[1].prompt, "One or more ");
    EXPECT_EQ(port.asked()[1].title, "");
}
