/*
 * Gives the fuzz targets a private home folder, a reset program state and a check for unwanted
 * changes. init runs once per process and must come first, because folder and writeInput depend on
 * the directory it makes. For each input a target typically calls resetProgram, takes descBytes,
 * writes the input to a file and runs a reader; if the reader reports failure, expectUnchanged
 * compares the description with the earlier bytes.
 */
#include "fuzzsupport.h"

#include "common/enginecaps.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "editors/editorstate.h"
#include "files/qxblockfile.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/newdesc.h"
#include "model/wireloss.h"
#include "nec/necdeckwriter.h"
#include "nec/necoutputreader.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"
#include "state/resultstate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzzsupport {

namespace {
// Owns the folder, which is deleted with this object at a normal exit; an abort leaves it behind.
std::unique_ptr<QTemporaryDir> g_home;
// Lives to the end of the process: the application keeps a reference to its argument count.
int g_argc = 1;
// A writable array, since argv takes char* and not a literal; the list below ends with the usual
// null pointer.
char g_name[] = "tarvo-fuzz";
char* g_argv[] = {g_name, nullptr};
QCoreApplication* g_app = nullptr;
}  // namespace

void init(int* argc, char*** argv) {
    g_home =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarvo-fuzz-XXXXXX"));
    if (!g_home->isValid()) {
        std::abort();
    }
    const QByteArray root = g_home->path().toLocal8Bit();
    // Set before the application object exists, so that settings, data and cache paths looked up
    // later fall inside the private folder. TMPDIR changes only after g_home was made in the
    // system's temporary folder.
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("TMPDIR", root);
    (void)argc;
    (void)argv;
    g_app = new QCoreApplication(g_argc, g_argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvo"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvo"));
    // The outside libraries stay loaded: the description code opens and closes them per call,
    // which would otherwise map and relocate them for every input.
    for (const char* lib : {"QXWf17.so", "QXWf27.so", "QXWf37.so"}) {
        // applicationDirPath needs the application object, so this cannot move above its creation.
        // A library that fails to load is passed over.
        const QByteArray path =
            (QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(lib))
                .toLocal8Bit();
        (void)dlopen(path.constData(), RTLD_NOW);
    }
    // A fixed clock, so that the same description always gives the same bytes.
    setProgInfoClock([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0)); });
}

QString folder() {
    return g_home->path() + QLatin1Char('/');
}

void resetProgram() {
    resetEngineState();
    resetPlotState();
    resetPatternState();
    resetCalcState();
    resetCalcResults();
    resetNearFieldState();
    resetEditorState();
    resetProgramEndState();
    resetFileState();
    resetBlockFileState();
    resetUndoState();
    resetWireLossState();
    resetNecDeckState();
    resetNecOutputState();
    // Clears all settings, so the folder paths have to be set after it.
    cfg() = CfgSettings{};
    cfg().EN7Path = folder();
    cfg().OF7Path = folder();
    // Work files (the notes of an imported deck among them) go to the private folder.
    workFileNames().tempFilePath = folder() + QStringLiteral("$NTEMP");
    resetCurDesc();
    // The order matters: the empty description gets its defaults first and is then prepared the
    // way a loaded one is.
    SetNewDescDefaults(QStringLiteral("Default"), curDesc(), 5.0f, true);
    VArray<int32_t, 1> map;
    PrepareLoadedDesc(curDesc(), {}, map);
}

QString writeInput(const QString& name, const uint8_t* data, size_t size) {
    return writeInput(
        name, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

QString writeInput(const QString& name, const QByteArray& bytes) {
    const QString path = folder() + name;
    QFile f(path);
    // Truncate keeps the tail of a longer earlier input out of a shorter one. A failed or short
    // write aborts, as the reader would otherwise get other bytes than the fuzzer supplied.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::abort();
    }
    return path;
}

QByteArray descBytes() {
    return QXBlockFile().BuildBlockFileBytes(kBlockDescFile, std::nullopt, QString(),
                                             QStringLiteral("fuzz"));
}

void expectUnchanged(const QByteArray& before, const char* what) {
    // Compares the serialised form, so only changes that reach the block file are noticed. The
    // abort makes the fuzzer record the input as a crash.
    if (descBytes() != before) {
        std::fprintf(stderr, "%s: a failed read changed the current description\n", what);
        std::abort();
    }
}

}  // namespace fuzzsupport
