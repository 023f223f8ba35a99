#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Every message box, question, input box and common dialog goes through this one port, so that a
// test can answer it and see what was asked. The program installs the Qt implementation at start;
// until then (and in tests that install nothing) a silent port answers with the default button
// and cancels every other dialog.

// Message box styles and answers, with the classic values (callers combine them with |).
namespace mb {
inline constexpr int OKOnly = 0;
inline constexpr int OKCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton1 = 0;
inline constexpr int DefaultButton2 = 256;
inline constexpr int DefaultButton3 = 512;
inline constexpr int ApplicationModal = 0;
inline constexpr int SystemModal = 4096;

inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;

// The buttons of a style, in their order on the box.
QList<int> buttonsOf(int style);
// The answer of the default button of a style.
int defaultAnswerOf(int style);
}  // namespace mb

// An open or save dialog request.
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString folder;       // initial folder ("" = the dialog's own choice)
    QString fileName;     // initial file name
    QString filter;       // "Description (*.QX1)|*.QX1|All files (*.*)|*.*" pairs, "|"-separated
    int filterIndex = 1;  // 1-based
    QString defaultExt;
    bool mustExist = false;
    bool overwritePrompt = false;
    bool multiSelect = false;
};

struct FileDialogResult {
    QStringList files;    // full paths; empty when cancelled
    int filterIndex = 1;  // filter chosen
};

struct FontChoice {
    QString name;
    double size = 8.25;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    uint32_t color = 0;  // colour reference: red + 256 green + 65536 blue
};

struct PrinterChoice {
    QString printerName;  // "" = the default printer
    int copies = 1;
    bool landscape = false;
    QString outputFile;  // a PDF file when no printer is set up
};

// The one-of-N choice window: up to five options, an optional secondary group of up to four.
// A caption beginning with "~" shows its option disabled.
struct ChoiceRequest {
    QString title;
    QString prompt;
    QStringList captions;  // the options shown
    int selected = 1;      // option preselected (1-based)
    bool hideCancel = false;
    QString secondaryCaption;
    QStringList secondaryCaptions;
    int secondarySelected = 1;
    bool wide = false;
    int helpContext = 0;
};

struct ChoiceResult {
    int selected = 1;
    int secondarySelected = 1;
    bool changed = false;  // the user picked an option
};

class DialogPort {
public:
    virtual ~DialogPort() = default;

    // A message box; style is a combination of the mb:: constants. Returns the answer (mb::OK ...).
    virtual int msgBox(const QString& prompt, int style, const QString& title) = 0;
    // An input box. Returns false when cancelled; answer then is left empty.
    virtual bool inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                          QString& answer) = 0;
    // Open or save dialog. Returns false when cancelled.
    virtual bool fileDialog(const FileDialogRequest& request, FileDialogResult& result) = 0;
    // Colour dialog; color is the initial and the chosen colour reference. False when cancelled.
    virtual bool chooseColor(uint32_t& color) = 0;
    // Font dialog; font is the initial and the chosen font. False when cancelled.
    virtual bool chooseFont(FontChoice& font) = 0;
    // Printer dialog. False when cancelled.
    virtual bool choosePrinter(PrinterChoice& printer) = 0;
    // The one-of-N choice window. False when cancelled (result then keeps the preselection).
    virtual bool getChoice(const ChoiceRequest& request, ChoiceResult& result) = 0;
};

// The port in use (never null).
DialogPort& dialogs();
// Installs a port; the caller keeps ownership. nullptr restores the silent port.
void setDialogPort(DialogPort* port);

// The silent port: the default button of every message box, cancel for everything else.
class SilentDialogPort : public DialogPort {
public:
    int msgBox(const QString& prompt, int style, const QString& title) override;
    bool inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                  QString& answer) override;
    bool fileDialog(const FileDialogRequest& request, FileDialogResult& result) override;
    bool chooseColor(uint32_t& color) override;
    bool chooseFont(FontChoice& font) override;
    bool choosePrinter(PrinterChoice& printer) override;
    bool getChoice(const ChoiceRequest& request, ChoiceResult& result) override;
};

// Shorthand for the common case.
inline int MsgBox(const QString& prompt, int style = mb::OKOnly, const QString& title = QString()) {
    return dialogs().msgBox(prompt, style, title);
}

// The choice window as the program's callers use it: selected is in/out and written back only
// when the user picked an option (changed); cancelled tells Cancel.
void GetChoice(int numOptions, const QString& title, const QString& prompt, int& selected,
               bool& changed, bool& cancelled, bool hideCancel, const QStringList& captions,
               int numSecondary = 0, const QString& secondaryCaption = QString(),
               int* secondarySelected = nullptr, const QStringList& secondaryCaptions = {},
               bool wide = false, int helpContext = 0);
