#pragma once

class QPrinter;

#include <QString>

// Sets printer up from the plot windows' printer choice: a PDF file where one is named, or, when
// no printer is set up, one in the output folder named by the window's title; pdf tells which.
// False, after telling the user, when the printer cannot be used.
bool OpenPlotPrinter(QPrinter& printer, const QString& windowTitle, QString& pdf);
// After the page is drawn: says which PDF file the plot went to (nothing for a printer).
void EndPlotPrint(const QString& pdf, const QString& windowTitle);
