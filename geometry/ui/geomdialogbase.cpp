/*
 * Gives the geometry dialogs their shared entry fields, buttons, key handling and way of closing.
 * Ok runs tryClose, which asks the derived validateEntries and closes only if it agrees; Cancel
 * and a window close set m_cancelled first, so the same tryClose rejects without checking. Both
 * ways end in done, where keepValues runs unless the dialog was cancelled.
 */
#include "geometry/ui/geomdialogbase.h"

#include "common/dialogport.h"
#include "common/qualdata.h"
#include "common/ui/dialogkeys.h"
#include "common/ui/formhelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

GeomDialogBase::GeomDialogBase(QWidget* parent) : CancellableDialog(parent) {
    // CustomizeWindowHint with only the title hint leaves a title bar without system menu or close
    // button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setModal(true);
}

QLineEdit* GeomDialogBase::makeEntry(const QString& name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->installEventFilter(this);
    // textChanged also fires for setText from code, so forms that fill their fields reset
    // m_editPending afterwards.
    connect(e, &QLineEdit::textChanged, this, [this] { setEdited(); });
    return e;
}

QPushButton* GeomDialogBase::makeButton(const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Inside a QDialog push buttons are auto-default and would take Enter for themselves; here
    // keyPressEvent decides what Enter does.
    b->setAutoDefault(false);
    return b;
}

void GeomDialogBase::addOkCancelRow(QVBoxLayout* top) {
    auto* buttons = new QHBoxLayout;
    m_cmdOk = makeButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);
    top->addLayout(buttons);
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { tryClose(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { cancelAndClose(); });
}

void GeomDialogBase::fillRangeRows(QLabel* const* labels, QLineEdit* const* entries, int32_t first,
                                   int32_t last, bool showRange) {
    // The texts are set even for hidden rows, so readRangeRows still finds numbers there: 3 and 7
    // go in and come back unchanged.
    entries[0]->setText(QString::number(first));
    entries[1]->setText(QString::number(last));
    for (int i = 0; i < 2; ++i) {
        labels[i]->setVisible(showRange);
        entries[i]->setVisible(showRange);
    }
}

bool GeomDialogBase::readRangeRows(QLineEdit* const* entries, int32_t& first, int32_t& last) {
    const char* prefixes[2] = {"First Wire: ", "Last Wire: "};
    // first is stored before the second entry is read, so a refusal of that entry returns false
    // with first already changed.
    for (int i = 0; i < 2; ++i) {
        const QualDataResult r =
            QualData(VVariant(entries[i]->text()), QualDataType::Int32, QualBoundCode::Positive);
        if (!r.ok) {
            refuse(QLatin1String(prefixes[i]) + r.message);
            entries[i]->setFocus();
            entries[i]->selectAll();
            return false;
        }
        (i == 0 ? first : last) = static_cast<int32_t>(r.result.toDouble());
    }
    return true;
}

bool GeomDialogBase::eventFilter(QObject* watched, QEvent* event) {
    auto* e = qobject_cast<QLineEdit*>(watched);
    if (e && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonDblClick)) {
        // Delayed until the event loop runs again, because the mouse press that gave the focus
        // would place the cursor and drop a selection made now. With e as context the call lapses
        // if the field is destroyed.
        QTimer::singleShot(0, e, [e] { e->selectAll(); });
    }
    // An editable combo box keeps Enter to itself; in a dialog it answers Ok as every field does.
    if (e && event->type() == QEvent::KeyPress && qobject_cast<QComboBox*>(e->parentWidget())) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// What was typed stays counted as a change: a refused Ok followed by Escape must not close the
// dialog and drop it.
void GeomDialogBase::refuse(const QString& text, const QString& title) {
    MsgBox(text, mb::OKOnly | mb::Exclamation, title);
}

void GeomDialogBase::tryClose() {
    if (m_cancelled) {
        done(QDialog::Rejected);
        return;
    }
    if (validateEntries()) {
        done(QDialog::Accepted);
    }
}

void GeomDialogBase::done(int r) {
    CancellableDialog::done(r);
    if (!m_cancelled) {
        keepValues();
    }
}

void GeomDialogBase::cancelAndClose() {
    m_cancelled = true;
    tryClose();
}

void GeomDialogBase::keyPressEvent(QKeyEvent* event) {
    // A handled key must stop here: QDialog would otherwise act on it again, for instance turning
    // Escape into reject and closing a dialog with changes pending.
    if (DialogKeyPress(
            event, m_editPending, m_cmdCancel, [this] { tryClose(); },
            [this] { cancelAndClose(); })) {
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog's own reject would call done with m_cancelled still false, and keepValues would then run
// for a closed window.
void GeomDialogBase::reject() {
    // Escape reaches keyPressEvent; a window close counts as Cancel.
    cancelAndClose();
}
