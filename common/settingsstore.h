#pragma once

#include "common/vvariant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

// The per-user settings store: sections of named text values under the application name
// startValues().RegAppName, kept in an INI file of the user's configuration folder
// ($XDG_CONFIG_HOME/Tarvo/). Section and key names are compared without regard to case: a key
// written as "Flags1" is found as "FLAGS1" and rewritten under the name it already has.
//
// Value texts: booleans "-1" and "0", integers in decimal, 32-bit floats in the user's locale
// (DecimalDelim()), texts as they are. Nothing may touch the store before main() has set the
// environment: the file's path is fixed at first use.

// Type codes of the typed accessors.
namespace settype {
inline constexpr int32_t Auto = 0;  // the type of the value or target itself
inline constexpr int32_t Long = 3;
inline constexpr int32_t Single = 4;
inline constexpr int32_t Text = 8;
inline constexpr int32_t Bool = 11;
}  // namespace settype

// Section names.
namespace section {
inline const QString Cfg = QStringLiteral("Cfg");
inline const QString Settings = QStringLiteral("Settings");
inline const QString Status = QStringLiteral("Status");
inline const QString AutoQX = QStringLiteral("AutoQX");
inline const QString Verification = QStringLiteral("Verification");
inline const QString LastRunVersions = QStringLiteral("Last Run Versions");
}  // namespace section

// ---- Raw store ---------------------------------------------------------------------------------

// The stored text, or def when the key (or its section) is missing. found tells which.
QString ReadSettingText(const QString& section, const QString& key, const QString& def = QString(),
                        bool* found = nullptr);
// Writes under RegAppName; nothing when RegAppName is empty.
void WriteSettingText(const QString& app, const QString& section, const QString& key,
                      const QString& text);
void WriteSettingNumber(const QString& app, const QString& section, const QString& key,
                        int32_t number);
// Every (key, text) of a section in the store's order; empty when the section is missing.
QList<QPair<QString, QString>> ReadSectionValues(const QString& section);
// Removes a key; false when it was not there.
bool DeleteSettingKey(const QString& section, const QString& key);
// Removes those of keys that are there, in one write of the store; how many were.
int32_t DeleteSettingKeys(const QString& section, const QStringList& keys);
// The stored values as they are (texts, or the byte arrays of the registry-style values).
bool ReadSettingRaw(const QString& section, const QString& key, QVariant& value);
void WriteSettingRaw(const QString& section, const QString& key, const QVariant& value);
bool SectionExists(const QString& section);
QList<QPair<QString, QVariant>> ReadSectionRaw(const QString& section);
// Removes a whole section; false when it was not there.
bool DeleteSection(const QString& section);
// The file that holds the store (for the export and for tests).
QString settingsFilePath();
// Empties the whole store (tests start clean with it).
void clearSettingsStore();
// Takes away what saves of the store killed before their end left beside its file, as every save
// does first (at a start, before any save). Waits a moment at most for a save under way.
void ClearSettingsLeftovers();
// Qt's own file, colour and print dialogs read and write the user's QtProject.conf beside the
// settings, under a lock file beside it; a FIFO, socket or device at either name would hold them
// for ever. While one is such a thing, they keep nothing, and the user is told once a session.
// Called before each such dialog opens and goes, and as the program ends (when Qt writes the
// colour dialog's custom colours). What a dialog read nothing of (its settings aside as it
// opened) is not written over the user's file as it goes; custom colours first read so are
// not written at the end.
enum class QtDialogLook { Opening, OpeningColours, Closing, ProgramEnd };
void KeepQtDialogsOffUnreadableSettings(QtDialogLook look = QtDialogLook::Opening);
// While true, Qt's dialogs neither read nor write QtProject.conf: for a dialog that opens Qt's
// own file dialog, which the look above never sees.
void SetQtDialogSettingsAside(bool aside);
// Why a Qt lock file at lockName may not be handed to Qt: anything but a regular file there or
// at the ".rmlock" names Qt reads in taking a stale lock away (a FIFO holds its open for good),
// or a file at those names that does not read as a lock. Empty where Qt may go ahead.
QString QtLockRefusal(const QString& lockName);

// ---- Typed accessors ---------------------------------------------------------------------------

// A boolean (type 11, or type 0 and a boolean value) becomes the 32-bit integer -1 or 0.
VVariant ToStorableVariant(const VVariant& value, int32_t type);
// The value's text form (floats with the local separator); "" for Empty, Null and the like.
QString VariantToText(const VVariant& value);
// The text as a boolean (type 11 or a boolean previous), a 32-bit float (type 4 or a float
// previous, either separator), else the text; previous when the conversion fails.
VVariant TextToTypedVariant(const VVariant& previous, const QString& text, int32_t type);

void WriteTypedSetting(const QString& section, const QString& key, const VVariant& value,
                       int32_t type);
// The target's value is the default; the result keeps the target's kind. A text that does not
// convert to that kind leaves the target as it was.
void ReadTypedSetting(const QString& section, const QString& key, VVariant& target, int32_t type);

void SetCfgValue(const QString& key, const VVariant& value, int32_t type = settype::Auto,
                 bool onlyIfMissing = false);
void GetCfgValue(const QString& key, VVariant& target, int32_t type = settype::Auto);
void SetSettingsValue(const QString& key, const VVariant& value, int32_t type = settype::Auto);
void SetStatusValue(const QString& key, const VVariant& value, int32_t type = settype::Auto);
void SetAutoQXValue(const QString& key, const VVariant& value, int32_t type = settype::Auto);
// The stored text, or the default as text ("" for Empty) when the key is missing.
QString GetSettingsValue(const QString& key, const VVariant& def = VVariant());
QString GetStatusValue(const QString& key, const VVariant& def = VVariant());
// Writes text unchanged, only when text and RegAppName are not empty.
void SaveSettingText(const QString& section, const QString& key, const QString& text);
bool CfgKeyExists(const QString& key);

// ---- The Cfg options ---------------------------------------------------------------------------

struct CfgSettings {
    int32_t PAbvDesc = 0;
    int32_t GridStyle = 0;
    float DGSig = 0.005f;
    float DGEps = 13.0f;
    int32_t TabUnits = 0;
    int32_t VerCode = 60;
    float GndFileTol = 1.0f;
    bool Bear = false;
    float Pwr = 0.0f;
    int32_t SDCorrFlag = 0;
    int32_t CalcEng7 = -1;
    int32_t PrinterLineWidth = 4;
    bool FreqOn2DPlot = true;
    QString PrinterDataFont;
    bool VAWireNumbersOn = true;
    int32_t VAWireNumbersPos = 1;
    int32_t MiscFlags = 0;
    int32_t AutoCoordMatch = -1;
    QString AutoComplete = QStringLiteral("no");
    QString AutoSuggest;
    int32_t SegCkDisp = 0;
    QString AD7Path;
    QString EN7Path;
    QString GF7Path;
    QString OF7Path;
    QString TF7Path;
    QString IV7Path;
    int32_t IONCAPAngle = 0;
    float Def3DStep = 5.0f;
    QString ExtNEC4FileSpec;
    QString ExtNEC5FileSpec;
    QString NEC4GndType = QStringLiteral("H");
    int32_t ShowConsole = 0;
};

// Globals filled by the settings besides the Cfg options.
struct SettingsGlobals {
    int32_t Flags1 = 6;  // bit 1 "Show Insul", bit 2 "Show Loss", bit 3 IONCAP dialog filter 2
    QString VerName;     // the verification values as read
    QString VerVer;
    int32_t VerCheck = 0;
    bool StoreFailureTold = false;    // the user heard that the settings file could not be written
    bool DialogSettingsTold = false;  // ... that Qt's dialogs' settings file could not be read
};

CfgSettings& cfg();
SettingsGlobals& settingsGlobals();
// Zeros and empty texts, as before the first LoadAllSettings; Flags1 6.
void resetSettingsGlobals();

// The Cfg keys in the order SaveAllCfg writes them.
QStringList CfgKeyNames();

// The font text of a newly created default font (the PrinterDataFont default).
QString DefaultFontText();

void SaveAllCfg();
void ReadAllCfg();
// Every Cfg option to its program default (IONCAPAngle and ShowConsole left alone), the
// printer data font to the default font, the colour and size tables to the program colours.
void SetProgramDefaults();
// Status 1 when the section was missing, 2 when a value differed; unchanged otherwise.
void CheckSettingsVerification(int32_t& status);
void MarkColorDefaults();
void SaveDefaultColors();
// The start-up sequence: defaults, verification, colour marker, folder check, Cfg options,
// colour and size tables handed to the plots, Flags1.
void LoadAllSettings();
