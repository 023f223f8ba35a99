#pragma once

#include "common/screenport.h"

// The screen port answered by the GUI library's screens.
class QtScreenPort : public ScreenPort {
public:
    double logicalDpi(bool vertical) const override;
    QSize primarySize() const override;
    QList<ScreenMonitor> monitors() const override;
    // The toolkit lists no display modes; the primary screen's current one stands for the list.
    QList<QSize> displayModes() const override;
    int scrollBarWidth() const override;
    // An installed face, or one the font system stands a like face in for (as it does for the
    // common Windows faces); not a face it replaces by its general fallback.
    bool fontOnScreen(const QString& face) const override;
};
