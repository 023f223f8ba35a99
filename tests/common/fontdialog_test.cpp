// The program's font dialog opens on the font in use and hands back, on Ok without a change,
// the font it was given; another family chosen keeps the weight and slant chosen so far. Driven
// over the faces this machine has, whose style lists the dialog shows in its own order.
#include "common/ui/qtdialogport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QListView>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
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

// The styles the style list offers (its rows not hidden).
QStringList offeredStyles(QFontDialog& d) {
    const QStringList styles = QFontDatabase::styles(d.currentFont().family());
    for (QListView* list : d.findChildren<QListView*>()) {
        const QAbstractItemModel* model = list->model();
        if (model == nullptr || model->rowCount() != styles.size() ||
            model->index(0, 0).data().toString() != styles.value(0)) {
            continue;
        }
        QStringList offered;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (!list->isRowHidden(row)) {
                offered << model->index(row, 0).data().toString();
            }
        }
        return offered;
    }
    return {};
}

// Picks style in the style list as a click does.
void pickStyle(QFontDialog& d, const QString& style) {
    const QStringList styles = QFontDatabase::styles(d.currentFont().family());
    for (QListView* list : d.findChildren<QListView*>()) {
        QAbstractItemModel* model = list->model();
        if (model == nullptr || model->rowCount() != styles.size()) {
            continue;
        }
        const int row = static_cast<int>(styles.indexOf(style));
        ASSERT_GE(row, 0);
        list->setCurrentIndex(model->index(row, 0));
        return;
    }
    FAIL() << "no style list";
}

// Every style the dialog offers comes back on the next opening after Ok, over the families here
// with the most styles (a condensed or light face beside the plain one): a style the font handed
// back cannot name (its family, bold or not, italic or not) is not offered at all.
TEST(FontDialog, EveryOfferedStyleIsKept) {
    QStringList families = familiesWithStyles();
    std::stable_sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
        return QFontDatabase::styles(a).size() > QFontDatabase::styles(b).size();
    });
    int tried = 0;
    for (const QString& family : families) {
        if (tried == 2) {
            break;
        }
        if (QFontInfo(QFont(family)).family() != family) {
            continue;
        }
        ++tried;
        FontChoice font;
        font.name = family;
        font.size = 18;
        QStringList offered;
        FontChoice first = font;
        ASSERT_TRUE(chooseWith(first, [&offered](QFontDialog& d) { offered = offeredStyles(d); }));
        // Every weight and slant the family has is offered in one style at least.
        const auto kindOf = [&family](const QString& style) {
            const QFont face = QFontDatabase::font(family, style, 12);
            return int(face.bold()) * 2 + int(face.italic());
        };
        QSet<int> had;
        QSet<int> offer;
        for (const QString& style : QFontDatabase::styles(family)) {
            had.insert(kindOf(style));
        }
        for (const QString& style : offered) {
            offer.insert(kindOf(style));
        }
        EXPECT_EQ(offer, had) << family.toStdString() << ": "
                              << offered.join(QLatin1Char(',')).toStdString();
        for (const QString& style : offered) {
            const std::string what = family.toStdString() + " " + style.toStdString();
            FontChoice chosen = font;
            ASSERT_TRUE(chooseWith(chosen, [&style](QFontDialog& d) { pickStyle(d, style); }))
                << what;
            EXPECT_EQ(chosen.name, family) << what;
            QString shown;
            FontChoice again = chosen;
            ASSERT_TRUE(chooseWith(again, [&shown](QFontDialog& d) {
                shown = d.currentFont().styleName();
            })) << what;
            EXPECT_EQ(shown.toStdString(), style.toStdString()) << what;
            EXPECT_TRUE(sameFont(again, chosen)) << what;
        }
    }
    if (tried == 0) {
        GTEST_SKIP() << "no family with more than one style here";
    }
}

}  // namespace
