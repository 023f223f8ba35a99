/*
 * Lets the user edit one to four values, with an optional check box that can disable them, and
 * returns both the texts and the converted values. The constructor lays everything out by hand
 * from twips, each part shifted by the height of what stands above it. Edits and clicks on the
 * check box set m_changed, except while m_loading is true. Ok goes through acceptEntries, which
 * runs the request's check and closes only when that passes; finish then hands the results over.
 */
#include "common/ui/frminput.h"

#include "common/startvalues.h"
#include "common/ui/ctlhelpers.h"
#include "common/ui/dialogkeys.h"
#include "common/ui/formhelpers.h"
#include "model/reporttexts.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// The first row of value boxes and the row pitch, in twips from the top of the client area.
constexpr int kFirstRowTop = 1680;
constexpr int kRowPitch = 360;
// In a pitch of 360 this leaves 75 twips between one box and the next.
constexpr int kBoxHeight = 285;

// Gives a long sample text for a data type, used only to measure how wide the boxes must be. Types
// not listed get twenty W's, room for general text.
QString sampleOf(int32_t dataType) {
    switch (dataType) {
        case 0:
            return QStringLiteral("888");
        case 1:
            return QStringLiteral("-88888");
        case 2:
            return QStringLiteral("-8888888888");
        case 4:
        case 8:
            return QStringLiteral("-8.888888E-88");
        case 5:
            return QStringLiteral("-8.8888888888888E-888");
        default:
            return QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    }
}

}  // namespace

frmInput::frmInput(const InputsDialogRequest& request, QWidget* parent)
    : QDialog(parent), m_request(request) {
    setObjectName(QStringLiteral("frmInput"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    if (request.helpContext != 0) {
        setProperty("helpContextId", request.helpContext);
    }
    m_count = std::clamp(request.count, 1, 4);
    m_checked = request.checked;
    // The lower bound keeps the division in px sound. At 15 twips per pixel px(120) is 8 and
    // px(285) is 19.
    const double tpp = std::max(1.0, twipsPerPixel(this));
    const auto px = [tpp](double twips) { return static_cast<int>(std::lround(twips / tpp)); };

    m_prompt = new QLabel(request.prompt, this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_prompt->setWordWrap(true);
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_prompt->setGeometry(px(120), px(120), px(4215), px(1215));
    // A prompt longer than its place pushes the rows down rather than being cut.
    const int extra = std::max(0, m_prompt->heightForWidth(px(4215)) - px(1215));
    m_prompt->resize(px(4215), px(1215) + extra);

    // Made before the rows and the buttons, so that Tab goes from it down the rows it governs,
    // then to Ok and Cancel.
    m_check = new QCheckBox(request.checkCaption, this);
    m_check->setObjectName(QStringLiteral("chkChk"));
    m_check->setGeometry(px(2280), px(1335) + extra, px(3270), px(285));

    // All boxes get the width of the widest sample among the rows in use, so they line up; the two
    // spaces leave some slack.
    int boxWidth = 0;
    for (int i = 0; i < m_count; ++i) {
        const QString sample = QStringLiteral("  ") + sampleOf(request.dataTypes[size_t(i)]);
        boxWidth = std::max(boxWidth, static_cast<int>(std::ceil(ScaledTextWidth(sample, this))));
    }
    // Labels of two lines get rows tall enough to show them whole, centred on their boxes.
    const int labelWidth = px(2055);
    const int boxHeight = px(kBoxHeight);
    int labelHeight = boxHeight;
    // All four labels and boxes are made whatever the count, and the surplus is hidden, so the
    // arrays hold no null pointers once the constructor is done.
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblInput%1").arg(i + 1));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (i < m_count) {
            label->setText(request.labels[size_t(i)]);
            labelHeight = std::max(labelHeight, label->heightForWidth(labelWidth));
        }
        m_labels[size_t(i)] = label;
    }
    const int rowPitch = std::max(px(kRowPitch), labelHeight + px(60));
    // With boxes 19 pixels high and a label of 34, the label starts (34 - 19 + 1) / 2 = 8 pixels
    // above its box. The pitch is then 34 + 4 = 38 instead of 24, and the first row moves down by
    // the same 8 so that its label keeps clear of what is above.
    const int labelRise = (labelHeight - boxHeight + 1) / 2;
    const int firstRow = px(kFirstRowTop) + extra + labelRise;
    for (int i = 0; i < 4; ++i) {
        const int top = firstRow + i * rowPitch;
        QLabel* label = m_labels[size_t(i)];
        label->setGeometry(px(120), top - labelRise, labelWidth, labelHeight);
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtInput%1").arg(i + 1));
        box->setGeometry(px(2280), top, boxWidth, boxHeight);
        box->installEventFilter(this);
        const bool used = i < m_count;
        label->setVisible(used);
        box->setVisible(used);
        if (used) {
            // Filled before textChanged is connected, so the initial text does not count as an
            // edit.
            box->setText(request.texts[size_t(i)]);
        }
        m_boxes[size_t(i)] = box;
        connect(box, &QLineEdit::textChanged, this, [this, i] { textEdited(i); });
    }

    m_ok = new QPushButton(
        request.continueCaption ? QStringLiteral("C&ontinue") : QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("cmdOk"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {m_ok, m_cancel}) {
        b->setAutoDefault(false);
    }
    m_ok->setGeometry(px(4455), px(120), px(1095), px(375));
    m_cancel->setGeometry(px(4455), px(600), px(1095), px(375));
    connect(m_ok, &QPushButton::clicked, this, [this] { acceptEntries(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        reject();
    });

    m_check->setVisible(!request.checkCaption.isEmpty());
    if (!request.checkCaption.isEmpty()) {
        m_check->setChecked(request.checked);
        // m_loading is still true here, so enableRows leaves the focus alone.
        enableRows(!(request.checkDisables && request.checked));
    }
    connect(m_check, &QCheckBox::clicked, this, [this](bool on) { checkClicked(on); });

    // The client area ends 0.3 box heights below the first row not in use.
    const int width = std::max(px(5670), px(2280) + boxWidth + px(240));
    setFixedSize(width, firstRow + m_count * rowPitch + px(0.3 * kBoxHeight));
    setWindowTitle(
        AddInstanceSuffix(request.title.isEmpty() ? startValues().PgmName : request.title));
    SelectAllText(m_boxes[0]);
    m_loading = false;
    m_cancelled = false;
}

// Puts the focus on the requested row, with the index held within the rows in use. If the check
// box has disabled the rows, the focus goes to the check box instead.
void frmInput::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const int focus = std::clamp(m_request.focusIndex, 0, m_count - 1);
    QLineEdit* box = m_boxes[size_t(focus)];
    if (box->isEnabled()) {
        SafeSetFocus(box);
        box->selectAll();
    } else if (m_check->isVisible()) {
        SafeSetFocus(m_check);
    }
}

bool frmInput::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonDblClick) {
        for (QLineEdit* box : m_boxes) {
            if (watched == box) {
                box->selectAll();
                // FocusIn is passed on after selecting, as the box needs it for its caret. The
                // double click stops here, or the box would select just one word in its place.
                if (event->type() == QEvent::MouseButtonDblClick) {
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Keeps the text within maxLength, where 0 or less means no limit. Text is cut at its end, not
// where it was typed: with a limit of 5, an x typed after the a of "abcde" gives "axbcd" with the
// caret at 2.
void frmInput::textEdited(int index) {
    QLineEdit* box = m_boxes[size_t(index)];
    if (m_request.maxLength > 0 && box->text().size() > m_request.maxLength) {
        // Taken before setText, which moves the caret to the end.
        const int caret = std::min(box->cursorPosition(), m_request.maxLength);
        box->setText(box->text().left(m_request.maxLength));
        box->setCursorPosition(caret);
        return;  // the shortened text comes back through this handler
    }
    if (!m_loading) {
        m_changed = true;
    }
}

void frmInput::checkClicked(bool on) {
    m_checked = on;
    // The rows go off only if the request ties them to the check box; otherwise a click just
    // records the state.
    enableRows(!(on && m_request.checkDisables));
    if (!m_loading) {
        m_changed = true;
    }
}

void frmInput::enableRows(bool on) {
    for (int i = 0; i < m_count; ++i) {
        m_labels[size_t(i)]->setEnabled(on);
        m_boxes[size_t(i)]->setEnabled(on);
    }
    // When the user switches the rows on again, the first box takes the focus. Not while loading,
    // when showEvent has yet to choose the row.
    if (on && !m_loading && m_boxes[0]->isVisible()) {
        SafeSetFocus(m_boxes[0]);
    }
}

// Runs the request's check over the texts and the check box state. Without a check function the
// texts themselves become the values.
bool frmInput::acceptEntries() {
    std::array<QString, 4> texts;
    for (int i = 0; i < m_count; ++i) {
        texts[size_t(i)] = m_boxes[size_t(i)]->text();
    }
    InputsCheck check;
    if (m_request.check) {
        check = m_request.check(texts, m_checked);
    } else {
        for (int i = 0; i < m_count; ++i) {
            check.values[size_t(i)] = VVariant(texts[size_t(i)]);
        }
    }
    // failed is the index of the refused row. A number outside the rows in use, such as -1, means
    // that all entries passed.
    if (check.failed >= 0 && check.failed < m_count) {
        dialogs().msgBox(check.message, mb::OKOnly | mb::Exclamation, windowTitle());
        QLineEdit* box = m_boxes[size_t(check.failed)];
        SafeSetFocus(box);
        box->selectAll();
        return false;
    }
    // Stored only after the check has passed, so a refused attempt leaves m_values as it was.
    m_values = check.values;
    m_cancelled = false;
    accept();
    return true;
}

void frmInput::keyPressEvent(QKeyEvent* event) {
    // The accepting callback is acceptEntries, not accept, so the keyboard cannot get round the
    // check.
    const bool handled = DialogKeyPress(
        event, m_changed, m_cancel, [this] { acceptEntries(); },
        [this] {
            m_cancelled = true;
            reject();
        });
    if (!handled) {
        QDialog::keyPressEvent(event);
    }
}

// Call it after the dialog has closed but while it still exists, as the texts are read from the
// boxes. On false, result is untouched.
bool frmInput::finish(InputsDialogResult& result) const {
    // Closing the window any other way than through Ok counts as Cancel.
    if (m_cancelled || QDialog::result() != QDialog::Accepted) {
        return false;
    }
    result.changed = m_changed;
    result.checked = m_checked;
    for (int i = 0; i < m_count; ++i) {
        result.texts[size_t(i)] = m_boxes[size_t(i)]->text();
    }
    result.values = m_values;
    return true;
}
