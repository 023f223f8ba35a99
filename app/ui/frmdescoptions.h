/*
 * Keeps one settings dialog's widgets and result state together, so that it can be driven by code
 * as well as by hand. The accessors hand out the live widgets, apply() does the Ok processing
 * without a click, and outcome() and cancelled() are read afterwards. ShowDescOptions wraps the
 * modal use and reports through its reference parameters.
 */
#pragma once

#include "app/descoptions.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// Description Options: the geometry-check option, the field type of plots and tables, and the 2D
// plot's outer ring, range and linear scale. Ok stores the entries only when all of them pass.
class frmDescOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmDescOptions(QWidget* parent = nullptr);

    // The OK processing; true when the window closes.
    bool apply();
    // Refers to a member of the dialog, so copy what is needed before the dialog is destroyed.
    const DescOptionsOutcome& outcome() const { return m_outcome; }
    bool cancelled() const { return m_cancelled; }
    // The remembered pages: plot page x 10 + main page.
    int pagesValue() const;

    QTabWidget* tabMain() const { return m_mainTabs; }
    QTabWidget* tabPlot() const { return m_plotTabs; }
    QLabel* lblHeader() const { return m_header; }
    QCheckBox* chkAllowCalc() const { return m_allowCalc; }
    // Numbered from 1 over a zero-based array: 1 gives element 0 and 7 gives element 6. The index
    // is not checked; 0 would become -1, which size_t turns into a huge subscript.
    QRadioButton* optFFPol(int i) const { return m_fieldOptions[size_t(i - 1)]; }  // 1..7
    QLabel* lbl3D(int i) const { return m_labels3D[size_t(i - 1)]; }
    QLabel* lblTable(int i) const { return m_labelsTable[size_t(i - 1)]; }
    QLabel* lblFieldHeader() const { return m_fieldHeader; }
    QRadioButton* optAutomatic() const { return m_auto; }
    QRadioButton* optUserSelected() const { return m_user; }
    QLineEdit* txtOuterRing() const { return m_ring; }
    QLabel* lblRingUnit() const { return m_ringUnit; }
    QLineEdit* txtStart() const { return m_start; }
    QLineEdit* txtEnd() const { return m_end; }
    QLabel* lblStart() const { return m_startLabel; }
    QLabel* lblEnd() const { return m_endLabel; }
    QCheckBox* chkFullRange() const { return m_full; }
    QLineEdit* txtLinScale() const { return m_lin; }
    QPushButton* cmdOk() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

private:
    void fill();
    void fullRangeClicked();
    DescOptionsEntries entries() const;

    DescOptionsView m_view;
    DescOptionsOutcome m_outcome;
    // Starts true, so a dialog that was never accepted reads as cancelled.
    bool m_cancelled = true;
    bool m_anglesEdited = false;
    bool m_filling = false;
    // The widget pointers start null and no destructor is declared here to delete them, so each
    // widget needs a Qt parent to be freed with the window.
    QWidget* m_generalPage = nullptr;
    QWidget* m_plotPage = nullptr;
    QTabWidget* m_mainTabs = nullptr;
    QTabWidget* m_plotTabs = nullptr;
    QLabel* m_header = nullptr;
    QCheckBox* m_allowCalc = nullptr;
    // The empty braces make all seven pointers null; the same slot in the three arrays answers to
    // the same 1..7 number.
    std::array<QRadioButton*, 7> m_fieldOptions{};
    std::array<QLabel*, 7> m_labels3D{};
    std::array<QLabel*, 7> m_labelsTable{};
    QLabel* m_fieldHeader = nullptr;
    QLabel* m_header3D = nullptr;
    QLabel* m_headerTable = nullptr;
    QRadioButton* m_auto = nullptr;
    QRadioButton* m_user = nullptr;
    QLineEdit* m_ring = nullptr;
    QLabel* m_ringUnit = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QLabel* m_startLabel = nullptr;
    QLabel* m_endLabel = nullptr;
    QCheckBox* m_full = nullptr;
    QLineEdit* m_lin = nullptr;
    QWidget* m_rangeFrame = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Shows the dialog modally and returns what it did.
void ShowDescOptions(bool& cancelled, int32_t& changed, bool& fieldTypeChanged,
                     bool& tableKindChanged);
