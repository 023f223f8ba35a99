/*
 * Declares the loop dialog, whose inputs live in one LoopDialogState, m_s. The static
 * ShowCreateLoopDialog() creates, fills and runs it, while values() exposes the part of the state
 * that describes the loop.
 */
#pragma once

#include "geometry/createports.h"
#include "geometry/loops.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>

class QLineEdit;
class QRadioButton;

// The Create Loop dialog.
class frmCreateLoop : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmCreateLoop(QWidget* parent = nullptr);
    static void ShowCreateLoopDialog(LoopDialogValues& v, bool& cancelled,
                                     QWidget* parent = nullptr);
    // Fills the form from LoopVals (or the defaults).
    void fill();
    const LoopDialogValues& values() const { return m_s.v; }

protected:
    bool validateEntries() override;
    void keepValues() override;

private:
    void RecalcLoopSizes(bool reread);
    void readSize(int i);
    void setOrientationCaptions(int axis);

    LoopDialogState m_s;
    // True while RecalcLoopSizes() rewrites the derived size boxes, so that their textChanged
    // signals are ignored.
    bool m_updating = false;
    QLineEdit* txtWireDiaGa = nullptr;
    QLineEdit* txtSegsPerWire = nullptr;
    QLineEdit* txtSides = nullptr;
    std::array<QRadioButton*, 3> optLoopSize{};
    std::array<QLineEdit*, 3> txtLoopSize{};
    std::array<QRadioButton*, 3> optAxis{};
    std::array<QRadioButton*, 2> optOrientation{};
    std::array<QLineEdit*, 3> txtPos{};
};
