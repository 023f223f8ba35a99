/*
 * Finds out whether the outside libraries and the calculating engines accept this program.
 * CkComponent has GetComponentVersion put the question, to a library by a direct call and to an
 * engine by running it and reading the file it leaves, and turns a failure into a message box
 * through ComponentFailureText. The error number and text set on the way decide which message that
 * is. The start-up checks at the end call CkComponent and reduce its answer to whether the program
 * may go on. The time limit at the top serves both the query and the texts that quote it.
 */
#include "calc/componentcheck.h"

#include "calc/processrunner.h"
#include "common/dialogport.h"
#include "common/diskinfo.h"
#include "common/filehelpers.h"
#include "common/messages.h"
#include "common/ownfiles.h"
#include "common/sessionlog.h"
#include "common/startvalues.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "model/qxwf17lib.h"
#include "model/qxwf27lib.h"
#include "model/qxwf37lib.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

// Long enough for an engine that starts slowly on a busy machine; only an engine that hangs
// waits this out.
int32_t g_timeoutMs = 30000;

constexpr int32_t kErrFileNotFound = 2;
constexpr int32_t kErrPathNotFound = 3;
constexpr int32_t kErrAccessDenied = 5;
constexpr int32_t kErrBadExeFormat = 193;
// A file the program did not write holds the name the engine answers under.
constexpr int32_t kErrAnswerNameTaken = vberr::FileAlreadyExists;

// The classic error numbers the failure report tells apart, from the failure of a start.
int32_t startErrorNumber(int32_t sysError, const QString& exe, const QString& folder) {
    // ENOENT alone cannot tell a missing program from a missing working folder, so both are looked
    // up before the system's number is used. With the program present and the folder gone, the
    // result is 3, not 2.
    if (!QFileInfo(exe).isFile()) {
        return kErrFileNotFound;
    }
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        return kErrPathNotFound;
    }
    switch (sysError) {
        case ENOENT:
            return kErrFileNotFound;
        case ENOTDIR:
            return kErrPathNotFound;
        case EACCES:
            return kErrAccessDenied;
        case ENOEXEC:
            return kErrBadExeFormat;
        default:
            return sysError;
    }
}

// Strips blanks and NULs in any mix, from the end only: "2.1", a NUL and two blanks give "2.1",
// while blanks inside the text stay.
QString rightTrimmed(QString t) {
    while (!t.isEmpty() && (t.back() == QLatin1Char(' ') || t.back() == QChar(0))) {
        t.chop(1);
    }
    return t;
}

void queryLibrary(int32_t libNo, bool& ok, QString& versionText, bool& found, int32_t& errNo,
                  QString& errText) {
    // A fixed field of ten characters, passed with its length. It is filled with blanks first, so
    // that whatever the library leaves unwritten is trimmed away and no stray memory gets into the
    // version text.
    char buffer[10];
    std::memset(buffer, ' ', sizeof buffer);
    const int32_t mode = 1;
    const int32_t required = RequiredLibCode(libNo);
    int32_t accepted = 0;
    try {
        switch (libNo) {
            case 1:
                qxwf17Lib().FORPgmInfo(mode, required, accepted, buffer, 10);
                break;
            case 2:
                qxwf27Lib().FORPgmInfo(mode, required, accepted, buffer, 10);
                break;
            case 3:
                qxwf37Lib().FORPgmInfo(mode, required, accepted, buffer, 10);
                break;
            default:
                // An unknown library number takes the same road as a failing call: it is caught
                // below and comes back as an error number and text.
                raiseError(vberr::FileNotFound);
        }
    } catch (const VBError& e) {
        // ok and found are not touched here; they keep the false that GetComponentVersion gave
        // them.
        errNo = e.number();
        errText = e.description().isEmpty() ? QStringLiteral("Error ") + QString::number(errNo)
                                            : e.description();
        return;
    }
    // The length is given because the field need not end in a NUL.
    versionText = rightTrimmed(QString::fromLatin1(buffer, 10));
    found = true;
    // Only -1 counts as acceptance. found is set either way, so found without ok means that the
    // library answered and refused.
    ok = accepted == -1;
}

}  // namespace

int32_t versionQueryTimeoutMs() {
    return g_timeoutMs;
}

void setVersionQueryTimeoutMs(int32_t ms) {
    g_timeoutMs = ms;
}

void GetComponentVersion(int32_t index, bool& ok, QString& versionText, bool& found, int32_t& errNo,
                         QString& errText, const QString& engineFolder, const QString& workFolder,
                         int32_t libNo, int32_t& platform, int32_t& memTotalMB, int32_t& memAvailMB,
                         int32_t& memThird) {
    // The results are reset before anything can fail, so each early return below leaves ok and
    // found false and the figures at 0.
    ok = false;
    found = false;
    errNo = 0;
    errText.clear();
    platform = 0;
    memTotalMB = 0;
    memAvailMB = 0;
    memThird = 0;

    // A negative index asks a library, the one place where libNo counts; the folders play no part
    // in it.
    if (index < 0) {
        versionText = QString(10, QLatin1Char(' '));
        queryLibrary(libNo, ok, versionText, found, errNo, errText);
        return;
    }

    versionText = QString(12, QLatin1Char(' '));
    const QString folder =
        AddTrailingBackslash(engineFolder.isEmpty() ? programFolder() : engineFolder);
    const QString work = workFolder.isEmpty() ? startValues().engineWorkFolder : workFolder;
    const QString program = engineTableText(index, enginecol::ProgramFile);
    const QString exe = folder + program;

    // The engine writes its answer under a fixed name: only an answer the program took from an
    // engine before makes room for it, and a file of anyone else's stops the check.
    const QString answerPath = AddTrailingBackslash(work) + kVersionAnswerFile;
    if (QString why; !RemoveOwnFile(OwnRoad::VersionAnswer, answerPath, &why)) {
        // The query ends before the engine starts, so the file in the way is neither read as an
        // answer nor overwritten.
        errNo = kErrAnswerNameTaken;
        errText = answerPath + QStringLiteral(" is in the way of its answer (") + why +
                  QStringLiteral(") and was left as it is");
        LogLine(QStringLiteral("*** ") + program + QStringLiteral(" not asked: ") + errText);
        return;
    }

    // The engine must answer in time: a hung engine is ended rather than left to block the
    // program at start.
    int32_t handle = 0;
    int32_t sysError = 0;
    int32_t timeoutState = 0;
    ProcessRunner::StartProcess(exe, QStringLiteral("/31 /I1"), handle, true, true, work, 5000,
                                g_timeoutMs, 0, sysError, timeoutState, false);
    // Handle 0 means there is no finished run to read from. timeoutState 2 then marks an engine
    // that ran out of time; anything else is treated as a failed start and sysError is translated.
    if (handle == 0) {
        if (timeoutState == 2) {
            errNo = kErrEngineTimeout;
            errText = QStringLiteral("The engine ") + program +
                      QStringLiteral(" did not answer within ") +
                      QString::number(g_timeoutMs / 1000.0) +
                      QStringLiteral(" seconds and was ended");
        } else {
            // The working folder is passed along because a start also fails when that folder is
            // missing.
            errNo = startErrorNumber(sysError, exe, work);
            errText = QStringLiteral("Error ") + QString::number(errNo) +
                      QStringLiteral(" reported when trying to run ") + program;
        }
        LogLine(errText);
        return;
    }

    // What the engine wrote under the name made free for it is the program's to remove.
    RecordOwnFile(answerPath);
    VersionAnswer answer;
    if (!ReadVersionAnswer(answerPath, answer, errNo, errText)) {
        // An engine that ran and left no answer, or a cut one, could not write it when its
        // folder has no room: the engine is fine, the disk is full.
        if ((errNo == vberr::FileNotFound || errNo == vberr::InputPastEnd) &&
            !DiskInfo().HasFreeSpaceFor(work, 4096, true)) {
            // Replaces the read error, so that ComponentFailureText asks the user to make room
            // instead of reporting the general number.
            errNo = vberr::DiskFull;
            errText = QStringLiteral("the disk of its working folder ") +
                      StripTrailingBackslash(work) + QStringLiteral(" is full");
            LogLine(QStringLiteral("*** ") + program + QStringLiteral(" left no answer: ") +
                    errText);
        }
        // The file is left in place here; having been recorded above, it can be cleared by the
        // next query.
        return;
    }
    // The outcome is not looked at: a file that stays is met again by the removal at the start of
    // the next query.
    RemoveOwnFile(OwnRoad::VersionAnswer, answerPath);

    memTotalMB = answer.memTotalMB;
    memAvailMB = answer.memAvailMB;
    memThird = answer.memThird;
    versionText = VersionTextOfAnswer(answer.rawText, platform);
    found = true;
    // found is already true, so a refusal here is told apart from an engine that gave no answer.
    ok = EngineAccepts(RequiredEngineCode(index), answer);
}

QString ComponentFailureText(bool library, const QString& name, const QString& folder, bool found,
                             int32_t errNo, const QString& errText, bool fatal, int& style) {
    const QString kind =
        library ? QStringLiteral("Required file ") : QStringLiteral("Calculating engine ");
    int32_t n = 0;
    // A component that answered but did not accept the program gets message 283 in a plain box,
    // whatever fatal says; the error number is not consulted.
    if (found) {
        style = mb::OKOnly;
        // LoadMessage leaves the pieces of the message in the shared MsgParts, so each branch
        // builds its text right after its own call, before another load replaces them.
        LoadMessage(283, n);
        return MsgParts[0] + kind + name + MsgParts[1];
    }
    QString text;
    // A missing library is reported as 53, a missing engine as 2 by startErrorNumber; both end in
    // message 282.
    if (library && errNo == 53) {
        LoadMessage(282, n);
        text = MsgParts[0] + kind + name + MsgParts[1] + folder + MsgParts[2];
    } else if (library) {
        text = QStringLiteral("Error when accessing ") + name +
               QStringLiteral(". Reported error was: ") + errText + QLatin1Char('.');
    } else if (errNo == kErrFileNotFound) {
        LoadMessage(282, n);
        text = MsgParts[0] + kind + name + MsgParts[1] + folder + MsgParts[2];
    } else if (errNo == kErrPathNotFound || errNo == 287) {
        LoadMessage(284, n);
        text = MsgParts[0] + folder + MsgParts[1] + name + MsgParts[2];
    } else if (errNo == kErrBadExeFormat) {
        LoadMessage(286, n);
        text = MsgParts[0] + kind + name + MsgParts[1];
    } else if (errNo == vberr::DiskFull) {
        text = kind + name + QStringLiteral(" could not write its answer: ") + errText +
               QStringLiteral(". Make room on that disk and start again.");
    } else if (errNo == kErrAnswerNameTaken && !errText.isEmpty()) {
        text = kind + name + QStringLiteral(" was not asked for its version: ") + errText +
               QStringLiteral(". Move that file away and start again.");
    } else if (errNo == kErrEngineTimeout) {
        // The division by 1000.0 keeps fractions: a limit of 2500 ms reads as 2.5 seconds, not 2.
        text = kind + name + QStringLiteral(" did not answer the version query within ") +
               QString::number(g_timeoutMs / 1000.0) + QStringLiteral(" seconds and was ended.");
    } else {
        LoadMessage(285, n);
        text = MsgParts[0] + name + MsgParts[1] + QString::number(errNo) + MsgParts[2];
    }
    style = mb::Exclamation;
    // The blank at the start of the addition separates it from the sentence already built.
    if (fatal) {
        text += QStringLiteral(" Cannot proceed.");
        style = mb::Critical;
    }
    return text;
}

bool CkComponent(int32_t index, bool fatal, const QString& engineFolder, const QString& workFolder,
                 int32_t libNo, bool store) {
    bool ok = false;
    bool found = false;
    QString versionText;
    int32_t errNo = 0;
    QString errText;
    int32_t platform = 0;
    int32_t memTotal = 0;
    int32_t memAvail = 0;
    int32_t memThird = 0;
    GetComponentVersion(index, ok, versionText, found, errNo, errText, engineFolder, workFolder,
                        libNo, platform, memTotal, memAvail, memThird);
    if (ok) {
        // The figures are stored only after acceptance and only for a row of the table, so a
        // failed check leaves the row as it was.
        if (store && index >= 0 && index <= kEngineRowLast) {
            VArray<VVariant, 2>& table = startValues().EngineTable;
            table(index, enginecol::Platform) = VVariant(platform);
            table(index, enginecol::MemTotalMB) = VVariant(memTotal);
            table(index, enginecol::MemAvailMB) = VVariant(memAvail);
            table(index, enginecol::MemThird) = VVariant(memThird);
        }
        return true;
    }
    const bool library = index < 0;
    QString name;
    QString folder;
    if (library) {
        name = LibFileName(libNo);
        folder = programFolder();
    } else {
        name = engineTableText(index, enginecol::ProgramFile);
        folder = StripTrailingBackslash(engineFolder.isEmpty() ? startValues().engineFolder
                                                               : engineFolder);
    }
    int style = mb::OKOnly;
    const QString text =
        ComponentFailureText(library, name, folder, found, errNo, errText, fatal, style);
    MsgBox(text, style);
    return false;
}

bool CheckOutsideLibraries() {
    for (int32_t lib = 1; lib <= 3; ++lib) {
        // Index -1 selects the library road. The loop stops at the first failure: when library 2
        // fails, the user sees one message and library 3 is not asked.
        if (!CkComponent(-1, true, programFolder(), QString(), lib, false)) {
            LogLine(QStringLiteral("** QXWf") + QString::number(lib) +
                    QStringLiteral(" compatibility error"));
            return false;
        }
    }
    return true;
}

bool CheckEngineAtStart(int32_t index, bool isCurrent, const QString& engineFolder,
                        const QString& workFolder) {
    // CkComponent must stand left of the ||, so that it runs for each engine and stores its
    // figures. With the sides swapped, engines other than the current one would never be asked.
    // When such an engine fails, the user is told, yet the result stays true.
    if (CkComponent(index, isCurrent, engineFolder, workFolder, 0, true) || !isCurrent) {
        return true;
    }
    LogLine(QStringLiteral("** Calculating engine compatibility error"));
    return false;
}
