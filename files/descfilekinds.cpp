/*
 * Decides from a file name's extension, and from the special switches, which format a description
 * has, and builds the file dialog's filter under the same switches. GetDescFileSpec joins the two:
 * it proposes a name from the current work file, runs the dialog, then classifies the name that
 * comes back. The remaining functions work out stored paths and folders, with the configured
 * folders as fallback, and word the message about texts the Windows-1252 set cannot hold.
 */
#include "files/descfilekinds.h"

#include "common/cp1252.h"
#include "common/filechoice.h"
#include "common/filehelpers.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "state/filestate.h"

#include <QFileInfo>
#include <QStringList>

namespace {

const QString kFilterKey = QStringLiteral("DefDescFilesToShow");

}  // namespace

bool GetSpecialSwitch(int32_t n) {
    const auto& s = fileState().SpecialSwitches;
    // The range test comes first, so 0 or 10 answers false without touching the array; numbers
    // index it directly, with no shift by one.
    return n >= 1 && n <= 9 && s[static_cast<std::size_t>(n)];
}

// An empty name asks about the current description. Case does not matter, and the extension alone
// decides: the file is not opened, so a name that does not exist yet can be classified too.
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
        // With switch 2 off a QX1 name counts as a record file, so the switch changes which reader
        // and writer the same name leads to.
        return GetSpecialSwitch(2) ? descfilekind::Block : descfilekind::Record;
    }
    if (ext == QLatin1String("TMP")) {
        return GetSpecialSwitch(3) ? descfilekind::Block : descfilekind::Record;
    }
    return descfilekind::None;
}

// The filter is label|patterns, with a second such pair after another bar when Kesta is offered.
// With the switches off it is "Tarvo, NEC (*.QX, *.NEC)|*.QX;*.qx;*.NEC;*.nec". extLists must stay
// in step with the pairs: entry 0 belongs to the first, entry 1 to the second.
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
        // TMP is offered only when switches 2 and 3 are both on, and never for saving or adding,
        // whereas DescFileKind looks at switch 3 alone.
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

// Any mode other than "R", in either case, means saving. On cancel isNec and isBlock are left as
// they were, so the caller must look at cancel first.
void GetDescFileSpec(QString& fileSpec, const QString& mode, bool& isNec, bool& cancel,
                     bool addMode, bool& isBlock) {
    const bool isOpen = mode.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0;
    const WorkFileNames& names = workFileNames();
    const QString folder = names.descFolder.isEmpty() ? DescFolder() : names.descFolder;
    fileSpec.clear();
    if (!addMode) {
        switch (names.descFileKind) {
            case descfilekind::Kesta:
                // A Kesta description is saved under the record extension: A.EN is proposed as
                // A.QX.
                fileSpec = isOpen ? names.descFilePath
                                  : RemoveExt(names.descFilePath, false) + QStringLiteral(".QX");
                break;
            case descfilekind::Record:
            case descfilekind::Nec:
                fileSpec = names.descFilePath;
                break;
            // Other kinds, block files among them, start with an empty name.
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
    FileSpecArgs args;
    args.save = !isOpen;
    args.defaultFolder = folder;
    args.mustExist = true;
    BuildDescFilter(isOpen, extLists, addMode, args.filter);
    args.filterIndex = filterIndex;
    args.allowedExts = extLists[0];
    args.allowedExts2 = extLists[1];
    // Save As says in its own words why a read-only file is not replaced.
    args.callerRefusesReadOnly = !isOpen;
    args.helpTopic = addMode ? QStringLiteral("files.html#add-description")
                             : QStringLiteral("files.html#descriptions");
    cancel = !GetFileSpec(fileSpec, args);
    if (cancel) {
        return;
    }
    // Saving and adding build different filter lists, so their index is not stored as the choice
    // for opening.
    if (isOpen && !addMode) {
        SetSettingsValue(kFilterKey, VVariant(static_cast<int32_t>(args.filterIndex)),
                         settype::Long);
    }
    const int32_t kind = DescFileKind(fileSpec);
    isNec = kind == descfilekind::Nec;
    isBlock = kind == descfilekind::Block;
}

// A path that fails the check loses its folder and keeps its file name: /gone/A.QX becomes A.QX,
// which is then given the default folder. An empty path stays empty rather than turning into the
// bare folder.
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

QString LastDescFilePath() {
    // The stored setting is read directly and goes before the value in cfg(), which serves when
    // the setting is empty or only spaces.
    const QString stored = ReadSettingText(section::Cfg, QStringLiteral("EN7Path")).trimmed();
    return AddTrailingBackslash(stored.isEmpty() ? cfg().EN7Path : stored) +
           QStringLiteral("LAST.QX");
}

bool IsLastDescNotes(const QString& path) {
    QString notes;
    QString notesName;
    GetNotesFileName(LastDescFilePath(), QString(), notes, notesName);
    // Comparing as QFileInfo tests for the same file location, not for identical text.
    return QFileInfo(path) == QFileInfo(notes);
}

QString OutputFolder() {
    const QString& folder = workFileNames().outputFolder;
    return folder.isEmpty() ? cfg().OF7Path : folder;
}

// An empty result means nothing was lost, so there is nothing to show.
QString UnkeptTextsMessage(const Cp1252Unkept& unkept) {
    const QString lost = unkept.summary();
    if (lost.isEmpty()) {
        return {};
    }
    return QStringLiteral(
               "The description file keeps its texts in the Windows-1252 character "
               "set; ") +
           lost + QLatin1Char('.');
}

void LogUnkeptTexts(const QString& path, const Cp1252Unkept& unkept) {
    const QString lost = unkept.summary();
    if (!lost.isEmpty()) {
        LogLine(QStringLiteral("** ") + path + QStringLiteral(": ") + lost);
    }
}
