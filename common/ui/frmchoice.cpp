/*
 * Asks the user to pick one of several radio buttons, with an optional second group below, and
 * hands back 1-based selections. The constructor builds the options and presets the requested
 * ones. Clicks and letter keys then both go through select, which moves the selection, marks the
 * change and lets applySecondRule switch the second group on or off. Once the window has closed,
 * finish copies the selections out, but only if something changed and nothing was cancelled.
 */
#include "common/ui/frmchoice.h"

#include "common/ui/dialogkeys.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

frmChoice::frmChoice(const ChoiceRequest& request, QWidget* parent) : CancellableDialog(parent) {
    setObjectName(QStringLiteral("frmChoice"));
    setWindowTitle(request.title);
    if (request.helpContext != 0) {
        setProperty("helpContextId", request.helpContext);
    }
    m_noCancel = request.hideCancel;
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(request.prompt, this);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    prompt->setWordWrap(true);
    // Room for the title beside the window manager's buttons, and for the prompt's lines.
    prompt->setMinimumWidth(
        std::max(260, fontMetrics().horizontalAdvance(request.title) * 5 / 4 + 100));
    layout->addWidget(prompt);
    // Captions after the fifth are dropped; a shorter list is used as it is.
    for (const QString& caption : request.captions.mid(0, 5)) {
        m_first.push_back(makeOption(this, caption));
        layout->addWidget(m_first.back().button);
    }
    const int count = static_cast<int>(m_first.size());
    for (int i = 0; i < count; ++i) {
        // clicked, unlike toggled, is not sent by setChecked, so presetting a button in code does
        // not run select.
        connect(m_first[static_cast<size_t>(i)].button, &QRadioButton::clicked, this,
                [this, i] { select(m_first, i + 1, m_choice); });
    }
    if (!request.secondaryCaptions.isEmpty()) {
        m_frame = new QGroupBox(request.secondaryCaption, this);
        m_frame->setObjectName(QStringLiteral("fraSecChoices"));
        if (request.wide) {
            m_frame->setMinimumWidth(227);  // 3400 twips
        }
        auto* frameLayout = new QVBoxLayout(m_frame);
        for (const QString& caption : request.secondaryCaptions.mid(0, 4)) {
            m_second.push_back(makeOption(m_frame, caption));
            frameLayout->addWidget(m_second.back().button);
        }
        for (int i = 0; i < static_cast<int>(m_second.size()); ++i) {
            connect(m_second[static_cast<size_t>(i)].button, &QRadioButton::clicked, this,
                    [this, i] { select(m_second, i + 1, m_secChoice); });
        }
        layout->addWidget(m_frame);
    }
    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("cmdOk"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Cancel is hidden rather than left out, because keyPressEvent hands the button to
    // DialogKeyPress in either case.
    m_cancel->setVisible(!m_noCancel);
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        reject();
    });

    // The set-up's selections are not the user's.
    m_loading = true;
    // With three options a request for 7 becomes 3 and one for 0 becomes 1. The inner max keeps
    // the upper bound at 1 when there are no options, as clamp needs bounds in order.
    m_choice = std::clamp(request.selected, 1, std::max(1, count));
    if (count > 0) {
        m_first[static_cast<size_t>(m_choice - 1)].button->setChecked(true);
    }
    if (!m_second.empty()) {
        m_secChoice = std::clamp(request.secondarySelected < 1 ? 1 : request.secondarySelected, 1,
                                 static_cast<int>(m_second.size()));
        m_second[static_cast<size_t>(m_secChoice - 1)].button->setChecked(true);
    }
    // The preset above bypasses select, so the second group's state has to be set here once.
    applySecondRule();
    m_loading = false;
    m_ok->setFocus();
}

// A leading ~ marks a disabled option and is cut from the text; the character after the first &
// becomes the access letter. "~&Fast" gives a disabled button "&Fast" with letter F. Without an &
// the letter stays null, which no key matches.
frmChoice::Option frmChoice::makeOption(QWidget* parent, const QString& caption) {
    Option o;
    QString text = caption;
    o.disabled = text.startsWith(QLatin1Char('~'));
    if (o.disabled) {
        text.remove(0, 1);
    }
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0 && amp + 1 < text.size()) {
        o.letter = text[amp + 1].toUpper();
    }
    o.button = new QRadioButton(text, parent);
    o.button->setEnabled(!o.disabled);
    return o;
}

// selected is the member that belongs to group, m_choice or m_secChoice. A disabled option or an
// index out of range leaves everything as it was.
void frmChoice::select(std::vector<Option>& group, int index, int& selected) {
    if (index < 1 || index > static_cast<int>(group.size()) ||
        group[static_cast<size_t>(index - 1)].disabled) {
        return;
    }
    // A click has checked the button already; a letter key has not.
    group[static_cast<size_t>(index - 1)].button->setChecked(true);
    selected = index;
    if (!m_loading) {
        m_changed = true;
        MarkChangedByUser(this);
    }
    // The groups are told apart by address. selected must be stored by now, since applySecondRule
    // reads m_choice.
    if (&group == &m_first) {
        applySecondRule();
    }
}

void frmChoice::applySecondRule() {
    if (!m_frame) {
        return;
    }
    const bool on = m_choice == static_cast<int>(m_first.size());
    m_frame->setEnabled(on);
    for (const Option& o : m_second) {
        // Each button is set on its own so that a ~ option stays disabled when the group comes on.
        o.button->setEnabled(on && !o.disabled);
    }
}

QRadioButton* frmChoice::optChoice(int i) const {
    return i >= 1 && i <= static_cast<int>(m_first.size())
               ? m_first[static_cast<size_t>(i - 1)].button
               : nullptr;
}

QRadioButton* frmChoice::optSecChoice(int i) const {
    return i >= 1 && i <= static_cast<int>(m_second.size())
               ? m_second[static_cast<size_t>(i - 1)].button
               : nullptr;
}

void frmChoice::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Swallowed before DialogKeyPress and QDialog see it, since either could cancel a window that
    // offers no Cancel.
    if (key == Qt::Key_Escape && m_noCancel) {
        return;
    }
    if (DialogKeyPress(
            event, m_changed, m_cancel, [this] { accept(); },
            [this] {
                m_cancelled = true;
                reject();
            })) {
        return;
    }
    const QString text = event->text();
    if (text.size() == 1 && text[0].isLetterOrNumber()) {
        const QChar letter = text[0].toUpper();
        for (int i = 0; i < static_cast<int>(m_first.size()); ++i) {
            if (m_first[static_cast<size_t>(i)].letter == letter) {
                select(m_first, i + 1, m_choice);
                break;
            }
        }
        // m_choice is read after the first loop, so one key can pick the last option above and
        // then an option with the same letter in the group it has just enabled.
        if (m_frame && m_choice == static_cast<int>(m_first.size())) {
            for (int i = 0; i < static_cast<int>(m_second.size()); ++i) {
                if (m_second[static_cast<size_t>(i)].letter == letter) {
                    select(m_second, i + 1, m_secChoice);
                    break;
                }
            }
        }
        // Letters and digits end here even when no option has them.
        return;
    }
    QDialog::keyPressEvent(event);
}

// Without a change it returns true but leaves both selections in result untouched. The second
// selection is written whenever that group exists, even while it is disabled.
bool frmChoice::finish(ChoiceResult& result) const {
    if (m_cancelled) {
        result.changed = false;
        return false;
    }
    result.changed = m_changed;
    if (m_changed) {
        result.selected = m_choice;
        if (!m_second.empty()) {
            result.secondarySelected = m_secChoice;
        }
    }
    return true;
}
