/*
 * Takes modality off a window and ties it to the top-level window of the active modal box, or to
 * none.
 */
#include "platform/ui/besidemodal.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

void standBesideModal(QWidget* window) {
    window->setProperty(kStandsBesideModal, true);
    if (window->windowModality() != Qt::NonModal) {
        const bool shown = window->isVisible();
        // Qt applies a changed modality only when the window is hidden and shown again.
        window->hide();
        window->setWindowModality(Qt::NonModal);
        if (shown) {
            window->show();
        }
    }
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* over = nullptr;
    if (modal && modal->window() != window->window()) {
        // winId() forces the native window, without which windowHandle() may be null.
        modal->window()->winId();
        over = modal->window()->windowHandle();
    }
    window->winId();
    if (QWindow* handle = window->windowHandle(); handle && handle->transientParent() != over) {
        handle->setTransientParent(over);
    }
}
