#pragma once

#include "common/vvariant.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Expert options that the user writes by hand into TARVO.INI, section [Special Options]. The
// file is read by the program's own line parser, afresh for every option: the user may edit it
// while the program runs. A missing file, section or key, an empty value or one that fails its
// type or range gives the option's default; nothing is reported.
//
// File layout: lines are trimmed; blank lines and lines beginning with ";" are skipped; a line
// holding "[" is never data (a header when it begins with "[" and a "]" follows); other lines
// are key=value (key before the first "=", right-trimmed; value after it, left-trimmed). Sections
// and keys are compared without regard to case. The key is looked for from its section's header
// to the end of the file: the user's file normally holds this one section, and a header typed
// twice or a stray one further down must not hide the keys after it.

inline const QString kSpecialOptionsSection = QStringLiteral("Special Options");
inline const QString kNoKeyMarker = QStringLiteral("No~Key");
inline constexpr int32_t kIniValueBufferSize = 1024;

// The option, from the file at startValues().IniFilePath. dataType (QualDataType): 1 16-bit
// integer, 2 32-bit integer, 4 32-bit float, 6 text; rule (QualBoundCode) with its bounds. An
// empty key gives an Empty value.
VVariant GetSpecialOption(const QString& key, const VVariant& def, int16_t dataType, int16_t rule,
                          const VVariant& bound1 = VVariant(), const VVariant& bound2 = VVariant(),
                          bool upperCase = false);
// The same for any section and file (empty path: startValues().IniFilePath).
VVariant ReadIniOption(const QString& section, const QString& key, const VVariant& def,
                       int16_t dataType, int16_t rule, const VVariant& bound1,
                       const VVariant& bound2, bool upperCase, const QString& path);
// The value of key in section (def when either is missing), cut to bufferSize - 1 characters,
// written with a closing NUL into the start of buffer; returns the value's length. A file that
// cannot be read: errNo = its error number (53 missing, 75 unreadable), result 0. sectionBound:
// the key is looked for only up to the next header (files of many sections the program writes).
int32_t ReadIniString(const QString& section, const QString& key, const QString& def,
                      QString& buffer, int32_t bufferSize, const QString& path, int32_t& errNo,
                      bool sectionBound = false);
// Right-trimmed and cut before the first NUL.
QString TrimAtNull(const QString& text);

// The trimmed lines of one INI file, walked once from the top.
class IniLineReader {
public:
    explicit IniLineReader(QStringList lines) : m_lines(std::move(lines)) {}
    // Reads a whole file (UTF-8, or Windows-1252 when it is not valid UTF-8; CR LF, LF or CR).
    static bool readFile(const QString& path, QStringList& lines, int32_t& errNo);

    bool atEnd() const { return m_next >= m_lines.size(); }
    // The name of the next section header; "" at the end.
    QString NextIniSection();
    // The next line that is neither blank nor a comment; a line holding "[" is consumed and
    // given as "" unless allowHeaders. "" at the end.
    QString NextIniDataLine(bool allowHeaders);
    // The value of key after the current header; def at the end of the file, or at the next
    // header when sectionBound.
    QString FindIniKeyValue(const QString& key, const QString& def, bool sectionBound = false);

    // The section name of a header line, or "" (isHeader false) when it is none.
    static QString headerName(const QString& line, bool& isHeader);

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};

// The options the program reads, with what each call passes.
struct SpecialOptionSpec {
    const char* key;
    VVariant def;
    int16_t dataType;
    int16_t rule;
    VVariant bound1;
    VVariant bound2;
    bool upperCase;
};
// Every known option in the order the start-up reads them.
const QList<SpecialOptionSpec>& SpecialOptionTable();
// The option read with its own default, type and range; Empty for an unknown key.
VVariant GetSpecialOptionOf(const QString& key);

// The printer margin in inches from the PrinterMargin text: inches, or centimetres when it ends
// in "C" (any case); at most 3; -1 when the text is not a number.
float PrinterMarginInches(const VVariant& option);

// Whole-entry word test without regard to case.
bool OptionIs(const QString& key, const QString& word);
