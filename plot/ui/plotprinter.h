#pragma once

#include "common/ui/textprint.h"

#include <QString>

class QPrinter;

// Sets printer up from the plot windows' printer choice: a PDF file where one is named, or, when
// no printer is set up, one in the output folder named by the window's title; pdf tells which and
// before what it was like. False, after telling the user, when the printer cannot be used.
bool OpenPlotPrinter(QPrinter& printer, const QString& windowTitle, QString& pdf,
                     PrintFileMark& before);
// After the page is drawn (painted: the painter began and ended on the printer): says which PDF
// file the plot went to, or why it could not be written; for a printer, only a failure.
void EndPlotPrint(const QString& pdf, const PrintFileMark& before, bool painted,
                  const QString& windowTitle);
