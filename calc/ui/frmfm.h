/*
 * Declares a modal dialog whose state is split between child widgets, plain flags and one
 * SweepSetupEntries member. Callers can use the static function, which hands its results back
 * through reference arguments, or build the dialog and query it afterwards. The cancel flag comes
 * from the base class and masks two of the three change queries.
 */
#pragma once

#include "calc/sweepsetup.h"
#include "common/ui/cancellabledialog.h"

// Forward declarations are enough because the widgets are held only by pointer; code that calls
// their members must include the Qt headers itself.
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The frequency sweep set-up dialog ("Frequency Sweep"), also the frequency choice of an SWR
// sweep ("SWR Sweep Parameters").
class frmFM : public CancellableDialog {
    Q_OBJECT
public:
    // With a null parent no Qt object owns the dialog, so its creator must destroy it.
    frmFM(bool swrMode, bool is3D, QWidget* parent = nullptr);

    // Shows the dialog modally. settingsChanged and onOffChanged are false when cancelled.
    static void ShowFrequencySweepDialog(bool swrMode, bool& settingsChanged, bool& cancelled,
                                         bool& onOffChanged, bool is3D, QWidget* parent = nullptr);

    // The mask is applied at each call and leaves the stored flag alone: changed = true with
    // cancelled = true reads as false.
    bool settingsChanged() const { return m_settingsChanged && !m_cancelled; }
    bool onOffChanged() const { return m_onOffChanged && !m_cancelled; }
    // Ignores cancellation, so it can still be true when settingsChanged() is false.
    bool changedByUser() const { return m_changedByUser; }
    // The entries as the controls hold them.
    SweepSetupEntries entries() const;

    // Buttons of the three file rows (tests press them).
    void chooseFreqFile();
    void choosePlotFile();
    void chooseDataFile();
    void editFreqFile();
    void clearEntries();
    void tryOk();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // QDialog's own handling of Escape and of the window's close button ends in reject(), so the
    // override covers those exits too.
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void loadControls();
    void refresh();
    void applySwrLayout();
    void showName(QLabel* field, const QString& name, const QString& folder);
    void place(QWidget* w, int left, int top, int width, int height);
    void fitCaptions();
    int keepHeadsBelowTitle();

    bool m_swrMode = false;
    bool m_is3D = false;
    bool m_changedByUser = false;
    bool m_settingsChanged = false;
    bool m_onOffChanged = false;
    bool m_refreshing = false;
    bool m_loading = false;
    bool m_leftMouseDown = false;
    SweepSetupEntries m_entries;  // file names, file count and the edited flag

    // Null until assigned. The class declares no destructor, so deleting the widgets rests on Qt
    // parent ownership.
    QFrame* fraFSOn = nullptr;
    QLabel* lblFSOn = nullptr;
    // Qt makes radio buttons with a common parent exclusive, so this pair and the far/near pair
    // need separate parents or button groups.
    QRadioButton* optFSOff = nullptr;
    QRadioButton* optFSOn = nullptr;
    QGroupBox* fraFSLimits = nullptr;
    QLabel* lblFStart = nullptr;
    QLabel* lblFStop = nullptr;
    QLabel* lblFStep = nullptr;
    QLineEdit* txtFStart = nullptr;
    QLineEdit* txtFStop = nullptr;
    QLineEdit* txtFStep = nullptr;
    QCheckBox* chkReadFromFile = nullptr;
    QLabel* lblFreqFileSelect = nullptr;
    QPushButton* cmdFreqFileSelect = nullptr;
    QLabel* lblFreqFileNameLabel = nullptr;
    QLabel* lblFreqFileName = nullptr;
    QPushButton* cmdEditFSFile = nullptr;
    QGroupBox* fraField = nullptr;
    QLabel* lblField = nullptr;
    QRadioButton* optFarField = nullptr;
    QRadioButton* optNearField = nullptr;
    QGroupBox* fraOutput = nullptr;
    QLabel* lblFileNames = nullptr;
    QLabel* lblOutputSelect = nullptr;
    QCheckBox* chkPatternPlot = nullptr;
    QLabel* lblPatternPlotFileName = nullptr;
    QPushButton* cmdPlotFileSelect = nullptr;
    QCheckBox* chkDataFile = nullptr;
    QLabel* lblDataFileName = nullptr;
    QPushButton* cmdDataFileSelect = nullptr;
    QGroupBox* fraDataFileContents = nullptr;
    QCheckBox* chkFieldStrengthTable = nullptr;
    QCheckBox* chkSourceData = nullptr;
    QCheckBox* chkLoadData = nullptr;
    QCheckBox* chkCurrents = nullptr;
    QCheckBox* chkPatternAnalysis = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdCancel = nullptr;
};
