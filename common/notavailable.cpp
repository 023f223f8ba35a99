/*
 * Logs the refused request with its caller first, then tells the user in an information box.
 */
#include "common/notavailable.h"

#include "common/dialogport.h"
#include "common/sessionlog.h"

void NotAvailable(const QString& what, const QString& caller) {
    LogLine(caller + QStringLiteral(": ") + what +
            QStringLiteral(" is not available in this version"));
    MsgBox(what + QStringLiteral(" is not available in this version."), mb::Information);
}
