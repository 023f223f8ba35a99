/*
 * Checks two steps that ready a NEC deck for reading: making a CR LF copy of a text with LF line
 * ends, and taking the title, the notes and the position of the first card from the leading
 * comments. The conversion tests go through real files in a temporary folder and compare the copy,
 * the flag and the source. The comment tests mostly pass a deck held in memory through an open
 * NecTextFile, and two of them pass a path instead. Results come back through reference arguments,
 * so many of these start at a value the test does not expect, which shows whether the call really
 * wrote them.
 */
#include "common/vberror.h"
#include "nec/necdecktranslator.h"
#include "nec/necimport.h"
#include "nec/nectextfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with an empty folder
// and no copy left by another.
class NecFilePrep : public ::testing::Test {
protected:
    // Opening with WriteOnly truncates, so a name can be used again within a test. The local QFile
    // closes when the function returns, which puts the bytes on disk before the code under test
    // opens the path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The marker text keeps a file that is absent or can't be opened apart from one that is there
    // but empty.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString dest() const { return m_dir.filePath(QStringLiteral("$NTEMP.NU")); }

    QTemporaryDir m_dir;
};

// The end of the first line decides: CR LF there means no copy, even if later lines end in LF
// alone. A text without any LF is still copied, byte for byte, while an empty source gives no
// copy. Once LF ends are converted, a line that already has CR LF is not given a second CR.
TEST_F(NecFilePrep, UnixLineEnds) {
    struct Case {
        const char* name;
        QByteArray source;
        bool converted;
        QByteArray copy;  // "<missing>" when no copy is written
    } cases[] = {
        {"unix deck", "CM a\nGW 1 5 0 0 0 0 0 1 .001\nGE\nEN\n", true,
         "CM a\r\nGW 1 5 0 0 0 0 0 1 .001\r\nGE\r\nEN\r\n"},
        {"last line without end", "GE\nEN", true, "GE\r\nEN"},
        {"twenty bytes, two lines", QByteArray("CM 123456789\nEN 123\n"), true,
         "CM 123456789\r\nEN 123\r\n"},
        {"LF first", "\nGE\n", true, "\r\nGE\r\n"},
        {"mixed after a unix first line", "GE\nEN\r\nXQ\n", true, "GE\r\nEN\r\nXQ\r\n"},
        {"trailing blanks of the text go", "GE\nEN   ", true, "GE\r\nEN"},
        {"dos first line", "CM a\r\nGE\nEN\n", false, "<missing>"},
        {"no LF at all", "CM a\rGE\rEN  ", true, "CM a\rGE\rEN  "},
        {"one line", "EN", true, "EN"},
        {"empty", "", false, "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy left by the case before would be read back where "<missing>" is expected.
        QFile::remove(dest());
        const QString src = write(QStringLiteral("deck.nec"), c.source);
        // Starts as the opposite of the expected value, so a call that never sets the flag fails
        // the case.
        bool converted = !c.converted;
        NecDeckTranslator::ConvertUnixLineEnds(src, dest(), converted);
        EXPECT_EQ(converted, c.converted);
        EXPECT_EQ(read(dest()), c.copy);
        // The source must keep its bytes, as the conversion goes to a separate file.
        EXPECT_EQ(read(src), c.source);
    }
    // Pins the size the case name speaks of: 13 bytes for the first line and 7 for the second, LF
    // included.
    EXPECT_EQ(QByteArray("CM 123456789\nEN 123\n").size(), 20);
}

// The first deck is longer than the second, so a copy overwritten without being cut would keep a
// tail of the old text.
TEST_F(NecFilePrep, ConvertedCopyReplacesAnOlderOneOfItsOwnOnly) {
    const QString older =
        write(QStringLiteral("older.nec"), "CM old contents that are longer than the new ones\n");
    bool converted = false;
    NecDeckTranslator::ConvertUnixLineEnds(older, dest(), converted);
    ASSERT_TRUE(converted);
    const QString src = write(QStringLiteral("deck.nec"), "GE\nEN\n");
    NecDeckTranslator::ConvertUnixLineEnds(src, dest(), converted);
    EXPECT_TRUE(converted);
    EXPECT_EQ(read(dest()), QByteArray("GE\r\nEN\r\n"));

    // A file of the user's by the name (not the copy the program wrote) stays as it is.
    ASSERT_TRUE(QFile::remove(dest()));
    write(QStringLiteral("$NTEMP.NU"), "mine\r\n");
    converted = false;
    EXPECT_THROW(NecDeckTranslator::ConvertUnixLineEnds(src, dest(), converted), VBError);
    EXPECT_FALSE(converted);
    EXPECT_EQ(read(dest()), QByteArray("mine\r\n"));
}

// The error number matters here, so the exception is caught by hand. The flag starts true and must
// come back false, and no empty copy may stay behind.
TEST_F(NecFilePrep, UnreadableSourceRaisesTheFileError) {
    bool converted = true;
    try {
        NecDeckTranslator::ConvertUnixLineEnds(m_dir.filePath(QStringLiteral("none.nec")), dest(),
                                               converted);
        ADD_FAILURE() << "no error";
    } catch (const VBError& e) {
        EXPECT_EQ(e.number(), vberr::FileNotFound);
    }
    EXPECT_FALSE(converted);
    EXPECT_FALSE(QFile::exists(dest()));
}

TEST_F(NecFilePrep, CopyThatCannotBeWrittenRaises) {
    // The source is good, so the error can only come from the destination, whose parent folder
    // does not exist.
    const QString src = write(QStringLiteral("deck.nec"), "GE\nEN\n");
    bool converted = true;
    EXPECT_THROW(NecDeckTranslator::ConvertUnixLineEnds(
                     src, m_dir.filePath(QStringLiteral("no/such/folder/x.NU")), converted),
                 VBError);
    EXPECT_FALSE(converted);
}

// Each comment gets its own CR LF, the last and the empty ones too. With the second argument true,
// a line ending in a blank takes the next one on: "A long " and "line" become "A long line". The
// last line "B " has nothing to join and keeps its blank.
TEST(NecComments, JoinKeepsEachCommentOnItsLine) {
    EXPECT_EQ(NecDeckTranslator::JoinCommentLines({"A", "B", "", "C"}),
              QStringLiteral("A\r\nB\r\n\r\nC\r\n"));
    // A line the deck writer cut goes on in the next one.
    EXPECT_EQ(NecDeckTranslator::JoinCommentLines({"A long ", "line", "B "}, true),
              QStringLiteral("A long line\r\nB \r\n"));
    EXPECT_EQ(NecDeckTranslator::JoinCommentLines({}), QString());
}

// The presets are values no deck here yields: "<untouched>" shows that no title was set, and -7
// that no position was. The line count starts at 0 because the reader adds to it.
struct CommentResult {
    QString notes;
    QString title = QStringLiteral("<untouched>");
    int64_t firstCard = -7;
    int32_t lines = 0;
};

// The path stays empty because the reader is handed a file that is already open.
CommentResult readComments(const QByteArray& deck) {
    NecTextFile file;
    file.openBytes(deck);
    CommentResult r;
    r.notes = NecDeckTranslator::ReadNecComments(QString(), &file, r.firstCard, r.title, r.lines);
    return r;
}

TEST(NecComments, TitleNotesAndFirstCard) {
    const QByteArray deck =
        "CM\r\n"
        "CM 2-element Yagi for 20 m, fed through a hairpin match\r\n"
        "CM Driven element 10.2 m ! tuned\r\n"
        "CM\r\n"
        "CE reflector 10.6 m\r\n"
        "\r\n"
        "GW 1 21 0 -5.1 10 0 5.1 10 .001\r\n"
        "CM late comment\r\n"
        "EN\r\n";
    const CommentResult r = readComments(deck);
    // A comment longer than a title is the first note too: nothing of it is lost.
    EXPECT_EQ(r.title, QStringLiteral("2-element Yagi for 20 m, fed t"));
    EXPECT_EQ(r.notes, QStringLiteral("2-element Yagi for 20 m, fed through a hairpin match\r\n"
                                      "Driven element 10.2 m ! tuned\r\n\r\n"
                                      "reflector 10.6 m\r\n"));
    // Positions count from 1, while indexOf counts from 0.
    EXPECT_EQ(r.firstCard, deck.indexOf("GW") + 1);
    // Five comments, the blank line and the GW card itself, which has to be read to find that the
    // comments are over.
    EXPECT_EQ(r.lines, 7);
}

TEST(NecComments, CallerReadsTheFirstCardAgain) {
    NecTextFile file;
    file.openBytes("cm Dipole\r\nce\r\ngw 1 5 0 0 -1 0 0 1 .001\r\nGE\r\n");
    int64_t first = 0;
    QString title;
    int32_t lines = 0;
    NecDeckTranslator::ReadNecComments(QString(), &file, first, title, lines);
    EXPECT_EQ(title, QStringLiteral("Dipole"));
    // The reader leaves the caller's file open, and the position it returns can go to seek()
    // unchanged. The card then reads back whole and in its own lower case.
    EXPECT_TRUE(file.isOpen());
    file.seek(first);
    EXPECT_EQ(file.readLine(), QStringLiteral("gw 1 5 0 0 -1 0 0 1 .001"));
}

TEST(NecComments, Cases) {
    // In a stamped deck, what follows the comments can decide what is header. A line naming
    // far-away wire #2 is header when the last GW is wire 2, but a note when wire 2 is missing or
    // when the line names wire 1 of two. If that line is gone, a load of 1.E+10 on wire 2 still
    // tells the wire, and so does a tiny last wire running from 599.5849 to 599.5909 on each axis;
    // a load of 50 does not. The position still points at the first card.
    struct Case {
        const char* name;
        QByteArray deck;
        const char* title;
        // Empty comments after the last note with text are dropped, yet they stay when no note has
        // text: "CM T", "CM", "CE" gives two empty notes. A deck that ends without a card gives no
        // notes at all, only the title.
        const char* notes;
        // Counted from 1 in bytes, line ends included. "CM T" with CR LF takes 6 bytes, so a GE
        // right after it is at 7. The two warning decks differ by one blank, hence 207 and 206.
        // Without a card the position is 1.
        int64_t firstCard;
    } cases[] = {
        {"only comments: title, no notes", "CM Title\r\nCM more\r\nCE\r\n", "Title", "", 1},
        {"no comments", "GW 1 5 0 0 0 0 0 1 .001\r\nEN\r\n", "<untouched>", "", 1},
        {"empty file", "", "<untouched>", "", 1},
        {"title only, then a card", "CM T\r\nGE\r\n", "T", "", 7},
        {"an empty comment after the title", "CM T\r\nCE\r\nGE\r\n", "T", "\r\n", 11},
        {"trailing empty comments dropped", "CM T\r\nCM x\r\nCM\r\nCE\r\nGE\r\n", "T", "x\r\n", 21},
        // Only the program's stamp marks a deck of ours; any other deck gives one note per
        // comment, and lines that end in a blank are not joined.
        {"a deck of ours: its header is no note",
         "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM \r\nCM ! NT #1 is Tarvo "
         "transformer\r\nCM\r\nCM long \r\nCM line\r\nCE\r\nGE\r\n",
         "T", "long line\r\n", 116},
        // The notes are the user's, lines that look like the header's too: they follow the
        // empty comment the writer puts before them, bare, and the one before a warning may
        // have lost its blank in an editor.
        {"a deck of ours: notes that look like its header lines",
         "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM ! NT #1 is Tarvo "
         "transformer\r\nCM\r\nCM ! Tarvo LD #1: Z S - 1 2 3 4\r\nCM \r\nCM ! *Wire #5 for "
         "virtual segments.\r\nCM x\r\nCE\r\nGE\r\n",
         "T", "! Tarvo LD #1: Z S - 1 2 3 4\r\n\r\n! *Wire #5 for virtual segments.\r\nx\r\n", 173},
        {"a deck of ours with a warning after an empty comment",
         "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM ! NT #1 is Tarvo "
         "transformer\r\nCM \r\nCM ! WARNING: MININEC-type ground may not work properly with "
         "standard\r\nCM !          NEC-4 program.\r\nCM\r\nCM note\r\nCE\r\nGE\r\n",
         "T", "note\r\n", 207},
        {"the same with the blanks at the line ends gone",
         "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM ! NT #1 is Tarvo "
         "transformer\r\nCM\r\nCM ! WARNING: MININEC-type ground may not work properly with "
         "standard\r\nCM !          NEC-4 program.\r\nCM\r\nCM note\r\nCE\r\nGE\r\n",
         "T", "note\r\n", 206},
        {"notes that begin like a far-away wire's line, in a deck without one",
         "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM\r\nCM ! *Wire #2 for virtual "
         "segments.\r\nCM x\r\nCE\r\nGW 1 5 0 0 -1 0 0 1 .001\r\nGE\r\n",
         "T", "! *Wire #2 for virtual segments.\r\nx\r\n", 102},
        {"notes that begin like a far-away wire's line naming a wire that is not the last",
         "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM\r\nCM ! Wire #1 for I srcs, "
         "shorted/open TL, and/or parallel loads.\r\nCM x\r\nCE\r\nGW 1 5 0 0 -1 0 0 1 .001\r\nGW "
         "2 3 100 0 0 100 0 1 .001\r\nGE\r\n",
         "T", "! Wire #1 for I srcs, shorted/open TL, and/or parallel loads.\r\nx\r\n", 131},
        {"an older deck: a bare empty comment before its far-away wire's line",
         "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM\r\nCM ! *Wire #2 for virtual "
         "segments.\r\nCM ! NT #1 is Tarvo transformer\r\nCM\r\nCM x\r\nCE\r\nGW 1 5 0 0 -1 0 0 1 "
         ".001\r\nGW 2 3 100 0 0 100 0 1 .001\r\nGE\r\n",
         "T", "x\r\n", 139},
        {"an older deck whose far-away wire's line was deleted: its loads tell the wire",
         "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM\r\nCM ! NT #1 is Tarvo "
         "transformer\r\nCM\r\nCM x\r\nCE\r\nGW 1 5 0 0 -1 0 0 1 .001\r\nGW 2 3 100 0 0 100 0 1 "
         ".001\r\nGE\r\nLD 4,2,0,0,1.E+10,0.\r\nEN\r\n",
         "T", "x\r\n", 102},
        {"the same with a load no far-away wire carries: notes that look like header lines",
         "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM\r\nCM ! NT #1 is Tarvo "
         "transformer\r\nCM\r\nCM x\r\nCE\r\nGW 1 5 0 0 -1 0 0 1 .001\r\nGW 2 3 100 0 0 100 0 1 "
         ".001\r\nGE\r\nLD 4,2,0,0,50.,0.\r\nEN\r\n",
         "T", "! NT #1 is Tarvo transformer\r\n\r\nx\r\n", 102},
        {"an older deck without far-away loads whose far-away wire's line was deleted: the "
         "wire's shape tells it",
         "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM\r\nCM ! NT #1 is Tarvo "
         "transformer\r\nCM\r\nCM x\r\nCE\r\nGW 1 5 0 0 -1 0 0 1 .001\r\nGW 2,1,599.5849,"
         "599.5849,599.5849,599.5909,599.5909,599.5909,5.9958E-4\r\nGE\r\nEN\r\n",
         "T", "x\r\n", 102},
        // The user's notes after an empty comment with a blank, some like header lines, no bare
        // empty comment: CE is none.
        {"a deck of ours whose notes follow an empty comment with a blank",
         "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM \r\nCM Dipole\r\nCM ! "
         "Tarvo LD #1: R S S 5 1e-06 3e-11 0\r\nCM ! NT #1 is Tarvo current source\r\nCE\r\n"
         "GW 1 5 0 0 -1 0 0 1 .001\r\nGE\r\n",
         "T",
         "Dipole\r\n! Tarvo LD #1: R S S 5 1e-06 3e-11 0\r\n! NT #1 is Tarvo current "
         "source\r\n",
         148},
        {"empty second and third comments", "CM T\r\nCM\r\nCE\r\nGE\r\n", "T", "\r\n\r\n", 15},
        {"a date and a time in the third comment",
         "CM T\r\nCM\r\nCM Built 2024  10:30 by hand\r\nCM ends \r\nCM here\r\nGE\r\n", "T",
         "\r\nBuilt 2024  10:30 by hand\r\nends\r\nhere\r\n", 60},
        {"unix line ends", "CM T\nCM n\nCE\nGE\n", "T", "n\r\n", 14},
        {"comments after a card are not read", "GE\r\nCM late\r\n", "<untouched>", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommentResult r = readComments(c.deck);
        EXPECT_EQ(r.title, QLatin1String(c.title));
        EXPECT_EQ(r.notes, QLatin1String(c.notes));
        EXPECT_EQ(r.firstCard, c.firstCard);
    }
}

// A note that looks like a header line names no stand-in: the cards would be read otherwise.
TEST(NecComments, ANoteNamesNoStandIn) {
    NecTextFile file;
    file.openBytes(
        "CM T\r\nCM\r\nCM Velmora v. 7.0  2026-12-13 18:00:00\r\nCM\r\nCM ! 2 Tarvo "
        "split sources, each as two EX cards.\r\nCM ! Tarvo SRC #1: W 1 0 100\r\n"
        "CM ! NT #1 is Tarvo transformer\r\nGE\r\n");
    int64_t first = 0;
    QString title;
    int32_t lines = 0;
    NecDeckMarkers markers;
    EXPECT_EQ(NecDeckTranslator::ReadNecComments(QString(), &file, first, title, lines, &markers),
              QStringLiteral("! 2 Tarvo split sources, each as two EX cards.\r\n! Tarvo SRC #1: W "
                             "1 0 100\r\n! NT #1 is Tarvo transformer\r\n"));
    // The stamp alone makes the deck count as the program's own. The lines after the bare empty
    // comment are notes, so the split source count stays at -1 and both lists stay empty, though
    // the texts have the form of header lines.
    EXPECT_TRUE(markers.ownDeck);
    EXPECT_EQ(markers.splitSources, -1);
    EXPECT_TRUE(markers.items.empty());
    EXPECT_TRUE(markers.ntKinds.empty());
}

// With a null file the reader opens the path itself. The line count is added to what the caller
// passes: 3 and the three lines read give 6. The comments take 9 and 17 bytes, so the card is at
// 27.
TEST_F(NecFilePrep, CommentsFromAPath) {
    const QString path = write(QStringLiteral("yagi.nec"), "CM Yagi\r\nCM two elements\r\nGE\r\n");
    int64_t first = 0;
    QString title;
    int32_t lines = 3;
    EXPECT_EQ(NecDeckTranslator::ReadNecComments(path, nullptr, first, title, lines),
              QStringLiteral("two elements\r\n"));
    EXPECT_EQ(title, QStringLiteral("Yagi"));
    EXPECT_EQ(first, 27);
    EXPECT_EQ(lines, 6);
}

// A missing file raises nothing here, unlike in the conversion: the notes come back empty and the
// caller's position, title and count keep their values.
TEST_F(NecFilePrep, CommentsOfAMissingFile) {
    int64_t first = 42;
    QString title = QStringLiteral("kept");
    int32_t lines = 0;
    EXPECT_EQ(NecDeckTranslator::ReadNecComments(m_dir.filePath(QStringLiteral("none.nec")),
                                                 nullptr, first, title, lines),
              QString());
    EXPECT_EQ(first, 42);
    EXPECT_EQ(title, QStringLiteral("kept"));
    EXPECT_EQ(lines, 0);
}

}  // namespace
