/*
 * Turns the stored sweep set-up into dialog entries and back. LoadSweepSetupEntries unpacks the
 * option word, limits and file names of the calculation state; SweepSetupEnablingFor derives from
 * the entries which controls may be used. ValidateAndStoreSweepSetup gathers error lines first and
 * writes the entries to the state only when none were added, so a refused set-up leaves the stored
 * options, limits and names as they were. Error lists go out through a replaceable port, which
 * falls back to a message box.
 */
#include "calc/sweepsetup.h"

#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/qualdata.h"
#include "common/sessionlog.h"
#include "model/description.h"
#include "state/calcstate.h"
#include "state/reportstate.h"

namespace {

// Stands in while no list window is installed: the errors still reach the user in a message box,
// and the log says that nothing is installed.
class UnsetSweepSetupPort : public SweepSetupPort {
public:
    void showErrorList(const QStringList& lines, const std::vector<int32_t>&,
                       const QString& title) override {
        LogLine(
            QStringLiteral("*** Error: the sweep set-up port is not installed (showErrorList)"));
        MsgBox(lines.join(QStringLiteral("\r\n")), mb::Exclamation, title);
    }
    void closeErrorList() override {}
};
UnsetSweepSetupPort g_defaultPort;
// Null means that the default port answers. The pointer is not owned: whoever installs a port
// keeps it alive and passes nullptr before it goes.
SweepSetupPort* g_port = nullptr;

// Takes a bit position, whereas the sweepbit names used when storing are masks. For word 9 (binary
// 1001), positions 0 and 3 give true and position 1 gives false.
bool bitSet(int32_t word, int bit) {
    return (word >> bit) & 1;
}

// Cuts blanks at the end only. A name made up wholly of blanks becomes empty, which the isEmpty
// tests further on read as no file chosen.
QString trimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) {
        --n;
    }
    return s.left(n);
}

// Part k of message n.
QString part(int32_t msgNo, int k) {
    int32_t count = 0;
    // The message is loaded anew for each part, so the result does not depend on which message an
    // earlier call left in MsgParts. A part beyond the count gives an empty string instead of an
    // index out of range.
    LoadMessage(msgNo, count);
    return k < count ? MsgParts[static_cast<size_t>(k)] : QString();
}

// A frequency box: > 0 and at most 1e10, in the local separator.
bool frequencyValue(const QString& text, float& value) {
    const QualDataResult q = QualData(VVariant(text), QualDataType::Single,
                                      QualBoundCode::AboveZeroToLimit, VVariant(1e10));
    // On failure value keeps what it held, so callers must not use it without looking at the
    // result.
    if (!q.ok) {
        return false;
    }
    value = static_cast<float>(q.result.toDouble());
    return true;
}

bool planeWave() {
    return curDesc().SourceKind == 1;
}

}  // namespace

SweepSetupPort& sweepSetupPort() {
    return g_port ? *g_port : g_defaultPort;
}

void setSweepSetupPort(SweepSetupPort* port) {
    g_port = port;
}

SweepSetupEntries LoadSweepSetupEntries(bool swrMode, bool is3D) {
    const CalcState& s = calcState();
    const int32_t o = s.SweepOptions;
    SweepSetupEntries e;
    e.swrMode = swrMode;
    e.is3D = is3D;
    // The SWR dialog has no output choices, so those entries keep their false and empty defaults.
    // Only the frequency limits and the frequency file are loaded for both modes.
    if (!swrMode) {
        e.on = bitSet(o, 0);
        e.nearField = bitSet(o, 3);
        e.patternPlot = bitSet(o, 1);
        e.dataFile = bitSet(o, 13);
        e.fieldTable = bitSet(o, 2);
        // A plane wave set-up shows no source data even when the bit is stored.
        // ValidateAndStoreSweepSetup applies the same condition, so the bit is dropped at the next
        // store.
        e.sourceData = bitSet(o, 4) && !planeWave();
        e.loadData = bitSet(o, 6);
        e.currents = bitSet(o, 8);
        e.patternAnalysis = bitSet(o, 10);
        e.dataFileName = trimRight(s.SweepDataFileName);
        e.plotFileName = trimRight(s.SweepPlotFileName);
    }
    e.readFromFile = bitSet(o, 5);
    // A stored start of 0 counts as not set, and the frequency of the current description is
    // offered instead. Stop and step have no such substitute and are shown as stored.
    e.startText =
        GeneralFormSng(s.SweepStartMHz != 0 ? s.SweepStartMHz : curDesc().DescRecord.FreqMHz);
    e.stopText = GeneralFormSng(s.SweepStopMHz);
    e.stepText = GeneralFormSng(s.SweepStepMHz);
    e.freqFileName = trimRight(s.SweepFreqFileName);
    return e;
}

// Works on the entries alone and touches no control or state, so it can be called again after
// every change. Example: on, near field and data file ticked gives the contents frame, field
// table, loads and currents, but neither pattern plots nor pattern analysis, as those need the far
// field.
SweepSetupEnabling SweepSetupEnablingFor(const SweepSetupEntries& e, bool nearFieldBlocked,
                                         bool planeWaveExcitation) {
    SweepSetupEnabling en;
    const bool on = e.on;
    // An SWR sweep has no on/off choice and therefore counts as switched on.
    const bool active = e.swrMode || on;
    const bool fromFile = active && e.readFromFile;
    en.limitsFrame = active;
    en.limitBoxes = active && !fromFile;
    en.readFromFile = active;
    en.freqFileName = fromFile;
    // Selecting a file is possible before reading from a file is ticked, because the file choice
    // ticks that box itself.
    en.freqFileSelect = active;
    en.editFile = fromFile && !e.freqFileName.isEmpty();
    // Leaving here keeps all output flags at false; the dialog hides those frames when hideOutputs
    // is set.
    if (e.swrMode) {
        en.hideOutputs = true;
        return en;
    }
    en.onOff = true;
    const bool far = !e.nearField;
    const bool contents = on && e.dataFile;
    en.contentsFrame = contents;
    en.fieldFrame = on;
    en.outputFrame = on;
    en.dataFile = on;
    en.nearField = on && !nearFieldBlocked;
    en.patternPlot = far && on;
    en.plotSelect = en.patternPlot && far;
    en.plotFileName = far && on && e.patternPlot;
    en.dataFileName = on && e.dataFile;
    en.dataSelect = en.dataFile;
    en.fieldTable = contents;
    en.loadData = contents;
    en.currents = contents;
    en.sourceData = contents && !planeWaveExcitation;
    en.patternAnalysis = contents && far && !e.is3D;
    return en;
}

SweepSetupOutcome ValidateAndStoreSweepSetup(SweepSetupEntries& e) {
    SweepSetupOutcome out;
    CalcState& s = calcState();
    // Switching off stores nothing but the cleared On bit. The other entries are neither checked
    // nor written, so an unfinished set-up can still be switched off, and the earlier choices
    // remain for the next time.
    if (!e.swrMode && !e.on) {
        out.onOffChanged = bitSet(s.SweepOptions, 0);
        s.SweepOptions &= ~sweepbit::On;
        sweepSetupPort().closeErrorList();
        return out;
    }

    QStringList lines;
    lines << part(e.swrMode ? 276 : 270, 0) << QString();
    const int32_t head = e.swrMode ? 277 : 271;
    lines << part(head, 0) << part(head, 1) << QString();
    // The heading is five lines: a title, a blank, two lines of explanation and a blank. Any line
    // beyond these is an error, so whatever is added to the heading must come before this count.
    const int headCount = static_cast<int>(lines.size());

    float start = 0;
    float stop = 0;
    float step = 0;
    int32_t stepCount = 0;
    if (e.readFromFile) {
        int32_t status = 0;
        QString errorText;
        ReadFreqSweepFile(e.freqFileName, status, errorText, e.fileCount);
        switch (status) {
            // A file whose frequencies are all equal is refused for an SWR sweep only; a frequency
            // sweep accepts it.
            case freqfile::AllEqual:
                if (e.swrMode) {
                    lines << part(170, 0) + e.freqFileName + part(170, 1);
                }
                break;
            case freqfile::NoValid:
                lines << part(274, 0) + e.freqFileName + part(274, 1);
                break;
            case freqfile::CannotOpen:
                lines << part(272, 0) + QStringLiteral("frequency list") + part(272, 1) +
                             e.freqFileName + part(272, 2) + errorText + part(272, 3);
                break;
            case freqfile::NoName:
                lines << QStringLiteral("Read Frequencies From File") + part(273, 0);
                break;
            default:
                break;
        }
        // In file mode bad limits are no error. The test stops at the first bad box, when earlier
        // ones may already be filled in: with 14, 14.35 and a step of 0, start and stop are set
        // although the step fails. All three are therefore zeroed together.
        if (!(frequencyValue(e.startText, start) && frequencyValue(e.stopText, stop) &&
              frequencyValue(e.stepText, step))) {
            start = stop = step = 0;
        }
    } else {
        const QString limit = GeneralFormSng(1e10f);
        const auto check = [&](const QString& text, const char* name, float& value) {
            if (!frequencyValue(text, value)) {
                lines << QString::fromLatin1(name) + part(275, 0) + limit + part(275, 1);
                return false;
            }
            return true;
        };
        // Each box is checked before the results are combined, so that three bad boxes give three
        // error lines. Joining the calls directly with && would stop at the first.
        const bool a = check(e.startText, "Start freq", start);
        const bool b = check(e.stopText, "Stop freq", stop);
        const bool c = check(e.stepText, "Freq step", step);
        if (a && b && c) {
            QString error;
            const bool valid = SweepStepCountFor(start, stop, step, stepCount, error);
            if (!valid) {
                // A valid range with a step count of 1 passes as a frequency sweep but is refused
                // as an SWR sweep, which needs at least 2.
                lines << error;
            } else if (e.swrMode && stepCount < 2) {
                lines << part(280, 0);
            }
        }
    }

    if (!e.swrMode) {
        const auto checkFile = [&](const QString& name, const char* caption, const char* kind) {
            if (name.isEmpty()) {
                lines << QString::fromLatin1(caption) + part(273, 0);
                return;
            }
            int code = 0;
            QString text;
            CkDir(name, CkAppendable, code, text);
            if (code > 1 || code == CkBadPath) {
                lines << part(272, 0) + QString::fromLatin1(kind) + part(272, 1) + name +
                             part(272, 2) + text + part(272, 3);
            }
        };
        const bool far = !e.nearField;
        if (far && e.patternPlot) {
            checkFile(e.plotFileName, "Pattern Plots", "pattern plot");
        }
        if (e.dataFile) {
            checkFile(e.dataFileName, "Data File", "output data");
            // In 3-D a pattern analysis tick does not count as contents, since its box is disabled
            // there.
            if (!e.fieldTable && !e.sourceData && !e.loadData && !e.currents &&
                ((!e.patternAnalysis && far) || e.is3D)) {
                lines << part(281, 0);
            }
        }
        if (e.is3D && e.dataFile && e.fieldTable && !e.nearField) {
            FarFieldRangeState& range = farFieldRange();
            bool cancelled = false;
            // The range is asked for on copies, so a cancelled question leaves the stored range
            // alone and adds an error line that keeps the dialog open.
            QString slice = range.SliceType;
            float a = range.RangeStart;
            float b = range.RangeStop;
            reportWindows().GetTableRange(slice, cancelled, a, b);
            if (cancelled) {
                lines << part(279, 0);
            } else {
                range.SliceType = slice;
                range.RangeStart = a;
                range.RangeStop = b;
                range.RangeSet = true;
            }
        }
    }

    if (lines.size() > headCount) {
        out.keepOpen = true;
        out.errorLines = lines;
        out.lineMarks.assign(static_cast<size_t>(lines.size()), 0);
        // Indexes 2 and 3 are the two explanation lines of the heading and exist whatever the
        // errors are.
        out.lineMarks[2] = 255;
        out.lineMarks[3] = 255;
        const BoxHelpTopic help(
            VVariant(QString::fromLatin1(e.swrMode ? "sweeps.html#swr-sweep"
                                                   : "sweeps.html#frequency-sweep")),
            false);
        sweepSetupPort().showErrorList(lines, out.lineMarks, QStringLiteral("Frequency Sweep"));
        return out;
    }
    // A list of errors the user has since mended would tell him they are still there.
    sweepSetupPort().closeErrorList();

    int32_t next = s.SweepOptions;
    if (!e.swrMode) {
        // The word is rebuilt from zero so that an unticked entry loses its bit. In SWR mode the
        // stored word is kept, and just the file bit is changed below.
        next = 0;
        const auto put = [&next](bool set, int32_t bit) {
            if (set) {
                next |= bit;
            }
        };
        put(e.on, sweepbit::On);
        put(e.patternPlot, sweepbit::PatternPlots);
        put(e.fieldTable, sweepbit::FieldTable);
        put(e.nearField, sweepbit::NearField);
        put(e.sourceData && !planeWave(), sweepbit::SourceData);
        put(e.readFromFile, sweepbit::FromFile);
        put(e.loadData, sweepbit::LoadData);
        put(e.currents, sweepbit::Currents);
        put(e.patternAnalysis, sweepbit::PatternAnalysis);
        put(e.dataFile, sweepbit::DataFile);
        // This must be compared before the new word is stored. A word going from 1 to 3 differs by
        // 2, which is a changed setting but no on/off change.
        const int32_t diff = next ^ s.SweepOptions;
        out.settingsChanged = (diff & ~sweepbit::On) != 0;
        out.onOffChanged = (diff & sweepbit::On) != 0;
        if (!out.settingsChanged) {
            out.settingsChanged =
                e.plotFileName.compare(s.SweepPlotFileName, Qt::CaseInsensitive) != 0 ||
                e.dataFileName.compare(s.SweepDataFileName, Qt::CaseInsensitive) != 0;
        }
        s.SweepDataFileName = e.dataFileName;
        s.SweepPlotFileName = e.plotFileName;
    }
    if (e.readFromFile) {
        next |= sweepbit::FromFile;
    } else {
        next &= ~sweepbit::FromFile;
    }
    // Also needs the old word, so it stands before the assignment.
    const bool fileModeChanged = ((next ^ s.SweepOptions) & sweepbit::FromFile) != 0;
    s.SweepOptions = next;
    if (e.freqFileName.compare(s.SweepFreqFileName, Qt::CaseInsensitive) != 0) {
        e.freqFileEdited = true;
        out.settingsChanged = true;
    }
    s.SweepFreqFileName = e.freqFileName;
    bool limitsChanged = false;
    // Accepting the start frequency offered in place of a stored 0 counts as a change too.
    if (start != s.SweepStartMHz || stop != s.SweepStopMHz || step != s.SweepStepMHz) {
        limitsChanged = true;
        out.settingsChanged = true;
    }
    s.SweepStartMHz = start;
    s.SweepStopMHz = stop;
    s.SweepStepMHz = step;
    s.SweepStepCount = e.readFromFile ? e.fileCount : stepCount;
    // Clears the valid-sweep bit only when the frequencies may differ: another or edited file, a
    // switch between file and limits, or new limits while the limits are in use. Changing just the
    // output choices keeps it, as do edited limits in file mode.
    if ((e.readFromFile && e.freqFileEdited) || fileModeChanged ||
        (!e.readFromFile && limitsChanged)) {
        changeState().SweepFlags &= ~1;
    }
    return out;
}

void ClearSweepEntries(SweepSetupEntries& e) {
    const bool swr = e.swrMode;
    const bool is3D = e.is3D;
    // Resetting the whole struct also clears the edited mark and the file count. The two mode
    // flags are put back because they say which dialog this is; the stored options, names and
    // limits wait for the next successful store.
    e = SweepSetupEntries{};
    e.swrMode = swr;
    e.is3D = is3D;
    calcState().SweepStepCount = 0;
    changeState().SweepFlags &= ~1;
}

bool ConfirmClearSweepEntries() {
    // No is the default button, so pressing Enter straight away clears nothing.
    return MsgBox(QStringLiteral("Are you sure you want to clear all Frequency Sweep options?"),
                  mb::YesNo | mb::Question | mb::DefaultButton2,
                  QStringLiteral("Clear All Options")) == mb::Yes;
}
