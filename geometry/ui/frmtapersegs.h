#pragma once

#include "geometry/createports.h"
#include "geometry/ui/geomdialogbase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The Segment Length Tapering dialog of Taper Segs: the wire, the end (or ends) that get the short
// segments and the minimum and maximum segment lengths, with a preview of the wires and segments
// the taper makes.
class frmTaperSegs : public GeomDialogBase {
    Q_OBJECT
public:
    explicit frmTaperSegs(QWidget* parent = nullptr);
    static void ShowTaperDialog(int32_t wire, TaperDialogValues& v, bool& cancelled,
                                QWidget* parent = nullptr);
    void InitTaperDialog(int32_t wire);
    const TaperDialogValues& values() const { return m_v; }

protected:
    bool validateEntries() override;

private:
    bool checkEntries(bool showErrors);
    void UpdateTaperPreview();

    TaperDialogValues m_v;
    QLineEdit* txtWireNr = nullptr;
    QComboBox* cboShortEnd = nullptr;
    QLineEdit* txtMinLen = nullptr;
    QLineEdit* txtMaxLen = nullptr;
    QRadioButton* optMinUnits = nullptr;
    QRadioButton* optMinWL = nullptr;
    QRadioButton* optMaxUnits = nullptr;
    QRadioButton* optMaxWL = nullptr;
    QLabel* lblNewNrWires = nullptr;
    QLabel* lblNewNrSegs = nullptr;
};
