#pragma once

#include "common/vvariant.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>

// Keys and typed values named by a hive and a key path, as the program's few registry callers
// use them. There is no system registry here; two stores stand in:
//  - HKEY_CURRENT_USER, keys "Software\Tarvo\<RegAppName>\<section>": the sections of the
//    per-user settings store;
//  - HKEY_LOCAL_MACHINE, keys below "Software\Tarvo": the install file beside the program
//    (kInstallFileName, INI layout, one section per key path), read-only.
// Every other key is missing (error 2). The 64-bit view changes nothing.

inline constexpr int32_t kHKeyClassesRoot = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t kHKeyCurrentUser = static_cast<int32_t>(0x80000001u);
inline constexpr int32_t kHKeyLocalMachine = static_cast<int32_t>(0x80000002u);

namespace regkind {
inline constexpr int32_t String = 1;
inline constexpr int32_t Binary = 3;
inline constexpr int32_t DWord = 4;
}  // namespace regkind

inline constexpr int32_t kRegNumberFailed = -1000000;
inline const QString kInstallFileName = QStringLiteral("TarvoInstall.ini");
inline const QString kInstallKeyPath = QStringLiteral("Software\\Tarvo");

// Key path of a settings section under HKEY_CURRENT_USER.
QString settingsKeyPath(const QString& section);

// A stored value of the settings store as a registry value: its type (1 text, 3 bytes, 4 number)
// and data. Texts are stored as texts; the other kinds as tagged byte arrays.
QVariant encodeRegValue(int32_t kind, const QVariant& data);
int32_t regTypeOf(const QVariant& stored);
QVariant regDataOf(const QVariant& stored);

class RegistryAccess {
public:
    QString GetRegString(const VVariant& hive, const QString& keyPath, const QString& valueName,
                         bool use64BitView = false);
    // kind 1 text ("" on failure), 3 bytes (QByteArray; one 0 byte on failure), 4 number
    // (kRegNumberFailed on failure), other kinds an invalid QVariant.
    QVariant QueryValue(const VVariant& hive, const QString& keyPath, const QString& valueName,
                        int32_t kind, int32_t& valueType, int32_t bufferSize, int32_t& errCode,
                        bool use64BitView);
    void SetRegString(const VVariant& hive, const QString& keyPath, const QString& valueName,
                      const QString& text, bool createKey, bool allowEmpty, bool& ok,
                      bool& created);
    // value: a QString for kind 1, a QByteArray for kind 3, an integer for kind 4.
    void SetValue(const VVariant& hive, const QString& keyPath, const QString& valueName,
                  const QVariant& value, int32_t kind, bool createKey, bool allowEmpty, bool& ok,
                  bool& created);
    int32_t HiveFromName(const VVariant& hive);
    // hKey 0 on failure; errCode 0 or the error (2 missing, 5 refused).
    void OpenKey(const VVariant& hive, const QString& keyPath, int32_t& hKey, const QString& mode,
                 bool createKey, bool& created, int32_t& errCode, bool use64BitView);
    void CloseKey(int32_t hKey);
    int32_t DeleteValue(const VVariant& hive, const QString& keyPath, const QString& valueName);
    int32_t DeleteKey(const VVariant& hive, const QString& keyPath);
    void IsWow64(bool& result);
    bool FunctionExists(const QString& procName, const QString& libraryName);

private:
    struct OpenedKey {
        bool userStore = false;  // else the install file
        QString section;
        bool writable = false;
    };
    QHash<int32_t, OpenedKey> m_keys;
    int32_t m_nextHandle = 1;
};

// The program-wide instance.
RegistryAccess& registryAccess();
