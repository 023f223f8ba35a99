/*
 * Builds a fixed-size dialog from a layout given in twips, converted to pixels for the current
 * screen. The prompt's height is settled first, because the button row, check box and window
 * height are measured down from it. Clicks and toggles write into m_answer, which the caller reads
 * through answer() once exec() returns.
 */
#include "common/ui/frmmsgboxsub1.h"

#include "common/ui/ctlhelpers.h"
#include "model/reporttexts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

frmMsgBoxSub1::frmMsgBoxSub1(const QString& prompt, const QString& title, int mode, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmMsgBoxSub1"));
    // Leaves out the close box; Escape still rejects the dialog, and then no button has set
    // m_answer.answer.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The floor of 1 keeps px() from dividing by zero; at 15 twips per pixel, px(240) is 16.
    const double tpp = std::max(1.0, twipsPerPixel(this));
    const auto px = [tpp](double twips) { return static_cast<int>(std::lround(twips / tpp)); };
    m_prompt = new QLabel(prompt, this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_prompt->setWordWrap(true);
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_prompt->setGeometry(px(240), px(240), px(4095), px(1215));
    struct Button {
        // Address of the field the loop below fills; that field is null until then.
        QPushButton** member;
        const char* name;
        const char* caption;
        const char* answer;
    };
    const Button buttons[] = {{&m_no, "cmdNo", "&No", "N"},
                              {&m_yes, "cmdYes", "&Yes", "Y"},
                              {&m_noToAll, "cmdNoToAll", "N&o to All", "NA"},
                              {&m_yesToAll, "cmdYesToAll", "Yes to &All", "YA"}};
    // A long prompt pushes the buttons down rather than being cut.
    const int promptHeight = std::max(px(1215), m_prompt->heightForWidth(px(4095)));
    m_prompt->resize(px(4095), promptHeight);
    // At 15 twips per pixel, a prompt 200 pixels high gives 16 + 200 + 23 = 239.
    const int buttonsTop = px(240) + promptHeight + px(345);
    int left = 240;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoDefault(false);
        button->setGeometry(px(left), buttonsTop, px(975), px(375));
        left += 1040;
        const QString answer = QString::fromLatin1(b.answer);
        // Captures the answer by value, since the table is gone when the click comes.
        connect(button, &QPushButton::clicked, this, [this, answer] {
            m_answer.answer = answer;
            accept();
        });
        *b.member = button;
    }
    m_dontShow = new QCheckBox(QStringLiteral("Don't show this again"), this);
    m_dontShow->setObjectName(QStringLiteral("chkDontShowAgain"));
    const QSize check = m_dontShow->sizeHint();
    // 4575 is the fourth button's right edge, 3360 + 975, plus a 240 margin; a wide check box
    // extends it.
    const int width = std::max(px(4575), px(2320) + check.width() + px(120));
    m_dontShow->setGeometry(px(2320), buttonsTop + px(480), check.width(), check.height());
    connect(m_dontShow, &QCheckBox::toggled, this, [this](bool on) { m_answer.dontShow = on; });
    // Any other mode keeps the designed layout: four buttons, no check box.
    m_yesToAll->setVisible(mode != 1);
    m_noToAll->setVisible(mode != 1);
    m_dontShow->setVisible(mode == 1);
    // Counts the check box's height even when it is hidden.
    setFixedSize(width, buttonsTop + px(480) + check.height() + px(240));
    setWindowTitle(title.isEmpty() ? QStringLiteral(" ") : AddInstanceSuffix(title));
    m_yes->setFocus();
}
