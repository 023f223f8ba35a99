#pragma once

#include <QString>

#include <cstdint>

// The program's own version as a code and as texts, and the answer an engine gives to the
// version query.
//
// Version code: major x 10000000 + minor x 10000 + revision (nine digits MMmmmrrrr).

inline constexpr int32_t kPgmMajor = 7;
inline constexpr int32_t kPgmMinor = 0;
inline constexpr int32_t kPgmRevision = 0;
inline const QString kVersionFolderName = QStringLiteral("Tarvo 7.0");

int32_t GetVersionCode();
// Letter form of a major version 0 ("C7.1") and the plain form ("7.0"); withRevision appends
// "." + revision.
QString FormatVersion(int32_t major, int32_t minor, int32_t revision, bool letterForm,
                      bool withRevision);
// fromText clear: the program's own version; set: text reformatted (or returned as it is, see
// the rules), "" when it does not parse.
QString GetVersionText(bool letterForm, bool withRevision, bool fromText = false,
                       const QString& text = QString());
// Major, minor and revision from the text's first two dots; false when a part is no number.
bool ParseVersionText(const QString& text, int32_t& major, int32_t& minor, int32_t& revision);
// The short version of titles.
QString PgmVersionText();
// "Velmora v. 7.0  2026-12-13 18:00:00": the program, its version and the time now. Only this
// program writes its name there, so a deck that carries it is one of ours.
QString ProgramStamp();
// Whether text is such a stamp.
bool IsProgramStamp(const QString& text);
// "" for 0; otherwise the nine digits as major, minor, revision in letter form with revision.
QString VersionCodeToText(int32_t code);
// The path (without its trailing "/") + "/Tarvo 7.0" unless it already ends so (any case); a
// trailing "/" when asked.
QString AddVersionFolder(const QString& path, bool withBackslash);

// ---- Version query answer ("QXCalcIO.dat") -----------------------------------------------------

inline const QString kVersionAnswerFile = QStringLiteral("QXCalcIO.dat");

struct VersionAnswer {
    QString rawText;         // the 12 characters as read
    int32_t oldestCode = 0;  // oldest program version code the engine accepts
    int32_t compatCode = 0;  // the engine's compatibility code
    int32_t memTotalMB = 0;  // optional figures, 0 when the file ends before them
    int32_t memAvailMB = 0;
    int32_t memThird = 0;
};

// Reads the answer file. errNo 53 when it is missing, 62 when it is shorter than the 20 bytes
// that must be there, 75 when it cannot be read; errText says which.
bool ReadVersionAnswer(const QString& path, VersionAnswer& answer, int32_t& errNo,
                       QString& errText);
// The answer's text without its platform marker ("/n/"), with " (x64)" for platform 1 and
// " (x86)" otherwise, trailing blanks removed; platform 0 when there is no marker.
QString VersionTextOfAnswer(const QString& rawText, int32_t& platform);

// Compatibility code each engine index requires (0 for indexes without one).
int32_t RequiredEngineCode(int32_t engineIndex);
// Library 1 QXWf17, 2 QXWf27, 3 QXWf37: required code and file name ("" for other numbers).
int32_t RequiredLibCode(int32_t libNo);
QString LibFileName(int32_t libNo);
// Whether an engine's answer accepts this program: its compatibility code reaches the required
// one, and the required one reaches the oldest it takes.
bool EngineAccepts(int32_t requiredCode, const VersionAnswer& answer);
