#include "geometry/ui/geomdialogbase.h"

#include "common/dialogport.h"
#include "common/ui/formhelpers.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

GeomDialogBase::GeomDialogBase(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setModal(true);
}

QLineEdit* GeomDialogBase::makeEntry(const QString& name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->installEventFilter(this);
    connect(e, &QLineEdit::textChanged, this, [this] { setEdited(); });
    return e;
}

QPushButton* GeomDialogBase::makeButton(const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

bool GeomDialogBase::eventFilter(QObject* watched, QEvent* event) {
    auto* e = qobject_cast<QLineEdit*>(watched);
    if (e && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonDblClick)) {
        QTimer::singleShot(0, e, [e] { e->selectAll(); });
    }
    return QDialog::eventFilter(watched, event);
}

void GeomDialogBase::refuse(const QString& text) {
    MsgBox(text, mb::OKOnly | mb::Exclamation);
    m_editPending = false;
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

void GeomDialogBase::cancelAndClose() {
    m_cancelled = true;
    tryClose();
}

void GeomDialogBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        tryClose();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (m_editPending) {
            SafeSetFocus(m_cmdCancel);
        } else {
            cancelAndClose();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void GeomDialogBase::reject() {
    // Escape reaches keyPressEvent; a window close counts as Cancel.
    cancelAndClose();
}
