#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The logic of the sweep set-up dialog frmFM: its entries loaded from the set-up, the enabling of
// its controls, Clear Entries, and the validation that lists every error at once and stores the
// entries only when none is left. The window (calc/ui/frmfm.h) holds the controls.

struct SweepSetupEntries {
    bool swrMode = false;
    bool is3D = false;
    bool on = false;         // optFSOn
    bool nearField = false;  // optNearField
    bool patternPlot = false;
    bool dataFile = false;
    bool fieldTable = false;
    bool sourceData = false;
    bool loadData = false;
    bool currents = false;
    bool patternAnalysis = false;
    bool readFromFile = false;
    QString startText;
    QString stopText;
    QString stepText;
    QString freqFileName;
    QString dataFileName;
    QString plotFileName;
    bool freqFileEdited = false;
    int32_t fileCount = 0;
};

// The entries as the set-up holds them.
SweepSetupEntries LoadSweepSetupEntries(bool swrMode, bool is3D);

// Which controls are enabled (and, in SWR mode, which frames are hidden).
struct SweepSetupEnabling {
    bool limitsFrame = false;
    bool limitBoxes = false;  // start, stop, step labels and boxes
    bool readFromFile = false;
    bool freqFileName = false;
    bool freqFileSelect = false;
    bool editFile = false;
    bool onOff = false;
    bool fieldFrame = false;
    bool nearField = false;
    bool outputFrame = false;
    bool patternPlot = false;
    bool plotSelect = false;
    bool plotFileName = false;
    bool dataFile = false;
    bool dataSelect = false;
    bool dataFileName = false;
    bool contentsFrame = false;
    bool fieldTable = false;
    bool sourceData = false;
    bool loadData = false;
    bool currents = false;
    bool patternAnalysis = false;
    bool hideOutputs = false;  // SWR mode: on/off, field, output and contents frames hidden
};
// nearFieldBlocked: the current engine and ground cannot calculate the near field.
SweepSetupEnabling SweepSetupEnablingFor(const SweepSetupEntries& e, bool nearFieldBlocked,
                                         bool planeWave);

// What a closing that is not a cancel found: the error list (empty when none) and, when stored,
// the two change flags.
struct SweepSetupOutcome {
    bool keepOpen = false;
    bool settingsChanged = false;
    bool onOffChanged = false;
    QStringList errorLines;
    // Per-line marks of the list: 255 for lines 3 and 4, else 0.
    std::vector<int32_t> lineMarks;
};

// Validates the entries and, without errors, stores them in the set-up. The error list is shown
// through the list window port (title "Frequency Sweep"); the range of a 3-D far-field table is
// asked through the report window port.
SweepSetupOutcome ValidateAndStoreSweepSetup(SweepSetupEntries& e);

// Clear Entries after the user agreed: everything emptied, and at once the step count and the
// valid-sweep bit of the sweep state cleared (they stay cleared when the dialog is cancelled).
void ClearSweepEntries(SweepSetupEntries& e);
// The question of Clear Entries; true on Yes.
bool ConfirmClearSweepEntries();

// The list window for the error list; the program installs its own.
class SweepSetupPort {
public:
    virtual ~SweepSetupPort() = default;
    // marks: each line's colour (0 black, 255 red).
    virtual void showErrorList(const QStringList& lines, const std::vector<int32_t>& marks,
                               const QString& title) = 0;
    // The errors are mended, or the set-up given up: their list goes.
    virtual void closeErrorList() = 0;
};
SweepSetupPort& sweepSetupPort();
void setSweepSetupPort(SweepSetupPort* port);
