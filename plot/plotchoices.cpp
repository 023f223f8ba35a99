/*
 * Maps the size choices of the plots onto names, captions, pen widths, line style codes and cursor
 * radii, and words the clipboard failure message. The functions do not call one another; the size
 * functions share only the numbering by role letter and by slot or choice, counted from 1.
 * CursorRadiusPixels also reads the shared plot tables, while the others depend on their arguments
 * alone.
 */
#include "plot/plotchoices.h"

#include "common/plotsettings.h"
#include "common/vbconv.h"

QString PlotSizeName(const QString& role, int32_t slot) {
    if (role == QLatin1String("V")) {
        switch (slot) {
            case 1:
                return QStringLiteral("junction size");
            case 2:
                return QStringLiteral("source, load size");
            case 3:
                return QStringLiteral("wire line width");
            case 4:
                return QStringLiteral("trace line width");
            case 5:
                return QStringLiteral("uncon. ends line width");
            default:
                return {};
        }
    }
    if (role != QLatin1String("2") && role != QLatin1String("3") && role != QLatin1String("S")) {
        return {};
    }
    switch (slot) {
        case 1:
            return QStringLiteral("cursor size");
        case 2:
            return QStringLiteral("trace line width");
        case 3:
            // Slot 3 is the one name in which these three roles differ.
            return role == QLatin1String("3") ? QStringLiteral("slice line width")
                                              : QStringLiteral("grid line width");
        case 4:
            return QStringLiteral("analysis line width");
        default:
            return {};
    }
}

QStringList PlotSizeCaptions(const QString& role, int32_t slot) {
    // Slot 2 is a size for V but a line width for the other roles, hence the role test. The role
    // is not otherwise checked, so an unknown one still gets captions.
    if (slot == 1 || (slot == 2 && role == QLatin1String("V"))) {
        return {QStringLiteral("&Small"), QStringLiteral("&Medium"), QStringLiteral("&Large")};
    }
    return {QStringLiteral("&Narrow"), QStringLiteral("&Medium"), QStringLiteral("&Wide")};
}

int32_t LineWidthPixels(int32_t choice, bool reduced) {
    int32_t w = 1;
    switch (choice) {
        case 2:
            w = 3;
            break;
        case 3:
            w = 5;
            break;
        default:
            w = 1;
            break;
    }
    // Reduced turns the widths 1, 3 and 5 into 0, 2 and 4; an unknown choice counts as 1.
    return reduced ? w - 1 : w;
}

int32_t LineStyleCode(int32_t kind, bool printPro) {
    switch (kind) {
        case 0:
            return printPro ? 1 : 0;
        case 1:
            // Dotted and dashed change places: kind 1 gives 2 and kind 2 gives 1, each one higher
            // for the print control.
            return printPro ? 3 : 2;
        case 2:
            return printPro ? 2 : 1;
        default:
            return 0;
    }
}

int32_t CursorRadiusPixels(const QString& role, float baseSize) {
    const PlotColorTables& t = plotTables();
    const VArray<int32_t, 1>* sizes = nullptr;
    if (role == QLatin1String("2")) {
        sizes = &t.Plot2DSizes;
    } else if (role == QLatin1String("3")) {
        sizes = &t.Plot3DSizes;
    } else if (role == QLatin1String("S")) {
        sizes = &t.SWRSizes;
    }
    if (!sizes || !sizes->isAllocated()) {
        return 0;
    }
    double factor = 1.0;
    // Element 1 is slot 1, the cursor size. With a base of 4, choice 3 gives 1.5 x 4 = 6; choices
    // other than 1 and 3 keep the base size.
    switch ((*sizes)(1)) {
        case 1:
            factor = 0.67;
            break;
        case 3:
            factor = 1.5;
            break;
        default:
            factor = 1.0;
            break;
    }
    return CLng(factor * baseSize);
}

QString ClipboardErrorText(const QString& operation, int32_t errNumber, const QString& errText) {
    return QStringLiteral("Cannot complete the operation. Clipboard '") + operation +
           QStringLiteral("' resulted in error ") + QString::number(errNumber) +
           QStringLiteral(": ") + errText + QStringLiteral(".") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("This is a system problem and ") +
           QStringLiteral("not internal to Tarvo.");
}
