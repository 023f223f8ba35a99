#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

// The slice of a 3D trace file to show on the 2D plot: "E" an elevation slice at an azimuth,
// "A" an azimuth slice at an elevation; the fixed angle in degrees.
struct SliceChoice {
    QString letter = QStringLiteral("E");
    float fixedAngle = 0;
};

// The bar range of a slice type for a step: an elevation slice 1 .. 360 / step (azimuth 0 to
// 360 - step); an azimuth slice up to N90 (elevation 90), from 1 over ground or from 2 - N90 in
// free space (elevation -90).
void SliceBarRange(bool azimuth, float step, bool freeSpace, int32_t& min, int32_t& max);

// "3D Slice Selection".
class Frm3DSlice : public QDialog {
    Q_OBJECT
public:
    Frm3DSlice(float step, bool freeSpace, QWidget* parent = nullptr);
    SliceChoice choice() const;
    bool cancelled() const { return m_cancelled; }

    QRadioButton* optEl() const { return m_optEl; }
    QRadioButton* optAz() const { return m_optAz; }
    QScrollBar* hsbAngle() const { return m_bar; }
    QLabel* lblAzElBearAng() const { return m_value; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void typeChanged();
    void angleChanged();
    float displayedAngle() const;

    float m_step;
    bool m_freeSpace;
    bool m_cancelled = true;
    bool m_loading = true;
    bool m_changed = false;  // a type or angle the user chose (decides what Escape does)
    QPushButton* m_cancel = nullptr;
    QRadioButton* m_optEl;
    QRadioButton* m_optAz;
    QScrollBar* m_bar;
    QLabel* m_caption;
    QLabel* m_value;
    QLabel* m_min;
    QLabel* m_max;
};

// Shows the dialog modally; false when cancelled.
bool ChooseSlice(float step, bool freeSpace, SliceChoice& choice);
