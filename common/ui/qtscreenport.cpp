/*
 * Answers questions about the screen and its fonts from the running GUI application, asking it
 * anew at each call, so nothing is kept that could go stale. Where the primary screen or the right
 * kind of application object is missing, the question goes to one shared headless port instead.
 */
#include "common/ui/qtscreenport.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace {

// Without a screen (no display) the headless answers stand.
const HeadlessScreenPort& fallback() {
    static HeadlessScreenPort port;
    return port;
}

}  // namespace

double QtScreenPort::logicalDpi(bool vertical) const {
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s) {
        return fallback().logicalDpi(vertical);
    }
    const double dpi = vertical ? s->logicalDotsPerInchY() : s->logicalDotsPerInchX();
    // A density of zero or less counts as no answer.
    return dpi > 0 ? dpi : fallback().logicalDpi(vertical);
}

QSize QtScreenPort::primarySize() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : fallback().primarySize();
}

QList<ScreenMonitor> QtScreenPort::monitors() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) {
        return fallback().monitors();
    }
    // The primary screen comes first and alone is flagged true; the loop passes over it so that it
    // is not listed twice.
    QList<ScreenMonitor> list{ScreenMonitor{primary->geometry(), true}};
    for (const QScreen* s : QGuiApplication::screens()) {
        if (s != primary) {
            list.append(ScreenMonitor{s->geometry(), false});
        }
    }
    return list;
}

QList<QSize> QtScreenPort::displayModes() const {
    return {primarySize()};
}

int QtScreenPort::scrollBarWidth() const {
    // Styles belong to QApplication: with a plain QGuiApplication, or none, the cast gives null.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    }
    return fallback().scrollBarWidth();
}

bool QtScreenPort::fontOnScreen(const QString& face) const {
    const QString name = face.trimmed();
    if (name.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return fallback().fontOnScreen(face);
    }
    // Installed faces are looked for first: one that is itself the general fallback would fail the
    // comparison below.
    for (const QString& family : QFontDatabase::families()) {
        if (family.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    // What the font system shows for a name it knows nothing of.
    const QString general = QFontInfo(QFont(QStringLiteral("Tarvo-no-such-face-0"))).family();
    return QFontInfo(QFont(name)).family().compare(general, Qt::CaseInsensitive) != 0;
}
