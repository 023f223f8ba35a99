#pragma once

#include <QString>

#include <stdexcept>

// Run-time error numbers the program raises and tests for (the classic Basic numbering, which
// the session log and the error reports print).
namespace vberr {
inline constexpr int InvalidCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int DivisionByZero = 11;
inline constexpr int TypeMismatch = 13;
inline constexpr int DllLoad = 48;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIO = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int BadRecordLength = 59;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;
inline constexpr int BadRecordNumber = 63;
inline constexpr int BadFileName = 64;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int ObjectNotSet = 91;
inline constexpr int InvalidUseOfNull = 94;
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int CannotCreateObject = 429;
inline constexpr int DllEntryPoint = 453;
}  // namespace vberr

// The standard description of an error number ("Subscript out of range" for 9 ...); a generic
// text for numbers without one.
QString vbErrorText(int number);

// The one exception type of the program: a run-time error with its number, its description and
// the procedure or source that raised it.
class VBError : public std::runtime_error {
public:
    explicit VBError(int number, const QString& description = QString(),
                     const QString& source = QString());

    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const QString& source() const { return m_source; }

private:
    int m_number;
    QString m_description;
    QString m_source;
};

// Raises a run-time error; the description defaults to the standard text of the number.
[[noreturn]] void raiseError(int number, const QString& description = QString(),
                             const QString& source = QString());
