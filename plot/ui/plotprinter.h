#pragma once

class QPrinter;

// Sets printer up from the plot windows' printer choice (a PDF file where one is named). False,
// after telling the user, when there is no printer to print on.
bool OpenPlotPrinter(QPrinter& printer);
