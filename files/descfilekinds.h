#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Which reader a description file goes to, the open and save dialogs for description files, and
// the folders that the file names stored in a description are resolved against.

// Kinds by extension (any case): "QX" 0 record format, "NEC" 1 NEC card file, "EN" -1 Kesta
// file, "QX1" 2 with switch RWQX1 (else 0), "TMP" 2 with switch ReadTmp (else 0), others -3.
namespace descfilekind {
inline constexpr int32_t Kesta = -1;
inline constexpr int32_t Record = 0;
inline constexpr int32_t Nec = 1;
inline constexpr int32_t Block = 2;
inline constexpr int32_t None = -3;
}  // namespace descfilekind

// An empty name asks about the current description file.
int32_t DescFileKind(const QString& name);
// Entry n (1..9) of the hidden switches; false outside.
bool GetSpecialSwitch(int32_t n);

// The dialog filter ("name (shown)|patterns" pairs joined by "|") and, per filter, the
// comma-separated extensions it allows.
void BuildDescFilter(bool isOpen, std::array<QString, 2>& extLists, bool addMode, QString& filter);

// The open (mode "R", any case) or save dialog for a description file. Without cancel, fileSpec is
// the chosen path and isNec / isBlock tell its kind; with cancel both are left as they were.
void GetDescFileSpec(QString& fileSpec, const QString& mode, bool& isNec, bool& cancel,
                     bool addMode, bool& isBlock);

// A file name stored in a description: empty stays empty; a path whose folder no longer takes
// files keeps only its name; a bare name is placed in defaultFolder.
QString ResolveStoredPath(const QString& path, const QString& defaultFolder);

// The current description folder ("EN7Path") and output folder ("OF7Path"), each ending in "/".
QString DescFolder();
QString OutputFolder();

// "LAST.QX" in the description folder the next start reads: the one stored as default, which a
// folder chosen for this session alone does not replace.
QString LastDescFilePath();
// Whether path is LAST.txt, the notes of LAST.QX, which the exit replaces with the notes of the
// description it leaves there.
bool IsLastDescNotes(const QString& path);

class Cp1252Unkept;
// What a description file could not keep of the texts it was given (it holds Windows-1252 only,
// so that older versions open it): the message for the user, empty when everything was kept.
QString UnkeptTextsMessage(const Cp1252Unkept& unkept);
// The same as one log line, for saves nobody watches.
void LogUnkeptTexts(const QString& path, const Cp1252Unkept& unkept);
