/*
 * Shows the manual in a rich-text browser with contents, back and forward buttons. A request goes
 * from HelpWindowViewer::showPage to showPlace, which prepares the contents address and stylesheet
 * and then sets the source. The browser's sourceChanged signal does the rest: it records the page,
 * fits the pictures and sets the title, so links and history moves take the same path as requests.
 */
#include "platform/ui/frmhelp.h"

#include "platform/ui/besidemodal.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <vector>

frmHelp::frmHelp(QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_browser(new QTextBrowser(this)),
      m_back(new QToolButton(this)),
      m_forward(new QToolButton(this)) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Velmora Help"));
    // Closing destroys the window. The viewer holds it through a QPointer, which turns null then,
    // and the next request makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* contents = new QToolButton(this);
    contents->setObjectName(QStringLiteral("cmdContents"));
    contents->setText(QStringLiteral("&Contents"));
    m_back->setObjectName(QStringLiteral("cmdBack"));
    m_back->setText(QStringLiteral("&Back"));
    m_forward->setObjectName(QStringLiteral("cmdForward"));
    m_forward->setText(QStringLiteral("&Forward"));
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    m_browser->setObjectName(QStringLiteral("txtPage"));
    // Pages of the manual open here; anything on the web goes to the user's browser.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // A relative link, a bare anchor included, is resolved against the page shown, which makes
        // it a local file address when that page is one.
        const QUrl target = url.isRelative() ? m_browser->source().resolved(url) : url;
        if (target.isLocalFile()) {
            m_browser->setSource(target);
        } else {
            QDesktopServices::openUrl(target);
        }
    });
    connect(contents, &QToolButton::clicked, this, &frmHelp::goContents);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    // The viewport gets its own resize events, and its width is the one fitPictures measures.
    m_browser->viewport()->installEventFilter(this);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        // Must be set before fitPictures, which resolves picture names against it.
        m_page = url;
        fitPictures();
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Velmora Help")
                                       : title + QStringLiteral(" - Velmora Help"));
    });

    auto* bar = new QHBoxLayout;
    bar->addWidget(contents);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);
    resize(820, 640);
}

void frmHelp::showPlace(const QString& path, const QString& anchor) {
    const QString folder = QFileInfo(path).path() + QLatin1Char('/');
    m_contents = QUrl::fromLocalFile(folder + QString::fromLatin1(kHelpContentsPage));
    // The rich-text view does not follow the pages' stylesheet link: it gets the sheet itself.
    QFile css(folder + QStringLiteral("manual.css"));
    // A default stylesheet affects only HTML loaded after it is set, so this has to come before
    // setSource. When the sheet cannot be opened, the one set earlier stays.
    if (css.open(QIODevice::ReadOnly)) {
        m_browser->document()->setDefaultStyleSheet(QString::fromUtf8(css.readAll()));
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (!anchor.isEmpty()) {
        url.setFragment(anchor);
    }
    m_browser->setSource(url);
}

QUrl frmHelp::currentSource() const {
    return m_browser->source();
}

void frmHelp::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmHelp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_browser->viewport() && event->type() == QEvent::Resize) {
        fitPictures();
    }
    return QWidget::eventFilter(watched, event);
}

// Works in two passes: the first collects the pictures whose width must change, the second applies
// the new formats. Changing a format while walking the blocks would disturb the fragments being
// iterated. The positions stay valid in the second pass because a format change neither adds nor
// removes characters.
void frmHelp::fitPictures() {
    QTextDocument* doc = m_browser->document();
    // The page's own margins (the body's, from the stylesheet) take room beside the picture.
    const QTextFrameFormat page = doc->rootFrame()->frameFormat();
    const int pageRoom = m_browser->viewport()->width() - 2 * qCeil(doc->documentMargin()) -
                         qCeil(page.leftMargin() + page.rightMargin()) - 8;
    // A fragment to resize: its place in document characters and the complete format it is to get.
    struct Picture {
        int position;
        int length;
        QTextImageFormat format;
    };
    std::vector<Picture> fits;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Indented blocks have less room than the page, so the width is worked out block by block.
        const int room = pageRoom - qCeil(block.blockFormat().leftMargin() +
                                          block.blockFormat().rightMargin());
        if (room <= 0) {
            continue;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat()) {
                continue;
            }
            QTextImageFormat image = f.charFormat().toImageFormat();
            const QString file = m_page.resolved(QUrl(image.name())).toLocalFile();
            // An address that is not a local file gives an empty name; such a picture keeps its
            // size.
            if (file.isEmpty()) {
                continue;
            }
            const QSize natural = QImageReader(file).size();
            // An unreadable picture has no valid size. Skipping it also keeps the division by the
            // natural width below from meeting zero.
            if (natural.isEmpty()) {
                continue;
            }
            // The natural size is the upper limit and is read anew each time, so a shrunken
            // picture grows back with the window. A 1200 by 600 picture becomes 800 by 400 in a
            // room of 800, and is 1200 by 600 again in a room of 1500.
            const int width = std::min(natural.width(), room);
            if (qRound(image.width()) == width) {
                continue;
            }
            image.setWidth(width);
            image.setHeight(double(natural.height()) * width / natural.width());
            fits.push_back({f.position(), f.length(), image});
        }
    }
    for (const Picture& p : fits) {
        QTextCursor cursor(doc);
        cursor.setPosition(p.position);
        cursor.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(p.format);
    }
}

void frmHelp::goContents() {
    // The address is empty until showPlace has run once.
    if (m_contents.isValid()) {
        m_browser->setSource(m_contents);
    }
}

HelpWindowViewer::~HelpWindowViewer() {
    // The window has no parent, so the viewer has to delete it. After the user closed it the
    // pointer is null and this does nothing.
    delete m_window;
}

bool HelpWindowViewer::showPage(const QString& path, const QString& anchor) {
    if (!m_window) {
        m_window = new frmHelp;
    }
    // Read beside the box it explains, which must still answer.
    standBesideModal(m_window);
    m_window->showPlace(path, anchor);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return true;
}
