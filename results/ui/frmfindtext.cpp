/*
 * Searches one editing component on request, without blocking the window it belongs to. FindText
 * takes the component and shows the dialog; after that the button, F3 and Enter all lead to
 * FindNext, which reads the box and both check marks afresh. No search position is kept here: each
 * search starts from the component's own selection. The component is held by plain pointer and not
 * owned, so it must outlive any search.
 */
#include "results/ui/frmfindtext.h"

#include "common/dialogport.h"
#include "model/reporttexts.h"
#include "results/reportwindowinfo.h"
#include "results/ui/scinwrap.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmFindText::frmFindText(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmFindText"));
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Find")));
    setModal(false);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    m_txtSearch = new QLineEdit(this);
    label->setBuddy(m_txtSearch);
    m_chkWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    m_chkMatchCase = new QCheckBox(QStringLiteral("&Match Case"), this);
    m_cmdFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // A focused auto-default button would take Enter as a click; with this off, Enter reaches
    // keyPressEvent and searches even while Cancel has the focus.
    m_cmdFindNext->setAutoDefault(false);
    m_cmdCancel->setAutoDefault(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_txtSearch, 0, 1);
    grid->addWidget(m_cmdFindNext, 0, 2);
    grid->addWidget(m_chkWholeWord, 1, 0, 1, 2);
    grid->addWidget(m_cmdCancel, 1, 2);
    grid->addWidget(m_chkMatchCase, 2, 0, 1, 2);
    connect(m_cmdFindNext, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::close);
}

void frmFindText::FindText(ScinWrap* wrap) {
    m_wrap = wrap;
    if (wrap != nullptr && wrap->GetSelLength() != 0) {
        const QString sel = wrap->GetSelText();
        // A selection that is turned down leaves the previous search text in the box.
        if (!sel.contains(QLatin1Char('\r'))) {
            m_txtSearch->setText(sel);
        }
    }
    show();
    raise();
    activateWindow();
}

int frmFindText::FindNext() {
    if (m_wrap == nullptr || m_txtSearch->text().isEmpty()) {
        return -1;
    }
    int32_t flags = 0;
    if (m_chkWholeWord->isChecked()) {
        flags |= findflag::WholeWord;
    }
    if (m_chkMatchCase->isChecked()) {
        flags |= findflag::MatchCase;
    }
    // Read before the selection is collapsed below: with start 10 and length 4 the search begins
    // at 14, past the current match.
    const int32_t start = m_wrap->GetSelStart() + m_wrap->GetSelLength();
    m_wrap->SetSelLength(0);
    const int32_t found = m_wrap->FindText(m_txtSearch->text(), start, 0, flags, false);
    if (found < 0) {
        MsgBox(QStringLiteral("Search is finished."), mb::Information, QStringLiteral("Find"));
        // Back to the top after a miss, so the next Find Next starts over from position 0.
        m_wrap->SetSelStart(0);
        m_wrap->SetSelLength(0);
    }
    return found;
}

void frmFindText::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F3:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            FindNext();
            return;
        case Qt::Key_Escape:
            close();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
