#pragma once

#include <QString>

#include <cstdint>

// The program's one open and save dialog: every caller that asks the user for a file name goes
// through GetFileSpec, which keeps the program's rules around the dialog port's file dialog.

// What a caller asks of the dialog, and what the dialog reports back.
struct FileSpecArgs {
    bool save = false;  // the save dialog; else the open dialog
    QString
        defaultFolder;  // where the dialog starts when the name has no folder; "" = program folder
    bool mustExist = false;  // open dialog: the file must exist (else creating one is confirmed)
    // Descriptions and patterns alternating, joined by "|"; "" gives text files or all files,
    // with the entry last chosen there preselected.
    QString filter;
    int filterIndex = 1;            // in: the entry preselected (1-based); out: the entry chosen
    bool withoutExtension = false;  // the path and the file title come back without extension
    QString title;                  // "" = the dialog's own
    // Comma-separated extensions, any case; "P#" stands for "P" and a number above 0; "" = any.
    QString allowedExts;
    // Replaces allowedExts when the second filter entry was chosen and this is not empty.
    QString allowedExts2;
    QString defaultExt;  // added by the dialog to a typed name without extension
    QString helpTopic;   // the dialog's place in the manual ("" = the files page)
    // Save dialog: the caller refuses a read-only file with a message of its own.
    bool callerRefusesReadOnly = false;

    // Out.
    bool cancelled = false;
    int32_t errorNumber = 0;  // the dialog's last error: 0 none, 32755 cancelled
    QString errorMessage;
    QString fileTitle;  // the chosen name without its folder
};

inline constexpr int32_t kFileDialogCancelled = 32755;

// An existing file a save must not replace: its mode denies the owner writing (which root's
// rights would pass over) or this user may not write it.
bool RefusesSaving(const QString& path);

// Shows the dialog: fileSpec is the proposed name (with or without a folder) and, unless
// cancelled, the full path chosen. A failing dialog is tried four times, then reported in a
// warning box and in "ErrorLog.txt". The working folder is the same afterwards as before.
// Returns true when a name was chosen.
bool GetFileSpec(QString& fileSpec, FileSpecArgs& args);

// Whether an extension (without dot) matches a comma-separated list as the dialog checks it.
bool ExtensionAllowed(const QString& ext, const QString& list);
// The warning shown for a name whose extension is not in the list.
QString ExtensionRefusal(const QString& list);

// Appends one dated entry to the error log: every line of text indented by three blanks. An
// empty path is "ErrorLog.txt" in the folder of the session log. A log that cannot be written
// is noted in the session log only. Returns whether the entry was written.
bool AppendErrorLog(const QString& text, const QString& logPath = QString());
QString ErrorLogPath();
