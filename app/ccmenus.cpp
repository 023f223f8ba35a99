/*
 * Converts between engine menu indices and engine numbers through one table, builds the two
 * diagnostic texts, and holds the menu state and the pointer to the current port. Callers fetch
 * the port through ccMenuPort() for each service; until setCCMenuPort installs another, they get
 * one whose commands report themselves as not available. The text builders take their input as
 * arguments and touch no shared state.
 */
#include "app/ccmenus.h"

#include "common/notavailable.h"
#include "common/versions.h"

#include <array>
#include <cmath>

namespace {

// Position is the menu index, value the engine number. The order differs in the middle: index 5 is
// engine 7, while engines 5 and 6 sit at indices 6 and 7. Each number occurs once, so the reverse
// search is unambiguous.
constexpr std::array<int32_t, kEngineMenuMaxIndex + 1> kIndexEngine{0, 1, 2, 3, 4, 7, 5, 6, 8};

CCMenuState g_state;

// Before the program installs its own: every command says so instead of doing nothing.
class UnsetCCMenuPort : public CCMenuPort {
public:
    void DoOptionCommand(int32_t, int32_t) override { unset("DoOptionCommand"); }
    // False means no change, so a caller goes on as after a cancelled dialog and folderSetting
    // stays as it was.
    bool ChooseFolder(const QString&, QString&, const QString&) override {
        unset("ChooseFolder");
        return false;
    }
    void SetOutputFolder(bool) override { unset("SetOutputFolder"); }
    void RestoreDefaultFolder() override { unset("RestoreDefaultFolder"); }
    void RunWireOp(int32_t, bool) override { unset("RunWireOp"); }
    void EditAntNotes(bool) override { unset("EditAntNotes"); }
    void OpenFileInEditor(const QString&, bool, bool) override { unset("OpenFileInEditor"); }
    void ShowAbout() override { unset("ShowAbout"); }
    bool EditPrinterDataFont(QString&) override {
        unset("EditPrinterDataFont");
        return false;
    }
    // The two queries stay silent and answer with neutral values: 0 and an empty list, both of
    // which the text builders below accept.
    int32_t LastFilePgmVerCode() override { return 0; }
    QStringList FileInfoList() override { return {}; }

private:
    static void unset(const char* caller) {
        NotAvailable(QStringLiteral("This menu command"), QString::fromLatin1(caller));
    }
};

UnsetCCMenuPort g_unsetPort;
CCMenuPort* g_port = &g_unsetPort;

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

int32_t EngineMenuMaxIndex() {
    return kEngineMenuMaxIndex;
}

int32_t fcetCEIndexToTypeEnum(int32_t index) {
    if (index < 0 || index > kEngineMenuMaxIndex) {
        return -1;
    }
    return kIndexEngine[static_cast<size_t>(index)];
}

// An unknown engine gives 0, which is also the index of engine 0, so the result alone does not
// tell the two apart.
int32_t flngCETypeEnumToIndex(int32_t ceType) {
    for (int32_t i = 0; i <= kEngineMenuMaxIndex; ++i) {
        if (kIndexEngine[static_cast<size_t>(i)] == ceType) {
            return i;
        }
    }
    return 0;
}

QString LastRWFilePgmVerText(int32_t code) {
    QString text = QStringLiteral("Last desc file read/written was written by ");
    if (code == 0) {
        // This special code is positive too, so it must be tested before the general branch, which
        // would print it as a version.
        text += QStringLiteral("< v. 4.0.11");
    } else if (code == 40000200) {
        text += QStringLiteral("user following v. 4.0 instructions");
    } else if (code > 0) {
        // The sign and an offset of 100000000 mark this writer. For example -140000000 becomes
        // 40000000 before it is turned into version text.
        text += QStringLiteral("version ") + VersionCodeToText(code);
    } else if (code >= -199999999 && code <= -100000000) {
        text += QStringLiteral("RIR2UV v. ") + VersionCodeToText(-code - 100000000);
    }
    return text;
}

QString QXFileInfoText(const QStringList& list) {
    if (list.isEmpty()) {
        return QStringLiteral("gcolQXFileInfo is Empty");
    }
    QString text = list[0] + kCrLf;
    if (list.size() == 1) {
        return text + QStringLiteral("No info block found");
    }
    bool isNumber = false;
    const double second = list[1].trimmed().toDouble(&isNumber);
    if (list.size() == 2) {
        // With just two entries a negative second one is an error number; cutting its first
        // character drops the minus sign, so "-62" reads "Error 62 reading block."
        if (isNumber && second < 0) {
            QString number = list[1].trimmed();
            number.remove(0, 1);
            return text + QStringLiteral("Error ") + number + QStringLiteral(" reading block.");
        }
        return text + QStringLiteral("Single block data entry value = ") + list[1];
    }
    // A count that is not a usable number lists nothing rather than guessing.
    const qsizetype n = isNumber && std::isfinite(second) && second > 0 && second < 1e9
                            ? static_cast<qsizetype>(std::nearbyint(second))
                            : 0;
    // The information lines start at index 2, after the heading entry and the count. With a count
    // of 2, entries 2 and 3 are listed and the line break is left out after entry 3. A count
    // larger than the list stops at the list's end.
    for (qsizetype i = 2; i < list.size() && i < n + 2; ++i) {
        text += list[i];
        if (i != n + 1) {
            text += kCrLf;
        }
    }
    return text;
}

CCMenuState& ccMenuState() {
    return g_state;
}

void resetCCMenuState() {
    g_state = CCMenuState{};
}

CCMenuPort& ccMenuPort() {
    return *g_port;
}

// The pointer is replaced by the built-in port on nullptr, so ccMenuPort() can dereference it
// without a test. An installed port must outlive its use here or be reset first.
void setCCMenuPort(CCMenuPort* port) {
    g_port = port ? port : &g_unsetPort;
}
