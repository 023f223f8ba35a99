/*
 * Sizes, places and paints a splash window around one blue picture widget. ShowSplash does the
 * measuring: it fits the banner to the screen and the notice to the picture, then centres and
 * shows the window. It leaves the two point sizes in members, and paintPicture draws with them
 * each time the event filter catches a paint event of the picture.
 */
#include "app/ui/frmstartup.h"

#include "common/screenport.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// An invalid QColor until ShowSplash has run.
QColor g_winBackColor;

// At 1440 twips to the inch, 15 make one pixel at 96 dpi: 2295 twips give 153 pixels.
constexpr int twipsToPx(int twips) {
    return twips / 15;
}

}  // namespace

frmStartup::frmStartup(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_pic(new QWidget(this)) {
    setObjectName(QStringLiteral("frmStartup"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 255));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    m_pic->setObjectName(QStringLiteral("picStartup"));
    m_pic->setPalette(pal);
    m_pic->setAutoFillBackground(true);
    m_pic->setGeometry(twipsToPx(240), twipsToPx(240), twipsToPx(4935), twipsToPx(2295));
    // FitBannerText scales from this height, not the current one, so a repeated call does not
    // shrink the picture further.
    m_baseHeight = m_pic->height();
    m_pic->installEventFilter(this);
}

QString frmStartup::bannerText() {
    return QStringLiteral("Velmora");
}

QString frmStartup::noticeText() {
    return QStringLiteral("Tarvo wire antenna modelling - starting up");
}

QColor frmStartup::WinBackColor() {
    return g_winBackColor;
}

void frmStartup::FitBannerText(const QString& text, double fontSize, double screenFraction) {
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setItalic(true);
    font.setPointSizeF(fontSize);
    const double width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("  ") + text);
    const double limit = screenFraction * screenPort().primarySize().width();
    double size = fontSize;
    int height = m_baseHeight;
    // Type and height shrink by one ratio. On a 1920 pixel screen the limit at 0.95 is 1824; a
    // 2400 pixel banner gives 0.76, so 70 points become 53.2 and 153 pixels become 116.
    if (width > limit && width > 0) {
        const double ratio = limit / width;
        size = fontSize * ratio;
        height = std::max(1, static_cast<int>(std::lround(m_baseHeight * ratio)));
        font.setPointSizeF(size);
    }
    m_bannerSize = size;
    // Measured again because glyph widths need not scale exactly with the point size. The two
    // leading spaces are not drawn; they leave room beside the centred text.
    const int picWidth = static_cast<int>(
        std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("  ") + text)));
    m_pic->resize(picWidth, height);
}

void frmStartup::ShowSplash() {
    FitBannerText(bannerText(), 70.0, 0.95);
    // The client area holds the picture exactly.
    m_pic->move(0, 0);
    resize(m_pic->size());
    g_winBackColor = QApplication::palette().color(QPalette::Base);
    QFont notice(QStringLiteral("Arial"));
    notice.setPointSizeF(15.0);
    const double lineWidth =
        QFontMetricsF(notice).horizontalAdvance(QStringLiteral(" ") + noticeText());
    // Needs the picture's final width, so FitBannerText must come first. A 500 pixel line on a 400
    // pixel picture drops from 15 to 12 points.
    m_noticeSize = lineWidth > 0 ? std::min(15.0, 15.0 * (m_pic->width() / lineWidth)) : 15.0;
    const QSize screen = screenPort().primarySize();
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
    show();
}

bool frmStartup::eventFilter(QObject* watched, QEvent* event) {
    // A QPainter may work on a widget only while that widget's paint event is being delivered, as
    // it is here. Returning true keeps the event from m_pic itself.
    if (watched == m_pic && event->type() == QEvent::Paint) {
        paintPicture();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmStartup::paintPicture() {
    QPainter p(m_pic);
    p.fillRect(m_pic->rect(), QColor(0, 0, 255));
    p.setPen(Qt::white);
    const QString name = bannerText();
    QFont big(QStringLiteral("Arial"));
    big.setBold(true);
    big.setItalic(true);
    big.setPointSizeF(m_bannerSize);
    QFont half = big;
    half.setBold(false);
    half.setPointSizeF(m_bannerSize / 2);
    QFont rest = big;
    // "Velmora" is drawn as "Velmo", "r" and "a" on one baseline, the middle piece at half size
    // and not bold.
    const QString part1 = name.left(5);
    const QString part2 = name.mid(5, 1);
    const QString part3 = name.mid(6);
    const double total = QFontMetricsF(big).horizontalAdvance(part1) +
                         QFontMetricsF(half).horizontalAdvance(part2) +
                         QFontMetricsF(rest).horizontalAdvance(part3);
    double x = std::round((m_pic->width() - total) / 2);
    const double baseline = QFontMetricsF(big).ascent() + 4;
    for (const auto& [font, text] : {std::pair{big, part1}, {half, part2}, {rest, part3}}) {
        p.setFont(font);
        p.drawText(QPointF(x, baseline), text);
        x += QFontMetricsF(font).horizontalAdvance(text);
    }
    QFont notice(QStringLiteral("Arial"));
    notice.setPointSizeF(m_noticeSize);
    p.setFont(notice);
    const double nx =
        std::round((m_pic->width() - QFontMetricsF(notice).horizontalAdvance(noticeText())) / 2);
    p.drawText(
        QPointF(nx, baseline + QFontMetricsF(big).descent() + QFontMetricsF(notice).ascent() + 4),
        noticeText());
}
