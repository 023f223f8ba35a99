/*
 * Builds and runs two small modal dialogs: the on/off/system choice for AutoComplete and
 * AutoSuggest, and the About box. A stored setting text becomes a button position when the choice
 * dialog is built, and the checked button becomes a text again when the choice is stored. Settings
 * are written after OK alone, so a cancelled dialog leaves them as they were. Both dialogs live on
 * the stack of the function that shows them, which takes their widgets down on return.
 */
#include "app/ui/smalldialogs.h"

#include "common/foldersettings.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/ui/formhelpers.h"
#include "common/versions.h"
#include "model/reporttexts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Letter case is ignored, and every text other than yes or no, the empty one included, lands on 2,
// the system's setting. So "YES" gives 0 and "maybe" gives 2.
int optionIndex(const QString& setting) {
    if (setting.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) {
        return 0;
    }
    if (setting.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0) {
        return 1;
    }
    return 2;
}

// The setting text of a selection (the group's, or that of a stored text).
QString settingOf(QRadioButton* const (&group)[3], const QString& stored = QString(),
                  bool fromStored = false) {
    // The stored text goes through optionIndex and back, which brings it to the same three
    // spellings as a selection; the two can then be compared directly.
    if (fromStored) {
        const int i = optionIndex(stored);
        return i == 0 ? QStringLiteral("yes") : i == 1 ? QStringLiteral("no") : QString();
    }
    if (group[0]->isChecked()) {
        return QStringLiteral("yes");
    }
    if (group[1]->isChecked()) {
        return QStringLiteral("no");
    }
    return QString();
}

// Fills the caller's array with the three buttons. They share the frame as parent, which makes
// them exclusive among themselves and independent of the other frame's group.
QGroupBox* optionFrame(QWidget* parent, const QString& title, const char* name,
                       QRadioButton* (&group)[3], int selected) {
    auto* frame = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(frame);
    static const char* const kCaptions[] = {"On", "Off", "Use IE Setting"};
    for (int i = 0; i < 3; ++i) {
        group[i] = new QRadioButton(QString::fromLatin1(kCaptions[i]), frame);
        group[i]->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(i));
        group[i]->setChecked(i == selected);
        layout->addWidget(group[i]);
    }
    return frame;
}

}  // namespace

frmAutoCS::frmAutoCS(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAutoCS"));
    setWindowTitle(AddInstanceSuffix(QStringLiteral("AutoComplete/AutoSuggest")));
    setProperty("helpContextId", 109);
    auto* layout = new QVBoxLayout(this);
    auto* frames = new QHBoxLayout;
    frames->addWidget(optionFrame(this, QStringLiteral("AutoComplete"), "optAutoComplete",
                                  m_complete, optionIndex(cfg().AutoComplete)));
    frames->addWidget(optionFrame(this, QStringLiteral("AutoSuggest"), "optAutoSuggest", m_suggest,
                                  optionIndex(cfg().AutoSuggest)));
    layout->addLayout(frames);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmAutoCS::store() const {
    CfgSettings& c = cfg();
    // A change of selection is a change: "YES" and "yes", or any unknown text and the system's
    // setting, mean the same.
    const bool changed = settingOf(m_complete) != settingOf(m_complete, c.AutoComplete, true) ||
                         settingOf(m_suggest) != settingOf(m_suggest, c.AutoSuggest, true);
    // Both texts are written even when nothing changed, so a stored "YES" becomes "yes" here. The
    // comparison has to come first, as it needs the old texts.
    c.AutoComplete = settingOf(m_complete);
    c.AutoSuggest = settingOf(m_suggest);
    return changed;
}

bool ShowAutoCSDialog(bool& changed) {
    // Cleared before the dialog opens, so that a cancel reports no change. The return value tells
    // that OK was pressed, which can happen with changed still false.
    changed = false;
    RestoreFocus(nullptr);
    frmAutoCS dialog(controlCenterWindow());
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    changed = dialog.store();
    return true;
}

QString AboutText() {
    const QString platform = GetInstallValue(QStringLiteral("Platform")).trimmed();
    // An empty platform value or "0" leaves the engine note out; any other text adds it. Blanks
    // around the value are trimmed first.
    const QString engineNote = platform.isEmpty() || platform == QLatin1String("0")
                                   ? QString()
                                   : QStringLiteral(" (64 bit calc. eng.)");
    return startValues().PgmName + QStringLiteral(" v. ") + GetVersionText(false, true) +
           engineNote + QStringLiteral("\n\n") +
           QStringLiteral("Copyright the Tarvo developers.\n") +
           QStringLiteral("Released for antenna modelling with the NEC-2 engine nec2c.\n\n") +
           QStringLiteral("Tarvo is the name of this product.");
}

void ShowAboutBox() {
    RestoreFocus(nullptr);
    QDialog box(controlCenterWindow());
    box.setObjectName(QStringLiteral("frmAbout"));
    box.setWindowTitle(AddInstanceSuffix(QStringLiteral("About TARVO")));
    box.setProperty("helpContextId", 70);
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(AboutText(), &box);
    label->setObjectName(QStringLiteral("lbl1"));
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    box.exec();
}
