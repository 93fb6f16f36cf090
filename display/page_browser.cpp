#include "display/page_browser.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QStringDecoder>
#include <QTextDocument>

#include "display/style_sheet_cache.h"
#include "library/error.h"
#include "library/file_bytes.h"
#include "library/gbk.h"
#include "library/page_source.h"
#include "library/resource_locator.h"

namespace display {

namespace {

bool isWindowCommand(const QKeyEvent* event) {
    return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll);
}

}  // namespace

PageBrowser::PageBrowser(QWidget* parent) : QTextBrowser(parent) {
    // Links are followed by the frame viewer, which knows the library and the
    // desktop's handler for outside addresses.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void PageBrowser::setPopupMenu(QMenu* menu) { m_popupMenu = menu; }

void PageBrowser::setPageBackground(const QColor& color) {
    m_pageBackground = color;
    viewport()->update();
}

void PageBrowser::setPageFolder(const QByteArray& folder) {
    m_pageFolder = folder;
    document()->setBaseUrl(library::ResourceLocator::baseUrl(folder));
}

std::optional<QByteArray> PageBrowser::locate(const QUrl& url) const {
    return library::ResourceLocator::locate(url, m_pageFolder, m_programFolder);
}

std::optional<QByteArray> PageBrowser::readResource(const QUrl& url) const {
    const std::optional<QByteArray> path = locate(url);
    if (!path) return std::nullopt;
    try {
        return library::FileBytes::read(*path, QFile::decodeName(*path));
    } catch (const library::Error&) {
        // A picture or a sheet that cannot be read is left out of the page,
        // as a missing one is; the page itself still shows.
        return std::nullopt;
    }
}

QString PageBrowser::styleSheetText(const QUrl& url) const {
    const std::optional<QByteArray> path = locate(url);
    if (!path) return {};
    return StyleSheetCache::shared()
        .text(*path, &library::PageSource::decodeStyleSheet)
        .value_or(QString());
}

QVariant PageBrowser::loadResource(int type, const QUrl& name) {
    // Pages are read by the frame viewer; here come only what a page pulls in.
    if (type == QTextDocument::StyleSheetResource) {
        const QString text = styleSheetText(name);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (type == QTextDocument::ImageResource) {
        if (std::optional<QByteArray> bytes = readResource(name)) return *bytes;
    }
    return {};
}

void PageBrowser::keyPressEvent(QKeyEvent* event) {
    // Copy and select all belong to the window, whose commands check the size
    // of the selection first. A read-only text view does not claim these keys
    // before the shortcuts, so the window's shortcuts see them first; where
    // the window has none, the view must not act on them either.
    if (isWindowCommand(event)) {
        event->ignore();
        return;
    }
    // Shift+F10 is the desktop's other key for the context menu, beside the
    // Menu key: it makes the same keyboard request, which the text view
    // places at its text cursor.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), mapToGlobal(QPoint()));
        QCoreApplication::sendEvent(this, &request);
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

void PageBrowser::contextMenuEvent(QContextMenuEvent* event) {
    // The built-in menu would copy past the window's size check, so without
    // a menu of the window's there is none.
    if (m_popupMenu) m_popupMenu->popup(event->globalPos());
    event->accept();
}

void PageBrowser::paintEvent(QPaintEvent* event) {
    if (m_pageBackground.isValid()) {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), m_pageBackground);
    }
    QTextBrowser::paintEvent(event);
}

}  // namespace display
