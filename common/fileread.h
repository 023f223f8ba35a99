#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The one way the program reads a file a user named (a description, a wire list, a trace, a text
// to view or edit, the notes, TARVO.INI). Only a regular file of a size its kind can have is
// read: a FIFO would block the program in the open, a device such as /dev/zero would never end,
// and a huge file would fill the memory before any reader could refuse it.

// What the file is read as; each kind has a size no real file of it comes near.
// EditedText: a text opened for editing, which holds no NUL byte (a binary file, or a text saved
// as UTF-16): the editor would show it only up to the first, and its save would cut it there.
enum class UserFileKind { Description, WireList, Trace, Text, Settings, EditedText };

enum class UserFileError { None, Missing, NoAccess, NotRegular, TooLarge, ReadFailed, NotText };

struct UserFileCheck {
    UserFileError error = UserFileError::None;
    // What is wrong, as the end of a sentence that starts with the file's name: "is not a regular
    // file", "is too large to be a description", "cannot be read (Permission denied)".
    QString reason;

    bool ok() const { return error == UserFileError::None; }
    // Refused for what the file is rather than for a missing file or a system error.
    bool refused() const {
        return error == UserFileError::NotRegular || error == UserFileError::TooLarge ||
               error == UserFileError::NotText;
    }
    // The VB-style error number the older readers report for it.
    int32_t vbErrorNumber() const;
};

// The largest file of a kind that is read.
int64_t UserFileLimit(UserFileKind kind);

// Looks at the file without reading it: opened without waiting for a writer, then its own
// descriptor tells what it is, so that a name swapped between the test and the open cannot slip by.
UserFileCheck CheckUserFile(const QString& path, UserFileKind kind);

// Opens the file under the same rules and hands over its descriptor (blocking again,
// close-on-exec; the caller closes it), for a reader that must read the very file looked at.
// fd is -1 unless the result is ok.
UserFileCheck OpenUserFile(const QString& path, UserFileKind kind, int& fd);
// Reads the whole file under the same rules; bytes is empty unless the result is ok.
UserFileCheck ReadUserFile(const QString& path, UserFileKind kind, QByteArray& bytes);

// "<path> is not a regular file." and the like: the message that tells the user.
QString UserFileMessage(const QString& path, const UserFileCheck& check);
