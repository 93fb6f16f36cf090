#include "display/page_browser.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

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
    // The marks in sight are the ones drawn; what is in sight changes with
    // the scroll bar and with the layout.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PageBrowser::updateMarkSelections);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PageBrowser::updateMarkSelections);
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
    // A page read from the keyboard has no text cursor for Home and End to
    // move, so the read-only view leaves them unanswered; with or without
    // Ctrl they go to the page's top and its end, as in a web browser.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) &&
        (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
        if (event->key() == Qt::Key_End) Q_EMIT wholePageNeeded();
        verticalScrollBar()->triggerAction(event->key() == Qt::Key_Home
                                               ? QAbstractSlider::SliderToMinimum
                                               : QAbstractSlider::SliderToMaximum);
        event->accept();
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

void PageBrowser::wheelEvent(QWheelEvent* event) {
    // Ctrl and the wheel size the text in the reader's steps; the text
    // view's own zoom would scale the default face only.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QTextBrowser::wheelEvent(event);
        return;
    }
    event->accept();
    m_wheelAngle += event->angleDelta().y();
    const int steps = m_wheelAngle / QWheelEvent::DefaultDeltasPerStep;
    if (steps == 0) return;
    m_wheelAngle -= steps * QWheelEvent::DefaultDeltasPerStep;
    Q_EMIT textSizeStepRequested(steps);
}

void PageBrowser::changeEvent(QEvent* event) {
    QTextBrowser::changeEvent(event);
    // A new face for the view is a new default for the document, at the
    // book's size: it is put at the reader's size again.
    if (event->type() == QEvent::FontChange && m_textSize != TextSize::kBookSize)
        TextSize::apply(*document(), font(), m_textSize);
}

void PageBrowser::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    updateMarkSelections();
}

QMimeData* PageBrowser::createMimeDataFromSelection() const {
    QMimeData* data = QTextBrowser::createMimeDataFromSelection();
    if (!data || m_textSize == TextSize::kBookSize || !data->hasHtml()) return data;
    // Pasted elsewhere, the text has the book's sizes, not the screen's. The
    // view's data is made when first read; it is read here so that it does
    // not replace what is set.
    data->html();
    data->setHtml(TextSize::bookSizeHtml(QTextDocumentFragment(textCursor()), font()));
    return data;
}

void PageBrowser::setTextSize(int percent) {
    if (percent == m_textSize) return;
    m_textSize = percent;
    applyTextSize();
}

void PageBrowser::applyTextSize() { TextSize::apply(*document(), font(), m_textSize); }

QColor PageBrowser::findMarkColor() const { return QColor(255, 236, 120); }

QColor PageBrowser::currentFindMarkColor() const { return palette().color(QPalette::Highlight); }

void PageBrowser::setFindMarks(const QList<PageMatch>& marks, int current) {
    m_marks = marks;
    m_currentMark = current >= 0 && current < marks.size() ? current : -1;
    updateMarkSelections();
}

std::pair<int, int> PageBrowser::shownRange() const {
    // The corners of the viewport in document order; a table's cells or
    // columns of text may put a later position higher up, so all four count.
    const QRect area = viewport()->rect();
    int first = INT_MAX;
    int last = 0;
    for (const QPoint corner :
         {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
        const int position = cursorForPosition(corner).position();
        first = std::min(first, position);
        last = std::max(last, position);
    }
    const QTextBlock top = document()->findBlock(first);
    const QTextBlock above = top.previous().isValid() ? top.previous() : top;
    const QTextBlock bottom = document()->findBlock(last);
    const QTextBlock below = bottom.next().isValid() ? bottom.next() : bottom;
    return {above.position(), below.position() + below.length()};
}

void PageBrowser::updateMarkSelections() {
    if (m_marks.isEmpty()) {
        if (m_marksShown) setExtraSelections({});
        m_marksShown = false;
        return;
    }
    // Only the marks in sight become selections of the view: a page with
    // thousands of hits then costs no more to draw or to scroll than one
    // with a few.
    const auto [from, to] = shownRange();
    auto it = std::lower_bound(
        m_marks.cbegin(), m_marks.cend(), from,
        [](const PageMatch& m, int position) { return m.start + m.length <= position; });
    QTextCharFormat light;
    light.setBackground(findMarkColor());
    // Dark letters on the light colour: the content search's white ones, or
    // a page's light text, would vanish into it.
    light.setForeground(QColor(Qt::black));
    QTextCharFormat current;
    current.setBackground(currentFindMarkColor());
    current.setForeground(palette().color(QPalette::HighlightedText));
    QList<QTextEdit::ExtraSelection> selections;
    const auto select = [&](const PageMatch& mark, const QTextCharFormat& format) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(mark.start);
        selection.cursor.setPosition(mark.start + mark.length, QTextCursor::KeepAnchor);
        selection.format = format;
        selections.append(selection);
    };
    for (; it != m_marks.cend() && it->start < to; ++it) {
        if (int(it - m_marks.cbegin()) != m_currentMark) select(*it, light);
    }
    // The current one last, over any other.
    if (m_currentMark >= 0) select(m_marks.at(m_currentMark), current);
    setExtraSelections(selections);
    m_marksShown = true;
}

void PageBrowser::scrollToFindMark(int index) {
    if (index < 0 || index >= m_marks.size()) return;
    const PageMatch& mark = m_marks.at(index);
    QTextCursor cursor(document());
    cursor.setPosition(mark.start);
    const QRect start = cursorRect(cursor);
    cursor.setPosition(mark.start + mark.length);
    const QRect end = cursorRect(cursor);
    const QRect area = viewport()->rect();
    // A mark broken over two lines shows from its start.
    const QRect rect = start.top() == end.top() ? start.united(end) : start;
    if (rect.top() < area.top() || rect.bottom() > area.bottom()) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + rect.center().y() - area.height() / 2);
    }
    if (rect.left() < area.left() || rect.right() > area.right()) {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + rect.center().x() - area.width() / 2);
    }
    updateMarkSelections();
}

}  // namespace display
