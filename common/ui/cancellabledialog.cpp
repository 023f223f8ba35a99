#include "common/ui/cancellabledialog.h"

void CancellableDialog::done(int r) {
    if (r != QDialog::Accepted) {
        m_cancelled = true;
    }
    QDialog::done(r);
}
