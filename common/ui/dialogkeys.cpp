#include "common/ui/dialogkeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

bool DialogKeyPress(QKeyEvent* event, bool changed, QWidget* cancelButton,
                    const std::function<void()>& ok, const std::function<void()>& cancel) {
    const int key = event->key();
    QWidget* focus = cancelButton ? cancelButton->window()->focusWidget() : nullptr;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A focused button is the one the user sees Enter going to, Cancel among them.
        if (auto* button = qobject_cast<QPushButton*>(focus); button && button->isEnabled()) {
            button->click();
        } else {
            ok();
        }
        return true;
    }
    if (key != Qt::Key_Escape) {
        return false;
    }
    // While the dialog counts a change, the first Escape only moves the focus to Cancel, so that
    // an edit is never thrown away by one key; on Cancel, Escape is the user's second word.
    if (changed && cancelButton && focus != cancelButton) {
        FocusVisibly(cancelButton);
    } else {
        cancel();
    }
    return true;
}

void FocusVisibly(QWidget* target) {
    if (!target) {
        return;
    }
    target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    target->setFocus(Qt::ShortcutFocusReason);
    target->update();
}

namespace {

const char* const kChanged = "userChanged";
const char* const kTracked = "userChangeTracked";

QPushButton* buttonNamed(QDialog* dialog, const QString& word) {
    if (!dialog) {
        return nullptr;
    }
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(dialog)) {
            continue;
        }
        const QString text = b->text().remove(QLatin1Char('&')).trimmed();
        if (text.compare(word, Qt::CaseInsensitive) == 0 || b->objectName().endsWith(word)) {
            return b;
        }
    }
    return nullptr;
}

void markChanged(QDialog* dialog) {
    MarkChangedByUser(dialog);
}

// Every field of the dialog tells it when its value changes once the dialog is up: the
// program's fill before it shows does not count.
void trackUserChanges(QDialog* dialog) {
    if (dialog->property(kTracked).toBool()) {
        return;
    }
    dialog->setProperty(kTracked, true);
    const auto mark = [dialog] { markChanged(dialog); };
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) {
        QObject::connect(e, &QLineEdit::textChanged, dialog, mark);
    }
    for (QComboBox* b : dialog->findChildren<QComboBox*>()) {
        QObject::connect(b, &QComboBox::currentIndexChanged, dialog, mark);
    }
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->isCheckable()) {
            QObject::connect(b, &QAbstractButton::toggled, dialog, mark);
        }
    }
    for (QPlainTextEdit* e : dialog->findChildren<QPlainTextEdit*>()) {
        QObject::connect(e, &QPlainTextEdit::textChanged, dialog, mark);
    }
}

// The dialogs the rule is for: those with an Ok or a Cancel; message boxes and the platform's
// file dialogs keep theirs.
QDialog* ruledDialog(QWidget* w) {
    auto* dialog = w ? qobject_cast<QDialog*>(w->window()) : nullptr;
    if (!dialog || qobject_cast<QMessageBox*>(dialog) || qobject_cast<QFileDialog*>(dialog) ||
        dialog->property("ownKeys").toBool()) {
        return nullptr;
    }
    return DialogOkButton(dialog) || DialogCancelButton(dialog) ? dialog : nullptr;
}

// The file dialog keeps its own keys but one: a name typed in it is not thrown away by one
// Escape, which moves the focus to Cancel first, as in the program's own dialogs.
void trackTypedName(QFileDialog* files) {
    if (files->property(kTracked).toBool()) {
        return;
    }
    files->setProperty(kTracked, true);
    if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        QObject::connect(name, &QLineEdit::textEdited, files, [files] { markChanged(files); });
    }
}

bool escapeInFileDialog(QKeyEvent* event, QWidget* w) {
    auto* files = qobject_cast<QFileDialog*>(w->window());
    QPushButton* cancel = files ? DialogCancelButton(files) : nullptr;
    if (!cancel || !DialogChangedByUser(files)) {
        return false;
    }
    return DialogKeyPress(
        event, true, cancel, [] {},
        [cancel] {
            if (cancel->isEnabled()) {
                cancel->click();
            }
        });
}

class DialogKeyRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && ruledDialog(dialog)) {
                dialog->setProperty(kChanged, false);
                trackUserChanges(dialog);
            } else if (auto* files = qobject_cast<QFileDialog*>(watched)) {
                files->setProperty(kChanged, false);
                trackTypedName(files);
            }
            return false;
        }
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* ke = static_cast<QKeyEvent*>(event);
        const int key = ke->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if ((!enter && key != Qt::Key_Escape) ||
            (ke->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != 0) {
            return false;
        }
        auto* w = qobject_cast<QWidget*>(watched);
        // Only the first receiver: an event passed on to the parents is the same key again.
        QWidget* focus = QApplication::focusWidget();
        if (!w || (focus ? w != focus : !w->isWindow())) {
            return false;
        }
        QDialog* dialog = ruledDialog(w);
        if (!dialog) {
            return key == Qt::Key_Escape && escapeInFileDialog(ke, w);
        }
        // A line break in a text of several lines is the text's own.
        if (enter && (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) &&
            !w->property("readOnly").toBool()) {
            return false;
        }
        QPushButton* ok = DialogOkButton(dialog);
        QPushButton* cancel = DialogCancelButton(dialog);
        // A dialog without the button decides what the key means.
        if ((key == Qt::Key_Escape && !cancel) || (enter && !ok)) {
            return false;
        }
        DialogKeyPress(
            ke, DialogChangedByUser(dialog), cancel,
            [ok] {
                if (ok->isEnabled()) {
                    ok->click();
                }
            },
            [cancel] {
                if (cancel->isEnabled()) {
                    cancel->click();
                }
            });
        return true;
    }
};

}  // namespace

bool DialogKeepsKeyRule(QDialog* dialog) {
    return ruledDialog(dialog) != nullptr;
}

QPushButton* DialogOkButton(QDialog* dialog) {
    return buttonNamed(dialog, QStringLiteral("Ok"));
}

QPushButton* DialogCancelButton(QDialog* dialog) {
    return buttonNamed(dialog, QStringLiteral("Cancel"));
}

void MarkChangedByUser(QWidget* dialog) {
    if (dialog) {
        dialog->window()->setProperty(kChanged, true);
    }
}

bool DialogChangedByUser(const QDialog* dialog) {
    return dialog && dialog->property(kChanged).toBool();
}

void InstallDialogKeyRule() {
    static QPointer<QCoreApplication> installedOn;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && installedOn != app) {
        installedOn = app;
        app->installEventFilter(new DialogKeyRule(app));
    }
}

namespace {
void installAtStart() {
    InstallDialogKeyRule();
}
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(installAtStart)
