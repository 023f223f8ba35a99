/*
 * Declares a modal form for rotating wires, built on the shared dialog base, with a
 * RotateDialogValues set going in through fill and coming out through read.
 */
#pragma once

#include "geometry/geomports.h"
#include "geometry/ui/geomdialogbase.h"

#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;

// The Rotate Wires dialog.
class frmRotateWires : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmRotateWires(QWidget* parent = nullptr);
    static void ShowRotateDialog(bool showRange, bool& ok, bool& cancel, RotateDialogValues& v,
                                 QWidget* parent = nullptr);
    void fill(bool showRange, const RotateDialogValues& v);
    void read(RotateDialogValues& v) const;

protected:
    // Called by tryClose in the base class on Ok, which accepts the dialog only when this returns
    // true; a cancel closes without calling it.
    bool validateEntries() override;

private:
    void optionUpdate();

    bool m_showRange = true;
    std::array<QLabel*, 2> lblInput{};
    std::array<QLineEdit*, 2> txtInput{};
    QLineEdit* txtRotDeg = nullptr;
    std::array<QRadioButton*, 2> optRotDir{};
    std::array<QRadioButton*, 3> optRotAxis{};
    std::array<QRadioButton*, 3> optRotCtr{};
    QLabel* lblCtrWireNr = nullptr;
    QLineEdit* txtCtrWireNr = nullptr;
    std::array<QRadioButton*, 3> optCtrWireEnd{};
    std::array<QLabel*, 2> lblCtrCoord{};
    std::array<QLineEdit*, 2> txtCtrCoord{};
    std::array<QLabel*, 2> lblCtrCoordUnits{};
    RotateDialogValues m_values;
};
