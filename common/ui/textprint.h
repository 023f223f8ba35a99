#pragma once

#include <QString>

class QPrinter;
class QTextDocument;

// Prints the document page by page inside the printer's own page margins and nothing more:
// QTextDocument::print adds a margin of 2 cm of its own around them. False when the printer
// could not be opened.
bool PrintDocumentPages(QPrinter& printer, QTextDocument& doc);

// One margin on all four sides of a printed text; a negative margin (none chosen) is 0.75 inch.
void SetTextPageMargins(QPrinter& printer, double inches);

// The output folder without its closing "/" (the home folder while none is set): where the text
// windows save and print to.
QString OutputFolderNoSlash();
// The file a text window prints to where no printer is set up, offered in the print dialog too:
// its title, made a file name, in the output folder.
QString TextPrintFileName(const QString& windowTitle);
// True, after telling the user why, when the pages may not go to the file pdf: a FIFO would hold
// the program until some reader came, a device would lose them, and a read-only file keeps its
// bytes also for root.
bool PrintFileRefused(const QString& pdf, const QString& windowTitle);
// Why the pages may not go to pdf (PrintFileRefused's reason, the folder's too: a print makes a
// new file there first); empty when they may.
QString PrintFileRefusal(const QString& pdf);
// The file a print's pages go to (empty: the printer) from the file picked in the print dialog,
// now (pickedNow: the dialog asked about a file there) or at an earlier setup; with none picked and
// no printer set up, TextPrintFileName. A file of the user's there that the dialog did not just ask
// about is replaced only when he answers Yes; No prints to a free name beside it, and what cannot
// be replaced (a link, a read-only file, a FIFO) gets one without a question. False, after telling
// why, when the print is given up.
bool ChoosePrintFile(const QString& picked, bool pickedNow, const QString& windowTitle,
                     QString& pdf);
// A print to a file goes into a new file beside it, on the record before it is made, and takes
// the file's place only once it is whole: a print that fails leaves what was there as it was.
struct PrintFileMark {
    QString target;  // where the pages go, through links by the chosen name
    QString temp;    // the new file the printer writes them into
};
// The new file a print to target writes first: the n-th name tried (from 1).
QString PrintTempFileName(const QString& target, int n);
// Sets printer (already set to PDF) to write a print for pdf into its new file. Nothing for an
// empty pdf (the printer).
PrintFileMark MarkPrintFile(QPrinter& printer, const QString& pdf);
// After a print into a PDF file: puts the new file in the chosen file's place and tells which file
// it went to (what: "text", "list", "plot"), or that it could not be written and why, the new file
// removed. painted: the painter began and ended on the printer. noPrinter: the file was chosen
// because no printer is set up. True when the file holds this print whole.
bool TellPrintedFile(const QString& pdf, const PrintFileMark& before, bool painted, bool noPrinter,
                     const QString& what, const QString& windowTitle);
