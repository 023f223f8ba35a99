#include "common/ui/textprint.h"

#include "common/dialogport.h"
#include "common/filewrite.h"
#include "common/helpcaller.h"
#include "common/ownfiles.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTextDocument>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

void SetTextPageMargins(QPrinter& printer, double inches) {
    const double m = inches >= 0.0 ? inches : 0.75;
    printer.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Inch);
}

bool PrintDocumentPages(QPrinter& printer, QTextDocument& doc) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // Laid out for the printer's resolution, the page being the area inside the margins.
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDocumentMargin(0);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    doc.setPageSize(page.size());
    const int pages = std::max(1, doc.pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0) {
            printer.newPage();
        }
        painter.save();
        const QRectF clip(0, i * page.height(), page.width(), page.height());
        painter.translate(0, -clip.top());
        doc.drawContents(&painter, clip);
        painter.restore();
    }
    return painter.end();
}

QString OutputFolderNoSlash() {
    // The program folder is read-only: files the user saves start in the output folder.
    QString dir = cfg().OF7Path;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) {
        dir.chop(1);
    }
    return dir.isEmpty() ? QDir::homePath() : dir;
}

QString TextPrintFileName(const QString& windowTitle) {
    QString name = windowTitle.trimmed();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_ -]")), QStringLiteral("_"));
    return OutputFolderNoSlash() + QLatin1Char('/') +
           (name.isEmpty() ? QStringLiteral("Untitled") : name) + QStringLiteral(".pdf");
}

bool PrintFileRefused(const QString& pdf, const QString& windowTitle) {
    const QString refusal = SaveRefusal(pdf);
    if (refusal.isEmpty()) {
        return false;
    }
    const QString text = QStringLiteral("Unable to print to the file ") + pdf +
                         QStringLiteral(". Reported error is '") + refusal + QStringLiteral("'.");
    LogLine(QStringLiteral("*** ") + text);
    MsgBox(text, mb::Exclamation, windowTitle);
    return true;
}

namespace {

// pdf with "_2", "_3" ... before its extension: the first name with nothing there, or one the
// program printed to before.
QString freePrintFileName(const QString& pdf) {
    const QFileInfo info(pdf);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2; n < 1000; ++n) {
        const QString name = stem + QStringLiteral("_%1").arg(n) + suffix;
        const QFileInfo there(name);
        if ((!there.exists() && !there.isSymLink()) || IsOwnFile(name)) {
            return name;
        }
    }
    return QString();
}

// ChoosePrintFile's question about what is at pdf; empty when the print is given up.
QString fileForPages(const QString& pdf, const QString& windowTitle) {
    const QString refusal = OwnReplaceRefusal(OwnRoad::PrintFile, pdf);
    if (refusal.isEmpty()) {
        return pdf;
    }
    const QString other = freePrintFileName(pdf);
    const bool replaceable = ReplaceRefusal(pdf, false).isEmpty();
    if (replaceable) {
        QString prompt = QStringLiteral("The file ") + pdf +
                         QStringLiteral(
                             " is already there and was not written by this program. "
                             "Replace it with the printed pages?");
        if (!other.isEmpty()) {
            prompt +=
                QStringLiteral("\n\nNo prints to the file ") + other + QStringLiteral(" instead.");
        }
        const int answer = MsgBox(
            prompt, (other.isEmpty() ? mb::YesNo : mb::YesNoCancel) | mb::Question, windowTitle);
        if (answer == mb::Yes) {
            return pdf;
        }
        if (answer != mb::No || other.isEmpty()) {
            return QString();
        }
    }
    if (other.isEmpty()) {
        const QString text = QStringLiteral("Unable to print to the file ") + pdf +
                             QStringLiteral(". Reported error is '") + refusal +
                             QStringLiteral("'.");
        LogLine(QStringLiteral("*** ") + text);
        MsgBox(text, mb::Exclamation, windowTitle);
        return QString();
    }
    LogLine(QStringLiteral("Printing to ") + other + QStringLiteral(": ") + pdf +
            QStringLiteral(" is left as it is (") + refusal + QLatin1Char(')'));
    return other;
}

}  // namespace

bool ChoosePrintFile(const QString& picked, bool pickedNow, const QString& windowTitle,
                     QString& pdf) {
    pdf = picked;
    if (pdf.isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        pdf = TextPrintFileName(windowTitle);
        pickedNow = false;
    }
    if (pdf.isEmpty()) {
        return true;
    }
    if (!pickedNow) {
        pdf = fileForPages(pdf, windowTitle);
        if (pdf.isEmpty()) {
            return false;
        }
    }
    return !PrintFileRefused(pdf, windowTitle);
}

namespace {

bool statFile(const QString& path, struct stat& st) {
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

qint64 nanoseconds(const timespec& t) {
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Why the print could not open the file: the error of an open for writing that changes nothing.
QString openFault(const QString& pdf) {
    const int fd =
        ::open(QFile::encodeName(pdf).constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    ::close(fd);
    return QStringLiteral("The file could not be opened for printing");
}

// Empty when pdf holds a whole PDF written by this print; else why not. The printer's own report
// is not enough: a PDF printer whose writes fail (a full disk) still ends without an error.
QString printFault(const QString& pdf, const PrintFileMark& before, bool painted) {
    struct stat st {};
    if (!statFile(pdf, st)) {
        return painted ? QString::fromLocal8Bit(std::strerror(errno)) : openFault(pdf);
    }
    const bool untouched = before.existed && st.st_size == before.size &&
                           static_cast<qint64>(st.st_ino) == before.inode &&
                           nanoseconds(st.st_mtim) == before.modifiedNs &&
                           nanoseconds(st.st_ctim) == before.changedNs;
    if (!painted || untouched) {
        return openFault(pdf);
    }
    // A PDF ends with its end-of-file marker, written last.
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0) {
        return QStringLiteral("The file was not written");
    }
    f.seek(std::max<qint64>(0, f.size() - 64));
    if (!f.read(64).contains("%%EOF")) {
        return QStringLiteral("The file was not written whole");
    }
    return QString();
}

}  // namespace

PrintFileMark MarkPrintFile(const QString& pdf) {
    PrintFileMark mark;
    struct stat st {};
    if (statFile(pdf, st)) {
        mark.existed = true;
        mark.size = st.st_size;
        mark.inode = static_cast<qint64>(st.st_ino);
        mark.modifiedNs = nanoseconds(st.st_mtim);
        mark.changedNs = nanoseconds(st.st_ctim);
    }
    return mark;
}

bool TellPrintedFile(const QString& pdf, const PrintFileMark& before, bool painted, bool noPrinter,
                     const QString& what, const QString& windowTitle) {
    const QString fault = printFault(pdf, before, painted);
    // Either box is about the printed file, whichever window printed it.
    const BoxHelpTopic help(VVariant(QStringLiteral("files.html#printing")), false);
    if (!fault.isEmpty()) {
        const QString text = QStringLiteral("Unable to print to the file ") + pdf +
                             QStringLiteral(". Reported error is '") + fault + QStringLiteral("'.");
        LogLine(QStringLiteral("*** Error printing: ") + text);
        MsgBox(text, mb::Exclamation, windowTitle);
        return false;
    }
    // A later print may write over it again without asking.
    RecordOwnFile(pdf);
    LogLine(QStringLiteral("Printed to ") + pdf);
    MsgBox((noPrinter ? QStringLiteral("No printer is set up. The ") : QStringLiteral("The ")) +
               what + QStringLiteral(" was printed to the file ") + pdf + QLatin1Char('.'),
           mb::Information, windowTitle);
    return true;
}
