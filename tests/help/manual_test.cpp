// The manual against the program: every help context the program gives lands on an existing
// page and anchor, and no link or picture of the manual is broken.
#include "platform/helpviewer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <string>

namespace {

QString sourceDir() {
    return QDir::cleanPath(QStringLiteral(TARVO_TEST_DATA "/../.."));
}

QString manualDir() {
    return sourceDir() + QStringLiteral("/help/");
}

QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(f.readAll());
}

// The anchors (id attributes) of every page of the manual, by file name.
const QHash<QString, QSet<QString>>& anchors() {
    static const QHash<QString, QSet<QString>> all = [] {
        QHash<QString, QSet<QString>> pages;
        static const QRegularExpression id(QStringLiteral("\\b(?:id|name)=\"([^\"]+)\""));
        for (const QString& name :
             QDir(manualDir()).entryList({QStringLiteral("*.html")}, QDir::Files)) {
            QSet<QString>& ids = pages[name];
            const QString text = readText(manualDir() + name);
            for (auto m = id.globalMatch(text); m.hasNext();) {
                ids.insert(m.next().captured(1));
            }
        }
        return pages;
    }();
    return all;
}

// Empty when the page and anchor exist, else what is wrong.
std::string placeFault(const QString& page, const QString& anchor) {
    if (!anchors().contains(page)) {
        return "no page " + page.toStdString();
    }
    if (!anchor.isEmpty() && !anchors()[page].contains(anchor)) {
        return "no anchor " + page.toStdString() + "#" + anchor.toStdString();
    }
    return std::string();
}

std::string contextFault(int context) {
    for (const HelpContext& c : helpContexts()) {
        if (c.context == context) {
            return placeFault(QLatin1String(c.page), QLatin1String(c.anchor));
        }
    }
    return "context " + std::to_string(context) + " has no place in the manual";
}

TEST(Manual, EveryContextHasItsPageAndAnchor) {
    ASSERT_TRUE(anchors().contains(QLatin1String(kHelpContentsPage)));
    QSet<int> seen;
    for (const HelpContext& c : helpContexts()) {
        EXPECT_FALSE(seen.contains(c.context)) << "context twice: " << c.context;
        seen.insert(c.context);
        EXPECT_EQ(placeFault(QLatin1String(c.page), QLatin1String(c.anchor)), "")
            << "context " << c.context;
    }
}

// The contexts and topics the program's windows, menus and dialogs give, as written in its
// sources: a number given to a help property or field, or a page named as a topic.
TEST(Manual, ContextsTheProgramGivesAreKnown) {
    static const QRegularExpression number(QStringLiteral(
        "\\b(?:helpContextId|helpContextID|helpContext|helpId|HelpId|helpTopic)\\w*\"?\\s*[,=]\\s*"
        "(\\d+)\\b"));
    static const QRegularExpression topic(QStringLiteral("\"([a-z0-9-]+\\.html)(?:#([\\w-]+))?\""));
    int numbers = 0;
    int topics = 0;
    const QStringList skip{QStringLiteral("/tests/"), QStringLiteral("/build"),
                           QStringLiteral("/.git/"), QStringLiteral("/help/")};
    QDirIterator it(sourceDir(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(sourceDir().size());
        if (std::any_of(skip.begin(), skip.end(),
                        [&](const QString& s) { return rel.contains(s); })) {
            continue;
        }
        const QString text = readText(path);
        for (auto m = number.globalMatch(text); m.hasNext();) {
            const int context = m.next().captured(1).toInt();
            if (context == 0) {
                continue;  // no help
            }
            ++numbers;
            EXPECT_EQ(contextFault(context), "") << rel.toStdString();
        }
        if (rel.startsWith(QLatin1String("/platform/helpviewer"))) {
            continue;  // the table itself, checked above
        }
        for (auto m = topic.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            ++topics;
            EXPECT_EQ(placeFault(match.captured(1), match.captured(2)), "") << rel.toStdString();
        }
    }
    // The scan found the program's help properties at all.
    EXPECT_GT(numbers, 20);
    EXPECT_GT(topics, 0);
}

TEST(Manual, NoBrokenLinksOrPictures) {
    static const QRegularExpression ref(QStringLiteral("\\b(href|src)=\"([^\"]*)\""));
    QSet<QString> linked{QLatin1String(kHelpContentsPage)};
    for (auto page = anchors().constBegin(); page != anchors().constEnd(); ++page) {
        const QString text = readText(manualDir() + page.key());
        EXPECT_TRUE(text.contains(QLatin1String("<title>"))) << page.key().toStdString();
        for (auto m = ref.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const QString target = match.captured(2);
            const QUrl url(target);
            const QString where = page.key() + QStringLiteral(": ") + target;
            if (!url.scheme().isEmpty()) {
                ADD_FAILURE() << "the manual stays local: " << where.toStdString();
                continue;
            }
            const QString file = url.path().isEmpty() ? page.key() : url.path();
            EXPECT_FALSE(file.contains(QLatin1Char('/'))) << where.toStdString();
            if (match.captured(1) == QLatin1String("src") ||
                !file.endsWith(QLatin1String(".html"))) {
                EXPECT_TRUE(QFileInfo::exists(manualDir() + file)) << where.toStdString();
                continue;
            }
            linked.insert(file);
            EXPECT_EQ(placeFault(file, url.fragment()), "") << where.toStdString();
        }
    }
    // Every page can be reached from another.
    for (auto page = anchors().constBegin(); page != anchors().constEnd(); ++page) {
        EXPECT_TRUE(linked.contains(page.key())) << "no link to " << page.key().toStdString();
    }
}

}  // namespace

namespace {

// The wire-loss section sends the user where the loss shows: Source Data gives the power the
// sources put in and no loss, the efficiency is the average gain of a 3-D pattern.
TEST(Manual, WireLossSaysWhereTheLossShows) {
    const QString page = readText(manualDir() + QStringLiteral("wires.html"));
    const qsizetype from = page.indexOf(QStringLiteral("id=\"wire-loss\""));
    ASSERT_GE(from, 0);
    const QString section = page.mid(from, page.indexOf(QStringLiteral("<h2"), from) - from);
    EXPECT_FALSE(section.contains(QRegularExpression(QStringLiteral("source data then shows"),
                                                     QRegularExpression::CaseInsensitiveOption)))
        << section.toStdString();
    static const QRegularExpression link(QStringLiteral("href=\"plots\\.html#([^\"]+)\""));
    const QRegularExpressionMatch m = link.match(section);
    ASSERT_TRUE(m.hasMatch()) << section.toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("average-gain"));
    EXPECT_EQ(placeFault(QStringLiteral("plots.html"), m.captured(1)), "");
}

}  // namespace
