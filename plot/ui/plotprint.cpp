/*
 * Copies a plot window's picture to the clipboard and prints it on a page. Printing sets up the
 * printer, divides the page between plot, title and data, draws with the same layout and redraw
 * functions as the screen, and then reports the outcome. Because those functions keep their
 * geometry in shared state, the window has to be laid out again after a page.
 */
#include "plot/ui/frmplot.h"

#include "common/dialogport.h"
#include "common/ownfiles.h"
#include "common/plotsettings.h"
#include "common/ui/textprint.h"
#include "plot/plot2dpanel.h"
#include "plot/plotchoices.h"
#include "plot/ui/plot3ddraw.h"
#include "plot/ui/plotprinter.h"
#include "plot/ui/plotsurface.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

void ShowClipboardError(const QString& operation, int32_t errNumber, const QString& errText) {
    MsgBox(ClipboardErrorText(operation, errNumber, errText), mb::Information);
}

void ClearClipboard(bool& failed) {
    failed = false;
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) {
        failed = true;
        ShowClipboardError(QStringLiteral("Clear"), 521, QStringLiteral("Can't open Clipboard"));
        return;
    }
    cb->clear();
}

void PutBitmapOnClipboard(const QImage& picture, bool& failed) {
    // Clearing comes first, so a null picture is reported with the clipboard already emptied.
    ClearClipboard(failed);
    if (failed) {
        return;
    }
    QClipboard* cb = QGuiApplication::clipboard();
    if (picture.isNull()) {
        failed = true;
        ShowClipboardError(QStringLiteral("SetData"), 380,
                           QStringLiteral("Invalid property value"));
        return;
    }
    cb->setImage(picture);
}

void CopyPlotToClipboard(FrmPlot& window, bool withData) {
    PlotView& v = window.view();
    // Brings the stored images up to date before they are copied.
    RedrawPlotRole(window, true, false, false, true, true);
    const bool data = withData && !v.dataImage.isNull();
    const int w = v.plotImage.width();
    // The data panel goes below the plot: heights of 400 and 150 make a picture of 550. The width
    // is the plot's alone, so a wider panel is cut off at the right.
    const int h = v.plotImage.height() + (data ? v.dataImage.height() : 0);
    QImage temp = makePlotImage(w, h);
    {
        // The painter's block ends before the picture is handed on, so that painting on it is
        // finished.
        QPainter p(&temp);
        p.drawImage(0, 0, v.plotImage);
        if (data) {
            p.drawImage(0, v.plotImage.height(), v.dataImage);
        }
    }
    bool failed = false;
    // Failures have already been shown to the user by then, so the flag is not looked at.
    PutBitmapOnClipboard(temp, failed);
}

// The choice lives as long as the program does and is shared by the dialog and the printing
// functions.
PrinterChoice& plotPrinter() {
    static PrinterChoice choice;
    return choice;
}

void ChoosePlotPrinter(const QString& windowTitle) {
    // The dialog works on a copy, so that the stored choice changes only when the dialog returns
    // true.
    PrinterChoice c = plotPrinter();
    c.suggestedFile = c.outputFile.isEmpty() ? TextPrintFileName(windowTitle) : c.outputFile;
    if (dialogs().choosePrinter(c)) {
        plotPrinter() = c;
    }
}

bool PrintPlotPage(FrmPlot& window, QPaintDevice& page, bool withData) {
    PlotView& v = window.view();
    const bool is2D = window.strTag() == QLatin1String("2");
    withData = withData && is2D;
    PlotSurface s(&page);
    s.backColor = 16777215;
    const double h = s.scaleHeight();
    const double w = s.scaleWidth();
    s.setFontSize(plotOptions().MaxPlotTextSize[1]);
    // One text line at the largest plot size is set aside for the title, as a fraction of the page
    // height.
    const double titleFrac = h > 0 ? s.textHeight(QStringLiteral("W")) / h : 0;
    double dataFrac = 0;
    if (withData) {
        const double spacing = PrintDataLineSpacing();
        // The data font has to be set before its line height is measured, or the block would be
        // sized for the title's font.
        SetPrintDataFont(s);
        dataFrac = (kPanelRows + 1.5) * s.textHeight(QStringLiteral("W")) * spacing / h;
    }
    // What is left goes to the plot: a title share of 0.03 and a data share of 0.27 leave 0.70.
    double plotFrac = 1 - (titleFrac + dataFrac);
    if (is2D) {
        // Has to be settled before the shape is chosen below, as a half plot needs about half the
        // height of a full one.
        plot2DGeometry().HalfPlot = Plot2DElevationOverGround(2);
    }
    const int32_t shape = is2D && plot2DGeometry().HalfPlot ? 1 : 0;
    if (shape == 0 && plotFrac * h > w) {
        // A full plot may be no taller than the page is wide: on a page 2000 wide and 3000 high, a
        // share of 0.9 would be 2700 dots and is cut to 0.667.
        plotFrac = w / h;
    } else if (shape == 1 && plotFrac * h > w / 2) {
        plotFrac = w * 1.15 / 2 / h;
    }
    v.printPlotFrac = std::min(0.99 * plotFrac, 1.0);
    // The data block starts below the plot and the title line: a plot share of 0.66 and a title
    // share of 0.03 put it at 0.69.
    v.printDataTop = v.printPlotFrac + titleFrac;
    if (is2D) {
        Layout2DPlot(s, true, v.printPlotFrac, 0);
        // Plot and data go onto the same page, so one surface is passed for both.
        Redraw2DPlot(v, s, withData ? &s : nullptr, false, false, true, false, false, withData,
                     false);
    } else {
        Layout3DPlot(s, true, v.printPlotFrac, 0);
        Redraw3DPlot(v, s, false, false, true, false);
    }
    return s.finish();
}

bool OpenPlotPrinter(QPrinter& printer, const QString& windowTitle, QString& pdf,
                     PrintFileMark& before) {
    PrinterChoice& c = plotPrinter();
    // Set up once, the file is printed to again and again: the dialog asked only the first time.
    // A file the user let the dialog replace is not asked about again while it is as it was.
    const bool agreed = !c.outputFile.isEmpty() && c.outputFileAgreed.valid &&
                        UnchangedSince(c.outputFile, c.outputFileAgreed);
    if (!ChoosePrintFile(c.outputFile, agreed, windowTitle, pdf)) {
        return false;
    }
    printer.setDocName(QStringLiteral("Tarvo document"));
    // A file name takes precedence over a chosen printer; with neither, the printer object keeps
    // its default.
    if (!pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else if (!c.printerName.isEmpty()) {
        printer.setPrinterName(c.printerName);
    }
    printer.setCopyCount(std::max(c.copies, 1));
    printer.setPageOrientation(c.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Checked after the printer's name is set, since that is what can make it invalid.
    if (!printer.isValid()) {
        MsgBox(QStringLiteral("Unable to print. Reported error is 'Error number 482'."),
               mb::Exclamation);
        return false;
    }
    // Taken before painting starts, so that EndPlotPrint can pass on what the file was like
    // beforehand.
    before = MarkPrintFile(printer, pdf);
    return true;
}

void EndPlotPrint(const QString& pdf, const PrintFileMark& before, bool painted,
                  const QString& windowTitle) {
    if (!pdf.isEmpty()) {
        TellPrintedFile(pdf, before, painted, plotPrinter().outputFile.isEmpty(),
                        QStringLiteral("plot"), windowTitle);
    } else if (!painted) {
        MsgBox(QStringLiteral("Unable to print. Reported error is 'The printer could not be "
                              "opened'."),
               mb::Exclamation, windowTitle);
    }
}

void PrintPlot(FrmPlot& window, bool withData) {
    QPrinter printer(QPrinter::HighResolution);
    QString pdf;
    PrintFileMark before;
    if (!OpenPlotPrinter(printer, window.windowTitle(), pdf, before)) {
        return;
    }
    const bool painted = PrintPlotPage(window, printer, withData);
    // The page's layout has replaced the shared plot geometry, so the window is restored whether
    // or not painting succeeded, and before a message can come up over it.
    window.relayoutAndRedraw();
    EndPlotPrint(pdf, before, painted, window.windowTitle());
}
