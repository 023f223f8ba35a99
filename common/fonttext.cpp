/*
 * Packs a font choice into one settings text, unpacks it again, and keeps one such text per window
 * name. Both directions rely on the same offsets: the name starts at 4, the seven characters of
 * the size follow it, then the two flags. Restoring works on a copy, so the caller's font changes
 * only after the text has been read.
 */
#include "common/fonttext.h"

#include "common/numformat.h"
#include "common/settingsstore.h"

#include <cmath>

namespace {

QString editorFontKey(const QString& windowName) {
    return windowName + QStringLiteral(".Scintilla_Font");
}

}  // namespace

QString FontToText(const FontChoice& font) {
    // The length field has two digits; a longer name would shift everything behind it.
    const QString name = font.name.left(99);
    // Rounding before the split keeps the hundredths below 100: 9.999 becomes 10.00, not 9 and
    // 100.
    const double size = std::round(font.size * 100.0) / 100.0;
    const int whole = static_cast<int>(size);
    const int hundredths = static_cast<int>(std::lround((size - whole) * 100.0));
    return QStringLiteral("#1") + QStringLiteral("%1").arg(name.size(), 2, 10, QLatin1Char('0')) +
           name + QStringLiteral("%1").arg(whole, 4, 10, QLatin1Char('0')) + DecimalDelim() +
           QStringLiteral("%1").arg(hundredths, 2, 10, QLatin1Char('0')) +
           (font.bold ? QStringLiteral("1") : QStringLiteral("0")) +
           (font.italic ? QStringLiteral("1") : QStringLiteral("0"));
}

bool FontFromText(const QString& text, FontChoice& font) {
    if (!text.startsWith(QLatin1String("#1")) || text.size() < 4) {
        return false;
    }
    bool ok = false;
    const int n = text.mid(2, 2).toInt(&ok);
    // Name and size must be complete, but the flags may be missing; they then read as not set.
    if (!ok || n < 1 || text.size() < 4 + n + 7) {
        return false;
    }
    QString size = text.mid(4 + n, 7);
    size[4] = QLatin1Char('.');
    const double points = size.toDouble(&ok);
    if (!ok) {
        return false;
    }
    auto flag = [&text](qsizetype at) {
        const QChar c = at < text.size() ? text.at(at) : QChar();
        return c.isDigit() && c != QLatin1Char('0');
    };
    font.name = text.mid(4, n);
    font.size = points;
    font.bold = flag(4 + n + 7);
    font.italic = flag(4 + n + 8);
    return true;
}

void SaveEditorFont(const QString& windowName, const FontChoice& font) {
    SetSettingsValue(editorFontKey(windowName), VVariant(FontToText(font)), settype::Text);
}

bool RestoreEditorFont(const QString& windowName, FontChoice& font) {
    const QString text = GetSettingsValue(editorFontKey(windowName));
    if (text.isEmpty()) {
        return false;
    }
    FontChoice read = font;
    if (!FontFromText(text, read)) {
        return false;
    }
    // A size of 0 or less keeps the current size, an empty name the current face.
    if (read.name.isEmpty()) {
        read.name = font.name;
    }
    if (read.size <= 0) {
        read.size = font.size;
    }
    font = read;
    return true;
}
