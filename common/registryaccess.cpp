/*
 * Resolves a hive and key path to a section of either the settings store or the install file, then
 * reads, writes or deletes typed values there. HiveFromName turns the hive into a number, targetOf
 * picks the store, and OpenKey checks existence and access before handing out a handle.
 * QueryValue, SetValue and DeleteValue open a key, copy its OpenedKey entry and close the handle
 * before touching any value. Open handles live in m_keys of one RegistryAccess object, so a handle
 * means something only to the object that issued it. Values go into the settings store through
 * encodeRegValue and come back through regTypeOf and regDataOf.
 */
#include "common/registryaccess.h"

#include "common/filehelpers.h"
#include "common/osinfo.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/tarvoini.h"

#include <QFileInfo>

#include <cmath>

namespace {

constexpr int32_t kErrFileNotFound = 2;
constexpr int32_t kErrAccessDenied = 5;

// These prefixes are part of the stored format: changing one makes values already saved under it
// read back as text. Each is six bytes long, so a stored number takes ten bytes with its four data
// bytes.
const QByteArray kTag3 = QByteArrayLiteral("\x01REG3:");
const QByteArray kTag4 = QByteArrayLiteral("\x01REG4:");

QString normalizedPath(const QString& keyPath) {
    QString p = keyPath.trimmed();
    while (p.endsWith(QLatin1Char('\\'))) {
        p.chop(1);
    }
    return p;
}

// The meaning of section depends on kind: for User it is the last part of the key path alone, for
// Install the whole key path. With None it stays empty.
struct KeyTarget {
    enum Kind { None, User, Install } kind = None;
    QString section;
};

// Under the current user only direct children of the settings path match. The bare prefix fails
// because normalizedPath has already removed the backslash that the prefix ends with, and a deeper
// path fails because the rest still contains a backslash.
KeyTarget targetOf(int32_t hive, const QString& keyPath) {
    const QString path = normalizedPath(keyPath);
    KeyTarget t;
    if (hive == kHKeyCurrentUser) {
        const QString prefix = settingsKeyPath(QString());
        if (path.startsWith(prefix, Qt::CaseInsensitive)) {
            const QString rest = path.mid(prefix.size());
            if (!rest.isEmpty() && !rest.contains(QLatin1Char('\\'))) {
                t.kind = KeyTarget::User;
                t.section = rest;
            }
        }
    } else if (hive == kHKeyLocalMachine) {
        // The second test adds a backslash so that a sibling key whose name merely begins with the
        // same letters is not taken for a subkey.
        if (path.compare(kInstallKeyPath, Qt::CaseInsensitive) == 0 ||
            path.startsWith(kInstallKeyPath + QLatin1Char('\\'), Qt::CaseInsensitive)) {
            t.kind = KeyTarget::Install;
            t.section = path;
        }
    }
    return t;
}

QString installFilePath() {
    return programFolder() + QLatin1Char('/') + kInstallFileName;
}

// The install file's sections hold only texts; a missing file, section or value is missing.
bool readInstallValue(const QString& section, const QString& name, QString& value) {
    const QString marker = kNoKeyMarker;
    QString buffer(4096, QLatin1Char(' '));
    int32_t errNo = 0;
    // The marker is handed in with the request, and getting it back means there is no value. An
    // entry whose text equals the marker therefore also counts as missing.
    ReadIniString(section, name, marker, buffer, 4096, installFilePath(), errNo, true);
    if (errNo != 0) {
        return false;
    }
    // The text ends at the first null character; without one the whole buffer is taken, including
    // any of the blanks it was filled with.
    const qsizetype nul = buffer.indexOf(QChar(0));
    value = nul >= 0 ? buffer.left(nul) : buffer;
    return value != marker;
}

// Walks the section names of the install file without regard to case. A file that cannot be read
// counts as having no sections, so callers report the key as missing.
bool installSectionExists(const QString& section) {
    QStringList lines;
    int32_t errNo = 0;
    if (!IniLineReader::readFile(installFilePath(), lines, errNo)) {
        return false;
    }
    IniLineReader reader(lines);
    while (!reader.atEnd()) {
        if (reader.NextIniSection().compare(section, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString settingsKeyPath(const QString& sectionName) {
    return QStringLiteral("Software\\Tarvo\\") + startValues().RegAppName + QLatin1Char('\\') +
           sectionName;
}

// Any kind other than Binary and DWord is stored as untagged text.
QVariant encodeRegValue(int32_t kind, const QVariant& data) {
    if (kind == regkind::Binary) {
        return QVariant(kTag3 + data.toByteArray());
    }
    if (kind == regkind::DWord) {
        // The cast keeps the low 32 bits, and the loop writes them lowest byte first whatever the
        // machine's byte order. For example 258 (0x00000102) becomes the bytes 02 01 00 00 after
        // the tag, and -2 becomes FE FF FF FF.
        const uint32_t v = static_cast<uint32_t>(data.toLongLong());
        QByteArray b = kTag4;
        for (int i = 0; i < 4; ++i) {
            b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
        return QVariant(b);
    }
    return QVariant(data.toString());
}

int32_t regTypeOf(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QByteArray) {
        const QByteArray b = stored.toByteArray();
        if (b.startsWith(kTag3)) {
            return regkind::Binary;
        }
        // The exact length is required because regDataOf reads four bytes after the tag unchecked.
        // A tagged array of another length falls through to String.
        if (b.startsWith(kTag4) && b.size() == kTag4.size() + 4) {
            return regkind::DWord;
        }
    }
    return regkind::String;
}

QVariant regDataOf(const QVariant& stored) {
    switch (regTypeOf(stored)) {
        case regkind::Binary:
            return stored.toByteArray().mid(kTag3.size());
        case regkind::DWord: {
            const QByteArray b = stored.toByteArray().mid(kTag4.size());
            uint32_t v = 0;
            // Starts from the highest byte, reversing encodeRegValue: 02 01 00 00 gives 0, 0, 1
            // and then 0x102, which is 258. The final cast restores negative numbers.
            for (int i = 3; i >= 0; --i) {
                v = (v << 8) | static_cast<unsigned char>(b[i]);
            }
            return QVariant(static_cast<int32_t>(v));
        }
        default:
            // Byte arrays without a valid tag end here too and are decoded as UTF-8.
            return stored.typeId() == QMetaType::QByteArray
                       ? QVariant(QString::fromUtf8(stored.toByteArray()))
                       : QVariant(stored.toString());
    }
}

// Accepts a number, a text holding a number, or a hive name in any case. The result 0 means no
// hive; targetOf then finds no target and OpenKey reports the key as missing.
int32_t RegistryAccess::HiveFromName(const VVariant& hive) {
    if (hive.isEmpty() || hive.isNull()) {
        return 0;
    }
    if (hive.isNumeric() || hive.isText()) {
        double v = 0;
        bool numeric = hive.isNumeric();
        if (numeric) {
            v = hive.toDouble();
        } else {
            bool ok = false;
            v = hive.toText().trimmed().toDouble(&ok);
            numeric = ok && !hive.toText().trimmed().isEmpty();
        }
        if (numeric) {
            if (!std::isfinite(v) || v < -2147483648.0 || v > 4294967295.0) {
                return 0;
            }
            // Going through 64 bits lets the signed and the unsigned spelling of a hive meet: both
            // -2147483647 and 2147483649 become 0x80000001, the current user. The range test above
            // keeps the first conversion defined.
            return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
        }
    }
    static const char* const kNames[] = {
        "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
    const QString name = hive.toText().trimmed();
    for (uint32_t i = 0; i < 7; ++i) {
        if (name.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0) {
            // The position in kNames is the offset from 0x80000000, so the order of the names must
            // not change. HKEY_LOCAL_MACHINE at index 2 gives 0x80000002.
            return static_cast<int32_t>(0x80000000u + i);
        }
    }
    return 0;
}

// Works out the target, then existence, then permission, and registers a handle only when all of
// them succeed. Nothing is written to a store here: for a key to be created, created only reports
// that the section did not exist yet, and the section needs a later write.
void RegistryAccess::OpenKey(const VVariant& hive, const QString& keyPath, int32_t& hKey,
                             const QString& mode, bool createKey, bool& created, int32_t& errCode,
                             bool use64BitView) {
    (void)use64BitView;
    created = false;
    hKey = 0;
    const KeyTarget t = targetOf(HiveFromName(hive), keyPath);
    const QString m = mode.toUpper();
    const bool wantsWrite =
        m == QLatin1String("W") || m == QLatin1String("B") || m == QLatin1String("S");
    bool exists = false;
    switch (t.kind) {
        case KeyTarget::None:
            errCode = kErrFileNotFound;
            return;
        case KeyTarget::User:
            exists = SectionExists(t.section);
            break;
        case KeyTarget::Install:
            exists = installSectionExists(t.section);
            if (wantsWrite) {
                // The program folder is not written to.
                errCode = exists ? kErrAccessDenied : kErrFileNotFound;
                return;
            }
            break;
    }
    // Mode "S" asks for write access to an existing key, so it never creates one even when
    // createKey is set. DeleteValue relies on this.
    const bool mayCreate = createKey && m != QLatin1String("R") && m != QLatin1String("S");
    if (!exists && !mayCreate) {
        errCode = kErrFileNotFound;
        return;
    }
    created = !exists;
    errCode = 0;
    // Handles count up from 1 and are not reused after closing, which leaves 0 free to mean
    // failure.
    hKey = m_nextHandle++;
    m_keys.insert(hKey, OpenedKey{t.kind == KeyTarget::User, t.section, wantsWrite});
}

void RegistryAccess::CloseKey(int32_t hKey) {
    m_keys.remove(hKey);
}

// A key or value that is missing sets errCode and leaves valueType 0. A value of another type than
// the one asked for returns the failure value with errCode 0, and valueType then tells what is
// really stored.
QVariant RegistryAccess::QueryValue(const VVariant& hive, const QString& keyPath,
                                    const QString& valueName, int32_t kind, int32_t& valueType,
                                    int32_t bufferSize, int32_t& errCode, bool use64BitView) {
    valueType = 0;
    errCode = 0;
    // The number used for failure could also be a stored value, so a caller that must tell them
    // apart has to look at errCode and valueType.
    auto emptyOf = [kind]() -> QVariant {
        switch (kind) {
            case regkind::String:
                return QVariant(QString());
            case regkind::Binary:
                return QVariant(QByteArray(1, '\0'));
            case regkind::DWord:
                return QVariant(kRegNumberFailed);
            default:
                return QVariant();
        }
    };
    int32_t h = 0;
    bool created = false;
    OpenKey(hive, keyPath, h, QStringLiteral("R"), false, created, errCode, use64BitView);
    if (h == 0) {
        return emptyOf();
    }
    // The entry is copied because CloseKey removes it from m_keys. Closing this early means that
    // no later return can leave a handle open.
    const OpenedKey key = m_keys.value(h);
    CloseKey(h);

    QVariant stored;
    bool found = false;
    if (key.userStore) {
        found = ReadSettingRaw(key.section, valueName, stored);
    } else {
        QString text;
        found = readInstallValue(key.section, valueName, text);
        stored = text;
    }
    if (!found) {
        errCode = kErrFileNotFound;
        return emptyOf();
    }
    valueType = regTypeOf(stored);
    const QVariant data = regDataOf(stored);
    switch (kind) {
        case regkind::String:
            if (valueType == regkind::String) {
                // One place is kept back for a terminator, as in a C buffer: a size of 1024 yields
                // at most 1023 characters, and a size of 0 yields an empty text. Byte values below
                // use the full size.
                return QVariant(data.toString().left(std::max(0, bufferSize - 1)));
            }
            return QVariant(QString());
        case regkind::Binary:
            if (valueType == regkind::Binary && !data.toByteArray().isEmpty()) {
                return QVariant(data.toByteArray().left(std::max(0, bufferSize)));
            }
            return emptyOf();
        case regkind::DWord:
            return valueType == regkind::DWord ? data : emptyOf();
        default:
            return QVariant();
    }
}

QString RegistryAccess::GetRegString(const VVariant& hive, const QString& keyPath,
                                     const QString& valueName, bool use64BitView) {
    int32_t type = 0;
    int32_t err = 0;
    return QueryValue(hive, keyPath, valueName, regkind::String, type, 1024, err, use64BitView)
        .toString();
}

// The variant's type must fit the kind exactly, without conversion; a 64-bit integer for DWord,
// for instance, leaves ok false and nothing is opened.
void RegistryAccess::SetValue(const VVariant& hive, const QString& keyPath,
                              const QString& valueName, const QVariant& value, int32_t kind,
                              bool createKey, bool allowEmpty, bool& ok, bool& created) {
    ok = false;
    created = false;
    const int id = value.typeId();
    const bool matches =
        (kind == regkind::String && id == QMetaType::QString) ||
        (kind == regkind::Binary && id == QMetaType::QByteArray) ||
        (kind == regkind::DWord && (id == QMetaType::Int || id == QMetaType::Short));
    if (!matches) {
        return;
    }
    int32_t h = 0;
    int32_t err = 0;
    OpenKey(hive, keyPath, h, QStringLiteral("W"), createKey, created, err, false);
    if (h == 0) {
        return;
    }
    const OpenedKey key = m_keys.value(h);
    CloseKey(h);
    if (!key.userStore) {
        return;
    }
    // An empty text that is not allowed counts as success, but the store is left alone, so an
    // earlier value under that name stays.
    if (kind == regkind::String && value.toString().isEmpty() && !allowEmpty) {
        ok = true;
        return;
    }
    WriteSettingRaw(key.section, valueName, encodeRegValue(kind, value));
    ok = true;
}

void RegistryAccess::SetRegString(const VVariant& hive, const QString& keyPath,
                                  const QString& valueName, const QString& text, bool createKey,
                                  bool allowEmpty, bool& ok, bool& created) {
    SetValue(hive, keyPath, valueName, QVariant(text), regkind::String, createKey, allowEmpty, ok,
             created);
}

// Returns 0 when the value was deleted. If the key cannot be opened the error comes back negated
// (-2 missing, -5 refused), while a failed deletion inside an opened key gives 2.
int32_t RegistryAccess::DeleteValue(const VVariant& hive, const QString& keyPath,
                                    const QString& valueName) {
    int32_t h = 0;
    int32_t err = 0;
    bool created = false;
    OpenKey(hive, keyPath, h, QStringLiteral("S"), false, created, err, false);
    if (h == 0) {
        return -err;
    }
    const OpenedKey key = m_keys.value(h);
    CloseKey(h);
    return DeleteSettingKey(key.section, valueName) ? 0 : kErrFileNotFound;
}

// Needs no handle, as it resolves the target itself. Install keys are refused with 5 when present
// and reported as 2 when absent, matching what OpenKey gives for write modes.
int32_t RegistryAccess::DeleteKey(const VVariant& hive, const QString& keyPath) {
    const KeyTarget t = targetOf(HiveFromName(hive), keyPath);
    switch (t.kind) {
        case KeyTarget::User:
            return DeleteSection(t.section) ? 0 : kErrFileNotFound;
        case KeyTarget::Install:
            return installSectionExists(t.section) ? kErrAccessDenied : kErrFileNotFound;
        default:
            return kErrFileNotFound;
    }
}

void RegistryAccess::IsWow64(bool& result) {
    result = false;
}

bool RegistryAccess::FunctionExists(const QString& procName, const QString& libraryName) {
    return osInfo().FunctionExists(procName, libraryName);
}

// The instance is built on the first call, and all callers share its table of open handles.
RegistryAccess& registryAccess() {
    static RegistryAccess instance;
    return instance;
}
