#include "files/descfilekinds.h"

#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "state/filestate.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

const QString kFilterKey = QStringLiteral("DefDescFilesToShow");

// Whether ext (without dot) is one of the comma-separated entries; "#" in an entry stands for
// any run of digits.
bool extAllowed(const QString& ext, const QString& list) {
    const QStringList entries = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString entry : entries) {
        entry = entry.trimmed();
        const qsizetype hash = entry.indexOf(QLatin1Char('#'));
        if (hash < 0) {
            if (ext.compare(entry, Qt::CaseInsensitive) == 0) {
                return true;
            }
            continue;
        }
        const QString head = entry.left(hash);
        if (hash == 0) {
            // "#" first matches only itself.
            if (ext.compare(entry, Qt::CaseInsensitive) == 0) {
                return true;
            }
            continue;
        }
        if (ext.size() <= head.size() || !ext.startsWith(head, Qt::CaseInsensitive)) {
            continue;
        }
        // The leading number of the rest must be above 0: "P12" and "P3a" pass, "P0" does not.
        const QString tail = ext.mid(head.size());
        qsizetype digits = 0;
        while (digits < tail.size() && tail[digits].isDigit()) {
            ++digits;
        }
        bool ok = false;
        const qlonglong number = tail.left(digits).toLongLong(&ok);
        if (digits > 0 && (!ok || number > 0)) {
            return true;
        }
    }
    return false;
}

int filterCount(const QString& filter) {
    return static_cast<int>((filter.count(QLatin1Char('|')) + 1) / 2);
}

// The common open or save dialog for description files: the chosen extension must be allowed
// by the filter in use, and a read-only file is not saved over.
void askFileSpec(QString& fileSpec, bool isOpen, const QString& folder, bool& cancel,
                 const QString& filter, int& filterIndex, const QString& allowed1,
                 const QString& allowed2, const QString& title = QString()) {
    FileDialogRequest request;
    request.title = title;
    request.save = !isOpen;
    request.folder = folder;
    request.fileName = fileSpec;
    request.filter = filter;
    request.filterIndex = std::clamp(filterIndex, 1, std::max(1, filterCount(filter)));
    request.mustExist = isOpen;
    request.overwritePrompt = !isOpen;
    QString chosen;
    for (;;) {
        FileDialogResult result;
        if (!dialogs().fileDialog(request, result) || result.files.isEmpty()) {
            cancel = true;
            return;
        }
        chosen = result.files.first();
        filterIndex = result.filterIndex;
        const QString allowed = filterIndex == 2 && !allowed2.isEmpty() ? allowed2 : allowed1;
        if (allowed.isEmpty() || extAllowed(GetFileExt(chosen), allowed)) {
            break;
        }
        QStringList list = allowed.toUpper().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString& entry : list) {
            entry = entry.trimmed();
        }
        QString prompt = QStringLiteral("File extension must be ");
        if (list.size() == 1) {
            prompt += list.first();
        } else {
            prompt += QStringLiteral(" one of the following: ") + list.join(QStringLiteral(", ")) +
                      QStringLiteral(".");
        }
        MsgBox(prompt, mb::OKOnly | mb::Exclamation, QStringLiteral("Extension Not Allowed"));
        // The dialog comes back with the refused name in it.
        request.fileName = chosen;
        request.filterIndex = filterIndex;
    }
    if (!isOpen) {
        const QFileInfo info(chosen);
        if (info.exists() && !info.isWritable()) {
            MsgBox(QStringLiteral("Specified file is read-only"), mb::OKOnly | mb::Exclamation);
            cancel = true;
            return;
        }
    }
    cancel = false;
    fileSpec = chosen;
}

}  // namespace

bool ExtensionAllowed(const QString& ext, const QString& list) {
    return extAllowed(ext, list);
}

void AskFileSpec(QString& fileSpec, bool isOpen, const QString& folder, bool& cancel,
                 const QString& filter, int& filterIndex, const QString& title,
                 const QString& allowed1, const QString& allowed2) {
    askFileSpec(fileSpec, isOpen, folder, cancel, filter, filterIndex, allowed1, allowed2, title);
}

bool GetSpecialSwitch(int32_t n) {
    const auto& s = fileState().SpecialSwitches;
    return n >= 1 && n <= 9 && s[static_cast<std::size_t>(n)];
}

int32_t DescFileKind(const QString& name) {
    const QString path = name.isEmpty() ? workFileNames().descFilePath : name;
    const QString ext = GetFileExt(path).toUpper();
    if (ext == QLatin1String("QX")) {
        return descfilekind::Record;
    }
    if (ext == QLatin1String("NEC")) {
        return descfilekind::Nec;
    }
    if (ext == QLatin1String("EN")) {
        return descfilekind::Kesta;
    }
    if (ext == QLatin1String("QX1")) {
        return GetSpecialSwitch(2) ? descfilekind::Block : descfilekind::Record;
    }
    if (ext == QLatin1String("TMP")) {
        return GetSpecialSwitch(3) ? descfilekind::Block : descfilekind::Record;
    }
    return descfilekind::None;
}

void BuildDescFilter(bool isOpen, std::array<QString, 2>& extLists, bool addMode, QString& filter) {
    QString name1 = QStringLiteral("Tarvo, NEC");
    QString shown1 = QStringLiteral("*.QX, *.NEC");
    QString patterns1 = QStringLiteral("*.QX;*.qx;*.NEC;*.nec");
    extLists[0] = QStringLiteral("QX,NEC");
    extLists[1].clear();
    QString name2;
    QString shown2;
    QString patterns2;
    if (GetSpecialSwitch(4) && isOpen && !addMode) {
        name2 = QStringLiteral("Kesta");
        shown2 = QStringLiteral("*.EN");
        patterns2 = QStringLiteral("*.EN;*.en");
        extLists[1] = QStringLiteral("EN");
    }
    if (GetSpecialSwitch(2)) {
        shown1 += QStringLiteral(", *.QX1");
        patterns1 += QStringLiteral(";*.QX1;*.qx1");
        extLists[0] += QStringLiteral(",QX1");
        if (GetSpecialSwitch(3) && isOpen && !addMode) {
            shown1 += QStringLiteral(", *.TMP");
            patterns1 += QStringLiteral(";*.TMP;*.tmp");
            extLists[0] += QStringLiteral(",TMP");
        }
    }
    filter = name1 + QStringLiteral(" (") + shown1 + QStringLiteral(")|") + patterns1;
    if (!name2.isEmpty()) {
        filter += QStringLiteral("|") + name2 + QStringLiteral(" (") + shown2 +
                  QStringLiteral(")|") + patterns2;
    }
}

void GetDescFileSpec(QString& fileSpec, const QString& mode, bool& isNec, bool& cancel,
                     bool addMode, bool& isBlock) {
    const bool isOpen = mode.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0;
    const WorkFileNames& names = workFileNames();
    const QString folder = names.descFolder.isEmpty() ? DescFolder() : names.descFolder;
    fileSpec.clear();
    if (!addMode) {
        switch (names.descFileKind) {
            case descfilekind::Kesta:
                fileSpec = isOpen ? names.descFilePath
                                  : RemoveExt(names.descFilePath, false) + QStringLiteral(".QX");
                break;
            case descfilekind::Record:
            case descfilekind::Nec:
                fileSpec = names.descFilePath;
                break;
            default:
                break;
        }
    }
    int filterIndex = 1;
    if (isOpen) {
        bool ok = false;
        filterIndex = GetSettingsValue(kFilterKey, VVariant(int32_t{1})).toInt(&ok);
        if (!ok) {
            filterIndex = 1;
        }
    }
    std::array<QString, 2> extLists;
    QString filter;
    BuildDescFilter(isOpen, extLists, addMode, filter);
    cancel = false;
    askFileSpec(fileSpec, isOpen, folder, cancel, filter, filterIndex, extLists[0], extLists[1]);
    if (cancel) {
        return;
    }
    if (isOpen && !addMode) {
        SetSettingsValue(kFilterKey, VVariant(static_cast<int32_t>(filterIndex)), settype::Long);
    }
    const int32_t kind = DescFileKind(fileSpec);
    isNec = kind == descfilekind::Nec;
    isBlock = kind == descfilekind::Block;
}

QString ResolveStoredPath(const QString& path, const QString& defaultFolder) {
    if (path.isEmpty()) {
        return path;
    }
    QString p = path;
    int code = 0;
    QString text;
    CkDir(p, CkFolderTakes, code, text);
    if (code != CkPassed) {
        p = GetFileName(p);
    }
    return AddDefaultFolder(p, defaultFolder);
}

QString DescFolder() {
    return cfg().EN7Path;
}

QString OutputFolder() {
    const QString& folder = workFileNames().outputFolder;
    return folder.isEmpty() ? cfg().OF7Path : folder;
}
