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
};
