/*
 * Decides how many segments of the interaction matrix a run holds in memory and estimates its
 * memory and disk needs. PlanRunMemory leads: it first sorts out engines and matrices that need no
 * plan, then lets PlanMatrixMemory weigh the matrix against the machine's figures. Where that is
 * not conclusive, ProbeMatrixAlloc runs the engine on a small request file and reads back how much
 * it could allocate. The result sets OutOfCore in the run driver state. One allocation record is
 * shared by the flag builder and the probe, so the order of their calls matters.
 */
#include "calc/memoryplan.h"

#include "calc/calcengines.h"
#include "calc/processrunner.h"
#include "calc/rundriver.h"
#include "common/binaryio.h"
#include "common/dialogport.h"
#include "common/diskinfo.h"
#include "common/enginecaps.h"
#include "common/filewrite.h"
#include "common/ownfiles.h"
#include "common/sessionlog.h"
#include "common/startvalues.h"
#include "common/tarvoini.h"
#include "common/vbconv.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/hostwires.h"
#include "model/qxwf17lib.h"
#include "model/runchecks.h"
#include "state/patternlayout.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// Rebuilt by BuildEngineFlags and overwritten by the engine's answer in ProbeMatrixAlloc. The
// flags left here decide whether the next BuildEngineFlags may set bit 4.
MatrixAllocRecord g_alloc;
// Milliseconds; handed to StartProcess for both of its time limits.
int32_t g_probeLimitMs = 10000;

int32_t nearest(double x) {
    return CLng(x);
}

// An option whose text does not convert to a whole number gives the default instead of raising an
// error.
int32_t optionInt(const char* key, int32_t def) {
    const VVariant v = GetSpecialOption(QString::fromLatin1(key), VVariant(def), 2, 0);
    try {
        return CLng(v.toDouble());
    } catch (const VBError&) {
        return def;
    }
}

// A percentage option as the option table reads it: a 32-bit float from 0 to 100, its default
// outside that range (a whole-number read would make 50.5 into 50).
double optionPercent(const char* key, float def) {
    const VVariant v = GetSpecialOptionOf(QString::fromLatin1(key));
    return v.isNumeric() ? v.toDouble() : def;
}

// Only the word True counts, whatever its case or surrounding blanks; "Yes" or "1" reads as false.
bool optionTrue(const char* key) {
    const VVariant v = GetSpecialOption(QString::fromLatin1(key), VVariant(QString()), 6, 0);
    return v.toText().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// A blank or non-numeric table cell gives 0, which GetEngineMemoryInfo takes as "no replacement".
int32_t tableNumber(int32_t column) {
    const QString text = engineTableText(engineState().CurCEType, column).trimmed();
    bool ok = false;
    const int32_t v = text.toInt(&ok);
    return ok ? v : 0;
}

// The outside library's block routine; a library that cannot be called is logged and leaves no
// blocks (the run then counts no matrix file).
void blockSplit(int32_t engineSegs, int32_t inCore, int32_t& blocks, double& blockElements) {
    bool needsDisk = false;
    int32_t out2 = 0;
    int32_t out3 = 0;
    RunFBlockSub(engineSegs, inCore, 0, needsDisk, blocks, out2, out3, blockElements);
}

}  // namespace

void setMatrixProbeLimitMs(int32_t ms) {
    g_probeLimitMs = ms;
}

int32_t EngineComplexBytes() {
    return CEHasCapability(capDoublePrec) ? 2 * 8 : 2 * 4;
}

void GetEngineMemoryInfo(int32_t& availPhys, int32_t& totalPhys, int32_t& memLoad,
                         int32_t& totalVirt, int32_t& availVirt, int32_t& totalPage,
                         int32_t& availPage, int32_t& availExtVirt) {
    MemoryStatus().GetMemoryStatusMB(availPhys, totalPhys, memLoad, totalVirt, availVirt, totalPage,
                                     availPage, availExtVirt);
    // A MaxRamMB of 0 means no cap. The cap can only lower the figure, and it comes before the
    // deduction below: 16000 MB free with a cap of 4000 leaves 3925.
    const int32_t maxRam = optionInt("MaxRamMB", 0);
    if (maxRam != 0) {
        availPhys = std::min(availPhys, maxRam);
    }
    if (const int32_t v = tableNumber(enginecol::MemTotalMB); v != 0) {
        totalVirt = v;
    }
    if (const int32_t v = tableNumber(enginecol::MemAvailMB); v != 0) {
        availVirt = v;
    }
    // The result can be negative on a machine with under 75 MB free, so code that uses it as a
    // size has to clamp it at 0.
    availPhys -= 75;
}

// Uses two separate schemes: without CurCEX64 the code is only ever 0 or 2, with it the full range
// 0 to 3 is possible.
void PlanMatrixMemory(int32_t segments, bool& askEngine, int32_t& code, int32_t& availPhys) {
    const int32_t b = EngineComplexBytes();
    const double n2 = static_cast<double>(segments) * segments;
    int32_t totalPhys = 0;
    int32_t memLoad = 0;
    int32_t totalVirt = 0;
    int32_t availVirt = 0;
    int32_t totalPage = 0;
    int32_t availPage = 0;
    int32_t availExt = 0;
    if (!engineState().CurCEX64) {
        // A matrix below 1 MB is taken to fit without asking for memory figures, so availPhys
        // keeps the caller's value. That covers up to 362 segments at 8 bytes per element, or 255
        // at 16.
        if (1024.0 / b * 1024.0 > n2) {
            code = 0;
        } else {
            GetEngineMemoryInfo(availPhys, totalPhys, memLoad, totalVirt, availVirt, totalPage,
                                availPage, availExt);
            // The budget in MB is the smaller of three quarters of physical and a third of virtual
            // memory; the next line turns it into elements. With 2000 and 3000 MB it is 1000 MB,
            // or 131072000 elements of 8 bytes, enough for 11448 segments.
            const int32_t f = std::min(nearest(0.75 * availPhys), nearest(availVirt / 3.0));
            const double g = std::round(f / static_cast<double>(b) * 1048576.0);
            code = n2 > g ? 2 : 0;
        }
        askEngine = code != 0;
        return;
    }
    GetEngineMemoryInfo(availPhys, totalPhys, memLoad, totalVirt, availVirt, totalPage, availPage,
                        availExt);
    // This branch takes its own segment count for the need; the segments argument enters only
    // through n2 in the last test.
    const double s = CountCalcSegments();
    // Matrix size in MB plus 75: 10000 segments at 16 bytes give 1526 + 75 = 1601.
    const double need = std::nearbyint(s * (s / 1048576.0) * b) + 75.0;
    if (need >= totalPhys) {
        code = 3;
    } else {
        const int32_t minUnused = optionInt("x64MinUnusedRAMMB", 1024);
        const double availPct = optionPercent("x64MaxUsedAvailRAMPct", 100.0f) * 0.01;
        const double usedPct = optionPercent("x64MaxUsedRAMPct", 75.0f) * 0.01;
        // With 16000 MB in total, 8000 available and the default options, this is min(13952, 8000,
        // 6000) = 6000 and the upper limit min(14976, 12000, 8000) = 8000. A need of 7000 then
        // gives code 1, one of 9000 code 2. Where a limit is clamped to 0 nothing passes it, since
        // the need is at least 75.
        const int32_t comfortable = std::max(
            0, std::min({totalPhys - 2048, nearest(0.5 * totalPhys), nearest(0.75 * availPhys)}));
        const int32_t upper =
            std::max(0, std::min({totalPhys - minUnused, nearest(usedPct * totalPhys),
                                  nearest(availPct * availPhys)}));
        code = need <= comfortable ? 0 : (need <= upper ? 1 : 2);
    }
    // A matrix of 1 GB or more is put to the engine even when it fits comfortably, which starts at
    // 8192 segments with 16-byte elements.
    askEngine = code > 0 || n2 / 1048576.0 * b >= 1024.0;
}

// Both results are cleared first and set only after a complete answer has been read. Every early
// return therefore reports a failed probe, which PlanRunMemory treats as no segments in core.
void ProbeMatrixAlloc(int32_t segments, int32_t& allocResult, bool& allocated) {
    allocResult = 0;
    allocated = false;
    const int32_t s = CountCalcSegments();
    const auto [availPhys, totalPhys, availVirt] = engineMemory();
    const double x = std::max(0, std::min(availPhys, availVirt));
    // Side of the largest square matrix that fits in x MB: 1000 MB at 8 bytes per element gives
    // about 11449 segments.
    const int32_t d = nearest(std::sqrt(x / EngineComplexBytes() * 1048576.0));
    int32_t n = segments;
    int32_t blocks = 0;
    if (d < n) {
        blocks = CalcMatrixBlocks(d, s);
        // If the library call fails, r stays 0 and the request goes out with no in-core segments.
        int32_t r = 0;
        try {
            r = qxwf17Lib().FORflngOptIRESRVSegs(blocks, s);
        } catch (const VBError& e) {
            LogLine(QStringLiteral("*** Error %1 in ProbeMatrixAlloc: ").arg(e.number()) +
                    e.description());
        }
        n = std::min(d, r);
    }
    // This resets the shared record, so it has to come before the answer is read into it.
    const MatrixAllocRecord rec = BuildEngineFlags(false, true);
    const QString path = startValues().engineWorkFolder + QLatin1String(EngineQueryFileName);
    // Request and answer share one name: only the program's own earlier one makes room.
    if (QString why; !RemoveOwnFile(OwnRoad::MemoryPlanAnswer, path, &why)) {
        MsgBox(QStringLiteral("The engine could not be asked how much of the matrix fits in "
                              "memory: ") +
                   path + QStringLiteral(" is in the way (") + why +
                   QStringLiteral(") and was left as it is. The run plans its matrix without "
                                  "the engine's answer."),
               mb::Exclamation, QString());
        return;
    }
    {
        // The fields have no tags, so their order and number are the format: twelve 32-bit
        // integers, then the allocation record.
        BinaryWriter out;
        out.putInt32(s);
        out.putInt32(n);
        for (int i = 0; i < 9; ++i) {
            out.putInt32(0);
        }
        out.putInt32(blocks);
        putMatrixAllocRecord(out, rec);
        if (!ReplaceFileUnsynced(path, out.bytes())) {
            return;
        }
        // Recording the file lets RemoveOwnFile recognise it as the program's own on the next
        // probe, for instance after a timeout has left it behind.
        RecordOwnFile(path);
    }
    const QString exe = startValues().engineFolder +
                        engineTableText(engineState().CurCEType, enginecol::ProgramFile);
    int32_t handle = 0;
    int32_t lastError = 0;
    int32_t timeoutCode = 0;
    ProcessRunner::StartProcess(exe, matrixProbeArgs(), handle, true, true,
                                startValues().engineWorkFolder, g_probeLimitMs, g_probeLimitMs, 0,
                                lastError, timeoutCode, false);
    if (timeoutCode != 0) {
        LogLine(QStringLiteral("**CM Alloc Timeout = %1").arg(timeoutCode));
        allocResult = 0;
        return;
    }
    if (handle == 0) {
        return;
    }
    // The engine's answer took the place of the program's request.
    RecordOwnFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // The engine answers with the allocation record alone.
    const QByteArray bytes = file.read(MatrixAllocRecord::kDiskSize);
    file.close();
    RemoveOwnFile(OwnRoad::MemoryPlanAnswer, path);
    // A truncated answer is dropped before decoding, so the shared record keeps the flags set by
    // BuildEngineFlags.
    if (bytes.size() < MatrixAllocRecord::kDiskSize) {
        return;
    }
    BinaryReader in(bytes);
    try {
        g_alloc = getMatrixAllocRecord(in);
    } catch (const VBError&) {
        return;
    }
    // Success depends on the result being non-zero alone; an error type in the answer is logged
    // but does not change it.
    allocResult = g_alloc.AllocResult;
    allocated = allocResult != 0;
    if (g_alloc.AllocErrType != 0) {
        LogLine(QStringLiteral("***CM Alloc ET = %1").arg(g_alloc.AllocErrType));
        LogLine(QStringLiteral("   CM Alloc EN = %1").arg(g_alloc.AllocErrNumber));
    }
}

bool EngineMatrixFits(int32_t& neededMB, int32_t& availableMB) {
    neededMB = 0;
    availableMB = 0;
    if (!CEHasCapability(capOwnNEC2) || CEHasCapability(capExternal)) {
        return true;
    }
    const double s = CountCalcSegments();
    // The cap at INT32_MAX is applied while the figure is still a double, so a huge segment count
    // cannot overflow the conversion.
    neededMB = nearest(std::min(s * s * kSolverComplexBytes / 1048576.0, double(INT32_MAX)));
    const auto [availPhys, totalPhys, availVirt] = engineMemory();
    // The engine itself leaves a quarter of the free memory to nec2c's other tables and to the
    // rest of the machine.
    availableMB = std::max(0, nearest(0.75 * std::min(availPhys, availVirt)));
    return neededMB <= availableMB;
}

EngineMemory engineMemory() {
    EngineMemory m;
    int32_t memLoad = 0;
    int32_t totalVirt = 0;
    int32_t totalPage = 0;
    int32_t availPage = 0;
    int32_t availExt = 0;
    GetEngineMemoryInfo(m.availPhys, m.totalPhys, memLoad, totalVirt, m.availVirt, totalPage,
                        availPage, availExt);
    return m;
}

int32_t PlanRunMemory(bool& askEngine) {
    const int32_t s = CountCalcSegments();
    askEngine = false;
    int32_t neededMB = 0;
    int32_t availableMB = 0;
    // External engines and matrices that do not fit both return the full segment count with
    // OutOfCore false, and the engine is not started.
    if (CEHasCapability(capExternal) || !EngineMatrixFits(neededMB, availableMB)) {
        runDriverState().OutOfCore = false;
        return s;
    }
    int32_t code = 0;
    int32_t availPhys = 0;
    PlanMatrixMemory(s, askEngine, code, availPhys);
    // Without a probe the whole matrix is planned in memory. With one, an answer of 8000 for 10000
    // segments returns 8000 and sets OutOfCore; a failed probe returns 0, which also means out of
    // core.
    int32_t inCore = s;
    if (askEngine) {
        int32_t r = 0;
        bool ok = false;
        ProbeMatrixAlloc(s, r, ok);
        inCore = ok ? r : 0;
    }
    runDriverState().OutOfCore = inCore < s;
    return inCore;
}

int32_t CalcIRNGF() {
    const Description& d = curDesc();
    const int32_t wireSegs = SumWireSegs(d.DescRecord.NWires, d.WireSegs);
    const int32_t engineSegs = CountCalcSegments();
    // A failing library call is logged and gives 0 instead of stopping the run.
    try {
        return qxwf17Lib().FORflngIRNGF(wireSegs, engineSegs);
    } catch (const VBError& e) {
        LogLine(QStringLiteral("*** Error %1 in CalcIRNGF: ").arg(e.number()) + e.description());
        return 0;
    }
}

void RunFBlockSub(int32_t engineSegs, int32_t inCoreSegs, int32_t zero, bool& needsDisk,
                  int32_t& blocks, int32_t& out2, int32_t& out3, double& blockElements) {
    int32_t status = 0;
    blocks = 0;
    out2 = 0;
    out3 = 0;
    blockElements = 0;
    try {
        qxwf17Lib().FORFblock_sub(engineSegs, inCoreSegs, zero, status, blocks, out2, out3,
                                  blockElements);
    } catch (const VBError& e) {
        LogLine(QStringLiteral("*** Error %1 in RunFBlockSub: ").arg(e.number()) + e.description());
        // The failed call may have written some of its outputs already, so they are cleared again;
        // status 0 makes needsDisk false.
        status = 0;
        blocks = 0;
        blockElements = 0;
    }
    needsDisk = status == 3;
}

int32_t CalcMatrixBlocks(int32_t inCoreSegs, int32_t engineSegs) {
    int32_t blocks = 0;
    double elements = 0;
    // The two segment counts change places here: this function takes the in-core count first,
    // blockSplit the engine's count.
    blockSplit(engineSegs, inCoreSegs, blocks, elements);
    return blocks;
}

MatrixAllocRecord BuildEngineFlags(bool bit0, bool bit4) {
    // Has to be read before the record is reset on the next line, or it would be true on every
    // call.
    const bool wasZero = g_alloc.MatrixFlags == 0;
    g_alloc = MatrixAllocRecord{};
    g_alloc.WSPad = optionInt("WSPad", 0);
    int32_t flags = 0;
    if (bit0) {
        flags |= 1;
    }
    flags |= engineState().CurCEX64 ? 2 : 6;
    if (optionTrue("WriteCMADiag")) {
        flags |= 8;
    }
    // Bit 1 is set in every word built here, so a later call finds a non-zero word unless an
    // engine answer brought back 0. With CurCEX64 set and no other options, a first call with bit4
    // gives 18 and the next one 2.
    if (bit4 && wasZero) {
        flags |= 16;
    }
    g_alloc.MatrixFlags = flags;
    return g_alloc;
}

int32_t EstimateEngineMemory(int32_t inCoreSegs, bool outOfCore, EngineMemoryEstimate& e) {
    const Description& d = curDesc();
    const DescRec& rec = d.DescRecord;
    e = EngineMemoryEstimate{};
    e.unitKB = CEHasCapability(capDoublePrec) ? 72 : 36;
    e.patternPoints = Count2DPatternPoints();
    int32_t nV = 0;
    int32_t nI = 0;
    int32_t nW = 0;
    int32_t nJ = 0;
    int32_t nPorts = 0;
    CountSourceKinds(rec.NSources, d.SrcType, nV, nI, nW, nJ, nPorts);
    e.networkCount = CountEngineNetworks(nI, nJ);
    const int32_t segs =
        SumWireSegs(rec.NWires, d.WireSegs) + CountVirtualSegs(d.ObjPos, rec, d.SourceKind != 1) +
        CountHostWires(nI, nJ, rec.NLoads, rec.NTLines, d.SourceKind, d.ObjPos, d.LoadConn);
    // Stays 0 for an in-core run, as does matrixKB, so the matrix then adds nothing to the memory
    // or disk figures.
    int32_t blocksKB = 0;
    if (outOfCore) {
        int32_t blocks = 0;
        double elements = 0;
        blockSplit(segs, inCoreSegs, blocks, elements);
        // Four blocks of 1000000 elements at 8 bytes make 31250 KB.
        blocksKB = nearest(elements / 1024.0 * blocks * EngineComplexBytes());
        e.matrixKB = CEHasCapability(capOwnNEC2) ? 4 * blocksKB : blocksKB;
    }
    // From here s counts sources and l loads; the segments are in segs.
    const double s = rec.NSources;
    const double l = rec.NLoads;
    if (CEHasCapability(capOwnNEC2)) {
        // The weights are bytes per item, hence the division, while matrixKB is already in KB. One
        // source, 100 segments and 361 pattern points without loads or networks give 15228 bytes,
        // about 15 KB before the matrix.
        e.memKB = nearest(
            (12 * s + 58.0 * segs + 16.0 * e.patternPoints + 2 * l + 4.0 * e.networkCount + 3640) /
                1024.0 +
            e.matrixKB);
    } else {
        // For an external engine the matrix is left out of the memory figure.
        const int32_t m = CEHasCapability(capExternal) ? 0 : e.matrixKB;
        e.memKB = nearest((968 * s + 308.0 * segs + 138.0 * e.patternPoints + 398 * l +
                           30.0 * e.networkCount + 9838) /
                              1024.0 +
                          m + e.extraKB);
        // Builds on the figure just rounded, so it must follow it: 100 segments add 37 KB plus the
        // fixed 500.
        e.memKB = nearest(0.37 * segs + e.memKB + 500);
    }
    // The step is a divisor, so 0 must be kept out. A 3D step of 5 adds 1440 KB.
    if (patternView().Is3D && d.DescRecord.Step3D > 0) {
        e.memKB = nearest(7200.0 / d.DescRecord.Step3D + e.memKB);
    }
    return std::max(e.extraKB, blocksKB);
}
