#include "display/page_browser.h"

#include <sys/stat.h>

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
#include "library/library_paths.h"
#include "library/page_source.h"

namespace display {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the percent escapes that are left in a decoded URL path. A run of
// escaped bytes reads as UTF-8 when it is valid UTF-8 and as GBK otherwise:
// names are escaped in either form, the program folder in its native one and
// a book's name in the book's.
QString unescapePath(const QString& path) {
    QString text;
    QByteArray run;
    auto flush = [&text, &run]() {
        if (run.isEmpty()) return;
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString decoded = utf8(run);
        text += utf8.hasError() ? library::Gbk::fromGbk(run) : decoded;
        run.clear();
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == u'%' && i + 2 < path.size()) {
            const int high = hexValue(path.at(i + 1).toLatin1());
            const int low = hexValue(path.at(i + 2).toLatin1());
            if (high >= 0 && low >= 0) {
                run += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        flush();
        text += c;
    }
    flush();
    return text;
}

// The components of an absolute path, '\' separating like '/'; "." is
// dropped and ".." climbs, never above the root.
QStringList pathComponents(const QString& path) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != u'/' && path.at(i) != u'\\') continue;
        const QStringView part = QStringView(path).sliced(start, i - start);
        start = i + 1;
        if (part.isEmpty() || part == u".") continue;
        if (part == u"..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(part.toString());
    }
    return parts;
}

// A component as the resolver takes it: the book's GBK where the text has a
// GBK form, else UTF-8, the form such a name can only have on disk.
QByteArray componentBytes(const QString& part) {
    bool ok = false;
    QByteArray bytes = library::Gbk::toGbk(part, &ok);
    return ok ? bytes : part.toUtf8();
}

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
    document()->setBaseUrl(QUrl::fromLocalFile(QFile::decodeName(folder)));
}

std::optional<QByteArray> PageBrowser::locate(const QUrl& url) const {
    const QUrl full = document()->baseUrl().resolved(url);
    if (!full.isLocalFile() || !full.host().isEmpty()) return std::nullopt;
    const QStringList parts = pathComponents(unescapePath(full.path(QUrl::PrettyDecoded)));

    // The deepest known folder the path lies in is taken literally, the rest
    // component by component: the page folder and the program folder may be
    // spelt in native bytes that are no text at all.
    QByteArray rootFolder = QByteArrayLiteral("/");
    qsizetype depth = 0;
    for (const QByteArray* folder : {&m_pageFolder, &m_programFolder}) {
        if (folder->isEmpty()) continue;
        const QStringList rootParts = pathComponents(QFile::decodeName(*folder));
        if (rootParts.size() > depth && rootParts.size() <= parts.size() &&
            std::equal(rootParts.begin(), rootParts.end(), parts.begin())) {
            rootFolder = *folder;
            depth = rootParts.size();
        }
    }
    QByteArray relative;
    for (qsizetype i = depth; i < parts.size(); ++i) {
        if (!relative.isEmpty()) relative += '/';
        relative += componentBytes(parts.at(i));
    }
    std::optional<QByteArray> path = library::LibraryPath(rootFolder, relative).resolve();
    // Only a file is read: a device or a pipe named by a page would be read
    // without end or wait for a writer.
    struct stat info {};
    if (!path || ::stat(path->constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return path;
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
