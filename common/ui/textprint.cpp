#include "common/ui/textprint.h"

#include "common/dialogport.h"
#include "common/filewrite.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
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

QString OutputFolderNoSlash() {
    // The program folder is read-only: files the user saves start in the output folder.
    QString dir = cfg().OF7Path;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) {
        dir.chop(1);
    }
    return dir.isEmpty() ? QDir::homePath() : dir;
}

QString TextPrintFileName(const QString& windowTitle) {
    QString name = windowTitle.trimmed();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_ -]")), QStringLiteral("_"));
    return OutputFolderNoSlash() + QLatin1Char('/') +
           (name.isEmpty() ? QStringLiteral("Untitled") : name) + QStringLiteral(".pdf");
}

bool PrintFileRefused(const QString& pdf, const QString& windowTitle) {
    const QString refusal = SaveRefusal(pdf);
    if (refusal.isEmpty()) {
        return false;
    }
    const QString text = QStringLiteral("Unable to print to the file ") + pdf +
                         QStringLiteral(". Reported error is '") + refusal + QStringLiteral("'.");
    LogLine(QStringLiteral("*** ") + text);
    MsgBox(text, mb::Exclamation, windowTitle);
    return true;
}

void TellPrintedFile(const QString& pdf, bool noPrinter, const QString& what,
                     const QString& windowTitle) {
    const bool written = QFileInfo::exists(pdf);
    LogLine((written ? QStringLiteral("Printed to ") : QStringLiteral("*** Error printing to ")) +
            pdf);
    if (!written) {
        MsgBox(QStringLiteral("Unable to print to the file ") + pdf + QLatin1Char('.'),
               mb::Exclamation, windowTitle);
        return;
    }
    MsgBox((noPrinter ? QStringLiteral("No printer is set up. The ") : QStringLiteral("The ")) +
               what + QStringLiteral(" was printed to the file ") + pdf + QLatin1Char('.'),
           mb::Information, windowTitle);
}
