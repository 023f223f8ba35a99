#pragma once

#include "common/ui/cancellabledialog.h"
#include "results/nfsetupedit.h"

#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;
class QGroupBox;

// "Near Field Analysis": the grid of near-field points (start, stop and step of three Cartesian
// or spherical coordinates) or, for a description that holds one, the single line of points;
// and the field (E or H). Nothing is stored unless Ok finds every box valid.
class frmNFSetup : public CancellableDialog {
    Q_OBJECT
public:
    explicit frmNFSetup(QWidget* parent = nullptr);
    ~frmNFSetup() override;

    QLineEdit* txtVal(int i) const { return m_val[static_cast<std::size_t>(i)]; }
    QLineEdit* txtLinePts() const { return m_linePts; }
    QLabel* lblTotSteps() const { return m_total; }
    QLabel* lblCoord(int c) const { return m_coord[static_cast<std::size_t>(c)]; }
    QRadioButton* optSpherical() const { return m_spherical; }
    QRadioButton* optCartesian() const { return m_cartesian; }
    QRadioButton* optH() const { return m_optH; }
    QPushButton* cmdOk() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

    void Ok();
    void Cancel();
    // Recounts the grid's points after an edit (empty when a box is invalid or too many).
    void recount(bool check);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Arrow keys in a coordinate box move to the neighbouring box, wrapping round.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeFrames();
    void layoutForm();
    void writeBoxes();
    void coordsChanged();
    void markChanged();

    NFEditState m_state;
    std::array<QLineEdit*, 10> m_val{};
    std::array<QLabel*, 4> m_coord{};
    QLabel* m_rowHead[4]{};
    QLabel* m_stepsPts = nullptr;
    QLabel* m_total = nullptr;
    QLineEdit* m_linePts = nullptr;
    QRadioButton* m_optE = nullptr;
    QRadioButton* m_optH = nullptr;
    QRadioButton* m_cartesian = nullptr;
    QRadioButton* m_spherical = nullptr;
    QGroupBox* m_coordFrame = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_changed = false;
    bool m_refreshing = false;
};

// Shows the dialog modally for the current set-up; cancelled after Cancel, Escape or an Ok
// without any change.
void EditNearFieldSetup(bool& cancelled);
