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
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTextDocument>

#include <fcntl.h>
#include <sys/file.h>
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

namespace {

// The pages go into a new file beside the chosen one, which then takes its place: a folder that
// takes no new file refuses the print however writable the file there is.
QString folderRefusal(const QString& pdf) {
    const QString target = WhereLinksLead(pdf);
    for (int n = 1; n < 1000; ++n) {
        const int err = ProbeNewFile(OwnRoad::PrintFile, PrintTempFileName(target, n));
        if (err == 0) {
            return QString();
        }
        if (err != EEXIST) {
            return QStringLiteral("The folder ") + QFileInfo(target).absolutePath() +
                   QStringLiteral(" takes no new file (") +
                   QString::fromLocal8Bit(std::strerror(err)) +
                   QStringLiteral(
                       "): a print writes its pages into a new file there, which "
                       "then takes the place of the file");
        }
    }
    return QString();
}

void tellUnprintable(const QString& pdf, const QString& reason, const QString& windowTitle) {
    const QString text = QStringLiteral("Unable to print to the file ") + pdf +
                         QStringLiteral(". Reported error is '") + reason + QStringLiteral("'.");
    LogLine(QStringLiteral("*** ") + text);
    MsgBox(text, mb::Exclamation, windowTitle);
}

}  // namespace

QString PrintFileRefusal(const QString& pdf) {
    const QString refusal = SaveRefusal(pdf);
    return refusal.isEmpty() ? folderRefusal(pdf) : refusal;
}

bool PrintFileRefused(const QString& pdf, const QString& windowTitle) {
    const QString refusal = PrintFileRefusal(pdf);
    if (refusal.isEmpty()) {
        return false;
    }
    tellUnprintable(pdf, refusal, windowTitle);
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
        tellUnprintable(pdf, refusal, windowTitle);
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
        // Neither the file nor a name beside it could take the pages: nothing to ask about.
        if (const QString refusal = folderRefusal(pdf); !refusal.isEmpty()) {
            tellUnprintable(pdf, refusal, windowTitle);
            return false;
        }
        pdf = fileForPages(pdf, windowTitle);
        if (pdf.isEmpty()) {
            return false;
        }
    }
    return !PrintFileRefused(pdf, windowTitle);
}

namespace {

// The new files of prints under way, made and locked before the printer opens them: the start of
// another instance meanwhile passes over them, while what a killed print left goes at the next
// start.
QHash<QString, int>& heldPrintFiles() {
    static QHash<QString, int> held;
    return held;
}

void holdPrintFile(const QString& temp) {
    const int fd = ::open(QFile::encodeName(temp).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return;
    }
    heldPrintFiles().insert(temp, fd);
}

void releasePrintFile(const QString& temp) {
    if (const auto it = heldPrintFiles().constFind(temp); it != heldPrintFiles().cend()) {
        ::close(it.value());
        heldPrintFiles().erase(it);
    }
}

// Why the print could not make its new file: the error of making one there now.
QString openFault(const QString& temp) {
    // The print made it itself: the printer could not open what was there.
    if (heldPrintFiles().contains(temp)) {
        return QStringLiteral("The file could not be opened for printing");
    }
    const int err = ProbeNewFile(OwnRoad::PrintFile, temp);
    return err != 0 ? QString::fromLocal8Bit(std::strerror(err))
                    : QStringLiteral("The file could not be opened for printing");
}

// Why a file the printer left cut short is: a PDF printer whose writes fail says nothing, so
// what the disk says to more bytes at its end is asked.
QString cutShortFault(const QString& temp) {
    const int fd = ::open(QFile::encodeName(temp).constData(),
                          O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int err = 0;
    if (fd >= 0) {
        const QByteArray more(64 * 1024, '\n');
        for (int i = 0; i < 16 && err == 0; ++i) {
            if (::write(fd, more.constData(), static_cast<size_t>(more.size())) < 0) {
                err = errno;
            }
        }
        ::close(fd);
    }
    if (err == ENOSPC || err == EDQUOT) {
        return QStringLiteral("The disk is full (") + QString::fromLocal8Bit(std::strerror(err)) +
               QStringLiteral("): the file was not written whole");
    }
    if (err != 0) {
        return QStringLiteral("The file was not written whole (") +
               QString::fromLocal8Bit(std::strerror(err)) + QLatin1Char(')');
    }
    return QStringLiteral("The file was not written whole");
}

// Empty when temp holds a whole PDF; else why not. The printer's own report is not enough: a PDF
// printer whose writes fail (a full disk) still ends without an error.
QString printFault(const QString& temp, bool painted) {
    if (temp.isEmpty()) {
        return QStringLiteral("No new file could be made beside it");
    }
    const QFileInfo info(temp);
    if (!info.isFile() || info.isSymLink() || !painted) {
        return openFault(temp);
    }
    // A PDF ends with its end-of-file marker, written last.
    QFile f(temp);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0) {
        return cutShortFault(temp);
    }
    f.seek(std::max<qint64>(0, f.size() - 64));
    if (!f.read(64).contains("%%EOF")) {
        f.close();
        return cutShortFault(temp);
    }
    return QString();
}

// Puts the whole new file in target's place, with the mode of the file it replaces; empty when
// done, else why not.
QString putInPlace(const QString& temp, const QString& target) {
    const QString refusal = ReplaceRefusalFor(OwnRoad::PrintFile, target, false);
    if (!refusal.isEmpty()) {
        return refusal;
    }
    struct stat st {};
    if (::lstat(QFile::encodeName(target).constData(), &st) == 0) {
        // A file that could not be written in place (a running program's) is not swapped either.
        const int fd = ::open(QFile::encodeName(target).constData(),
                              O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return QString::fromLocal8Bit(std::strerror(errno));
        }
        ::close(fd);
        ::chmod(QFile::encodeName(temp).constData(), st.st_mode & 07777);
    }
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    ForgetOwnFile(temp);
    // A later print may write over it again without asking; no clean-up of the program's
    // folders takes it.
    RecordOwnFile(target, OwnFileKind::PrintedFile);
    return QString();
}

}  // namespace

QString PrintTempFileName(const QString& target, int n) {
    const QFileInfo info(target);
    // Cut so that the new file's name fits wherever the chosen one does (255 bytes at most).
    QString name = info.fileName();
    while (QFile::encodeName(name).size() > 200) {
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    }
    return info.path() + QStringLiteral("/.") + name +
           (n > 1 ? QStringLiteral(".printing-%1.pdf").arg(n) : QStringLiteral(".printing.pdf"));
}

PrintFileMark MarkPrintFile(QPrinter& printer, const QString& pdf) {
    PrintFileMark mark;
    if (pdf.isEmpty()) {
        return mark;
    }
    mark.target = WhereLinksLead(pdf);
    for (int n = 1; n < 1000; ++n) {
        const QString name = PrintTempFileName(mark.target, n);
        const QFileInfo there(name);
        if (!there.exists() && !there.isSymLink()) {
            mark.temp = name;
            break;
        }
    }
    if (mark.temp.isEmpty()) {
        // Every name taken: the pages go nowhere and the print is told as failed.
        printer.setOutputFileName(QStringLiteral("/dev/null"));
        return mark;
    }
    // On the record before it is made, so that a kill meanwhile leaves it removable.
    ClaimOwnFile(mark.temp);
    holdPrintFile(mark.temp);
    printer.setOutputFileName(mark.temp);
    return mark;
}

bool TellPrintedFile(const QString& pdf, const PrintFileMark& before, bool painted, bool noPrinter,
                     const QString& what, const QString& windowTitle) {
    QString fault = printFault(before.temp, painted);
    if (fault.isEmpty()) {
        fault = putInPlace(before.temp, before.target);
    }
    // Either box is about the printed file, whichever window printed it.
    const BoxHelpTopic help(VVariant(QStringLiteral("files.html#printing")), false);
    if (!fault.isEmpty()) {
        // Nothing of a print that failed stays; the file it was for is as it was.
        RemoveOwnFile(OwnRoad::PrintFile, before.temp);
        ForgetOwnFile(before.temp);
        releasePrintFile(before.temp);
        const QString text = QStringLiteral("Unable to print to the file ") + pdf +
                             QStringLiteral(". Reported error is '") + fault + QStringLiteral("'.");
        LogLine(QStringLiteral("*** Error printing: ") + text);
        MsgBox(text, mb::Exclamation, windowTitle);
        return false;
    }
    releasePrintFile(before.temp);
    LogLine(QStringLiteral("Printed to ") + pdf);
    MsgBox((noPrinter ? QStringLiteral("No printer is set up. The ") : QStringLiteral("The ")) +
               what + QStringLiteral(" was printed to the file ") + pdf + QLatin1Char('.'),
           mb::Information, windowTitle);
    return true;
}
