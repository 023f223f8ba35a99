/*
 * Carries out the operations on the current description: making a new one, loading and saving
 * files, placing objects, converting load values and counting engine networks. Most functions are
 * thin: they fetch shared state (current description, settings, shell, calculation state) and pass
 * it to a worker in the model or behind a port. Opening a file runs in a fixed order: check it
 * against the engine, let the restrictions be confirmed, read it, finish the load, then apply the
 * restrictions. The last functions are small helpers for ground type, angles, print stamps and
 * file access.
 */
#include "model/descops.h"

#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "common/startvalues.h"
#include "common/versions.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/geninsert.h"
#include "model/loadvalueforms.h"
#include "model/newdesc.h"
#include "model/plotangles.h"
#include "model/runchecks.h"
#include "model/splitsources.h"
#include "model/upkeep.h"
#include "model/wireconn.h"
#include "model/wireloss.h"
#include "state/calcport.h"
#include "state/calcstate.h"
#include "state/editorport.h"
#include "state/fileport.h"
#include "state/patternlayout.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace {

constexpr double kLightSpeed = 299792458.0;

// Joins what the caller chose with what is the same for every read: the temporary path, the 3D
// step and the end matching switch. Both open functions build their request here, so a new
// program-wide read setting needs adding only once.
DescReadRequest readRequest(const QString& fileName, bool addMode, int32_t loadMode,
                            int32_t refreshFlags, int32_t option1, int32_t option2,
                            const QString& noteText) {
    DescReadRequest r;
    r.fileName = fileName;
    r.tempFilePath = workFileNames().tempFilePath;
    r.def3DStep = cfg().Def3DStep;
    r.addMode = addMode;
    r.loadMode = loadMode;
    r.endMatching = shellState().EndMatching;
    r.refreshFlags = refreshFlags;
    r.option1 = option1;
    r.option2 = option2;
    r.noteText = noteText;
    return r;
}

void logUnreadable(const QString& fileName) {
    LogLine(QStringLiteral("Unable to read ") + fileName +
            QStringLiteral(". File is missing or defective."));
}

}  // namespace

// The defaults go into the current description in place, so references to it stay usable. A kernel
// override belongs to one description and therefore ends with the old one.
void NewDescription(const QString& title, bool withDipole) {
    SetNewDescDefaults(title, curDesc(), cfg().Def3DStep, withDipole);
    EndDescKernelOverride();
}

void NormalizeDescription(const QString& fileName, bool addMode, int32_t loadMode) {
    (void)fileName;  // the preparation needs no file name of its own
    PrepareLoadArgs args;
    args.virtWire = 0;
    args.addMode = addMode;
    args.loadMode = loadMode;
    // The switch says whether ends are matched; the preparation takes whether matching is held
    // back.
    args.connFlag = !shellState().EndMatching;
    args.keepFlags = 0;
    // The map is required by the call but dropped on return; only the mismatch count is kept, in
    // the shared connection state.
    VArray<int32_t, 1> virtMap;
    const PrepareLoadResult result = PrepareLoadedDesc(curDesc(), args, virtMap);
    wireConnState().ConnMismatchCount = result.connResult;
}

// Shared last stage of both open functions, run only after a read has succeeded. It clears failed
// and does not set it again, so an open that gets this far reports success.
void FinishDescLoad(bool restoreGridState, int32_t refreshFlags, bool& failed) {
    failed = false;
    shell().RefreshCCGrid();
    WiresGridPos pos;
    if (restoreGridState) {
        // An undo takes the grid position from the file port, so that the view stays where it was.
        // Any other load keeps the default position and drops the saved media constants, which
        // belong to the state before it.
        pos = descFiles().GetWiresGridState();
    } else {
        shellState().SavedMediaConsts.clear();
    }
    RefreshAfterChange(pos, QString(), true, -1, -2, refreshFlags);
    // With NEC-5 as the current engine, split sources are turned into conventional ones. This
    // comes before the geometry check, which thus sees the sources in their final form.
    if (engineState().CurCEIsNEC5) {
        int32_t result = 0;
        SplitToConventional(result, true);
    }
    if (shell().controlCenterVisible()) {
        int32_t result = 0;
        RunAutoGeomCheck(1, false, false, result, false);
    }
    editors().clearEntryFlags();
}

// Callers should test failed rather than status: when the restrictions are not accepted, failed is
// true while status is still 0 from the check.
void OpenDescRecordFile(const QString& fileName, int32_t& status, bool addMode,
                        int32_t refreshFlags, bool& failed, int32_t option) {
    FilePort& files = descFiles();
    int32_t restrictions = 0;
    files.CheckQXFileForEngine(fileName, workFileNames().tempFilePath, addMode, restrictions,
                               status);
    failed = status != 0;
    if (status != 0) {
        return;
    }
    if (calcDriver().ConfirmEngineRestrictions(1, restrictions)) {
        failed = true;
        return;
    }
    // The read takes the plot type by reference, so it works on a local copy that is stored back
    // afterwards, whether or not the read succeeded.
    QString plotType = patternLayout().PlotTypeLetter;
    files.ReadQXFile(readRequest(fileName, addMode, 0, refreshFlags, option, 0, QString()), status,
                     plotType);
    patternLayout().PlotTypeLetter = plotType;
    if (status == 0) {
        // Adding to the current description leaves it the same description, so its kernel override
        // stays in force.
        if (!addMode) {
            EndDescKernelOverride();
        }
        FinishDescLoad(false, refreshFlags, failed);
        calcDriver().ApplyEngineRestrictions(1);
        return;
    }
    // A read that failed is a failed open, whatever the check said before.
    failed = true;
    // Only a positive status is logged as unreadable; a negative one fails without a line in the
    // log.
    if (status > 0) {
        logUnreadable(fileName);
    }
}

// Takes the same path as the record file open, with a load mode, a second option and a note text
// passed on to the reader. Here every nonzero status from the read is logged.
void OpenDescBlockFile(const QString& fileName, bool addMode, int32_t loadMode, int32_t& status,
                       int32_t refreshFlags, bool& failed, int32_t option1, int32_t option2,
                       const QString& noteText) {
    FilePort& files = descFiles();
    int32_t restrictions = 0;
    files.CheckBlockFileForEngine(fileName, workFileNames().tempFilePath, addMode, restrictions,
                                  status);
    failed = status != 0;
    if (status != 0) {
        return;
    }
    if (calcDriver().ConfirmEngineRestrictions(1, restrictions)) {
        failed = true;
        return;
    }
    QString plotType = patternLayout().PlotTypeLetter;
    files.ReadBlockFile(
        readRequest(fileName, addMode, loadMode, refreshFlags, option1, option2, noteText), status,
        plotType);
    patternLayout().PlotTypeLetter = plotType;
    if (status == 0) {
        // Undo (load mode 1) brings back a state of the same description.
        if (!addMode && loadMode != 1) {
            EndDescKernelOverride();
        }
        FinishDescLoad(loadMode == 1, refreshFlags, failed);
        calcDriver().ApplyEngineRestrictions(1);
        return;
    }
    failed = true;
    logUnreadable(fileName);
}

void SaveDescRecordFile(const QString& fileName, int32_t flag, int32_t& result,
                        const QString& text1, const QString& text2) {
    descFiles().WriteQXFile(fileName, flag, result, text1, text2);
}

bool SaveDescBlockFile(const QString& fileName, int32_t kind,
                       const std::optional<std::array<int32_t, 4>>& options,
                       const QString& noteText) {
    return descFiles().WriteBlockFile(fileName, kind, options, noteText) == 0;
}

bool AddNewWires(const GeneratedWires& set, int existingCount, int insertRow, bool& itemsDeleted) {
    return InsertGeneratedWires(curDesc(), set, existingCount, insertRow, itemsDeleted);
}

void CalcWireConnections(int32_t& unmatched, bool inhibitMatching) {
    const PhysConstants c = GetPhysConstants();
    WireConnAndPlace(curDesc(), c.ConnTolerance, c.ConnFactor, unmatched, inhibitMatching);
}

// Both flags are cleared first, so a letter that gives type 0 returns with no error and nothing
// placed.
void PlaceKindObjects(const QString& kindLetter, bool& error, bool& lineLengthError) {
    error = false;
    lineLengthError = false;
    const int t = ObjectTypeFromLetter(kindLetter, false);
    if (t == 0) {
        return;
    }
    Description& d = curDesc();
    PlaceObjectsOfType(d, t, ObjectCount(t, d.DescRecord), error, lineLengthError);
}

// Goes through the types in number order, 1 to 6. The flags of each pass are local, so a caller
// that needs to know of a placement error must call PlaceKindObjects itself.
void PlaceAllObjects() {
    for (int t = 1; t <= 6; ++t) {
        bool error = false;
        bool lineLengthError = false;
        PlaceKindObjects(ObjectTypeLetter(t), error, lineLengthError);
    }
}

// Converts loads first to last between two value forms at the current frequency, on which the
// result depends; the load count goes along with the range.
void ConvertLoadValues(const QString& fromType, const QString& toType, int first, int last,
                       const QString& arrangement) {
    Description& d = curDesc();
    ConvertZType(fromType, toType, d.DescRecord.NLoads, kTwoPi, calcState().CurFreqMHz,
                 ZTables::loads(d), first, last, arrangement);
}

void ConvertLNetValues(const QString& fromType, const QString& toType, int first, int last,
                       const QString& arrangement) {
    Description& d = curDesc();
    ConvertZType(fromType, toType, d.DescRecord.NLNets, kTwoPi, calcState().CurFreqMHz,
                 ZTables::lnets(d), first, last, arrangement);
}

void RecalcZAtFrequency() {
    Description& d = curDesc();
    RefreshFreqValues(d, kLightSpeed, kTwoPi, calcState().CurFreqMHz, d.Wavelength,
                      shellState().TraceViewMode);
}

// Overwrites the start and stop angles of the pattern view with those that follow from the
// description's range, ground and plot type.
void ResetPlotAngles() {
    DescRec& r = curDesc().DescRecord;
    PatternView& view = patternView();
    // The description's plot type, which its next pattern and exported deck take: the pattern of
    // the last run may be of the type it had before a change.
    SetPlotAngleRange(r.RangeLetter.text(), r.GroundLetter.text(), r.PlotTypeLetter.text(),
                      r.StartAngle, r.EndAngle, view.PlotStart, view.PlotStop);
}

// Parallel loads, lines, transformers, networks and L networks count one each. Where sources need
// networks too, a current source adds one and a split source two: 5 such items with 2 current
// sources and 1 split source give 5 + 2 + 2 = 9.
int32_t CountEngineNetworks(int32_t nCurrentSrc, int32_t nSplitSrc) {
    const Description& d = curDesc();
    const DescRec& r = d.DescRecord;
    int32_t n = NumParLoads(r.NLoads, d.LoadConn) + r.NTLines + r.NXfmrs + r.NNets + r.NLNets;
    if (engineState().CurCEIsNEC4or5 || d.SourceKind == 1) {
        return n;
    }
    // A current source count of -1 asks for both source counts to be taken from the description.
    // The parameters are copies, so the caller's values do not change.
    if (nCurrentSrc == -1) {
        int32_t nV = 0;
        int32_t nW = 0;
        int32_t nPorts = 0;
        CountSourceKinds(r.NSources, d.SrcType, nV, nCurrentSrc, nW, nSplitSrc, nPorts);
    }
    return n + nCurrentSrc + 2 * nSplitSrc;
}

// A selected row counts as one group; with row 0 the count is the number of wires with their own
// loss, which may be 0.
int32_t WireLossGroupCount() {
    const WireLossState& s = wireLossState();
    if (s.CurWireLossRow != 0) {
        return 1;
    }
    return static_cast<int32_t>(s.OwnLossWires.size());
}

bool IsRealGround() {
    return curDesc().DescRecord.GroundLetter.text().compare(QLatin1String("R"),
                                                            Qt::CaseInsensitive) == 0;
}

// Shifts by one turn at most, into the range above -180 up to and including 180: 270 becomes -90,
// and -180 becomes 180. The input must lie above -540 and not exceed 540, or the result is still
// outside.
double WrapAngle180(double degrees) {
    if (degrees > 180.0) {
        return degrees - 360.0;
    }
    if (degrees <= -180.0) {
        return degrees + 360.0;
    }
    return degrees;
}

void PrintRunStamp(QIODevice& file) {
    // The clock is read once, so that date and time belong to the same moment even at midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString lines = now.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral("  ") +
                          now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("\r\n") +
                          startValues().PgmName + QStringLiteral(" v. ") +
                          GetVersionText(false, false) + QStringLiteral("\r\n\r\n");
    file.write(lines.toUtf8());
}

bool TestFileAccess(const QString& path, const QString& mode) {
    const QString m = mode.toUpper();
    QIODevice::OpenMode flags;
    QString verb;
    if (m == QLatin1String("A")) {
        flags = QIODevice::WriteOnly | QIODevice::Append;
        verb = QStringLiteral("write to");
    } else if (m == QLatin1String("B")) {
        flags = QIODevice::ReadWrite;
        verb = QStringLiteral("access");
    } else if (m == QLatin1String("I")) {
        flags = QIODevice::ReadOnly;
        verb = QStringLiteral("read");
    } else if (m == QLatin1String("O")) {
        // Appending tests the write access without emptying a file that is still wanted.
        flags = QIODevice::WriteOnly | QIODevice::Append;
        verb = QStringLiteral("write to");
    } else {
        return true;
    }
    const bool writing = m != QLatin1String("I");
    try {
        for (;;) {
            // Made anew on each turn, because QFileInfo caches what it finds and would miss a
            // change made while the message box was up.
            const QFileInfo info(path);
            // exists() follows links and is false for one whose target is gone. The second test
            // counts such a link as existing, which keeps it away from the new-file probe.
            const bool existed = info.exists() || info.isSymLink();
            // Only a plain file: the open of a FIFO waits for a program at its other end. A file
            // read-only by its mode is so also for root, whose rights would pass over it.
            const bool refused =
                writing ? !SaveRefusal(path).isEmpty() : existed && !QFileInfo(path).isFile();
            QFile file(path);
            // A missing file is made and removed by the test alone: nothing else can have its
            // name meanwhile.
            if (!refused && writing && !existed && ProbeNewFile(OwnRoad::AccessProbe, path) == 0) {
                return true;
            }
            // A missing file to be read fails both tests and goes on to the message, since the
            // probe is for writing only.
            if (!refused && existed && file.open(flags)) {
                file.close();
                return true;
            }
            int32_t parts = 0;
            LoadMessage(355, parts);
            const QString text = MsgParts[0] + verb + MsgParts[1] + GetFileName(path) + MsgParts[2];
            // Cancel is the default, so that a box answered without looking does not loop.
            const int answer = MsgBox(text, mb::Exclamation | mb::OKCancel | mb::DefaultButton2,
                                      QStringLiteral("File Access Error"));
            if (answer != mb::OK) {
                return false;
            }
        }
    } catch (...) {
        return false;
    }
}
