/*
 * Asks for a ground's conductivity and dielectric constant, typed in or picked from a list of
 * typical grounds. The constructor builds the controls and selects the row that matches the
 * incoming pair; after that, typing and row clicks set m_changed. The Ok button and the accepting
 * key both go through AcceptGroundDialog, which takes new values once the check has passed.
 * GetGroundConstants runs the dialog and hands the result to its caller, and
 * EditDefaultGroundConstants uses it for the defaults in the settings.
 */
#include "editors/ui/frmmedsigeps.h"

#include "common/dialogport.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/ui/ctlhelpers.h"
#include "common/ui/dialogkeys.h"
#include "common/ui/formhelpers.h"
#include "editors/groundconsts.h"
#include "model/reporttexts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

frmMedSigEps::frmMedSigEps(float conductivity, float dielectric, bool focusConductivity,
                           QWidget* parent)
    : QDialog(parent), m_oldCond(conductivity), m_oldDiel(dielectric) {
    setObjectName(QStringLiteral("frmMedSigEps"));
    // No close box: the window ends through its buttons or keys.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setProperty("helpContextId", 175);
    m_focusConductivity = focusConductivity;
    m_newCond = conductivity;
    m_newDiel = dielectric;
    // The layout is given in twips. The floor of 1 keeps the division sound; at 15 twips per pixel
    // a width of 1095 becomes 73 pixels.
    const double tpp = std::max(1.0, twipsPerPixel(this));
    const auto px = [tpp](double twips) { return static_cast<int>(std::lround(twips / tpp)); };

    QFont underlined = font();
    underlined.setUnderline(true);
    auto* condHead = new QLabel(QStringLiteral("Cond (S/m)"), this);
    auto* dielHead = new QLabel(QStringLiteral("Diel Const"), this);
    condHead->setFont(underlined);
    dielHead->setFont(underlined);
    condHead->setGeometry(px(120), px(120), px(1095), px(255));
    dielHead->setGeometry(px(1335), px(120), px(1095), px(255));
    m_cond = new QLineEdit(GeneralFormSng(conductivity), this);
    m_cond->setObjectName(QStringLiteral("txtCond"));
    m_diel = new QLineEdit(GeneralFormSng(dielectric), this);
    m_diel->setObjectName(QStringLiteral("txtDiel"));
    m_cond->setGeometry(px(120), px(420), px(1095), px(315));
    m_diel->setGeometry(px(1335), px(420), px(1095), px(315));

    int top = 420;
    int height = 315;
    // Row 0 is direct entry, level with the two edit fields, and the typical grounds follow from 1
    // up to and including kTypicalGroundRows. The first row is taller: tops run 420, 835, 1190,
    // then on in steps of 355.
    for (int row = 0; row <= kTypicalGroundRows; ++row) {
        const TypicalGroundRow r = TypicalGround(row);
        auto* option =
            new QRadioButton(row == 0 ? QStringLiteral("Direct Entry") : r.description, this);
        option->setObjectName(QStringLiteral("optRow%1").arg(row));
        option->setGeometry(px(2600), px(top), px(3600), px(height));
        // The place in m_options equals the row number; selectedRow() and the initial selection
        // depend on that.
        m_options.push_back(option);
        if (row > 0) {
            auto* cond = new QLabel(r.conductivity, this);
            auto* diel = new QLabel(r.dielectric, this);
            cond->setGeometry(px(120), px(top), px(1095), px(height));
            diel->setGeometry(px(1335), px(top), px(1095), px(height));
            if (row == kAverageGroundRow) {
                QFont bold = font();
                bold.setBold(true);
                for (QWidget* w : {static_cast<QWidget*>(option), static_cast<QWidget*>(cond),
                                   static_cast<QWidget*>(diel)}) {
                    w->setFont(bold);
                }
            }
            m_condLabels.push_back(cond);
            m_dielLabels.push_back(diel);
        }
        connect(option, &QRadioButton::clicked, this, [this, row] { optionClicked(row); });
        top += height + 100;
        height = 255;
    }
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("cmdOk"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Takes back the gap of 100 added after the last row and leaves 200 above the buttons.
    const int buttonsTop = top - 100 + 200;
    m_ok->setGeometry(px(1800), px(buttonsTop), px(1095), px(375));
    m_cancel->setGeometry(px(3100), px(buttonsTop), px(1095), px(375));
    for (QPushButton* b : {m_ok, m_cancel}) {
        // Stops Enter from clicking whichever button has the focus, so the key gets to
        // keyPressEvent.
        b->setAutoDefault(false);
    }
    connect(m_ok, &QPushButton::clicked, this, [this] { AcceptGroundDialog(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        reject();
    });
    connect(m_cond, &QLineEdit::textChanged, this, [this] {
        if (!m_settingUp) {
            m_changed = true;
        }
    });
    connect(m_diel, &QLineEdit::textChanged, this, [this] {
        if (!m_settingUp) {
            m_changed = true;
        }
    });
    setFixedSize(px(6300), px(buttonsTop + 375 + 100));
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Ground Characteristics")));

    const int match = MatchTypicalGround(conductivity, dielectric);
    m_options[size_t(match)]->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand to enable or disable the
    // edit fields for the starting row.
    optionClicked(match);
    // Setup ends here. From now on the handlers count edits and clicks as changes, starting from a
    // clean m_changed.
    m_settingUp = false;
    m_cancelled = false;
    m_changed = false;
}

void frmMedSigEps::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SelectAllText(m_focusConductivity ? m_cond : m_diel);
}

int frmMedSigEps::selectedRow() const {
    for (size_t i = 0; i < m_options.size(); ++i) {
        if (m_options[i]->isChecked()) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void frmMedSigEps::optionClicked(int row) {
    const bool direct = row == 0;
    // Typing is possible in direct entry alone. Picking a typical ground disables the fields but
    // leaves their text, which is there again on return to row 0.
    m_cond->setEnabled(direct);
    m_diel->setEnabled(direct);
    // Left after the fields are set but before the change is noted, so the starting selection does
    // not count as an edit.
    if (m_settingUp) {
        return;
    }
    if (direct) {
        SelectAllText(m_cond);
    }
    m_changed = true;
}

bool frmMedSigEps::AcceptGroundDialog() {
    // The :: calls the free function that judges the row and texts. When it refuses, the dialog
    // stays open and m_newCond and m_newDiel keep their values.
    const GroundChoice c = ::AcceptGroundDialog(selectedRow(), m_cond->text(), m_diel->text());
    if (!c.ok) {
        MsgBox(c.message, mb::OKOnly | mb::Exclamation);
        return false;
    }
    m_newCond = c.conductivity;
    m_newDiel = c.dielectric;
    // Compared as exact floats: picking another row and coming back, or retyping the same numbers,
    // ends as no change although m_changed had been set.
    if (m_newCond == m_oldCond && m_newDiel == m_oldDiel) {
        m_changed = false;
    }
    m_cancelled = false;
    accept();
    return true;
}

void frmMedSigEps::keyPressEvent(QKeyEvent* event) {
    const bool handled = DialogKeyPress(
        event, m_changed, m_cancel, [this] { AcceptGroundDialog(); },
        [this] {
            m_cancelled = true;
            reject();
        });
    // Keys the helper does not take go on to QDialog.
    if (!handled) {
        QDialog::keyPressEvent(event);
    }
}

void GetGroundConstants(float conductivity, float dielectric, float& newConductivity,
                        float& newDielectric, bool focusConductivity, bool& changed,
                        bool& cancelled, QWidget* owner) {
    frmMedSigEps dlg(conductivity, dielectric, focusConductivity,
                     owner ? owner : controlCenterWindow());
    RestoreFocus(owner);
    const int code = dlg.exec();
    // The exec code is tested as well because a dialog can be rejected without m_cancelled being
    // set, for instance by QDialog's own Escape handling.
    cancelled = dlg.cancelled() || code != QDialog::Accepted;
    changed = !cancelled && dlg.changed();
    // On cancel the caller's output values are left as they were.
    if (!cancelled) {
        newConductivity = dlg.newConductivity();
        newDielectric = dlg.newDielectric();
    }
}

bool EditDefaultGroundConstants() {
    CfgSettings& c = cfg();
    float cond = c.DGSig;
    float diel = c.DGEps;
    bool changed = false;
    bool cancelled = false;
    GetGroundConstants(c.DGSig, c.DGEps, cond, diel, true, changed, cancelled);
    // Accepting the same pair leaves changed false, so the settings are not written and the caller
    // learns that nothing happened.
    if (changed) {
        c.DGSig = cond;
        c.DGEps = diel;
    }
    return changed;
}
