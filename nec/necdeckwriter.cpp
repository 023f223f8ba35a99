#include "nec/necdeckwriter.h"

#include "common/cp1252.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/tarvoini.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/enginerestrictions.h"
#include "model/hostwires.h"
#include "model/itemtexts.h"
#include "model/runchecks.h"
#include "model/wireconn.h"
#include "model/wireloss.h"
#include "nec/deckheader.h"
#include "nec/necdeckjob.h"
#include "nec/necdecktranslator.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"
#include "state/sdcstate.h"

#include <QFileInfo>

#include <cmath>
#include <numbers>

namespace {

NecDeckPort& standInPort() {
    static ProgramNecDeckPort port;
    return port;
}

NecDeckPort*& installedPort() {
    static NecDeckPort* port = nullptr;
    return port;
}

QString intText(int64_t n) {
    return QString::number(n);
}

// A real value as a coordinate or radius of a GW card: fitted into width characters.
QString geomNumber(float value, int width) {
    return NecDeckTranslator::FormatDeckText(FormatFitWidth(value, width, 0, true, 0), width);
}

// The run-time error number that explains why a deck cannot be created at path.
int deckOpenErrorNumber(const QString& path) {
    if (path.trimmed().isEmpty()) {
        return vberr::BadFileName;
    }
    const QFileInfo fi(path);
    // Linux refuses names above 255 bytes and paths above 4095 bytes.
    if (fi.fileName().toUtf8().size() > 255 || path.toUtf8().size() > 4095) {
        return vberr::BadFileName;
    }
    const QFileInfo folder(fi.absolutePath());
    if (!folder.exists() || !folder.isDir()) {
        return vberr::PathNotFound;
    }
    if (fi.isDir()) {
        return vberr::PathFileAccess;
    }
    if (!folder.isWritable() || (fi.exists() && !fi.isWritable())) {
        return vberr::PermissionDenied;
    }
    return vberr::PathFileAccess;
}

void reportDeckFailure(const NecDeckJob& job, bool atOpen, int errNo, const QString& errText) {
    // The engine deck is named by its folder and deck name; an export by the file chosen.
    const QString name =
        job.mode == deckmode::Engine ? job.necFileFolder + job.curDeckName.trimmed() : job.fileName;
    const QString what = job.mode == deckmode::Engine
                             ? QStringLiteral(" calculating engine input file ")
                             : QStringLiteral(" NEC file ");
    QString text = (atOpen ? QStringLiteral("Unable to open") : QStringLiteral("Unable to write")) +
                   what + name + QStringLiteral(" due to ") + ErrTextQuoted(errNo, errText, false) +
                   QStringLiteral(".");
    if (atOpen && job.external && job.mode == deckmode::Engine) {
        text += QStringLiteral("\n\nThis is due to the location of the ") +
                QStringLiteral("external NEC program so it must be moved. Suggested location:") +
                QStringLiteral("\n\n") + job.outputFolder + QStringLiteral(".");
    }
    LogLine(QStringLiteral("** ") + text);
    MsgBox(text, mb::OKOnly | mb::Exclamation, QStringLiteral("NEC Input File Error"));
}

}  // namespace

// ---- State and port ----

NecDeckState& necDeckState() {
    static NecDeckState state;
    return state;
}

void resetNecDeckState() {
    necDeckState() = NecDeckState{};
}

void CopySDCWires(VArray<float, 3>& ends, VArray<float, 1>& dia) {
    const Description& d = curDesc();
    const int32_t n = d.DescRecord.NWires;
    if (sdcState().SDCWireDia.isAllocated() && sdcState().SDCWireEnds.isAllocated() &&
        sdcState().SDCWireDia.UBound(1) >= n && sdcState().SDCWireEnds.UBound(3) >= n) {
        ends = sdcState().SDCWireEnds;
        dia = sdcState().SDCWireDia;
    } else {
        ends = d.WireEnds;
        dia = d.WireDia;
    }
}

void ProgramNecDeckPort::ApplySteppedDiaCorrection(const Description& d, VArray<float, 3>& ends,
                                                   VArray<float, 1>& dia) {
    // The correction's working copies also move the corrected wires' ends; they belong to the
    // current description only.
    if (&d == &curDesc()) {
        CopySDCWires(ends, dia);
    } else {
        ends = d.WireEnds;
        dia = d.WireDia;
    }
    const CalcState& cs = calcState();
    const int n = d.DescRecord.NWires;
    for (int w = 1; w <= n && w < static_cast<int>(cs.SDCGroup.size()); ++w) {
        if (cs.SDCGroup[static_cast<size_t>(w)] > 0 && w < static_cast<int>(cs.SDCDia.size())) {
            dia(w) = cs.SDCDia[static_cast<size_t>(w)];
        }
    }
}

bool ProgramNecDeckPort::NECRadialGndInUse(const Description& d) {
    return ::NECRadialGndInUse(
        d.DescRecord, GetSpecialOptionOf(QStringLiteral("NECRadials"))
                                  .toText()
                                  .trimmed()
                                  .compare(QStringLiteral("ON"), Qt::CaseInsensitive) == 0 &&
                          !NoSecondMediumAllowed());
}

bool ProgramNecDeckPort::NoSecondMediumAllowed() {
    return (GetEngineRestrictions(-1, QString(), QString())& restrict ::SecondMedium) != 0;
}

NecDeckPort& necDeckPort() {
    NecDeckPort* p = installedPort();
    return p ? *p : standInPort();
}

void setNecDeckPort(NecDeckPort* port) {
    installedPort() = port;
}

int32_t CMTextWidthFromOption() {
    const VVariant v = GetSpecialOptionOf(QStringLiteral("MaxCMWidth"));
    const int32_t w = v.isNumeric() ? static_cast<int32_t>(v.toDouble()) : 75;
    return MaxLng(w, 33) - 3;
}

QString GetNecFileFolder() {
    const int engine = engineState().CurCEType;
    if (engine == cetype::ExtNEC42) {
        return AddTrailingBackslash(GetFolderOfPath(cfg().ExtNEC4FileSpec));
    }
    if (engine == cetype::ExtNEC5) {
        return AddTrailingBackslash(GetFolderOfPath(cfg().ExtNEC5FileSpec));
    }
    const QString& folder = necDeckState().NecOutputFolder;
    return folder.isEmpty() ? AddTrailingBackslash(cfg().OF7Path) : folder;
}

void WriteNecFile(const QString& fileName, int mode, bool sdcFirst, const QString& notesFile,
                  bool dblPrecision, int32_t& status) {
    NecDeckState& st = necDeckState();
    Description& d = curDesc();
    const EngineState& es = engineState();
    const NearFieldState& nf = nearFieldState();

    NecDeckJob job;
    job.d = &d;
    job.fileName = fileName;
    job.mode = mode;
    job.sdcFirst = sdcFirst;
    job.notesFile = notesFile;
    job.dblPrecision = dblPrecision;
    job.runDouble = mode != deckmode::Engine && CEHasCapability(capDoublePrec, -1);
    job.pc = GetPhysConstants();
    job.engineType = es.CurCEType;
    job.nec4 = es.CurCEIsNEC4;
    job.nec5 = es.CurCEIsNEC5;
    job.external = CEHasCapability(capExternal, -1);
    const int32_t kernel = calcState().ExtKernelFlag;
    job.extendedKernel = !job.nec4 && !job.nec5 && (kernel == 1 || kernel == -1);
    job.freqMHz = calcState().CurFreqMHz;
    job.virtSegLoadR = calcState().VirtSegLoadR;
    job.wavelength = d.Wavelength;
    // A saved deck is stamped when it is saved, with the program's name: that marks it as ours.
    job.runStamp = mode == deckmode::Engine ? st.RunStamp : ProgramStamp();
    job.curDeckName = st.CurDeckName;
    job.outputFolder =
        st.NecOutputFolder.isEmpty() ? AddTrailingBackslash(cfg().OF7Path) : st.NecOutputFolder;
    job.necFileFolder = GetNecFileFolder();
    job.cmTextWidth = st.CMTextWidth;
    job.gndCondLimit = st.GndCondLimit;
    job.is3D = patternView().Is3D;
    job.activeStep = patternView().ActiveStep;
    job.showCharge = st.ShowChargeDensityOn;
    job.wireLossRow = wireLossState().CurWireLossRow;
    job.ownLossWires = wireLossState().OwnLossWires;
    const VVariant gn = GetSpecialOptionOf(QStringLiteral("GNFile"));
    job.gnFile = gn.isEmpty() || gn.isNull() ? QString() : gn.toText();
    const VVariant maxNF = GetSpecialOptionOf(QStringLiteral("MaxNFSteps"));
    job.maxNFSteps = maxNF.isNumeric() ? static_cast<int32_t>(maxNF.toDouble()) : 100000;
    // The field the pending run asks for, as the run driver set it for this run.
    job.runFieldType = calcResults().CalcSettings.PatternRequest;
    job.nfSetup = nf.setup;
    job.nfRange = nf.NFRange;
    job.nfLineRange = nf.NFLineRange;
    // Always the numbers in use now, so that the ranks on the virtual-segment wire are right.
    GetVirtualSegArray(d.ObjPos, d.DescRecord, job.virtualSegList, job.virtualSegListCount,
                       d.SourceKind != 1);
    job.noSecondMedium = necDeckPort().NoSecondMediumAllowed();
    job.necRadialInUse = necDeckPort().NECRadialGndInUse(d);
    if (sdcFirst) {
        necDeckPort().ApplySteppedDiaCorrection(d, st.SDCWireEnds, st.SDCWireDia);
        job.sdcEnds = st.SDCWireEnds;
        job.sdcDia = st.SDCWireDia;
    }

    NecDeckTranslator::WriteNecDeck(job);

    st.DeckHasEXCards = job.deckHasEXCards;
    if (mode == deckmode::Engine) {
        // A value left from an earlier NEC-5 run would pair loads with the wrong sources.
        if (job.loadRecordSized) {
            st.LoadRecordSrcNo = job.loadRecordSrcNo;
        } else {
            st.LoadRecordSrcNo.Erase();
        }
    }
    if (job.nfCountsSet) {
        st.NFPointCounts = job.nfPointCounts;
    }
    if (job.layoutPlotTypeSet) {
        patternLayout().PlotTypeLetter = job.layoutPlotType;
    }
    status = job.status;
}

// ---- The deck ----

void NecDeckTranslator::WriteNecDeck(NecDeckJob& job) {
    job.status = 0;
    job.deckHasEXCards = false;
    job.lines.clear();
    try {
        PrepareNecDeck(job);
        if (job.fileName.trimmed().isEmpty()) {
            job.status = deckOpenErrorNumber(job.fileName);
            reportDeckFailure(job, true, job.status, vbErrorText(job.status));
            return;
        }
        BuildNecDeckLines(job);
    } catch (const VBError& e) {
        // A value no card can carry (an overflow, a table too short): no deck rather than a
        // wrong one, and an existing file stays as it was.
        job.status = e.number();
        job.deckHasEXCards = false;
        job.nfCountsSet = false;
        job.layoutPlotTypeSet = false;
        reportDeckFailure(job, false, e.number(),
                          e.description().isEmpty() ? vbErrorText(e.number()) : e.description());
        return;
    }
    // One code page for the whole deck: UTF-8 when a title or note holds a character that
    // Windows-1252 has not, so that it reads back as it was.
    QString text;
    for (const QString& line : std::as_const(job.lines)) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    const QByteArray bytes = toCp1252OrUtf8(text);
    // Written beside the deck under a name on the record of the program's files, so that what a
    // kill leaves there is taken away, and renamed over it. A link by the deck's name is refused,
    // not replaced: the deck would no longer be where it leads.
    QString why;
    if (QFileInfo(job.fileName).isSymLink()) {
        why = QStringLiteral("The name is a symbolic link");
    } else if (SaveWholeFile(job.fileName, bytes, &why)) {
        return;
    }
    // The old deck, if any, is still there: it is replaced only on success.
    int n = deckOpenErrorNumber(job.fileName);
    const bool atOpen = n != vberr::PathFileAccess;
    if (!atOpen) {
        n = vberr::DeviceIO;
    }
    job.status = n;
    job.deckHasEXCards = false;
    job.nfCountsSet = false;
    job.layoutPlotTypeSet = false;
    reportDeckFailure(job, atOpen, n, atOpen || why.isEmpty() ? vbErrorText(n) : why);
}

void NecDeckTranslator::PrepareNecDeck(NecDeckJob& job) {
    Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    const QString ground = rec.GroundLetter.text();
    const QString analysis = rec.AnalysisLetter.text();

    switch (job.mode) {
        case deckmode::Engine:
            job.fieldKind = job.runFieldType;
            break;
        case deckmode::ExportNear:
            job.fieldKind = 2;
            break;
        default:
            job.fieldKind = 1;
            break;
    }

    int32_t nPorts = 0;
    CountSourceKinds(rec.NSources, d.SrcType, job.nV, job.nI, job.nW, job.nJ, nPorts);

    job.recording = false;
    job.loadRecordSized = false;
    if (job.nec5 && job.mode == deckmode::Engine && rec.NLoads > 0) {
        job.loadRecordSrcNo.ReDim(1, rec.NLoads);
        job.loadRecordSized = true;
        job.recording = AssignRecordingSources(job, d.SourceKind == 1) > 0;
    }

    job.hostCount =
        CountHostWires(job.nI, job.nJ, rec.NLoads, rec.NTLines, d.SourceKind, d.ObjPos, d.LoadConn);
    // The virtual segments the items stand on now: the record's count is only what the last
    // file held, and an item put on a new one since would land on a real segment.
    job.virtCount = job.virtualSegListCount;
    const int32_t nWires = rec.NWires;
    job.virtTag = job.virtCount > 0 ? nWires + 1 : 0;
    job.hostTag = job.hostCount > 0 ? nWires + (job.virtCount > 0 ? 2 : 1) : 0;

    SetVirtSegTags(job);

    QString g = QStringLiteral("0");
    if (ground != QLatin1String("F")) {
        g = QStringLiteral("1");
        VArray<int32_t, 1> codes;
        for (int w = 1; w <= nWires; ++w) {
            CheckWireGndConn(d, w, codes);
            if (codes(1) < 0 || codes(2) < 0 || (codes(1) == 0 && codes(2) == 0)) {
                g = QStringLiteral("-1");
                break;
            }
        }
    }
    job.geFlag = QStringLiteral("GE ") + g;
    if (job.mode == deckmode::Engine && (job.nec4 || job.nec5)) {
        job.geFlag += QStringLiteral(",-1");
    }

    const bool extNec4Mininec = job.engineType == cetype::ExtNEC42 &&
                                ground == QLatin1String("R") && analysis == QLatin1String("M");
    job.radials =
        job.necRadialInUse && job.fieldKind != 2 && !job.nec5 && !extNec4Mininec ? rec.NRadials : 0;
}

void NecDeckTranslator::SetVirtSegTags(NecDeckJob& job) {
    Description& d = *job.d;
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        if (t == objtype::Source && d.SourceKind == 1) {
            continue;
        }
        const int count = ObjectCount(t, d.DescRecord);
        const int ends = ObjectEndCount(t, false);
        for (int j = 1; j <= count; ++j) {
            for (int e = 1; e <= ends; ++e) {
                const float wire = d.ObjPos(t, objfield::Wire, e, j);
                if (wire >= 0.0f) {
                    continue;
                }
                int32_t pos = 0;
                bool found = false;
                if (job.virtualSegListCount > 0) {
                    FindInSortedList(static_cast<int32_t>(-wire), job.virtualSegList, pos, found);
                }
                d.ObjPos(t, objfield::UsedWire, e, j) = static_cast<float>(job.virtTag);
                d.ObjPos(t, objfield::WireSeg, e, j) = static_cast<float>(found ? pos : 0);
            }
        }
    }
}

void NecDeckTranslator::BuildNecDeckLines(NecDeckJob& job) {
    Description& d = *job.d;
    WriteDeckHeader(job);                                 // 1-11
    WriteWireCards(job);                                  // 12
    WriteFarWire(job, job.virtTag, job.virtCount, 1.0f);  // 13
    WriteFarWire(job, job.hostTag, job.hostCount, 0.0f);
    job.lines << job.geFlag;  // 14
    if (job.extendedKernel && job.mode != deckmode::Engine) {
        job.lines << QStringLiteral("EK");
    }
    if (job.nec4) {
        WriteInsulationCards(job);  // 15
    } else if (!job.nec5 && job.mode != deckmode::Engine) {
        WriteInsulationLoads(job);
    }
    WriteSeriesLoads(job);    // 16
    WriteWireLossLoads(job);  // 17
    // 18. A saved deck opens the far-away segments as the run does; without the loads nec2c
    // joins the segments of each far-away wire into one conductor.
    WriteFarWireLoads(job, job.virtTag, job.virtSegLoadR, job.nec5, job.virtCount);
    WriteFarWireLoads(job, job.hostTag, kFarSegmentLoadR, job.nec5, job.hostCount);
    WriteFrequencyCard(job);  // 19
    WriteGroundCard(job);     // 20
    WriteExcitation(job);     // 21
    if (!job.nec4 && !job.nec5 && job.nI + job.nJ > 0 && d.SourceKind != 1) {
        WriteCurrentSourceNTs(job);  // 22
    }
    WriteLosslessLines(job);            // 23
    WriteNetworkCards(job);             // 24
    WriteFarFieldGround(job);           // 25
    WriteOutputRequests(job);           // 26, 27
    WriteNearFieldCards(job);           // 28
    job.lines << QStringLiteral("EN");  // 29
}

// ---- Comment header ----

void NecDeckTranslator::WriteDeckHeader(NecDeckJob& job) {
    const Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    QStringList& out = job.lines;
    const bool nec4or5 = job.nec4 || job.nec5;

    out << QStringLiteral("CM ") + rec.Title.text().trimmed();
    out << QStringLiteral("CM");
    out << QStringLiteral("CM ") + job.runStamp;
    // With a blank: the bare empty comment is the one before the notes.
    if (job.virtCount > 0 || job.hostCount > 0) {
        out << QStringLiteral("CM ");
    }
    if (job.virtCount > 0) {
        out << QStringLiteral("CM ! *Wire #") + intText(job.virtTag) +
                   QStringLiteral(" for virtual segments.");
    }
    if (job.hostCount > 0) {
        out << QStringLiteral("CM ! Wire #") + intText(job.hostTag) +
                   (nec4or5
                        ? QStringLiteral(" for shorted/open trans. lines and/or parallel loads.")
                        : QStringLiteral(" for I srcs, shorted/open TL, and/or parallel loads."));
    }
    if (job.mode != deckmode::Engine) {
        WriteNTComments(job);
        WriteItemComments(job);
    }

    if (!job.nec5) {
        if (rec.AnalysisLetter == QStringLiteral("M") && rec.GroundLetter == QStringLiteral("R") &&
            (job.mode != deckmode::Engine || job.external)) {
            const bool will = rec.GndWaveDist != 0.0f || job.fieldKind == 2;
            out << QStringLiteral("CM ");
            out << QStringLiteral("CM ! WARNING: MININEC-type ground ") +
                       (will ? QStringLiteral("will") : QStringLiteral("may")) +
                       QStringLiteral(" not work properly with standard");
            out << QStringLiteral("CM !          NEC-4 program") +
                       (will ? QStringLiteral(" and ground wave or near field analysis")
                             : QString()) +
                       QStringLiteral(".");
        }
    } else if (job.recording) {
        out << QStringLiteral("CM ! 1.E-10 volt sources for recording currents at load locations.");
    }

    if (job.dblPrecision && !job.external && job.mode == deckmode::Engine) {
        out << QStringLiteral("CM ");
        out << QStringLiteral("CM ! Input file data not used by calc engine for some networks.");
        out << QStringLiteral("CM ! Separately supplied double precision data used instead.");
    }

    if (job.mode != deckmode::Engine && !job.notesFile.isEmpty()) {
        const QString notes = ReadWholeFile(job.notesFile);
        if (!notes.isEmpty()) {
            out << QStringLiteral("CM");
            const QStringList pieces = SplitCommentLines(notes, job.cmTextWidth);
            for (const QString& piece : pieces) {
                out << QStringLiteral("CM ") + piece;
            }
        }
    }
    out << QStringLiteral("CE");
}

void NecDeckTranslator::WriteNTComments(NecDeckJob& job) {
    const Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    int32_t nPar = 0;
    int32_t nOther = 0;
    CountParLoads(rec.NLoads, d.LoadConn, nPar, nOther);
    int32_t nLossy = 0;
    for (int j = 1; j <= rec.NTLines; ++j) {
        if (d.TLData(4, j) > 0.0f) {
            ++nLossy;
        }
    }
    const int32_t nCur = job.nec4 || job.nec5 ? 0 : job.nI + 2 * job.nJ;
    // In the order of DeckNtStandIns, which the import reads them by.
    const int32_t counts[] = {nCur, nPar, nLossy, ObjectCount(objtype::Xfmr, rec),
                              ObjectCount(objtype::LNet, rec)};
    int32_t p = 0;
    for (qsizetype i = 0; i < DeckNtStandIns().size(); ++i) {
        const int32_t n = counts[i];
        const QString& name = DeckNtStandIns()[i];
        if (n == 1) {
            job.lines << QStringLiteral("CM ! NT #") + intText(p + 1) +
                             QStringLiteral(" is Tarvo ") + name;
        } else if (n > 1) {
            job.lines << QStringLiteral("CM ! NT #") + intText(p + 1) + QStringLiteral("-") +
                             intText(p + n) + QStringLiteral(" are Tarvo ") + name +
                             QStringLiteral("s");
        }
        p += n > 0 ? n : 0;
    }
    // Their Y parameters are those of the deck's frequency: nec2c reads nothing else.
    if (nLossy + ObjectCount(objtype::Xfmr, rec) + ObjectCount(objtype::LNet, rec) > 0) {
        job.lines << QStringLiteral(
                         "CM ! Y parameters of lossy lines, transformers and L networks "
                         "hold at ") +
                         ShortDotTextSng(job.freqMHz) + QStringLiteral(" MHz only.");
    }
    // So do the R + j X of trap and Laplace loads, parallel loads and an R given at a frequency.
    bool oneFreqLoads = false;
    for (int j = 1; j <= rec.NLoads; ++j) {
        oneFreqLoads = oneFreqLoads || d.LoadConn(j) == QLatin1String("P") ||
                       rec.LoadTypeLetter == QStringLiteral("L") ||
                       (rec.LoadTypeLetter == QStringLiteral("R") &&
                        (d.LoadRLCType(j) == QLatin1String("T") || d.LoadRLC(4, j) != 0.0f));
    }
    if (oneFreqLoads) {
        job.lines << QStringLiteral(
                         "CM ! Trap, Laplace and parallel loads and R at a given "
                         "frequency hold at ") +
                         ShortDotTextSng(job.freqMHz) + QStringLiteral(" MHz only.");
    }
    // So does an insulation's loss, which its loss tangent makes grow with frequency.
    if (!job.nec4 && !job.nec5 && InsulationLossWires(d) > 0) {
        job.lines << QStringLiteral("CM ! Insulation loss (LD 2 R) holds at ") +
                         ShortDotTextSng(job.freqMHz) + QStringLiteral(" MHz only.");
    }
    // A saved deck keeps the described wires; the program's run takes the corrected ones.
    if (job.mode != deckmode::Engine && !job.sdcFirst && SteppedWiresUncorrected(d)) {
        job.lines << QStringLiteral(
            "CM ! Stepped diameters uncorrected: nec2c's numbers differ from Tarvo's.");
    }
    // nec2c reads no permeability on LD 5: such a wire's loss is not the program's there.
    if (!job.nec4 && !job.nec5 && PermeableLossWires(d) > 0) {
        job.lines << QStringLiteral(
            "CM ! LD 5 mu r is not read by NEC-2: permeable wire loss "
            "differs.");
    }
}

void NecDeckTranslator::WriteItemComments(NecDeckJob& job) {
    const Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    auto item = [&](DeckItem kind, int i, int branch, const QStringList& values) {
        job.lines << QStringLiteral("CM ") + DeckItemLine(kind, i, branch, values);
    };
    auto v = [](float x) { return ExactDotText(x); };
    // A letter the item leaves empty still holds its place among the values.
    auto letterOrDash = [](const QString& l) { return l.isEmpty() ? QStringLiteral("-") : l; };
    for (int j = 1; j <= rec.NTLines; ++j) {
        item(DeckItem::Line, j, 0,
             {v(d.TLData(1, j)), v(d.TLData(2, j)), v(d.TLData(3, j)), v(d.TLData(4, j)),
              v(d.TLData(5, j)), intText(GetStubEndCode(j, 1, d.ObjPos)),
              intText(GetStubEndCode(j, 2, d.ObjPos))});
    }
    for (int j = 1; j <= ObjectCount(objtype::Xfmr, rec); ++j) {
        item(DeckItem::Transformer, j, 0, {v(d.XfmrData(1, j)), v(d.XfmrData(2, j))});
    }
    for (int j = 1; j <= ObjectCount(objtype::LNet, rec); ++j) {
        item(DeckItem::LNetwork, j, 0,
             {rec.LNetTypeLetter.text(), v(d.LNetZ(1, j).R), v(d.LNetZ(1, j).X), v(d.LNetZ(2, j).R),
              v(d.LNetZ(2, j).X), letterOrDash(d.LNetRLCType(1, j)),
              letterOrDash(d.LNetRLCType(2, j))});
        for (int b = 1; b <= 2; ++b) {
            item(DeckItem::LNetwork, j, b,
                 {v(d.LNetRLC(b, 1, j)), v(d.LNetRLC(b, 2, j)), v(d.LNetRLC(b, 3, j)),
                  v(d.LNetRLC(b, 4, j))});
        }
    }
    if (d.SourceKind != 1) {
        // Counted, so that a split source whose line is gone is missed.
        int32_t nSplit = 0;
        for (int j = 1; j <= rec.NSources; ++j) {
            nSplit += d.SrcType(j) == QLatin1String("W") || d.SrcType(j) == QLatin1String("J");
        }
        if (nSplit > 0) {
            job.lines << QStringLiteral("CM ! ") + intText(nSplit) +
                             (nSplit == 1 ? QStringLiteral(" Tarvo split source, each as two EX "
                                                           "cards.")
                                          : QStringLiteral(" Tarvo split sources, each as two EX "
                                                           "cards."));
        }
        for (int j = 1; j <= rec.NSources; ++j) {
            if (d.SrcType(j) == QLatin1String("W") || d.SrcType(j) == QLatin1String("J")) {
                item(DeckItem::SplitSource, j, 0,
                     {d.SrcType(j), v(d.SrcValue(j).Amp), v(d.SrcValue(j).Phase),
                      v(d.ObjPos(objtype::Source, objfield::PosPct, 1, j))});
            }
        }
    }
    // Loads: parallel ones are networks and every value form goes in at this frequency; the
    // deck also puts the series loads first.
    for (int j = 1; j <= rec.NLoads; ++j) {
        item(
            DeckItem::Load, j, 0,
            {rec.LoadTypeLetter.text(), letterOrDash(d.LoadConn(j)), letterOrDash(d.LoadRLCType(j)),
             v(d.LoadRLC(1, j)), v(d.LoadRLC(2, j)), v(d.LoadRLC(3, j)), v(d.LoadRLC(4, j))});
        if (rec.LoadTypeLetter == QStringLiteral("L")) {
            for (int p = 1; p <= 2; ++p) {
                QStringList coeffs;
                for (int s = 0; s <= 5; ++s) {
                    coeffs << v(d.LoadLaplace(p, s, j));
                }
                item(DeckItem::Load, j, p, coeffs);
            }
        }
    }
    // A network's orientation goes into the sign of its Y12.
    for (int j = 1; j <= ObjectCount(objtype::Net, rec); ++j) {
        if (d.NetY(7, j) != 1.0f) {
            item(DeckItem::NetOrientation, j, 0, {v(d.NetY(7, j))});
        }
    }
    if (!job.nec4) {
        for (int w = 1; w <= rec.NWires; ++w) {
            if (d.WireInsul(2, w) > 0.0f) {
                item(DeckItem::Insulation, w, 0,
                     {v(d.WireInsul(1, w)), v(d.WireInsul(2, w)), v(d.WireInsul(3, w))});
            }
        }
    }
}

namespace {

// nec2c stops at a line of more than 133 bytes (its comment card included): so much of a piece
// follows "CM ". Counted in UTF-8, which a deck of letters Windows-1252 lacks is written in.
inline constexpr qsizetype kCommentBytes = 130;

// A word cut inside: the piece ends in two blanks, which the import takes away as it joins the
// word again. A piece cut at a blank ends in that one blank.
const QString kWordCut = QStringLiteral("  ");

// The characters of piece, whole, within bytes of UTF-8; blankCut: after the last blank among
// them (0 none).
qsizetype fittingChars(const QString& piece, qsizetype bytes, qsizetype& blankCut) {
    qsizetype used = 0;
    qsizetype fits = 0;
    blankCut = 0;
    while (fits < piece.size()) {
        const qsizetype n = piece[fits].isHighSurrogate() && fits + 1 < piece.size() ? 2 : 1;
        used += piece.mid(fits, n).toUtf8().size();
        if (used > bytes) {
            break;
        }
        fits += n;
        if (piece[fits - 1] == QLatin1Char(' ')) {
            blankCut = fits;
        }
    }
    return fits;
}

// Where a piece is cut after the blank at blank: after the first of the blanks that run up to
// it, so that the piece ends in one blank and the others begin the next piece.
qsizetype afterOneBlank(const QString& text, qsizetype blank) {
    while (blank > 0 && text[blank - 1] == QLatin1Char(' ')) {
        --blank;
    }
    return blank + 1;
}

// A piece cut where nec2c would stop reading it: at its last blank within the limit, which the
// piece keeps so that the import joins it again, or else (a word that long) inside the word.
void appendFitted(QString piece, QStringList& pieces) {
    while (piece.toUtf8().size() > kCommentBytes) {
        qsizetype blankCut = 0;
        fittingChars(piece, kCommentBytes, blankCut);
        if (blankCut > 0) {
            const qsizetype cut = afterOneBlank(piece, blankCut - 1);
            pieces << piece.left(cut);
            piece.remove(0, cut);
            continue;
        }
        const qsizetype cut =
            std::max<qsizetype>(fittingChars(piece, kCommentBytes - kWordCut.size(), blankCut), 1);
        pieces << piece.left(cut) + kWordCut;
        piece.remove(0, cut);
    }
    pieces << piece;
}

}  // namespace

// Each line of the notes is a piece; a line longer than width is cut at the first blank past
// width + 1 characters, so that words are never cut, and the piece keeps that blank: the import
// knows by it that the line goes on. Blanks at a line's end would read as such a cut and go.
// A piece longer than nec2c reads is cut shorter, inside a word that long with the two blanks
// that tell the import to join the word again.
QStringList NecDeckTranslator::SplitCommentLines(const QString& text, int width) {
    QStringList pieces;
    QString all = text;
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = all.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    for (QString rest : std::as_const(lines)) {
        while (!rest.isEmpty() &&
               (rest.back() == QLatin1Char(' ') || rest.back() == QLatin1Char('\t'))) {
            rest.chop(1);
        }
        while (rest.size() > width) {
            const qsizetype blank = rest.indexOf(QLatin1Char(' '), width + 1);
            if (blank < 0) {
                break;
            }
            const qsizetype cut = afterOneBlank(rest, blank);
            appendFitted(rest.left(cut), pieces);
            rest.remove(0, cut);
        }
        appendFitted(rest, pieces);
    }
    return pieces;
}

// ---- Geometry ----

void NecDeckTranslator::WriteWireCards(NecDeckJob& job) {
    const Description& d = *job.d;
    const int n = d.DescRecord.NWires;
    const VArray<float, 3>& ends = job.sdcFirst ? job.sdcEnds : d.WireEnds;
    const VArray<float, 1>& dia = job.sdcFirst ? job.sdcDia : d.WireDia;
    for (int w = 1; w <= n; ++w) {
        QString line = QStringLiteral("GW ") + intText(w) + QLatin1Char(',') +
                       intText(d.WireSegs(w)) + QLatin1Char(',');
        for (int e = 1; e <= 2; ++e) {
            for (int c = 1; c <= 3; ++c) {
                line += geomNumber(ends(c, e, w), 9) + QLatin1Char(',');
            }
        }
        line += geomNumber(dia(w) * 0.5f, 8);
        job.lines << line;
    }
}

void NecDeckTranslator::WriteFarWire(NecDeckJob& job, int32_t tag, int32_t n, float factor) {
    if (n <= 0 || tag <= 0) {
        return;
    }
    const int32_t segs = job.nec5 ? n + 1 : n;
    float end1[3];
    float end2[3];
    float dia = 0;
    float length = 0;
    float segLength = 0;
    // 100 wavelengths away, unless a wire of the description lies there (a far-away wire of an
    // opened deck that came in as a wire): then beyond every wire, so that none overlaps.
    const Description& d = *job.d;
    const float usual = 100.0f * job.wavelength;
    float reach = 0.0f;
    bool taken = false;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        for (int e = 1; e <= 2; ++e) {
            float far = 0.0f;
            for (int c = 1; c <= 3; ++c) {
                reach = std::max(reach, std::fabs(d.WireEnds(c, e, w)));
                far = std::max(far, std::fabs(d.WireEnds(c, e, w) - usual));
            }
            taken = taken || far < 3.0f * job.wavelength;
        }
    }
    DescArrayTools tools;
    tools.CalcVirtSegWire(segs, end1, end2, dia, job.wavelength, factor,
                          taken ? 2.0f * reach + usual : 0.0f, length, segLength);
    QString line =
        QStringLiteral("GW ") + intText(tag) + QLatin1Char(',') + intText(segs) + QLatin1Char(',');
    for (float v : end1) {
        line += geomNumber(v, 9) + QLatin1Char(',');
    }
    for (float v : end2) {
        line += geomNumber(v, 9) + QLatin1Char(',');
    }
    line += geomNumber(dia * 0.5f, 9);
    job.lines << line;
}

bool IsSDCOn() {
    const int32_t flag = cfg().SDCorrFlag;
    if (flag == 1) {
        return true;
    }
    if (flag == 0) {
        return CEHasCapability(capNEC2Kind);
    }
    return false;
}

SteppedChain WalkSteppedChain(const Description& d, int32_t wire, int32_t end, bool collinearOff) {
    constexpr float kCollinearTol = 0.001f;
    SteppedChain chain;
    const int32_t n = d.DescRecord.NWires;
    int32_t w = wire;
    int32_t e = end;
    while (true) {
        chain.members.emplace_back(w, e);
        const int32_t x = 3 - e;
        const int32_t nw = d.WireConn(1, x, w);
        const int32_t ne = d.WireConn(2, x, w);
        if (nw == 0 || nw == w) {
            chain.grounded = nw == w;
            break;
        }
        if (nw < 1 || nw > n || ne < 1 || ne > 2 || d.WireConn(1, ne, nw) != w ||
            d.WireConn(2, ne, nw) != x || static_cast<int32_t>(chain.members.size()) >= n) {
            chain.failure = sdcstatus::OtherWires;
            return chain;
        }
        if (!collinearOff && !WiresCollinear(d, w, nw, kCollinearTol)) {
            chain.failure = sdcstatus::NotCollinear;
            return chain;
        }
        w = nw;
        e = ne;
    }
    const size_t members = chain.members.size();
    if (members < 2) {
        chain.failure = sdcstatus::OneWire;
        return chain;
    }
    bool sameDia = true;
    for (const auto& [member, entered] : chain.members) {
        chain.length += d.WireLength(member);
        sameDia = sameDia && d.WireDia(member) == d.WireDia(chain.members[0].first);
    }
    if (sameDia) {
        chain.failure = sdcstatus::SameDiameter;
        return chain;
    }
    // A free chain is scaled about its centre: its halves must mirror each other.
    for (size_t l = 0; !chain.grounded && l < members / 2; ++l) {
        const int32_t a = chain.members[l].first;
        const int32_t b = chain.members[members - 1 - l].first;
        const float lb = d.WireLength(b);
        const float db = d.WireDia(b);
        if (lb == 0.0f || std::fabs(1.0f - d.WireLength(a) / lb) > 0.001f) {
            chain.failure = sdcstatus::AsymLengths;
        } else if (db == 0.0f || std::fabs(1.0f - d.WireDia(a) / db) > 0.01f) {
            chain.failure = sdcstatus::AsymDiameters;
        }
        if (chain.failure != 0) {
            return chain;
        }
    }
    return chain;
}

bool SteppedWiresUncorrected(const Description& d) {
    const int n = d.DescRecord.NWires;
    // Without a connection analysis there are no joins to follow, and the run corrects nothing.
    if (!IsSDCOn() || n < 2 || !d.WireConn.inBounds(3, 2, n)) {
        return false;
    }
    std::vector<bool> walked(static_cast<size_t>(n) + 1, false);
    for (int32_t w = 1; w <= n; ++w) {
        const int32_t free = d.WireConn(1, 1, w) == 0 ? 1 : d.WireConn(1, 2, w) == 0 ? 2 : 0;
        if (walked[static_cast<size_t>(w)] || free == 0) {
            continue;
        }
        const SteppedChain chain = WalkSteppedChain(d, w, free, sdcState().SDCCollinearOff);
        for (const auto& member : chain.members) {
            walked[static_cast<size_t>(member.first)] = true;
        }
        if (chain.failure == 0) {
            return true;
        }
    }
    return false;
}

QString SteppedDiameterNote(const Description& d) {
    if (!SteppedWiresUncorrected(d)) {
        return QString();
    }
    return QStringLiteral(
        "The stepped-diameter correction is on, and the program's runs take wires of different "
        "diameters joined end to end as one wire of a single diameter and adjusted length. The "
        "deck gives the wires as they are described, uncorrected: nec2c run on it gives other "
        "numbers than the program's, and the deck says so.");
}

int32_t InsulationLossWires(const Description& d) {
    int32_t n = 0;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        n += d.WireInsul(2, w) > 0.0f && d.WireInsul(1, w) > 0.0f && d.WireInsul(3, w) != 0.0f;
    }
    return n;
}

QString InsulationFrequencyNote(const Description& d, float freqMHz) {
    if (InsulationLossWires(d) == 0) {
        return QString();
    }
    return QStringLiteral(
               "NEC-2 has no insulated wire: the deck gives each insulated wire's "
               "coating as a distributed load (LD 2). Its resistance follows the loss "
               "tangent, which makes it grow with frequency: it holds at ") +
           GeneralFormSng(freqMHz, true) +
           QStringLiteral(" MHz only, the frequency the deck is saved at, and the deck says so.");
}

int32_t PermeableLossWires(const Description& d) {
    int32_t n = 0;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        const float mu = d.WireLossData(2, w);
        n += d.WireLossData(1, w) > kWireLossZero && mu > 0.0f && mu != 1.0f;
    }
    return n;
}

QString PermeabilityNote(const Description& d) {
    const int32_t n = PermeableLossWires(d);
    if (n == 0) {
        return QString();
    }
    return QStringLiteral(
               "NEC-2's LD 5 card takes a wire's conductivity alone: nec2c reads no "
               "permeability, so it gives ") +
           (n == 1 ? QStringLiteral("the wire") : QString::number(n) + QStringLiteral(" wires")) +
           QStringLiteral(
               " of a relative permeability other than 1 another loss than Tarvo "
               "does, and its numbers on this deck are not Tarvo's. The deck says so.");
}

bool NecDeckTranslator::InsulationLoad(const Description& d, int w, double freqMHz, double& r,
                                       double& l) {
    r = 0;
    l = 0;
    const double epsR = SngToDbl(d.WireInsul(1, w));
    const double thickness = SngToDbl(d.WireInsul(2, w));
    const double tanDelta = SngToDbl(d.WireInsul(3, w));
    const double a = SngToDbl(d.WireDia(w)) / 2.0;
    if (!(thickness > 0.0) || !(epsR > 0.0) || !(a > 0.0)) {
        return false;
    }
    // The coating's series impedance per metre, j omega mu0 / (2 pi) ln(b / a) (1 - 1 / eps),
    // eps the complex permittivity eps_r (1 - j tan delta): its loss grows with frequency.
    constexpr double kMu0Over2Pi = 2e-7;
    const double k = kMu0Over2Pi * std::log((a + thickness) / a);
    const double p = 1.0 / (epsR * (1.0 + tanDelta * tanDelta));
    l = k * (1.0 - p);
    r = 2.0 * std::numbers::pi * freqMHz * 1e6 * k * tanDelta * p;
    return true;
}

void NecDeckTranslator::WriteInsulationLoads(NecDeckJob& job) {
    const Description& d = *job.d;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        double r = 0;
        double l = 0;
        if (InsulationLoad(d, w, job.freqMHz, r, l)) {
            job.lines << QStringLiteral("LD 2,") + intText(w) + QStringLiteral(",1,") +
                             intText(d.WireSegs(w)) + QLatin1Char(',') +
                             FormatDeckList({r, l, 0.0});
        }
    }
}

void NecDeckTranslator::WriteInsulationCards(NecDeckJob& job) {
    const Description& d = *job.d;
    const double omegaEps0 = OmegaFromMHz(job.pc.TwoPi, job.freqMHz) * job.pc.Eps0;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        const float thickness = d.WireInsul(2, w);
        if (!(thickness > 0.0f)) {
            continue;
        }
        const float er = d.WireInsul(1, w);
        const float tanDelta = d.WireInsul(3, w);
        const double sigma = omegaEps0 * static_cast<double>(tanDelta) * static_cast<double>(er);
        const float b = d.WireDia(w) * 0.5f + thickness;
        job.lines << QStringLiteral("IS 0, ") + intText(w) + QStringLiteral(" ,0,0,") +
                         FormatDeckNumber(er) + QLatin1Char(',') + FormatDeckNumber(sigma) +
                         QLatin1Char(',') + FormatDeckNumber(b);
    }
}
