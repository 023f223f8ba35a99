/*
 * Declares the meander line dialog, which keeps its inputs in one MeanderDialogState, m_s. The
 * static ShowMeanderDialog() creates, fills and runs it, while values() exposes the part that
 * describes the line.
 */
#pragma once

#include "geometry/createports.h"
#include "geometry/meander.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;

// The Create Meander Line dialog.
class frmCreateMeander : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmCreateMeander(QWidget* parent = nullptr);
    static void ShowMeanderDialog(MeanderDialogValues& v, bool& cancelled,
                                  QWidget* parent = nullptr);
    // Fills the form from MeanderVals (or the defaults).
    void fill();
    const MeanderDialogValues& values() const { return m_s.v; }

protected:
    bool validateEntries() override;
    void keepValues() override;

private:
    // Derives the count from m_s and not from the boxes, so m_s must be updated first.
    void updateWireCount();
    // The axis is counted from 1 (X) to 3 (Z).
    void captionPlanes(int axis);

    MeanderDialogState m_s;
    QLineEdit* txtWireDiaGa = nullptr;
    std::array<QLineEdit*, 2> txtSegsPerWire{};
    QLineEdit* txtCycles = nullptr;
    QLineEdit* txtWidth = nullptr;
    QLineEdit* txtTotLen = nullptr;
    std::array<QRadioButton*, 3> optCoord{};
    std::array<QLineEdit*, 3> txtPos{};
    std::array<QRadioButton*, 2> optOrientationSign{};
    std::array<QRadioButton*, 3> optOrientationDir{};
    std::array<QRadioButton*, 2> optPlane{};
    QLabel* lblNrNewWires = nullptr;
};
