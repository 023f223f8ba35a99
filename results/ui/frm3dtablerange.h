#pragma once

#include "common/ui/cancellabledialog.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

// "3D Far Field Table": whether the table of a 3-D pattern is organised in azimuth or elevation
// slices, and which range of slice angles it covers; it also writes the IONCAP/VOACAP file.
class frm3DTableRange : public CancellableDialog {
    Q_OBJECT
public:
    explicit frm3DTableRange(bool hideIONCAP, QWidget* parent = nullptr);

    QString sliceType() const { return m_sliceType; }
    // The range, the smaller angle first.
    float minAngle() const;
    float maxAngle() const;

    QRadioButton* optAz() const { return m_optAz; }
    QRadioButton* optEl() const { return m_optEl; }
    QCheckBox* chkFullRange() const { return m_full; }
    QScrollBar* hsbMinBearAng() const { return m_min; }
    QScrollBar* hsbMaxBearAng() const { return m_max; }
    QGroupBox* fraSliceRange() const { return m_range; }
    QPushButton* cmdWriteIONCAP() const { return m_ioncap; }
    QPushButton* cmdOk() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sliceTypeChanged();
    void showAngles();
    void finish(bool cancelled);

    QRadioButton* m_optAz = nullptr;
    QRadioButton* m_optEl = nullptr;
    QGroupBox* m_range = nullptr;
    QCheckBox* m_full = nullptr;
    QScrollBar* m_min = nullptr;
    QScrollBar* m_max = nullptr;
    QLabel* m_minText = nullptr;
    QLabel* m_maxText = nullptr;
    QLabel* m_minLimit = nullptr;
    QLabel* m_maxLimit = nullptr;
    QPushButton* m_ioncap = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_sliceType = QStringLiteral("E");
    bool m_initialising = true;
    bool m_edited = false;
};

// Shows the dialog modally; the slice type chosen is remembered for the next time.
void GetTableRange(QString& sliceType, bool& cancelled, float& minAngle, float& maxAngle,
                   bool hideIONCAP);
