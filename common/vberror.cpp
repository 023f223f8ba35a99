/*
 * Turns run-time error numbers into texts and throws them as VBError. raiseError builds the
 * exception, whose constructor takes the caller's description or, when that is empty, the text
 * from vbErrorText. The number is not checked against the list, so an unlisted one is thrown
 * unchanged with the generic text.
 */
#include "common/vberror.h"

// The table also covers 3, 10, 67 and 74, which have no constant in vberr. A constant added there
// needs its own case here, or it gets the generic text.
QString vbErrorText(int number) {
    switch (number) {
        case 3:
            return QStringLiteral("Return without GoSub");
        case 5:
            return QStringLiteral("Invalid procedure call or argument");
        case 6:
            return QStringLiteral("Overflow");
        case 7:
            return QStringLiteral("Out of memory");
        case 9:
            return QStringLiteral("Subscript out of range");
        case 10:
            return QStringLiteral("This array is fixed or temporarily locked");
        case 11:
            return QStringLiteral("Division by zero");
        case 13:
            return QStringLiteral("Type mismatch");
        case 48:
            return QStringLiteral("Error in loading DLL");
        case 52:
            return QStringLiteral("Bad file name or number");
        case 53:
            return QStringLiteral("File not found");
        case 54:
            return QStringLiteral("Bad file mode");
        case 55:
            return QStringLiteral("File already open");
        case 57:
            return QStringLiteral("Device I/O error");
        case 58:
            return QStringLiteral("File already exists");
        case 59:
            return QStringLiteral("Bad record length");
        case 61:
            return QStringLiteral("Disk full");
        case 62:
            return QStringLiteral("Input past end of file");
        case 63:
            return QStringLiteral("Bad record number");
        case 64:
            return QStringLiteral("Bad file name");
        case 67:
            return QStringLiteral("Too many files");
        case 68:
            return QStringLiteral("Device unavailable");
        case 70:
            return QStringLiteral("Permission denied");
        case 71:
            return QStringLiteral("Disk not ready");
        case 74:
            return QStringLiteral("Can't rename with different drive");
        case 75:
            return QStringLiteral("Path/File access error");
        case 76:
            return QStringLiteral("Path not found");
        case 91:
            return QStringLiteral("Object variable or With block variable not set");
        case 94:
            return QStringLiteral("Invalid use of Null");
        case 380:
            return QStringLiteral("Invalid property value");
        case 429:
            return QStringLiteral("ActiveX component can't create object");
        case 453:
            return QStringLiteral("Can't find DLL entry point");
        default:
            return QStringLiteral("Application-defined or object-defined error");
    }
}

// The base class is initialised before m_description exists, so the fallback is worked out twice
// rather than read from the member. what() therefore carries the same text as description(), in
// UTF-8, without number or source.
VBError::VBError(int number, const QString& description, const QString& source)
    : std::runtime_error((description.isEmpty() ? vbErrorText(number) : description).toStdString()),
      m_number(number),
      m_description(description.isEmpty() ? vbErrorText(number) : description),
      m_source(source) {}

void raiseError(int number, const QString& description, const QString& source) {
    throw VBError(number, description, source);
}
