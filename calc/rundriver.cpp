/*
 * Takes one calculation from the last refusals to accepted results. StartRun completes
 * CalcSettings, tests memory, geometry, disk and ground, writes a NEC deck where the engine reads
 * one, and then starts the external program or goes on to RunQXCalc, which writes the exchange
 * input and starts the program's own engine. After the engine's end ReturnFromQXCalc reads what it
 * left and makes the exchange record the new CalcSettings only if DataStatus is 0. Later sweep
 * steps enter with a nonzero reentry and build on the counts, tables and run copy of the first
 * step, so that step has to come first. DataStatus and the change level carry the outcome to the
 * rest of the program.
 */
#include "calc/rundriver.h"

#include "calc/calcengines.h"
#include "calc/calcinput.h"
#include "calc/calcprogress.h"
#include "calc/enginechoice.h"
#include "calc/geomcheck.h"
#include "calc/groundfiles.h"
#include "calc/memoryplan.h"
#include "calc/outputreader.h"
#include "calc/segcheck.h"
#include "calc/steppeddia.h"
#include "calc/sweep.h"
#include "calc/sweepahead.h"
#include "common/dialogport.h"
#include "common/diskinfo.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/messages.h"
#include "common/notavailable.h"
#include "common/numformat.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/tarvoini.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/plotangles.h"
#include "model/reporttexts.h"
#include "model/runchecks.h"
#include "model/segtable.h"
#include "model/sourcedata.h"
#include "model/upkeep.h"
#include "model/wireloss.h"
#include "model/wirerefs.h"
#include "nec/necdeckwriter.h"
#include "nec/necoutputreader.h"
#include "nec/resulttables.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

RunDriverState g_state;
CoreRunDriver g_defaultPort;
RunDriverPort* g_port = nullptr;
int32_t (*g_runIdSource)() = nullptr;

// The run copy of the description, kept between the steps of a sweep.
Description g_runDesc;
// The first row in the run copy's load table that holds wire loss, or 0 when there is none. It is
// meaningful only together with g_runDesc, so the two are saved, restored and reset as a pair.
int g_lossFirstRow = 0;

const QString kCrLf = QStringLiteral("\r\n");

// The default is an empty text, so an option that is not set counts as false, as does any value
// other than "True" in upper or lower case.
bool specialOptionTrue(const char* key) {
    const VVariant v = GetSpecialOption(QString::fromLatin1(key), VVariant(QString()), 6, 0);
    return v.toText().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// An amount of disk space with its unit: "0.0# MB" with the local decimal separator, below a
// megabyte whole kilobytes (up for what is needed, down for what is free), which "0.0 MB" hid.
QString formatDiskAmount(float valueMB, bool roundUp) {
    // 0.5 MB shows as "512 KB". An amount of 0.0001 MB is about 0.1 KB and shows as "1 KB" when
    // needed and "0 KB" when free.
    if (valueMB < 1.0f) {
        const double kb = static_cast<double>(valueMB) * 1024.0;
        return QString::number(roundUp ? std::ceil(kb) : std::floor(kb), 'f', 0) +
               QStringLiteral(" KB");
    }
    // to_chars writes a point whatever the locale is, so the separator can be replaced afterwards.
    // The largest float has 39 digits before the point, which with two decimals fits into the
    // buffer.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(valueMB),
                                   std::chars_format::fixed, 2);
    QString text = QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
    // Only one zero is dropped, so one decimal remains: 3.00 becomes "3.0", 12.50 becomes "12.5"
    // and 12.34 stays.
    if (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    text.replace(QLatin1Char('.'), DecimalDelim());
    return text + QStringLiteral(" MB");
}

QString errTextOr(int32_t code, const QString& text) {
    return text.isEmpty() ? QStringLiteral("Error ") + QString::number(code) : text;
}

// Message n with its values put between its parts.
QString messageWith(int32_t n, const QStringList& values) {
    // LoadMessage leaves the message in the shared MsgParts, with count parts. Parts A, B, C and
    // values x, y give "AxByC"; a value that is not supplied is put in as an empty text, and
    // surplus values are ignored.
    int32_t count = 0;
    LoadMessage(n, count);
    QString text = MsgParts[0];
    for (int i = 1; i < count; ++i) {
        text += values.value(i - 1) + MsgParts[static_cast<std::size_t>(i)];
    }
    return text;
}

// This only notes the outcome. The caller still has to return, or the run would go on.
void stop(int32_t status) {
    calcResults().DataStatus = status;
}

// Nothing the engine writes replaces what the user keeps under one of its names.
void tellFileInTheWay(const QString& blocked, const QString& why) {
    MsgBox(QStringLiteral("The calculating engine was not started: ") + blocked +
               QStringLiteral(" is in the way of its files (") + why +
               QStringLiteral(") and was left as it is. Move it away and run again."),
           mb::Exclamation, QString());
}

// A NEC program's deck and listing lie beside it (or in the output folder), in a folder of the
// user's: only the program's own earlier ones give way. Both names are claimed before the deck
// is written, so that a deck a kill cut short is the program's. The listing is claimed only while
// this session lives: after a kill the NEC program's listing cannot be told from one the user
// wrote there since, and is left as his.
bool freeNecProgramFiles(const QString& deck, const QString& listing) {
    // Both names are freed before either is claimed, so a refusal leaves no new claim behind. If
    // the listing is what stands in the way, the earlier deck has already gone.
    for (const QString& path : {deck, listing}) {
        if (QString why; !RemoveOwnFile(OwnRoad::NecProgramFiles, path, &why)) {
            tellFileInTheWay(path, why);
            return false;
        }
    }
    ClaimOwnFile(deck);
    ClaimOwnFile(listing, ClaimLasts::WhileTheClaimantLives);
    // Kept so that SettleClaimedListing can turn the claim into a record of the real file once the
    // run is over.
    g_state.ClaimedListing = listing;
    return true;
}

// What is under a claimed name once the run is past it, the program or its NEC program wrote. A
// name left empty is free again: a claim kept for it would take a file the user puts there later,
// however much later, for the program's.
void settleClaim(const QString& path) {
    ForgetOwnFile(path);
    RecordOwnFile(path);
}

QString engineProgramFile() {
    return engineTableText(engineState().CurCEType, enginecol::ProgramFile);
}

// The live run settings follow the program's change level while the results are stale.
void syncChangeLevelIntoSettings() {
    calcResults().CalcSettings.DescChangeLevel = changeState().DescChangeLevel;
}

// The level in the settings is only ever raised here: 4 on top of 5 leaves 5. StartRun repeats the
// geometry check above level 3 and the search for the ground file above level 4, so the level
// chosen by a failure decides how much the next run does anew.
void raiseChangeLevel(int32_t level) {
    MarkDescChanged(level, false);
    CalcSettingsRecord& s = calcResults().CalcSettings;
    s.DescChangeLevel = std::max(s.DescChangeLevel, level);
}

// The rows the run adds to its copy's loads (one on every virtual segment, one on every segment
// of a wire with its own loss) are series loads. Only their values are grown with them, so the
// connection table is brought to the same length, for everything that counts the loads by it.
void coverAddedLoadRows(Description& run) {
    const int n = run.DescRecord.NLoads;
    // With 5 loads and a connection table that ends at 3, rows 4 and 5 become "S" and rows 1 to 3
    // keep what they had. A table not yet allocated counts as ending at 0, so its rows are filled
    // from 1.
    const int had = run.LoadConn.isAllocated() ? run.LoadConn.UBound(1) : 0;
    if (n <= had) {
        return;
    }
    run.LoadConn.ReDimPreserve(0, n);
    for (int i = std::max(had + 1, 1); i <= n; ++i) {
        run.LoadConn(i) = QStringLiteral("S");
    }
}

// The wire-loss rows of the run copy at the run frequency.
void fillWireLossRows(Description& run) {
    // Wires, segment counts and loss data come from the current description, while the results go
    // into the run copy. The loss depends on the frequency, so RunQXCalc calls this for each step
    // of an engine that takes the binary input.
    const Description& d = curDesc();
    const float f = calcState().CurFreqMHz;
    if (f <= 0 || g_lossFirstRow <= 0) {
        return;
    }
    int row = g_lossFirstRow;
    int32_t firstSeg = 1;
    // The absolute number of each wire's first segment: wires of 5, 3 and 4 segments start at 1, 6
    // and 9. The index is the wire number itself, counted from 1.
    std::vector<int32_t> firstSegOf(static_cast<std::size_t>(d.DescRecord.NWires) + 2, 0);
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        firstSegOf[static_cast<std::size_t>(w)] = firstSeg;
        firstSeg += d.WireSegs(w);
    }
    for (int w : wireLossState().OwnLossWires) {
        const int segs = d.WireSegs(w);
        if (segs <= 0) {
            continue;
        }
        // A wire without loss still owns its rows in the table. They must be stepped over, or the
        // values of the next wire would land in them.
        if (d.WireLossData(1, w) == 0.0f) {
            row += segs;
            continue;
        }
        const ZVal z = WireLossSegmentZ(d, w, f);
        DescArrayTools tools;
        int cap = 0;
        for (int s = 0; s < segs; ++s, ++row) {
            // The rows were laid out by the first step. If the table ends sooner than the wires
            // listed here would need, filling stops instead of writing past it.
            if (row > run.LoadZ.UBound(1)) {
                return;
            }
            run.LoadZ(row) = z;
            // ObjPos has to reach this row before the placement is written into it; the load
            // values were sized when the rows were added.
            tools.EnsureObjPosCapacity(row, run.ObjPos, cap);
            run.ObjPos(objtype::Load, objfield::AbsSeg, 1, row) =
                static_cast<float>(firstSegOf[static_cast<std::size_t>(w)] + s);
            run.ObjPos(objtype::Load, objfield::Wire, 1, row) = static_cast<float>(w);
            if (run.LoadConn.isAllocated() && row <= run.LoadConn.UBound(1)) {
                run.LoadConn(row) = QStringLiteral("S");
            }
        }
    }
}

}  // namespace

RunDriverState& runDriverState() {
    return g_state;
}

RunCopyState saveRunCopy() {
    return {g_runDesc, g_lossFirstRow};
}

void restoreRunCopy(RunCopyState saved) {
    g_runDesc = std::move(saved.desc);
    g_lossFirstRow = saved.lossFirstRow;
}

// The port and the run id source are not touched, so whatever was installed through their setters
// stays in force.
void resetRunDriverState() {
    g_state = RunDriverState{};
    g_runDesc = Description{};
    g_lossFirstRow = 0;
}

// In these forwarding methods the leading :: is needed. Without it the name would be found in the
// class first and the method would call itself without end.
void CoreRunDriver::RunGeomCheckForList(int32_t mode, bool& problems, bool& warningsOnly,
                                        bool& junctions) {
    ::RunGeomCheckForList(mode, problems, warningsOnly, junctions);
}

void CoreRunDriver::ApplySteppedDiaCorrection(bool& sdcInUse) {
    ::ApplySteppedDiaCorrection(sdcInUse);
}

void CoreRunDriver::BeginSweep() {
    ::BeginSweep();
}

void CoreRunDriver::SetSweepStepFrequency() {
    ::SetSweepStepFrequency();
}

void CoreRunDriver::FinishSweepStep() {
    ::FinishSweepStep();
}

// The routine leaves its sum in the shared results, which is where the return value is read from;
// its flag for no power is not used. The callers judge that themselves, with a limit of 1e-20.
double CoreRunDriver::ComputeTotalSourcePower() {
    // The source data's own routine, plane-wave reference power included.
    bool noPower = false;
    ::ComputeTotalSourcePower(noPower);
    return calcResults().TotalSrcPower;
}

void CoreRunDriver::OpenFileInEditor(const QString& path) {
    NotAvailable(QStringLiteral("The text window"), QStringLiteral("OpenFileInEditor ") + path);
}

RunDriverPort& runDriverPort() {
    return g_port != nullptr ? *g_port : g_defaultPort;
}

// Only the pointer is kept, so the port must outlive its use here. Null goes back to the built-in
// CoreRunDriver.
void setRunDriverPort(RunDriverPort* port) {
    g_port = port;
}

// With no source set, each run draws its id from RandomLong. A source that gives known numbers
// makes the ids predictable.
void setRunIdSource(int32_t (*source)()) {
    g_runIdSource = source;
}

float SecondsSinceMidnight() {
    const QTime t = QTime::currentTime();
    return static_cast<float>(t.msecsSinceStartOfDay()) / 1000.0f;
}

QString MakeRunStamp() {
    return ProgramStamp();
}

// PatternRequest becomes 1 for a far field, 2 for a near field and 0 for neither; StartRun sizes
// the run by it, so it must be set before. For command 111 the sweep bits decide once bit 0 is
// set: bit 3 alone gives 0, bits 3 and 2 give 2, and bit 10 without bit 3 gives 1.
void SetRunFieldType() {
    CalcSettingsRecord& s = calcResults().CalcSettings;
    const int32_t opts = calcState().SweepOptions;
    const auto bit = [opts](int b) { return BitIsSet(opts, b); };
    switch (g_state.CurMMCode) {
        case 107:
        case 114:
            s.PatternRequest = 1;
            break;
        case 108:
            s.PatternRequest = 2;
            break;
        case 111:
            if (!bit(0)) {
                s.PatternRequest = 1;
            } else if (bit(3)) {
                s.PatternRequest = bit(2) ? 2 : 0;
            } else {
                s.PatternRequest = (bit(1) || bit(2) || bit(10)) ? 1 : 0;
            }
            break;
        default:
            s.PatternRequest = 0;
            break;
    }
}

// A description without sources counts as all zero too. One source with an amplitude other than
// exactly 0 is enough for false; phase plays no part.
bool AllSourcesZero() {
    const Description& d = curDesc();
    if (d.DescRecord.NSources <= 0) {
        return true;
    }
    for (int i = 1; i <= d.DescRecord.NSources; ++i) {
        if (d.SrcValue(i).Amp != 0.0f) {
            return false;
        }
    }
    return true;
}

void MapVirtualSegPlacements() {
    Description& d = curDesc();
    VArray<int32_t, 1> list;
    int32_t n = 0;
    GetVirtualSegArray(d.ObjPos, d.DescRecord, list, n, d.SourceKind != 1);
    // The results of the run are found by engine segment: a virtual segment's is the place of
    // its number in this list after the wires' segments.
    CalcState& cs = calcState();
    // The list and its count are kept in the calculation state for finding results later. With no
    // virtual segments the list is emptied, so that one from an earlier run is not used.
    cs.RunVirtSegCount = std::max(n, int32_t(0));
    if (n <= 0) {
        cs.RunVirtSegs = VArray<int32_t, 1>();
        return;
    }
    cs.RunVirtSegs = list;
    const int32_t total = SumWireSegs(d.DescRecord.NWires, d.WireSegs);
    for (int t = 1; t <= 6; ++t) {
        const int count = ObjectCount(t, d.DescRecord);
        for (int item = 1; item <= count; ++item) {
            for (int end = 1; end <= 2; ++end) {
                const float wire = d.ObjPos(t, objfield::Wire, end, item);
                // A negative wire number stands for a virtual segment. Objects on real wires and
                // ends with a negative segment number are left alone.
                if (wire >= 0 || d.ObjPos(t, objfield::AbsSeg, end, item) < 0) {
                    continue;
                }
                const int32_t k = CLng(-wire);
                // The place in the list, not the virtual segment's own number, gives the engine
                // segment. With 30 wire segments and the list 7, 2, an object on wire -2 is found
                // at j = 2 and gets segment 32. A number that is not in the list leaves the
                // placement unchanged.
                for (int j = 1; j <= n; ++j) {
                    if (list(j) == k) {
                        d.ObjPos(t, objfield::AbsSeg, end, item) = static_cast<float>(total + j);
                        break;
                    }
                }
            }
        }
    }
}

void CopyNFSpecToSettings() {
    const NearFieldState& nf = nearFieldState();
    CalcSettingsRecord& s = calcResults().CalcSettings;
    // NFSpec holds six numbers, three starts and then three others, and the mode decides what the
    // second three are. For a grid they are column 3, the step sizes; for mode "L" they are column
    // 2 of the line's range. A reader of the record has to know the mode.
    if (nf.setup.ModeLetter != QLatin1String("L")) {
        for (int c = 1; c <= 3; ++c) {
            s.NFSpec[static_cast<std::size_t>(c - 1)] = nf.NFRange(c, 1);
            s.NFSpec[static_cast<std::size_t>(c + 2)] = nf.NFRange(c, 3);
        }
        s.NFFieldLetter = nf.setup.GridFieldKind;
    } else {
        for (int c = 1; c <= 3; ++c) {
            s.NFSpec[static_cast<std::size_t>(c - 1)] = nf.NFLineRange(c, 1);
            s.NFSpec[static_cast<std::size_t>(c + 2)] = nf.NFLineRange(c, 2);
        }
        s.NFFieldLetter = nf.setup.LineFieldKind;
    }
    s.NFCoordLetter = nf.setup.GridCoordLetter;
}

namespace {

QString lastNonBlankLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QByteArray t = lines[i].trimmed();
        // A listing can end with its run time even after an error. That line is passed over, since
        // the text the user needs stands before it.
        if (!t.isEmpty() && !t.startsWith("TOTAL RUN TIME")) {
            return QString::fromLatin1(t);
        }
    }
    return QString();
}

// The engine's stop for a working folder whose disk filled while the solver wrote.
constexpr int32_t kStopDiskFull = 207;

// The caller passes 201 to 206, so the default answers 205. 207, the full disk, is dealt with
// before this is reached.
QString ownEngineStopText(int32_t stopNr) {
    switch (stopNr) {
        case 201:
            return QStringLiteral(
                "The calculating engine could not find its solver nec2c (Debian package "
                "\"nec2c\", /usr/bin/nec2c). Install it and run again.");
        case 202:
            return QStringLiteral("The solver nec2c refused the calculation or ended abnormally.");
        case 203:
            return QStringLiteral(
                "The description asks for something the calculating engine cannot compute: "
                "near fields along a line, ground wave over MININEC-type ground, a real ground "
                "without a dielectric constant, or a radial ground screen without its radius "
                "and wire diameter.");
        case 204:
            return QStringLiteral(
                "A wire has no length, no segments or no diameter, so the calculating engine "
                "cannot solve the description.");
        case 206:
            return QStringLiteral(
                "The calculating engine was given no frequency (or one that is not a positive "
                "number) for the calculation.");
        default:
            return QStringLiteral(
                "The output of the solver nec2c lacks a table the calculation needs.");
    }
}

}  // namespace

// engineCode picks the message and stopNr refines it for code -10. The numbers are logged first,
// so the log has them whichever message follows. A full disk is tested before the codes, since it
// can be behind several of them.
void ShowQXCalcError(int32_t engineCode, const QString& message, int32_t stopNr, bool reserved,
                     int32_t errorNr) {
    (void)reserved;
    LogLine(QStringLiteral("ShowQXCalcError:"));
    LogLine(QStringLiteral("  Reentry, StopNr, ErrorNr = %1, %2, %3")
                .arg(engineCode)
                .arg(stopNr)
                .arg(errorNr));
    if (!message.isEmpty()) {
        LogLine(QStringLiteral("  Error message = ") + message);
    }
    if (engineCode == -9999) {
        LogLine(QStringLiteral("  Error occurred in ReadOutputFile before reading lngReentry"));
    }
    const QString cannot = kCrLf + QStringLiteral("Cannot proceed.");
    // An engine whose folder filled up fails in whichever step could not write: the full disk
    // is what the user can do something about. The engine tells it when the solver's listing
    // was cut short (the room comes back as its folder goes); an output it could not write at
    // all leaves the disk full.
    if (const QString work = StripTrailingBackslash(engineRunFolder());
        !work.isEmpty() && ((engineCode == -10 && stopNr == kStopDiskFull) ||
                            !DiskInfo().HasFreeSpaceFor(work, 4096, true))) {
        const QString text = QStringLiteral(
                                 "The calculating engine could not write its results: "
                                 "the disk of its working folder ") +
                             work +
                             QStringLiteral(" is full. Make room on that disk and run again.");
        LogLine(QStringLiteral("  ") + text);
        MsgBox(text, mb::Exclamation | mb::OKOnly, QString());
        return;
    }
    QString text;
    // The separator is put in by hand so that the limit reads 0.001 or 0,001 as the user's other
    // numbers do.
    const auto loop = [](const QString& name) {
        return QStringLiteral("NEC subroutine ") + name +
               QStringLiteral(" caught in loop. Probable cause is wires spaced < 0") +
               DecimalDelim() +
               QStringLiteral("001 * segment length or < sum of radii. Cannot proceed.");
    };
    // ReadOutputFile sets the status to 0 when the output is absent, empty or from another run, so
    // 0 means that no results arrived. It also refreshes EngineMessage, which may hold the
    // engine's own explanation.
    switch (engineCode) {
        case 0:
        case -9999:
            // An engine that left no output may still have said why.
            text =
                g_state.EngineMessage.isEmpty()
                    ? QStringLiteral("Unknown error occurred in the calculating engine. ") + cannot
                    : QStringLiteral("The calculating engine left no results: ") +
                          g_state.EngineMessage + QLatin1Char('.') + cannot;
            break;
        case -10:
            // ReturnFromQXCalc turns an engine status of -226 into code -10 with stopNr 226, so
            // the stop numbers here are engine statuses without their sign.
            if (stopNr >= 226 && stopNr <= 228) {
                text = QStringLiteral(
                           "The calculating engine is unable to perform ground "
                           "calculations with the specified combination of frequency, "
                           "ground conductivity, and dielectric constant.") +
                       kCrLf + QStringLiteral("(%1)").arg(stopNr);
            } else if (stopNr == 299 || stopNr == 499) {
                text = QStringLiteral("Allocation error in the calculating engine.") + cannot;
            } else if (stopNr >= 201 && stopNr <= 206) {
                // Our engines solve through nec2c; say what stopped them in words, and in the
                // engine's own words (nec2c's reason for refusing a deck) when it gave them.
                text = ownEngineStopText(stopNr);
                if (!g_state.EngineMessage.isEmpty()) {
                    text += kCrLf + kCrLf + g_state.EngineMessage + kCrLf;
                }
                text += cannot;
            } else if (stopNr == 458 || stopNr == 459 || stopNr == 461) {
                OfferEngineOutputFile(nullptr,
                                      QStringLiteral("NEC-4 geometry test (SEGCHK) reported "
                                                     "geometry errors."));
                // The offer is itself the question to the user, so the message box at the end must
                // not follow it.
                return;
            } else {
                text = QStringLiteral("The following error occurred in the calculating engine: ") +
                       kCrLf + QLatin1Char('\'') + message + QStringLiteral("'. Cannot proceed.");
            }
            break;
        case -9:
            text = QStringLiteral(
                "Unexpected error occurred in communicating with the calculating "
                "engine. EndTest check does't match. Please record this message.");
            break;
        case -1:
            text = loop(QStringLiteral("CONECT"));
            break;
        case -2:
            text = loop(QStringLiteral("TRIO"));
            break;
        case -3:
            text = loop(QStringLiteral("SBF"));
            break;
        case -4:
            text = loop(QStringLiteral("TBF"));
            break;
        case -5:
            text = loop(engineState().CurCEIsNEC4or5 ? QStringLiteral("ROMBG")
                                                     : QStringLiteral("ROM2"));
            break;
        default:
            text = QStringLiteral("Error (Code %1) occurred in the calculating engine. ")
                       .arg(engineCode) +
                   cannot;
            break;
    }
    MsgBox(text, mb::Exclamation | mb::OKOnly, QString());
}

// Unloading the window is left to the caller when it has none to give.
void OfferEngineOutputFile(CalcProgress* window, const QString& text) {
    const QString name = calcResults().CalcSettings.OutputFileName.trimmed();
    const QString path = GetNecFileFolder() + name;
    int code = 0;
    QString err;
    CkDir(path, CkReadable, code, err);
    // With no readable listing there is nothing to offer, so the user is not asked. The caller
    // learns nothing of this.
    if (code != 0) {
        return;
    }
    QString prompt;
    if (!text.isEmpty()) {
        prompt = text + kCrLf + kCrLf;
    }
    prompt += QStringLiteral("Would you like to view the NEC calculating engine output file ") +
              name + QLatin1Char('?');
    if (MsgBox(prompt, mb::YesNo | mb::Question, QString()) == mb::Yes) {
        // Set only when the user says yes. The window is unloaded before the text is opened.
        g_state.EngineOutputOffered = true;
        if (window != nullptr) {
            window->unload();
        }
        runDriverPort().OpenFileInEditor(path);
    }
}

// A reentry of 0 marks a single run or the first step of a sweep; only then are the refusals
// tested and the counts set. Refusals are told through DataStatus: 3 for geometry problems, 5 when
// the check reports junctions, 4 for the rest. After each of them the method returns with no
// engine started.
void StartRun(CalcProgress& window, int32_t reentry, bool sweepOrOpt) {
    (void)sweepOrOpt;
    CalcResults& r = calcResults();
    CalcSettingsRecord& s = r.CalcSettings;
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    const EngineState& eng = engineState();
    const bool first = reentry == 0;
    const bool external = CEHasCapability(capExternal);
    // This has to come first: the geometry check and the choice of the ground file below are
    // decided by the level in the settings, not by the program's own.
    syncChangeLevelIntoSettings();

    g_state.RunStartTime = SecondsSinceMidnight();

    if (first && d.SourceKind != 1 && AllSourcesZero()) {
        MsgBox(messageWith(121, {}), mb::Exclamation, QString());
        stop(4);
        return;
    }

    if (first) {
        // Before the geometry check, which takes long on the largest descriptions: nec2c holds
        // the whole matrix in memory, so a run whose matrix does not fit cannot be done at all.
        int32_t neededMB = 0;
        int32_t availableMB = 0;
        if (!EngineMatrixFits(neededMB, availableMB)) {
            LogLine(QStringLiteral("*** Matrix of %1 MB does not fit in the %2 MB available")
                        .arg(neededMB)
                        .arg(availableMB));
            MsgBox(QStringLiteral("Insufficient memory for the calculating engine. Required "
                                  "amount = %1MB. Available amount = %2MB. Reducing the number "
                                  "of segments will reduce the required amount.")
                       .arg(neededMB)
                       .arg(availableMB),
                   mb::Exclamation, QString());
            stop(4);
            return;
        }
    }

    if (!g_state.ExtSweepBar) {
        window.resetProgressLines();
    }
    window.view().setFrequencyText(QStringLiteral("Frequency = ") +
                                   FormatSigDigits(calcState().CurFreqMHz, 6) +
                                   QStringLiteral(" MHz"));

    if (first) {
        // Below this level the geometry has already been checked, and the check is skipped. Its
        // mode is 1 for the program's own engines; for an external one it is 0 while the sweep bar
        // shows and otherwise 3.
        if (s.DescChangeLevel > 3) {
            const int32_t mode = !external ? 1 : (g_state.ExtSweepBar ? 0 : 3);
            bool problems = false;
            bool warningsOnly = false;
            bool junctions = false;
            // The check shows its progress in this window's stage line.
            GeomCheckProgress& progress = geomCheckProgress();
            // The progress object is shared, and the new callback holds a reference to this
            // window. The old one must be put back before any return, or a later check would write
            // into a window that may be gone.
            const auto savedText = progress.pctText;
            progress.pctText = [&window](const QString& text) { window.progressText(text); };
            runDriverPort().RunGeomCheckForList(mode, problems, warningsOnly, junctions);
            progress.pctText = savedText;
            if (junctions) {
                stop(5);
                return;
            }
            // Warnings alone let the run go on when bit 0 of the description's option bits is set.
            // Real problems stop it whatever that bit says.
            if (problems && !(BitIsSet(rec.OptionBits, 0) && warningsOnly)) {
                stop(3);
                return;
            }
        }
        s.GroundFolderText = cfg().GF7Path;
        s.TempFolderText = GetFolderOfPath(workFileNames().tempFilePath);
        // The slash is added only to a folder that has a name; an empty text would otherwise turn
        // into the root folder.
        if (!s.TempFolderText.isEmpty()) {
            s.TempFolderText += QLatin1Char('/');
        }
        s.RunSourceCount = rec.NSources;
        // This counts the objects of the description itself. RunQXCalc adds the virtual segments
        // and wire-loss rows of the run copy later, which works because the count is started
        // afresh here for each first step.
        s.RunItemCount =
            rec.NSources + rec.NLoads + rec.NTLines + rec.NXfmrs + rec.NNets + rec.NLNets;
        s.RunSegmentCount = SumWireSegs(rec.NWires, d.WireSegs);
        // The old pattern is erased when its layout is about to change or no pattern is wanted. A
        // near-field request leaves the pattern and its counts for now; RunQXCalc sets the counts
        // for an engine with binary input.
        if (s.PatternRequest == 0) {
            r.FarFieldPattern.Erase();
            s.ThetaCount = 0;
            s.PhiCount = 0;
            s.FFPointsPerCut = 0;
            s.FFColumnCount = 0;
            s.FFCutCount = 1;
            s.Run3D = false;
        } else if (s.PatternRequest == 1) {
            r.FarFieldPattern.Erase();
            const PatternView& pv = patternView();
            QString layoutType;
            int32_t nTheta = 0;
            int32_t nPhi = 0;
            float a = 0;
            float b = 0;
            int32_t nPoints = 0;
            int32_t nCuts = 0;
            GetRPAngles(pv.Is3D, rec.GroundLetter.text(), rec.PlotTypeLetter.text(), rec.StartAngle,
                        rec.EndAngle, rec.GndWaveDist, pv.ActiveStep, rec.PlotAngle, layoutType,
                        nTheta, nPhi, s.PatternAngles[0], s.PatternAngles[1], s.PatternAngles[2],
                        s.PatternAngles[3], nPoints, nCuts, a, b);
            s.ThetaCount = static_cast<int16_t>(nTheta);
            s.PhiCount = static_cast<int16_t>(nPhi);
            s.FFPointsPerCut = nPoints;
            s.FFCutCount = nCuts;
            s.FFColumnCount = rec.GndWaveDist > 0 ? 9 : 20;
            s.Run3D = pv.Is3D;
        } else if (s.PatternRequest == 2) {
            // The points are counted for the setup that is then copied, so that the count and
            // NFSpec in the record belong to the same near field.
            CountNFPoints();
            CopyNFSpecToSettings();
        }

        // Solving out of core works in pieces of ReservedSegs segments, so 0 leaves nothing to
        // work with. The run is stopped here, before the estimate below takes the number as input.
        if (g_state.OutOfCore && s.ReservedSegs == 0) {
            LogLine(QStringLiteral("***OOC and zero IRESERVSegs Error***"));
            MsgBox(QStringLiteral("Allocation error 2 in the calculating engine.") + kCrLf +
                       QStringLiteral("Cannot proceed."),
                   mb::Exclamation, QString());
            stop(4);
            return;
        }
    }
    int32_t diskKB = 0;
    int32_t tempErr = 0;
    QString tempErrText;
    int32_t diskVerdict = 0;
    float neededMB = 0;
    float freeMB = 0;
    if (first) {
        EngineMemoryEstimate estimate;
        diskKB = EstimateEngineMemory(s.ReservedSegs, g_state.OutOfCore, estimate);
        float maxFileMB = 0;
        float volumeMB = 0;
        float fsLimitMB = 0;
        QString note;
        GetTempDiskSpace(diskKB, estimate.extraKB, diskVerdict, tempErr, tempErrText, neededMB,
                         freeMB, maxFileMB, volumeMB, fsLimitMB, note);
    }
    if (g_state.OutOfCore) {
        window.view().setOOCVisible(true);
    }
    if (first) {
        // An error with the folder comes first, because the amounts mean nothing when it could not
        // be examined. Of the verdicts, 2 has a message of its own and any other nonzero one shows
        // what is needed and what is free.
        if (tempErr != 0) {
            MsgBox(messageWith(120, {cfg().TF7Path, errTextOr(tempErr, tempErrText)}),
                   mb::Exclamation, QString());
            stop(4);
            return;
        }
        if (diskVerdict == 2) {
            MsgBox(messageWith(141, {}), mb::Exclamation, QString());
            stop(4);
            return;
        }
        if (diskVerdict != 0) {
            // The two amounts are rounded in opposite directions below a megabyte, so the message
            // cannot show them as equal. Needed 0.5004 MB and free 0.5003 MB show as 513 KB and
            // 512 KB.
            QString text = messageWith(
                139, {formatDiskAmount(neededMB, true), formatDiskAmount(freeMB, false)});
            if (g_state.OutOfCore) {
                text += messageWith(140, {});
            }
            MsgBox(text, mb::Exclamation, QString());
            stop(4);
            return;
        }
        // Done after the refusals above, and before the deck or the exchange input is written,
        // because both take their placements from the description.
        MapVirtualSegPlacements();
    }

    if (MininecGroundMode() > 1 ||
        IsRealNonMininecGnd(rec.GroundLetter.text(), rec.AnalysisLetter.text())) {
        if (first) {
            int code = 0;
            QString text;
            CkDir(cfg().GF7Path, CkFolderTakes, code, text);
            if (code != 0 && code != 1) {
                MsgBox(messageWith(119, {cfg().GF7Path, errTextOr(code, text)}), mb::Exclamation,
                       QString());
                stop(4);
                return;
            }
        }
        // A ground file is looked for when the ground may have changed, and each time when
        // MininecGroundMode is above 1. Otherwise a file already named in the settings is used
        // again, which mode "R" states.
        if (s.DescChangeLevel > 4 || MininecGroundMode() > 1) {
            float epsError = 0;
            FindGroundFile(epsError);
        } else if (!s.GroundFileName.trimmed().isEmpty()) {
            s.GroundFileMode = QStringLiteral("R");
        }
    }

    // Cleared first because the port reports through this reference. The flag is read again for
    // the segment check, the deck and the run copy, so the correction must come before all three.
    g_state.SDCInUse = false;
    runDriverPort().ApplySteppedDiaCorrection(g_state.SDCInUse);
    window.view().setSDCVisible(g_state.SDCInUse);

    // Loads and L networks may be entered in several forms. They are brought to form "Z" before
    // anything is written for the engine, so that what follows deals with one form.
    ConvertLoadValues(rec.LoadTypeLetter.text(), QStringLiteral("Z"), 0, 0, QStringLiteral("S"));
    ConvertLNetValues(rec.LNetTypeLetter.text(), QStringLiteral("Z"), 0, 0, QStringLiteral("S"));
    if (CEHasCapability(capNEC2Kind)) {
        CheckSegLenToDia(g_state.SDCInUse);
    }

    // An engine type not listed keeps the code that is already in the record.
    switch (eng.CurCEType) {
        case cetype::NEC2:
            s.EngineInterfaceCode = 6012;
            break;
        case cetype::NEC2D:
            s.EngineInterfaceCode = 16012;
            break;
        case cetype::NEC4S:
        case cetype::NEC4D:
            s.EngineInterfaceCode = 6005;
            break;
        default:
            break;
    }

    // The word is built up from 0, so no bit of an earlier run survives. Bit 4 tells a later step
    // from a first one, and bits 1 and 8 both carry StopAtEngineCall. A first run on a
    // double-precision engine with no other choice made has bits 2 and 10, and RunQXCalc adds bit
    // 3.
    int32_t options = 0;
    SetBitTo(BitIsSet(rec.OptionBits, 0), options, 0);
    SetBitTo(g_state.StopAtEngineCall, options, 1);
    SetBit(options, 2);
    SetBitTo(reentry != 0, options, 4);
    SetBitTo(eng.CurCEIsNEC4or5, options, 6);
    SetBitTo(MininecGroundMode() > 1, options, 7);
    SetBitTo(g_state.StopAtEngineCall, options, 8);
    SetBitTo(specialOptionTrue("WriteQXCalcDiagI"), options, 9);
    SetBitTo(CEHasCapability(capDoublePrec), options, 10);
    SetBitTo(rec.NVirtSegs > 0, options, 11);
    s.RunOptions = options;
    // The run's frequency (a sweep step's own) and kernel choice travel in the record.
    s.CurFreqMHz = calcState().CurFreqMHz;
    s.ShortSegFlag = calcState().ExtKernelFlag;
    // An external program returns no exchange record. ReturnFromQXCalc copies this one instead,
    // and there a status above 1 means a finished run: 2 is success laid down in advance, which a
    // cancelled run replaces with 1.
    s.EngineStatus = external ? 2 : 0;
    s.PgmVersionField = PgmVersionText().left(6);

    // These engines read a NEC deck, which has to be complete before they start. Its name and that
    // of the listing are claimed before writing and, if writing fails, both claims are settled at
    // once because no run will follow to do it.
    if (!CEHasCapability(capOwnNEC2)) {
        necDeckState().RunStamp = MakeRunStamp();
        const QString deck = GetNecFileFolder() + s.DeckFileName.trimmed();
        if (!freeNecProgramFiles(deck, GetNecFileFolder() + s.OutputFileName.trimmed())) {
            stop(4);
            return;
        }
        int32_t status = 0;
        WriteNecFile(deck, deckmode::Engine, g_state.SDCInUse, QString(), BitIsSet(options, 10),
                     status);
        if (status != 0) {
            settleClaim(deck);
            settleClaim(g_state.ClaimedListing);
            g_state.ClaimedListing.clear();
            stop(4);
            return;
        }
        // Now that the deck exists, the claim on its name gives way to a record of the file
        // itself, by which a later run knows it may be replaced.
        RecordOwnFile(deck);
    }

    g_state.CalcDataLinesSet = false;
    g_state.CalcDataLines.clear();
    // The counts use ReservedSegs and the segment total, which the first step has put into the
    // settings by now.
    if (CEHasCapability(capOwnEngine)) {
        CalcRunCounts(s.ReservedSegs, 0);
    }

    if (external) {
        g_state.ExtRunStartTime = SecondsSinceMidnight();
        if (g_state.StopAtEngineCall) {
            EndPgm(false);
            return;
        }
        const QString program = eng.CurCEIsNEC5 ? cfg().ExtNEC5FileSpec : cfg().ExtNEC4FileSpec;
        if (first) {
            LogLine(QStringLiteral("Running ext engine ") + program);
        }
        window.StartExternal(
            program, externalEngineArgs(s.DeckFileName.trimmed(), s.OutputFileName.trimmed()));
        return;
    }

    const QString program = engineProgramFile();
    if (first) {
        LogLine(QStringLiteral("Running ") + program);
        const QString ext = DescArrayTools().ExtNECPath(-1);
        if (!ext.isEmpty()) {
            LogLine(QStringLiteral("  (") + ext + QLatin1Char(')'));
        }
    }
    // Folder and file name are joined as they are, so engineFolder has to end with its slash.
    RunQXCalc(window, startValues().engineFolder + program, reentry);
}

// Prepares and starts one run of the program's own engine. It does not wait for the end: success
// is EngineRunning = true, and ReturnFromQXCalc takes over later. The order matters, since the
// input carries the descriptor numbers and the old files must be out of the way before it is
// written.
void RunQXCalc(CalcProgress& window, const QString& exePath, int32_t reentry) {
    CalcResults& r = calcResults();
    CalcSettingsRecord& s = r.CalcSettings;
    const Description& d = curDesc();
    const bool binaryInput = CEHasCapability(capOwnNEC2);
    const int engine = engineState().CurCEType;
    s.EndMarker = kExchangeEndMarker;
    SetBit(s.RunOptions, 3);
    s.Word44 = 0;

    if (binaryInput || CEHasCapability(capDoublePrec)) {
        DescArrayTools tools;
        // The wavelength in metres: 299792458 / 14.2 / 1e6 is about 21.11 at 14.2 MHz.
        const float wavelength = static_cast<float>(299792458.0 / calcState().CurFreqMHz / 1e6);
        Description src = d;
        if (g_state.SDCInUse) {
            // The corrected wire ends and diameters go into src only, so the user's description
            // keeps its real dimensions.
            necDeckPort().ApplySteppedDiaCorrection(d, src.WireEnds, src.WireDia);
        }
        int newWire = 0;
        VArray<int32_t, 1> virtList;
        // The first step lays out the run copy: the description with its virtual-segment wire,
        // then the wire-loss rows. When no row was added the first row is set to 0, which makes
        // fillWireLossRows do nothing.
        if (reentry == 0) {
            tools.AppendVirtSegWire(wavelength, src, g_runDesc, virtList, calcState().VirtSegLoadR,
                                    true, 0.0f, newWire, d.SourceKind != 1);
            int added = 0;
            g_lossFirstRow = 0;
            tools.AddWireLossLoadRows(g_runDesc, added, g_lossFirstRow);
            if (added == 0) {
                g_lossFirstRow = 0;
            }
            coverAddedLoadRows(g_runDesc);
            // The run copy may have one wire more than the description, so its segment ranges must
            // be worked out from its own wires.
            BuildSegTable(g_runDesc.DescRecord.NWires, g_runDesc.WireSegs, g_runDesc.WireSegRange);
            // Added in the first step only; repeated, the count would grow with each step. One
            // source and two loads with one virtual segment and ten loss rows make 3 + 1 + 10 =
            // 14.
            s.RunItemCount += g_runDesc.DescRecord.NVirtSegs + added;
        } else {
            // A later sweep step: the step's geometry and load values on the same rows.
            const VArray<float, 4> placements = g_runDesc.ObjPos;
            // AppendVirtSegWire fills g_runDesc anew, so the row count, values and placements of
            // the step before are taken out first.
            const int32_t loadRows = g_runDesc.DescRecord.NLoads;
            const VArray<ZVal, 1> loads = g_runDesc.LoadZ;
            tools.AppendVirtSegWire(wavelength, src, g_runDesc, virtList, calcState().VirtSegLoadR,
                                    true, 0.0f, newWire, d.SourceKind != 1);
            // The new copy lacks the rows the first step added. They are put back with their old
            // values after the description's own loads, which keep this step's values;
            // fillWireLossRows then renews the loss for the new frequency.
            if (loadRows > g_runDesc.DescRecord.NLoads) {
                tools.ResizeLoadValues(g_runDesc, loadRows);
                for (int i = d.DescRecord.NLoads + 1; i <= loadRows; ++i) {
                    g_runDesc.LoadZ(i) = loads(i);
                }
                g_runDesc.ObjPos = placements;
            }
            coverAddedLoadRows(g_runDesc);
            BuildSegTable(g_runDesc.DescRecord.NWires, g_runDesc.WireSegs, g_runDesc.WireSegRange);
        }
    }
    if (binaryInput) {
        fillWireLossRows(g_runDesc);
        // A near-field run has no pattern points. In other runs the near-field count goes down to
        // 1, unless there are valid near-field results that must keep their size.
        if (s.PatternRequest == 2) {
            s.FFPointsPerCut = 0;
            s.FFColumnCount = 0;
            s.FFCutCount = 1;
        } else if (!s.NFResultsValid) {
            s.NFPointCount = 1;
        }
        const NearFieldState& nf = nearFieldState();
        // ReadOutputFile takes its expected shape from these tables and refuses an output whose
        // counts differ. They must therefore be dimensioned after the counts above are final.
        DimensionResultTables(reentry == 0, nf.setup.ModeLetter == QLatin1String("L"),
                              nf.setup.LinePointCount);
    }
    necDeckState().RunStamp =
        QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat) +
        QStringLiteral("  ") +
        QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat);

    // The channels are opened before the input is built because what is sent to the engine goes
    // into it.
    RunChannels sent;
    if (const QString why = window.openRunChannels(g_state.StopAtEngineCall, sent.progress,
                                                   sent.abortRead, sent.data);
        !why.isEmpty()) {
        // An engine started without them could be neither watched nor seen to end.
        MsgBox(QStringLiteral("The calculating engine was not started: its channels to the "
                              "program could not be opened due to '") +
                   why + QStringLiteral("'."),
               mb::Exclamation, QString());
        calcResults().DataStatus = 2;
        g_state.EngineRunning = false;
        return;
    }
    // Each run gets its own number. ReadOutputFile accepts an output only if it carries this one,
    // so the id must not change between here and the reading.
    r.RunId = g_runIdSource != nullptr ? g_runIdSource() : RandomLong(true, 0, 0);

    const QString inputPath = calcInputPath();
    // An output file left from an earlier run must never be read as this run's, and the engine
    // writes only under names free for it: a file the program did not write stops the run.
    if (QString blocked, why; !ClearEngineExchangeFiles(blocked, why)) {
        calcResults().DataStatus = 2;
        // A step prepared ahead runs in its turn instead, and reports then.
        if (!window.preparingAhead()) {
            tellFileInTheWay(blocked, why);
            g_state.EngineRunning = false;
        }
        return;
    }

    MatrixAllocRecord alloc = BuildEngineFlags(true, true);
    bool written = false;
    QString error;
    if (binaryInput || engine == 0) {
        CalcInputData data;
        // Without the special option the reduction is 0.
        const VVariant reduction =
            GetSpecialOption(QStringLiteral("CalcProgReduction"), VVariant(int32_t{0}), 2, 0);
        BuildCalcInputData(g_runDesc, sent, alloc, CLng(reduction.toDouble()), data);
        // A sweep step whose engine already works on this very input is not started again.
        if (window.takeRunAhead(data)) {
            // The engine counts as running although this call did not start it. The input is not
            // written again, and the run ends through ReturnFromQXCalc like any other.
            g_state.EngineRunning = true;
            return;
        }
        written = WriteCalcInputFile(inputPath, data, error);
    } else {
        // The remaining engines get an empty input file, and the exchange record starts out as a
        // copy of the settings.
        r.CalcSettingsExchange = s;
        written = ReplaceFileUnsynced(inputPath, QByteArray(), &error);
    }
    if (written) {
        // Recorded at once, so that the clean-up after the run knows the file as the program's
        // own. After a failed write there is nothing new to record.
        RecordOwnFile(inputPath);
    }
    if (!written && window.preparingAhead()) {
        // The step runs in its turn instead, and reports then what went wrong.
        calcResults().DataStatus = 2;
        return;
    }
    if (!written) {
        try {
            ReportError(vberr::PathFileAccess, error, QStringLiteral("RunQXCalc"), QString(),
                        inputPath, fileop::Open, true, QString(), true);
        } catch (const VBError&) {
            // Reported with the sweep's step; the message below tells the user.
        }
        // Without its input the engine could only fail or read an old file.
        MsgBox(QStringLiteral("Unable to write the calculating engine input file ") + inputPath +
                   QStringLiteral(" due to '") + error + QStringLiteral("'."),
               mb::Exclamation, QString());
        calcResults().DataStatus = 2;
        g_state.EngineRunning = false;
        return;
    }

    if (g_state.StopAtEngineCall) {
        EndPgm(false);
        return;
    }

    if (!window.StartEngine(exePath, ownEngineRunArgs(), 0, engineRunFolder(), true)) {
        LogLine(QStringLiteral("*** Calculating engine failed to start."));
        g_state.EngineRunning = false;
    } else {
        g_state.EngineRunning = true;
    }
    // In the other phases a later step is still to come and takes its load rows and placements
    // from this copy. Only here, after the input has been written from it, may it be released.
    if (g_state.RunPhase == 0 || g_state.RunPhase == 3) {
        g_runDesc = Description{};
    }
}

// The name is cleared after settling, so a second call does nothing.
void SettleClaimedListing() {
    if (!g_state.ClaimedListing.isEmpty()) {
        settleClaim(g_state.ClaimedListing);
        g_state.ClaimedListing.clear();
    }
}

// Works in stages: get the engine's status, turn it into DataStatus, read the NEC listing where
// there is one, judge the source power, and then accept or reject. gotoEnd skips the stages in the
// middle, but the part at the end runs in each case, so the log, the change level and the run time
// are always brought up to date. At the end DataStatus 0 means good results, 1 results without
// source power, and 2 no usable results.
void ReturnFromQXCalc(CalcProgress& window, bool channelFailed, int32_t sweepStep, bool cancelled) {
    CalcResults& r = calcResults();
    const Description& d = curDesc();
    const bool external = CEHasCapability(capExternal);
    const bool ownNec2 = CEHasCapability(capOwnNEC2);
    bool powerFlag = false;
    int32_t code = 0;
    int32_t warningFlags = 0;
    int32_t portRows = 0;
    bool hasParallelLoads = false;
    VArray<float, 2> portData;
    int32_t readStatus = 0;
    bool gotoEnd = false;

    // What is under the listing's name now, the NEC program wrote: the name was free for it.
    SettleClaimedListing();

    if (external) {
        r.CalcSettingsExchange = r.CalcSettings;
        if (cancelled) {
            r.CalcSettingsExchange.EngineStatus = 1;
        }
        code = r.CalcSettingsExchange.EngineStatus;
    } else {
        window.closeAbortPipe();
        int32_t unused = 0;
        int32_t errNumber = 0;
        ReadOutputFile(warningFlags, portRows, hasParallelLoads, portData, unused, errNumber);
        code = r.CalcSettingsExchange.EngineStatus;
        if (errNumber != 0) {
            // The causes are tried from the most to the least specific. A stopped or killed engine
            // leaves no complete output either, so without the first two tests it would be
            // reported as an engine error.
            if (window.engineTerminated()) {
                // The user stopped an engine that did not stop by itself: nothing to report.
                LogLine(QStringLiteral("ReturnFromQXCalc: engine ended after a stop request"));
            } else if (const int signal = window.engineEndSignal(); signal != 0) {
                // Ended from outside: that is the reason, not an error of its own. A sweep tells
                // it where it says it stopped.
                const QString why =
                    QStringLiteral(
                        "the calculating engine was ended by signal %1 (%2) before it "
                        "gave its results")
                        .arg(signal)
                        .arg(QString::fromLocal8Bit(::strsignal(signal)));
                LogLine(QStringLiteral("ReturnFromQXCalc: ") + why);
                if (window.sweep()) {
                    NoteStepFailureUntold(why);
                } else {
                    // The sentence starts in lower case because a sweep puts it into its own
                    // message; here it stands alone and gets a capital and a full stop.
                    MsgBox(why.left(1).toUpper() + why.mid(1) + QLatin1Char('.'),
                           mb::Exclamation | mb::OKOnly, QString());
                }
            } else {
                LogLine(QStringLiteral("ReturnFromQXCalc(1) calling ShowQXCalcError"));
                ShowQXCalcError(code, QString(), 0, true, errNumber);
            }
            r.DataStatus = 2;
            gotoEnd = true;
        } else if (channelFailed) {
            // The output could be read, but the link to the engine broke during the run, so its
            // results are not used. No message is shown at this point.
            r.DataStatus = 2;
            gotoEnd = true;
        } else if (ownNec2 && code >= -299 && code <= -200) {
            // -224 is not treated as a failure: the run goes on with powerFlag set and can end as
            // DataStatus 1. Any other status in this range is shown by its positive number, so
            // -207 becomes "STOP Error 207" and leads to the message about the full disk.
            if (code == -224) {
                powerFlag = true;
            } else {
                LogLine(QStringLiteral("ReturnFromQXCalc(2) calling ShowQXCalcError"));
                ShowQXCalcError(-10, QStringLiteral("STOP Error %1").arg(-code), -code, false, 0);
            }
        } else if (code < 1) {
            // A status of 1 gets no message here, yet it is turned down below together with the
            // lower ones.
            LogLine(QStringLiteral("ReturnFromQXCalc(3) calling ShowQXCalcError"));
            ShowQXCalcError(code, QString(), 0, false, 0);
        }
    }

    if (!gotoEnd) {
        r.DataStatus = 0;
        if (r.CalcSettings.PatternRequest != 2) {
            ResetPlotCursor();
        }
        // Only a status of 2 or more counts as complete. powerFlag makes the one exception, so
        // that currents computed without source power can still be used.
        if (!powerFlag && r.CalcSettingsExchange.EngineStatus <= 1) {
            r.DataStatus = 2;
        }
    }

    if (!gotoEnd && r.DataStatus == 0) {
        if (specialOptionTrue("WriteQXCalcDiagI") && BitIsSet(warningFlags, 9)) {
            MsgBox(QStringLiteral("Calculating engine errors were detected which might reduce "
                                  "the accuracy of the result."),
                   mb::Exclamation, QString());
        }
        bool necOk = false;
        if (!ownNec2) {
            QString errText;
            ReadNecOutputFile(readStatus, errText);
            // The reader's answers: 1 is a complete listing, -2 one that could not be read, -1 the
            // case of message 147, and 0 one without the results the run needs. Each failure
            // raises the level to 5, so the next run checks the geometry and looks for its ground
            // file again.
            if (readStatus == -2) {
                raiseChangeLevel(5);
                QString text = QStringLiteral("Unable to read calculating engine output file ") +
                               GetNecFileFolder() + r.CalcSettings.OutputFileName.trimmed() +
                               QStringLiteral(" due to ") + errText +
                               QStringLiteral(". No results available.");
                if (errText.toUpper() == QLatin1String("'FILE NOT FOUND'") && external) {
                    text += kCrLf + kCrLf +
                            QStringLiteral(
                                "This may be due to the location of the external NEC "
                                "program. Try a different location. Suggestion:") +
                            kCrLf + kCrLf + cfg().OF7Path + QLatin1Char('.');
                }
                MsgBox(text, mb::Exclamation, QStringLiteral("NEC Output Read Error"));
            } else if (readStatus == -1) {
                raiseChangeLevel(5);
                MsgBox(messageWith(147, {}), mb::Exclamation, QString());
            } else if (readStatus == 0) {
                raiseChangeLevel(5);
                // A NEC program that refuses a deck says why in the last line it prints; a
                // listing whose last line is a row of numbers was cut short instead.
                const QString outPath =
                    GetNecFileFolder() + r.CalcSettings.OutputFileName.trimmed();
                const QString why = lastNonBlankLine(outPath);
                bool number = false;
                // The first word tells the two cases apart. A last line such as "12 0.5 3.1" or a
                // row of dashes belongs to a table that broke off, while a line of words is taken
                // as the program's reason. A line containing "ERROR" is always taken as a reason.
                why.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toDouble(&number);
                const bool cut = !why.contains(QLatin1String("ERROR"), Qt::CaseInsensitive) &&
                                 (number || why.startsWith(QLatin1Char('-')));
                ShowQXCalcError(
                    -10,
                    cut ? QStringLiteral("Unable to read NEC output file ") + outPath +
                              QStringLiteral(": it ends before its results are complete (the "
                                             "NEC program stopped early or the file was cut "
                                             "short).")
                        : QStringLiteral("Unable to read NEC output file due to NEC "
                                         "program error") +
                              (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why),
                    0, false, 0);
            }
            // Anything but 1 ends the evaluation, including answers that have no message above.
            if (readStatus != 1) {
                r.DataStatus = 2;
                gotoEnd = true;
            } else {
                necOk = true;
                if (r.CalcSettings.DescChangeLevel > 2) {
                    const double total = runDriverPort().ComputeTotalSourcePower();
                    r.TotalSrcPower = static_cast<float>(total);
                    if (total < 1e-20) {
                        raiseChangeLevel(4);
                    } else {
                        // A NEC listing brings no change level of its own. Setting 2 in the
                        // exchange record lets the source check below, which needs 3 or less, take
                        // place and is later accepted as the program's level.
                        r.CalcSettingsExchange.DescChangeLevel = 2;
                    }
                }
            }
        }
        if (!gotoEnd) {
            if (ownNec2 && hasParallelLoads) {
                std::vector<PortRecord> records;
                for (int row = 1; row <= portRows; ++row) {
                    // The two parts of the current are divided by the square root of 2, from peak
                    // to RMS: 2.828 becomes 2. The port table counts its columns from 0 and its
                    // rows from 1.
                    records.push_back({portData(0, row), portData(1, row) / 1.4142135623731,
                                       portData(2, row) / 1.4142135623731});
                }
                FillLoadCurrents(records, {});
            }
            // Invalid source values are looked for before the power is summed, since a sum over
            // them would mean nothing. A description of SourceKind 1 passes without either test.
            if (r.CalcSettingsExchange.DescChangeLevel <= 3) {
                if (d.SourceKind != 1 && SourceResultsInvalid()) {
                    raiseChangeLevel(4);
                    MsgBox(QStringLiteral("Invalid values in calculating engine output. Possible "
                                          "cause is extreme frequency or antenna dimension."),
                           mb::Exclamation, QString());
                    r.DataStatus = 2;
                    gotoEnd = true;
                } else if (d.SourceKind != 1) {
                    const double total = runDriverPort().ComputeTotalSourcePower();
                    r.TotalSrcPower = static_cast<float>(total);
                    // A total this small counts as no power at all, because what is scaled to the
                    // power could not be computed from it. The run is kept but ends as DataStatus
                    // 1.
                    if (total < 1e-20) {
                        powerFlag = true;
                    }
                }
            }
            // Only commands 104, 105 and 109 tell the user here. For the others the status alone
            // carries the news.
            if (!gotoEnd && powerFlag && (ownNec2 || necOk)) {
                r.DataStatus = 1;
                const int32_t cmd = g_state.CurMMCode;
                if (cmd == 104 || cmd == 105 || cmd == 109) {
                    // The table's text carries the likely causes too.
                    MsgBox(messageWith(162, {}), mb::Exclamation, QString());
                }
            }
        }
    }

    // Failed runs and runs without power both leave at least level 4, so the next run starts with
    // the geometry check again.
    if (r.DataStatus != 0) {
        raiseChangeLevel(4);
    }
    if (r.DataStatus == 0) {
        // The end marker is set before the copy, so the accepted record has it whichever engine
        // ran. This copy is the only place here where a run's record replaces the settings; after
        // a failure CalcSettings keeps what StartRun put in.
        r.CalcSettingsExchange.EndMarker = kExchangeEndMarker;
        r.CalcSettings = r.CalcSettingsExchange;
        changeState().DescChangeLevel = r.CalcSettings.DescChangeLevel;
        // The old traces are dropped before the new pattern is built. The average gain is taken
        // only from a 3D pattern, and not for SourceKind 1.
        if (r.CalcSettings.FFResultsValid && r.CalcSettings.PatternRequest == 1) {
            traceInfo().clear();
            if (r.CalcSettings.Run3D && d.SourceKind != 1) {
                r.AvgGain = r.CalcSettings.AvgGain;
                ShowAvgGain();
            }
            BuildPatternArrays(sweepStep == 0 || sweepStep == 3);
        }
        // Ties the results to the ground they were computed with, so that a later change of the
        // ground can be noticed by comparing signatures.
        r.ResultsGroundSignature = GroundSignature(d);
    }
    // True only for a run without source power. A failed run is told by DataStatus 2 instead.
    r.ResultsNotValid = r.DataStatus == 1;
    // A good run with the usual status 2 is not logged; any other combination leaves a trace.
    if (r.DataStatus != 0 || code != 2) {
        LogLine(QStringLiteral("** Data status = %1; Reentry = %2").arg(r.DataStatus).arg(code));
    }
    g_state.LastRunSeconds = SecondsSinceMidnight() - g_state.RunStartTime;
    g_state.LastRunChangeLevel = changeState().DescChangeLevel;
}
