/*
 * Lets the user choose the unit of the far-field table and stores the choice. ChooseTableUnits
 * opens the dialog, whose constructor builds four option rows and checks the one held in
 * cfg().TabUnits. A click or an access key then goes through the same toggled handler, which
 * records the row and marks the dialog changed. Only after the dialog has closed does
 * ChooseTableUnits write the choice, and a cancelled or untouched dialog writes nothing.
 */
#include "results/ui/frmtableunits.h"

#include "common/settingsstore.h"
#include "common/ui/dialogkeys.h"
#include "common/vvariant.h"
#include "model/reporttexts.h"
#include "results/farfieldtable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmTableUnits1::frmTableUnits1(bool groundWaveAllowed, QWidget* parent)
    : CancellableDialog(parent) {
    setObjectName(QStringLiteral("frmTableUnits1"));
    setProperty("helpContextId", 51);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Far Field Table Units")));
    // The highest option on offer: it bounds the rows shown, the stored unit accepted below and
    // the access keys in keyPressEvent.
    m_last = groundWaveAllowed ? 3 : 2;
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* captions[4] = {"&dBi or dBref", "mV/m for 1 kW at 1 &mile",
                               "mV/m for 1 kW at 1 &km", "d&Bi or dBref"};
    const char* vgw[4] = {"mV/m", "mV/m", "mV/m", "dBi or dBref"};
    const char* pwff[4] = {"dBsw or dBref", "mV/m X dist", "mV/m X dist", "dBsw or dBref"};
    const char* pwgw[4] = {"mV/m", "mV/m", "mV/m", "dBsw or dBref"};
    grid->addWidget(new QLabel(QStringLiteral("V or I sources"), this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Plane wave source"), this), 0, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Far Field"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Far Field"), this), 1, 2);
    auto* gwHead1 = new QLabel(QStringLiteral("Ground Wave"), this);
    auto* gwHead2 = new QLabel(QStringLiteral("Ground Wave"), this);
    grid->addWidget(gwHead1, 1, 1);
    grid->addWidget(gwHead2, 1, 3);
    gwHead1->setVisible(groundWaveAllowed);
    gwHead2->setVisible(groundWaveAllowed);
    // All four rows are built even when the last stays hidden, so m_opt holds no null pointer.
    for (int i = 0; i < 4; ++i) {
        const QString caption = QString::fromLatin1(captions[i]);
        auto* b = new QRadioButton(caption, this);
        b->setObjectName(QStringLiteral("optChoice%1").arg(i));
        m_opt[static_cast<std::size_t>(i)] = b;
        // The access key: the character after "&", upper-cased.
        const qsizetype amp = caption.indexOf(QLatin1Char('&'));
        // "d&Bi or dBref" has its "&" at index 1, which gives the key "B"; the first caption gives
        // "D".
        if (amp >= 0 && amp + 1 < caption.size()) {
            m_keys[static_cast<std::size_t>(i)] = caption.mid(amp + 1, 1).toUpper();
        }
        auto* gw = new QLabel(QString::fromLatin1(vgw[i]), this);
        auto* ff = new QLabel(QString::fromLatin1(pwff[i]), this);
        auto* pg = new QLabel(QString::fromLatin1(pwgw[i]), this);
        grid->addWidget(b, i + 2, 0);
        grid->addWidget(gw, i + 2, 1);
        grid->addWidget(ff, i + 2, 2);
        grid->addWidget(pg, i + 2, 3);
        const bool shown = i <= m_last;
        b->setVisible(shown);
        ff->setVisible(shown);
        gw->setVisible(groundWaveAllowed);
        pg->setVisible(groundWaveAllowed);
        // Checking one button also toggles the old one off, so only the "on" signal counts. While
        // m_initialising is set, checking the stored option does not pass for a change by the
        // user.
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_initialising) {
                m_selected = i;
                m_changed = true;
            }
        });
    }
    top->addLayout(grid);
    top->addWidget(new QLabel(
        QStringLiteral("dBsw = dB relative to one square wavelength scattering cross section"),
        this));
    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    top->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        reject();
    });

    int u = cfg().TabUnits;
    if (u < 0 || u > 3) {
        u = 0;
    }
    // A stored 3 falls back to 0 when ground wave is not allowed, since that row is hidden. The
    // stored value itself stays 3 unless the user picks another option.
    m_selected = u <= m_last ? u : 0;
    m_opt[static_cast<std::size_t>(m_selected)]->setChecked(true);
    // Cleared only after setChecked above, which fires the toggled handler at once.
    m_initialising = false;
}

void frmTableUnits1::keyPressEvent(QKeyEvent* event) {
    if (DialogKeyPress(
            event, m_changed, m_cancel, [this] { accept(); },
            [this] {
                m_cancelled = true;
                reject();
            })) {
        return;
    }
    const QString key = event->text().toUpper();
    // Keys that give no text are skipped, and a hidden option's key is not matched: with m_last 2,
    // "B" selects nothing.
    for (int i = 0; i <= m_last && !key.isEmpty(); ++i) {
        if (m_keys[static_cast<std::size_t>(i)] == key) {
            m_opt[static_cast<std::size_t>(i)]->setChecked(true);
            MarkChangedByUser(this);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void ChooseTableUnits(bool& changed, bool groundWaveAllowed) {
    // Taken before TabUnits is overwritten, for the comparison at the end.
    const QString before = FarFieldTableUnitCode();
    frmTableUnits1 dialog(groundWaveAllowed);
    dialog.exec();
    if (dialog.cancelled() || !dialog.changed()) {
        return;
    }
    // Both the running configuration and the settings store get the new unit.
    cfg().TabUnits = dialog.selected();
    SetCfgValue(QStringLiteral("TabUnits"), VVariant(static_cast<int32_t>(dialog.selected())));
    changed = FarFieldTableUnitCode() != before;
}
