#pragma once

#include <QDialog>
#include <QString>

class QRadioButton;

// The AutoComplete/AutoSuggest setting of the program's file dialogs: each "yes", "no" or empty
// (the system's own setting).
class frmAutoCS : public QDialog {
    Q_OBJECT
public:
    explicit frmAutoCS(QWidget* parent = nullptr);
    QRadioButton* optAutoComplete(int i) const { return m_complete[i]; }
    QRadioButton* optAutoSuggest(int i) const { return m_suggest[i]; }
    // Stores the choice; true when either setting changed (letter case aside).
    bool store() const;

private:
    QRadioButton* m_complete[3] = {};
    QRadioButton* m_suggest[3] = {};
};

// Options > AutoComplete/Suggest: false when cancelled.
bool ShowAutoCSDialog(bool& changed);

// The About text: the program, its version and the engine note, then the notice lines.
QString AboutText();
// Help > About: the About box.
void ShowAboutBox();
