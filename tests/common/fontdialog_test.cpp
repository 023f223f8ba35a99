// The program's font dialog opens on the font in use and hands back, on Ok without a change,
// the font it was given; another family chosen keeps the weight and slant chosen so far. Driven
// over the faces this machine has, whose style lists the dialog shows in its own order.
#include "common/ui/qtdialogport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Shows the dialog for font, runs inside once it is up, then presses Enter in it.
bool chooseWith(FontChoice& font, const std::function<void(QFontDialog&)>& inside) {
    QtDialogPort port;
    QTimer poll;
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (dlg == nullptr || done) {
            return;
        }
        done = true;
        QApplication::setActiveWindow(dlg);
        inside(*dlg);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dlg,
                        Qt::Key_Return);
    });
    poll.start(20);
    return port.chooseFont(font);
}

bool sameFont(const FontChoice& a, const FontChoice& b) {
    return a.name == b.name && a.size == b.size && a.bold == b.bold && a.italic == b.italic;
}

// Families whose style list has more than one entry, and whose first entry is not the plain
// face: there the dialog fell on that first entry.
QStringList familiesWithStyles() {
    QStringList found;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::styles(family).size() > 1) {
            found << family;
        }
    }
    return found;
}

TEST(FontDialog, OkWithoutAChangeKeepsTheFontInUse) {
    int tried = 0;
    for (const QString& family : familiesWithStyles()) {
        // A name that stands for another family ("Serif") has no list of its own in the dialog.
        if (QFontInfo(QFont(family)).family() != family) {
            continue;
        }
        const QStringList styles = QFontDatabase::styles(family);
        QSet<int> seen;
        for (const QString& style : styles) {
            const bool bold = QFontDatabase::weight(family, style) > QFont::Medium;
            const bool italic = QFontDatabase::italic(family, style);
            if (seen.contains(int(bold) * 2 + int(italic))) {
                continue;
            }
            seen.insert(int(bold) * 2 + int(italic));
            ++tried;
            FontChoice font;
            font.name = family;
            font.size = 18;
            font.bold = bold;
            font.italic = italic;
            FontChoice chosen = font;
            QString shown;
            ASSERT_TRUE(chooseWith(
                chosen, [&shown](QFontDialog& d) { shown = d.currentFont().styleName(); }));
            const std::string what = family.toStdString() + (bold ? " bold" : "") +
                                     (italic ? " italic" : "") + ", shown as " +
                                     shown.toStdString();
            EXPECT_EQ(QFontDatabase::weight(family, shown) > QFont::Medium, bold) << what;
            EXPECT_EQ(QFontDatabase::italic(family, shown), italic) << what;
            // The face the font draws with, where the list has it (not "Condensed" beside "Book").
            QFont drawnFont(family);
            drawnFont.setBold(bold);
            drawnFont.setItalic(italic);
            const QString drawn = QFontInfo(drawnFont).styleName();
            if (styles.contains(drawn) && QFontDatabase::italic(family, drawn) == italic) {
                EXPECT_EQ(shown, drawn) << what;
            }
            EXPECT_TRUE(sameFont(chosen, font))
                << what << ", came back as " << chosen.name.toStdString() << " bold " << chosen.bold
                << " italic " << chosen.italic << " size " << chosen.size;
        }
    }
    if (tried == 0) {
        GTEST_SKIP() << "no family with more than one style here";
    }
}

// Typing another family's name and Tab: the style stays a plain one where the new family's list
// starts with an italic or a bold style.
TEST(FontDialog, AnotherFamilyKeepsWeightAndSlant) {
    QString from;
    QString to;
    for (const QString& family : familiesWithStyles()) {
        const QStringList styles = QFontDatabase::styles(family);
        QFont plain(family);
        const QFontInfo drawn(plain);
        if (drawn.bold() || drawn.italic() || !styles.contains(drawn.styleName())) {
            continue;
        }
        const bool firstIsOther = QFontDatabase::italic(family, styles[0]) ||
                                  QFontDatabase::weight(family, styles[0]) > QFont::Medium;
        if (firstIsOther && to.isEmpty() && !family.contains(QLatin1Char('['))) {
            to = family;
        } else if (!firstIsOther && from.isEmpty()) {
            from = family;
        }
    }
    if (to.isEmpty()) {
        GTEST_SKIP() << "no family here lists another style first";
    }
    if (from.isEmpty()) {
        from = to;
    }
    FontChoice font;
    font.name = from;
    font.size = 12;
    FontChoice chosen = font;
    ASSERT_TRUE(chooseWith(chosen, [&to](QFontDialog& d) {
        // The family list has the focus; typing picks the family as a user's keys do.
        QWidget* list = QApplication::focusWidget();
        ASSERT_NE(list, nullptr);
        QTest::keyClicks(list, to);
        QTest::keyClick(list, Qt::Key_Tab);
        QTest::qWait(50);
        // The list may name the foundry after the family.
        EXPECT_TRUE(d.currentFont().family().startsWith(to))
            << d.currentFont().family().toStdString();
    }));
    EXPECT_TRUE(chosen.name.startsWith(to)) << chosen.name.toStdString();
    EXPECT_FALSE(chosen.bold) << to.toStdString();
    EXPECT_FALSE(chosen.italic) << to.toStdString();
}

}  // namespace
