/*
 * Doubles each ampersand in a copy; the caller's text stays unchanged.
 */
#include "common/winhelpers.h"

QString DoubleAmpersands(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    return out;
}
