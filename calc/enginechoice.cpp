/*
 * Decides which calculating engines can be picked, keeps the flags and file names of the current
 * one, and brings the description into line with what that engine accepts. The menu state lives in
 * g_state, the current engine number in the shared engine state, and windows, paths and saving are
 * reached through a replaceable port. LoadEngineSwitches has to set the offers before
 * UpdateEngineAvailability turns them into availability. An engine change stores the new number in
 * CurCEType first and then calls SetCalcEngine with the old one. For restricted values,
 * FindRestrictedValues works out what is affected, ConfirmEngineRestrictions asks the user and
 * ApplyEngineRestrictions changes the description.
 */
#include "calc/enginechoice.h"

#include "calc/steppeddia.h"

#include "common/sessionlog.h"

#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/helperlib.h"
#include "common/programend.h"
#include "common/startvalues.h"
#include "common/tarvoini.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/enginerestrictions.h"
#include "model/itemtexts.h"
#include "model/splitsources.h"
#include "model/upkeep.h"
#include "nec/necdeckwriter.h"
#include "nec/necoutputreader.h"
#include "state/editorport.h"
#include "state/resultstate.h"

namespace {

EngineChoiceState g_state;
// Until the program installs its port: the description's own fields change, nothing is saved (a
// save counts as cancelled, so that no change goes ahead unsaved) and no window is refreshed.
class UnsetEngineChoicePort : public EngineChoicePort {
public:
    bool SaveDescriptionAs() override {
        LogLine(QStringLiteral("*** Error: no Save As is installed for the engine change"));
        return true;
    }
    // Zero is the distance that FindRestrictedValues counts as no ground wave, so the restriction
    // is met after this call.
    void TurnGroundWaveOff() override { curDesc().DescRecord.GndWaveDist = 0.0f; }
    void MMChangeComplete(int32_t) override {}
    void RefreshCCRow(int32_t) override {}
    void EnableNFTabButton(bool) override {}
    void MarkDescModified() override {}
    void UpdateCalcEngPaths() override {}
    void ShowEngineName() override {}
    void AdaptWiresWindowToEngine() override {}
};

UnsetEngineChoicePort g_defaultPort;
// Not owned here. While it is null, engineChoicePort() hands out the default port, so callers need
// no test for a missing one.
EngineChoicePort* g_port = nullptr;

const QString kCrLf = QStringLiteral("\r\n");

QString optionText(const char* key, const char* def) {
    return GetSpecialOption(QString::fromLatin1(key), VVariant(QString::fromLatin1(def)), 6, 0)
        .toText();
}

// Builds a file name of exactly 32 characters from an option. For instance numbers above 1 the
// suffix goes in front of the first dot, so that programs running side by side use different files
// and the extension survives: "QX.NEC" is split into "QX", which takes the suffix, and ".NEC".
QString fileNameOption(const char* key, const char* def) {
    QString name = optionText(key, def).left(32);
    const int32_t n = startValues().instanceNumber;
    if (n > 1) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        // A name without "." takes the suffix at its end.
        name = dot < 0 ? AddInstSuffix(name, false)
                       : AddInstSuffix(name.left(dot), false) + name.mid(dot);
        // The suffix may have pushed the name past 32 characters, and leftJustified pads but does
        // not cut.
        name = name.left(32);
    }
    // "QX.NEC" becomes 6 characters and 26 blanks; code that needs the bare name has to trim it.
    return name.leftJustified(32, QLatin1Char(' '));
}

}  // namespace

EngineChoiceState& engineChoiceState() {
    return g_state;
}

void resetEngineChoiceState() {
    g_state = EngineChoiceState{};
}

EngineChoicePort& engineChoicePort() {
    return g_port != nullptr ? *g_port : g_defaultPort;
}

// The pointer is kept, not copied, so the port must outlive its use here; null brings the default
// port back.
void setEngineChoicePort(EngineChoicePort* port) {
    g_port = port;
}

// Reads the special switches from the options and derives the offered engines from them. It leaves
// the present and available marks of the menu rows alone, so UpdateEngineAvailability has to run
// afterwards for a changed offer to take effect.
void LoadEngineSwitches() {
    static const char* const kNames[5] = {nullptr, "SinglePrecision", "RWQX1", "ReadTmp", "ReadEN"};
    g_state.SpecialSwitches = {};
    // Switches count from 1, hence the null name at index 0. A switch is on just for the word
    // ENABLE, in any letter case and with blanks around it; a missing option reads as empty and
    // leaves it off.
    for (int i = 1; i <= 4; ++i) {
        g_state.SpecialSwitches[static_cast<std::size_t>(i)] =
            optionText(kNames[i], "")
                .trimmed()
                .compare(QLatin1String("ENABLE"), Qt::CaseInsensitive) == 0;
    }
    g_state.MaxSweepSteps = 100000;
    const auto& sw = g_state.SpecialSwitches;
    // Offers left from an earlier call are cleared first, so that switching an option off also
    // withdraws its engine.
    for (auto& row : g_state.EngineMenuTable) {
        row.offered = false;
    }
    auto& t = g_state.EngineMenuTable;
    t[cetype::NEC2D].offered = true;
    t[cetype::ExtNEC42].offered = true;
    t[cetype::NEC2].offered = sw[1];
    t[cetype::NEC4D].offered = sw[5];
    t[cetype::NEC4S].offered = sw[5] && sw[1];
    t[cetype::ExtNEC5].offered = true;
    t[cetype::NEC5D].offered = false;
    g_state.RWQX1 = sw[2];
    g_state.ReadTmp = sw[3];
}

// Works out which offered engines can be used and makes sure that the current one is among them,
// or else takes defaultEngine. The fallback is stored without a test of its own, so the caller
// must pass an engine that can serve.
void UpdateEngineAvailability(int32_t count, bool& multiEngine, int32_t& current,
                              int32_t defaultEngine) {
    int n = 0;
    for (int j = 0; j < count && j < 9; ++j) {
        EngineMenuRow& row = g_state.EngineMenuTable[static_cast<std::size_t>(j)];
        row.available = false;
        if (!row.offered) {
            continue;
        }
        // Engines that are present count towards the choice of several; an external engine that is
        // not present is still available but does not count. One present engine and two such
        // external ones give n = 1, so multiEngine stays false.
        if (row.present) {
            row.available = true;
            ++n;
        } else if (CEHasCapability(capExternal, j)) {
            row.available = true;
        }
    }
    multiEngine = n > 1;
    g_state.MultiEngine = multiEngine;
    // The range test must come first, because the number is then used as an index into the nine
    // menu rows.
    if (current < 0 || current > 8 ||
        !g_state.EngineMenuTable[static_cast<std::size_t>(current)].available) {
        current = defaultEngine;
    }
    // The number is stored before the flags are set, since those are worked out for the current
    // engine.
    engineState().CurCEType = current;
    SetEngineFlagsAndFileNames();
}

// Derives everything that hangs on the current engine number and passes the file names on to the
// deck writer and the output reader. Call it after each change of CurCEType; otherwise flags and
// names still describe the former engine.
void SetEngineFlagsAndFileNames() {
    EngineState& e = engineState();
    e.CurCEIsNEC4 = CEHasCapability(capNEC4Kind);
    e.CurCEIsNEC5 = CEHasCapability(capNEC5Kind);
    e.CurCEIsNEC4or5 = e.CurCEIsNEC4 || e.CurCEIsNEC5;
    e.CurCEX64 = CEHasCapability(capX64Build);
    // Radials need the exact word ON, in capitals, and are refused while restriction bit 1 is in
    // force, the same bit that makes FindRestrictedValues drop the second ground medium.
    g_state.NECRadialsOn = optionText("NECRadials", "").trimmed() == QLatin1String("ON") &&
                           !BitIsSet(GetEngineRestrictions(-1, QString(), QString()), 1);
    g_state.EngineDeckFileName =
        e.CurCEIsNEC5 ? fileNameOption("QXNIF5", "QXN5.NEC") : fileNameOption("QXNIF", "QX.NEC");
    g_state.EngineOutFileName =
        e.CurCEIsNEC5 ? fileNameOption("QXNOF5", "NEC5.OUT") : fileNameOption("QXNOF", "NEC.OUT");
    // The deck writer, the engine's command line and the printed-output reader all take the
    // names from here, so that they always agree on the engine now in use.
    CalcSettingsRecord& s = calcResults().CalcSettings;
    s.DeckFileName = g_state.EngineDeckFileName;
    s.OutputFileName = g_state.EngineOutFileName;
    necDeckState().CurDeckName = g_state.EngineDeckFileName;
    necOutputState().NecOutputFileName = g_state.EngineOutFileName;
}

// Carries out the consequences of an engine change. The new number must already be in CurCEType,
// and previousEngine is needed to tell what differs: the NEC-5 kind, and whether wires may go
// below ground.
void SetCalcEngine(int32_t previousEngine, bool closePlots, bool refreshIfNEC5, bool force,
                   bool keepSources) {
    const int32_t engine = engineState().CurCEType;
    const bool nec5Changed =
        CEHasCapability(capNEC5Kind, engine) != CEHasCapability(capNEC5Kind, previousEngine);
    SetEngineFlagsAndFileNames();
    EngineChoicePort& port = engineChoicePort();
    // Flags and names have been renewed by now even when the engine is the same; the costlier
    // steps below are left out unless the caller forces them.
    if (engine == previousEngine && !force) {
        if (refreshIfNEC5 && engineState().CurCEIsNEC5) {
            ApplyNEC5KindChange(engine, false);
        }
        return;
    }
    port.UpdateCalcEngPaths();
    // Results of the other engine must not pass for this one's.
    MarkDescChanged(5, true);
    if (g_state.MultiEngine) {
        port.ShowEngineName();
    }
    const DescRec& rec = curDesc().DescRecord;
    if (rec.GroundLetter.text() == QLatin1String("R")) {
        port.RefreshCCRow(12);
        // The second row is refreshed just when there is a second medium.
        if (rec.NMedia > 1) {
            port.RefreshCCRow(13);
        }
    }
    if (closePlots) {
        CloseStalePlots(viewaction::Redraw, true, true);
    }
    // Whether a wire may go below ground depends on the engine kind, and so do its ground
    // connections.
    const QString ground = rec.GroundLetter.text();
    const QString analysis = rec.AnalysisLetter.text();
    bool connectionsRecomputed = false;
    // Ground and analysis are the same on both sides, so a difference can come from the engine
    // alone. Without one the ground connections still hold and are not worked out again.
    if (BelowGroundAllowed(ground, analysis, engine) !=
        BelowGroundAllowed(ground, analysis, previousEngine)) {
        RecheckGndConnections(connectionsRecomputed);
    }
    bool switched = false;
    RefreshSDCView(switched);
    // When the stepped-diameter view has switched, the list window is not refreshed again from
    // here.
    if (!switched && connectionsRecomputed && editors().isShown(QStringLiteral("G"))) {
        editors().RefreshListWindow(QStringLiteral("G"), 0);
    }
    // A forced call with an unchanged engine does not get here, so its sources keep their form.
    if (nec5Changed) {
        ApplyNEC5KindChange(engine, keepSources);
    }
    // The check comes last so that it sees the connections, sources and placements left by the
    // steps above. Its result is not needed here.
    int32_t result = 0;
    RunAutoGeomCheck(0, false, false, result, false);
}

// Converts split sources to conventional ones on the way to a NEC-5 kind engine and back again on
// the way out. With keepSources the sources stay as they are, but the placement is still redone.
void ApplyNEC5KindChange(int32_t engine, bool keepSources) {
    if (!keepSources) {
        if (CEHasCapability(capNEC5Kind, engine)) {
            int32_t result = 0;
            SplitToConventional(result, true);
        } else {
            ConventionalToSplit(true);
        }
    }
    EngineChoicePort& port = engineChoicePort();
    port.AdaptWiresWindowToEngine();
    // NEC-5 kind engines place items on segment junctions, the others on segment centres.
    PlaceAllObjects();
    // Reported after the placement, so that whoever reacts to the change finds the new positions.
    port.MMChangeComplete(-4);
}

bool NoInsulationAllowed() {
    return BitIsSet(GetEngineRestrictions(-1, QString(), QString()), 4);
}

// Compares the description, or the values passed in its place, with a restriction mask. The three
// flags tell which values really have to change, while the returned bits tell which restrictions
// were looked at. With bits 1 and 3 set (mask 10), two media and a ground wave distance of 0, it
// returns 10 with deleteSecondMedium true and groundWaveOff false.
int32_t FindRestrictedValues(int32_t mask, int32_t engine, float groundWaveDistance,
                             int32_t mediaCount, const VArray<float, 2>* insulation,
                             bool& groundWaveOff, bool& deleteSecondMedium, bool& clearInsulation) {
    groundWaveOff = false;
    deleteSecondMedium = false;
    clearInsulation = false;
    const Description& d = curDesc();
    if (engine == -1) {
        engine = engineState().CurCEType;
    }
    if (mask == -1) {
        mask = GetEngineRestrictions(engine, QString(), QString());
    }
    if (groundWaveDistance == -1.0f) {
        groundWaveDistance = d.DescRecord.GndWaveDist;
    }
    if (mediaCount == -1) {
        mediaCount = d.DescRecord.NMedia;
    }
    const VArray<float, 2>& insul = insulation != nullptr ? *insulation : d.WireInsul;
    int32_t result = 0;
    if (BitIsSet(mask, 3)) {
        groundWaveOff = groundWaveDistance != 0.0f;
        SetBit(result, 3);
    }
    if (BitIsSet(mask, 1)) {
        deleteSecondMedium = mediaCount > 1;
        SetBit(result, 1);
    }
    if (BitIsSet(mask, 4)) {
        clearInsulation = !AllWiresUninsulated(insul);
        SetBit(result, 4);
    }
    return result;
}

// Works in two ways. With mask -1 it derives the restrictions from engine, ground and analysis,
// where empty letters stand for those of the description, and tests the values; with another mask
// the flags simply follow its bits. When the mask comes out as 0 the flags are not written, so the
// caller has to initialise them.
bool ConfirmEngineRestrictions(int32_t mode, int32_t mask, int32_t engine,
                               const QString& groundLetter, const QString& analysisLetter,
                               bool& groundWaveOff, bool& deleteSecondMedium,
                               bool& clearInsulation) {
    const Description& d = curDesc();
    if (engine == -1) {
        engine = engineState().CurCEType;
    }
    if (mask == -1) {
        const QString g = groundLetter.isEmpty() ? d.DescRecord.GroundLetter.text() : groundLetter;
        const QString a =
            analysisLetter.isEmpty() ? d.DescRecord.AnalysisLetter.text() : analysisLetter;
        const int32_t m = GetEngineRestrictions(engine, g, a);
        mask = 0;
        if (m != 0) {
            mask = FindRestrictedValues(m, engine, d.DescRecord.GndWaveDist, d.DescRecord.NMedia,
                                        &d.WireInsul, groundWaveOff, deleteSecondMedium,
                                        clearInsulation);
        }
    } else if (mask != 0) {
        groundWaveOff = BitIsSet(mask, 3);
        deleteSecondMedium = BitIsSet(mask, 1);
        clearInsulation = BitIsSet(mask, 4);
    }
    if (mask == 0) {
        return false;
    }
    QString list;
    if (groundWaveOff) {
        list += QStringLiteral("Ground wave will be turned off.") + kCrLf;
    }
    if (deleteSecondMedium) {
        list += QStringLiteral("Second ground medium will be deleted.") + kCrLf;
    }
    if (clearInsulation) {
        list += QStringLiteral("Wire insulation will be set to zero for all wires.") + kCrLf;
    }
    // A restriction can be in force without any value breaking it; then there is nothing to ask
    // and the change goes ahead.
    if (list.isEmpty()) {
        return false;
    }
    QString phrase;
    if (engine == cetype::ExtNEC42) {
        phrase = QStringLiteral("the external NEC-4 calculating engine with MININEC ground.");
    } else if (engine == cetype::ExtNEC5) {
        phrase = QStringLiteral("the external NEC-5 calculating engine.");
    }
    // On file open there is no unsaved description to offer for saving, so a plain OK or Cancel is
    // enough.
    if (mode == 1) {
        const QString text =
            QStringLiteral("The description file contains values which aren't allowed with ") +
            phrase + kCrLf +
            QStringLiteral(
                "If you click Ok, the values will be set as follows when loaded into "
                "the program:") +
            kCrLf + kCrLf + list;
        return MsgBox(text, mb::OKCancel | mb::Exclamation, QString()) == mb::Cancel;
    }
    const QString intro = mode == 2 ? QStringLiteral("Unless you click Cancel, the values will ") +
                                          QStringLiteral("be changed as follows:")
                                    : QStringLiteral(
                                          "If you click Ok, the values will be changed "
                                          "as follows:");
    const QString what =
        mode == 2 ? QStringLiteral("calculating engine") : QStringLiteral("ground type");
    const QString text =
        QStringLiteral("The current description contains values which aren't allowed with ") +
        phrase + kCrLf + intro + kCrLf + kCrLf + list + kCrLf +
        QStringLiteral("Click Yes to save the unchanged description before proceeding.") + kCrLf +
        QStringLiteral("Click No to make the changes without saving.") + kCrLf +
        QStringLiteral("Click Cancel to cancel the ") + what + QStringLiteral(" change.") + kCrLf;
    // Yes followed by a cancelled save asks again instead of going on, so that changes are never
    // made after a save the user believes was done. No, or Yes with a completed save, proceeds;
    // Cancel ends with true.
    for (;;) {
        const int answer = MsgBox(text, mb::YesNoCancel | mb::Exclamation, QString());
        if (answer == mb::Cancel) {
            return true;
        }
        if (answer != mb::Yes || !SaveDescriptionFirst()) {
            return false;
        }
    }
}

bool SaveDescriptionFirst() {
    return engineChoicePort().SaveDescriptionAs();
}

// Resets the insulation of all wires but keeps their number, taken from the second dimension. An
// unallocated or empty array is left as it is.
void ClearInsulation(VArray<float, 2>& insulation) {
    const int n = insulation.isAllocated() ? insulation.UBound(2) : 0;
    if (n < 1) {
        return;
    }
    insulation.ReDim(1, 3, 1, n);
    for (int w = 1; w <= n; ++w) {
        // The first value of an uninsulated wire is 1, not 0.
        insulation(1, w) = 1.0f;
    }
}

// Changes the description without asking, so any question to the user must have been settled by
// ConfirmEngineRestrictions before. It reads the current engine, which therefore has to be set
// already.
void ApplyEngineRestrictions(int32_t mode) {
    EngineChoicePort& port = engineChoicePort();
    const int32_t m = GetEngineRestrictions(-1, QString(), QString());
    if (m != 0) {
        bool gwOff = false;
        bool delMedium = false;
        bool clrInsul = false;
        // The -1 and null arguments select the values of the current description; the flags then
        // pick the changes, each of which marks the description as modified.
        if (FindRestrictedValues(m, -1, -1.0f, -1, nullptr, gwOff, delMedium, clrInsul) != 0) {
            Description& d = curDesc();
            if (gwOff) {
                port.TurnGroundWaveOff();
                port.MarkDescModified();
            }
            if (delMedium) {
                DescArrayTools().ResizeMedia(d, std::min(d.DescRecord.NMedia, 1), false);
                d.DescRecord.NRadials = 0;
                // Mode 1 leaves out the change notice and the row refresh for the media; the
                // modified mark is set in every mode.
                if (mode != 1) {
                    port.MMChangeComplete(-2);
                    port.RefreshCCRow(13);
                }
                port.MarkDescModified();
            }
            if (clrInsul) {
                ClearInsulation(d.WireInsul);
                port.MMChangeComplete(-3);
                port.MarkDescModified();
            }
        }
    }
    // Compared before the new mask is stored, or the row below would never be refreshed.
    const bool changed = m != g_state.PrevEngineRestrictions;
    g_state.PrevEngineRestrictions = m;
    // The button follows the mask in force, not only its changes: an opened description brings
    // its own ground, and no caller records the mask before a load.
    port.EnableNFTabButton(!BitIsSet(m, 2));
    if (changed) {
        port.RefreshCCRow(22);
    }
}

// Both letters must match: ground R together with analysis M. Any other ground gives 0 whatever
// the engine.
int32_t MininecGroundMode() {
    const DescRec& r = curDesc().DescRecord;
    if (r.GroundLetter.text() != QLatin1String("R") ||
        r.AnalysisLetter.text() != QLatin1String("M")) {
        return 0;
    }
    return CEHasCapability(capOwnNEC2) ? 2 : 0;
}
