#include "common/ui/textprint.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>

void SetTextPageMargins(QPrinter& printer, double inches) {
    const double m = inches >= 0.0 ? inches : 0.75;
    printer.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Inch);
}

bool PrintDocumentPages(QPrinter& printer, QTextDocument& doc) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // Laid out for the printer's resolution, the page being the area inside the margins.
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDocumentMargin(0);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    doc.setPageSize(page.size());
    const int pages = std::max(1, doc.pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0) {
            printer.newPage();
        }
        painter.save();
        const QRectF clip(0, i * page.height(), page.width(), page.height());
        painter.translate(0, -clip.top());
        doc.drawContents(&painter, clip);
        painter.restore();
    }
    return painter.end();
}
