/*
 * Opens files named by the user, refuses those that are missing, not regular or too large for
 * their kind, and reads the rest whole into memory. A single routine opens the path and judges the
 * open descriptor; checking, opening and reading all go through it, so they refuse by the same
 * rules. A check closes the descriptor again, an open hands it to the caller, and a read drains
 * and closes it. Failures travel back as an error kind plus a sentence ending, from which the
 * message and the older error number are derived.
 */
#include "common/fileread.h"

#include "common/vberror.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

inline constexpr int64_t kMiB = 1024 * 1024;

QString systemText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

UserFileCheck failure(UserFileError error, const QString& reason) {
    return {error, reason};
}

// Takes the error number as a value because the calls made here may overwrite errno. ENOTDIR,
// where a parent in the path is no folder, counts as missing just like ENOENT.
UserFileCheck openError(int err, const QByteArray& path) {
    if (err == ENOENT || err == ENOTDIR) {
        // A link whose target is gone is there all the same: said, so that nobody looks for a
        // file that was never there.
        if (const QString target = QFile::symLinkTarget(QFile::decodeName(path));
            !target.isEmpty()) {
            return failure(UserFileError::Missing, QStringLiteral("is a symbolic link to ") +
                                                       target +
                                                       QStringLiteral(", which does not exist"));
        }
        return failure(UserFileError::Missing, QStringLiteral("does not exist"));
    }
    const UserFileError kind =
        err == EACCES || err == EPERM ? UserFileError::NoAccess : UserFileError::ReadFailed;
    return failure(kind, QStringLiteral("cannot be read (") + systemText(err) + QLatin1Char(')'));
}

// Text and EditedText share the wording after the switch.
QString tooLargeReason(UserFileKind kind) {
    switch (kind) {
        case UserFileKind::Description:
            return QStringLiteral("is too large to be a description");
        case UserFileKind::WireList:
            return QStringLiteral("is too large to be a wire list");
        case UserFileKind::Trace:
            return QStringLiteral("is too large to be a trace file");
        case UserFileKind::Settings:
            return QStringLiteral("is too large to be a settings file");
        case UserFileKind::Text:
        case UserFileKind::EditedText:
            break;
    }
    return QStringLiteral("is too large to be shown as text");
}

// An open descriptor of a regular file within the limit, or the reason there is none.
UserFileCheck openChecked(const QString& path, UserFileKind kind, int& fd, int64_t& size) {
    // Set before the first test, so that every early return leaves the caller with -1 and nothing
    // to close.
    fd = -1;
    size = 0;
    if (path.isEmpty()) {
        return failure(UserFileError::Missing, QStringLiteral("does not exist"));
    }
    // Without O_NONBLOCK the open of a FIFO waits for a writer that never comes.
    const QByteArray name = QFile::encodeName(path);
    const int opened = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) {
        return openError(errno, name);
    }
    struct stat st {};
    if (::fstat(opened, &st) != 0) {
        // Saved first, since close may change errno.
        const int err = errno;
        ::close(opened);
        return openError(err, name);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(opened);
        return failure(UserFileError::NotRegular, S_ISDIR(st.st_mode)
                                                      ? QStringLiteral("is a folder, not a file")
                                                      : QStringLiteral("is not a regular file"));
    }
    // A file of exactly the limit passes: for Settings 1048576 bytes are accepted and 1048577 are
    // refused.
    if (st.st_size > UserFileLimit(kind)) {
        ::close(opened);
        return failure(UserFileError::TooLarge, tooLargeReason(kind));
    }
    // From here the caller owns the descriptor; each refusal above has already closed it.
    fd = opened;
    size = st.st_size;
    return {};
}

}  // namespace

// NoAccess, NotRegular and NotText share the number after the switch, so only the error kind tells
// them apart.
int32_t UserFileCheck::vbErrorNumber() const {
    switch (error) {
        case UserFileError::None:
            return 0;
        case UserFileError::Missing:
            return vberr::FileNotFound;
        case UserFileError::TooLarge:
            return vberr::OutOfMemory;
        case UserFileError::ReadFailed:
            return vberr::DeviceIO;
        case UserFileError::NoAccess:
        case UserFileError::NotRegular:
        case UserFileError::NotText:
            break;
    }
    return vberr::PathFileAccess;
}

// Kinds that leave the switch by break get 64 MiB, that is 67108864 bytes.
int64_t UserFileLimit(UserFileKind kind) {
    switch (kind) {
        case UserFileKind::Settings:
            return 1 * kMiB;
        case UserFileKind::Text:
        case UserFileKind::EditedText:
            return 256 * kMiB;
        case UserFileKind::Description:
        case UserFileKind::WireList:
        case UserFileKind::Trace:
            break;
    }
    return 64 * kMiB;
}

UserFileCheck CheckUserFile(const QString& path, UserFileKind kind) {
    // NUL bytes can be found only in the content, so this kind is read whole, up to 256 MiB, and
    // the bytes are dropped; a read failure is returned as it is.
    if (kind == UserFileKind::EditedText) {
        QByteArray bytes;
        const UserFileCheck read = ReadUserFile(path, kind, bytes);
        if (read.ok() && bytes.contains('\0')) {
            return failure(UserFileError::NotText,
                           QStringLiteral("holds bytes that are no text (NUL bytes, as a program's "
                                          "or a picture's file has, or a text saved as UTF-16): "
                                          "it is not opened for editing, so that saving it "
                                          "cannot cut it short"));
        }
        return read;
    }
    int fd = -1;
    int64_t size = 0;
    const UserFileCheck check = openChecked(path, kind, fd, size);
    if (fd >= 0) {
        ::close(fd);
    }
    return check;
}

UserFileCheck OpenUserFile(const QString& path, UserFileKind kind, int& fd) {
    int64_t size = 0;
    const UserFileCheck check = openChecked(path, kind, fd, size);
    // O_NONBLOCK served only the open; the other status flags are kept.
    if (check.ok()) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return check;
}

UserFileCheck ReadUserFile(const QString& path, UserFileKind kind, QByteArray& bytes) {
    bytes.clear();
    int fd = -1;
    const UserFileCheck check = OpenUserFile(path, kind, fd);
    if (!check.ok()) {
        return check;
    }
    const int64_t limit = UserFileLimit(kind);
    // Collected apart from bytes, so that a failure midway never hands out half a file.
    QByteArray data;
    struct stat st {};
    // Only saves reallocations: a failed fstat is ignored, and the size reported here does not
    // decide how much is read.
    if (::fstat(fd, &st) == 0) {
        data.reserve(static_cast<qsizetype>(std::min<int64_t>(st.st_size, limit)));
    }
    char buffer[65536];
    UserFileCheck result;
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            result = failure(UserFileError::ReadFailed, QStringLiteral("cannot be read (") +
                                                            systemText(errno) + QLatin1Char(')'));
            break;
        }
        if (n == 0) {
            break;
        }
        // A file that grows while it is read is held to the same limit.
        if (data.size() + n > limit) {
            // Tested before the append, so data never exceeds the limit. A Settings file of
            // 1048576 bytes fills it exactly and then meets the end of file; one more byte ends
            // here. This also bounds files that report size 0 yet deliver data, as many under
            // /proc do.
            result = failure(UserFileError::TooLarge, tooLargeReason(kind));
            break;
        }
        data.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(fd);
    if (result.ok()) {
        bytes = std::move(data);
    }
    return result;
}

// With path "/tmp/a.txt" and a missing file this gives "/tmp/a.txt does not exist."; a passed
// check gives an empty text.
QString UserFileMessage(const QString& path, const UserFileCheck& check) {
    return check.ok() ? QString() : path + QLatin1Char(' ') + check.reason + QLatin1Char('.');
}
