/*
 * Sets the cancelled flag before QDialog::done runs, so handlers of its signals already see it.
 */
#include "common/ui/cancellabledialog.h"

#include "common/ui/formhelpers.h"

CancellableDialog::CancellableDialog(QWidget* parent) : QDialog(parent) {
    StandOverOwner(this);
}

void CancellableDialog::done(int r) {
    if (r != QDialog::Accepted) {
        m_cancelled = true;
    }
    QDialog::done(r);
}
