#include "display/frame_viewer.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>
#include <cstdlib>

#include "display/frame_viewer_marks.h"
#include "display/page_browser.h"
#include "display/text_size.h"
#include "library/error.h"
#include "library/file_bytes.h"
#include "library/file_stamp.h"
#include "library/page_source.h"

namespace display {

namespace {

// Copying goes through a buffer of this many characters; a selection that
// does not fit is refused, not cut short.
constexpr int kCopyBufferSize = 32000;

// Pages are decoded in slices of this size, so that a long page reports
// progress while it is read.
constexpr qsizetype kDecodeChunk = 64 * 1024;

// Progress marks of the steps of a load.
constexpr int kRead = 5;
constexpr int kDecoded = 35;
constexpr int kPrepared = 40;
constexpr int kParsed = 60;

// The text document leaves the white space that follows a block's end in the
// source (the line break after the page's last paragraph, say) as a blank at
// the end of a block. A blank there is never shown; the reader must not copy
// it, nor have it counted in the selection. Blocks that keep their white
// space (<pre>) keep it.
void dropBlanksAtBlockEnds(QTextDocument* document) {
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().nonBreakableLines()) continue;
        const QString text = block.text();
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == u' ') --end;
        if (end == text.size()) continue;
        cursor.setPosition(block.position() + int(end));
        cursor.setPosition(block.position() + int(text.size()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

}  // namespace

FrameViewer::FrameViewer(QWidget* parent)
    : QWidget(parent),
      m_browser(new PageBrowser(this)),
      m_finishLayout(new QTimer(this)),
      m_defBackground(248, 248, 255),
      m_defFontColor(QGuiApplication::palette().color(QPalette::ButtonText)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The default face goes in as the document's font: a family set by the
    // default sheet would win over the family a page gives its body.
    m_browser->setFont(QFont(QStringLiteral("Times New Roman"), 12));
    // Without a document the frame keeps the focus itself.
    setFocusPolicy(Qt::StrongFocus);

    QPalette palette = m_browser->palette();
    palette.setColor(QPalette::Base, m_defBackground);
    m_browser->setPalette(palette);
    m_browser->setPageBackground(m_defBackground);

    m_finishLayout->setSingleShot(true);
    m_finishLayout->setInterval(0);
    connect(m_finishLayout, &QTimer::timeout, this, &FrameViewer::finishLayout);

    connect(m_browser, &QTextBrowser::anchorClicked, this, &FrameViewer::openLink);
    connect(m_browser, &PageBrowser::wholePageNeeded, this, &FrameViewer::finishLayout);
    connect(m_browser, &PageBrowser::textSizeStepRequested, this,
            [this](int steps) { setTextSize(TextSize::step(textSize(), steps)); });
}

void FrameViewer::setLibrary(const library::LibraryPaths& paths) {
    m_browser->setProgramFolder(paths.programFolder());
}

void FrameViewer::loadFile(const library::LibraryPath& path) {
    const std::optional<QByteArray> native = path.resolve();
    if (!native) throw library::Error(QStringLiteral("Can't locate file: ") + path.text());
    load(*native, path.text());
}

void FrameViewer::loadFile(const QString& absolutePath) {
    if (!library::FileStamp::of(QFile::encodeName(absolutePath)).isRegularFile())
        throw library::Error(QStringLiteral("Can't locate file: ") + absolutePath);
    load(QFile::encodeName(absolutePath), absolutePath);
}

void FrameViewer::clear() {
    m_layoutPending = false;
    m_finishLayout->stop();
    m_browser->clear();
    m_browser->clearHistory();
    m_currentFile.clear();
    m_hasDocument = false;
    setFocusProxy(nullptr);
    m_browser->setFindMarks({}, -1);
    Q_EMIT pageChanged();
}

void FrameViewer::reload() {
    if (!m_hasDocument) return;
    const int scrolled = m_browser->verticalScrollBar()->value();
    load(m_currentFile, QFile::decodeName(m_currentFile));
    finishLayout();
    m_browser->verticalScrollBar()->setValue(scrolled);
}

void FrameViewer::load(const QByteArray& nativePath, const QString& displayPath) {
    m_lastPercent = -1;
    report(LoadStarting, 0);
    // Nothing of the shown page changes before the file is read, so that a
    // failed read leaves it on display.
    const QByteArray bytes = library::PageSource::pictureAsPage(
        library::FileBytes::read(nativePath, displayPath), nativePath);
    report(LoadRunning, kRead);

    QString html = decode(bytes);

    m_browser->setPageFolder(nativePath.left(nativePath.lastIndexOf('/') + 1));
    html = library::PageSource::prepare(
        html, [this](const QString& href) { return m_browser->styleSheetText(QUrl(href)); });
    report(LoadRunning, kPrepared);

    parse(html);
    report(LoadRunning, kParsed);
    if (m_browser->isVisible())
        layOutInSight(kParsed);
    else
        layOut(kParsed);

    m_currentFile = nativePath;
    m_hasDocument = true;
    setFocusProxy(m_browser);
    report(LoadEnding, 100);
    Q_EMIT pageChanged();
}

QString FrameViewer::decode(const QByteArray& bytes) {
    QStringDecoder decoder = library::PageSource::decoderForPage(bytes);
    QString html;
    html.reserve(bytes.size());
    for (qsizetype pos = 0; pos < bytes.size(); pos += kDecodeChunk) {
        const qsizetype length = qMin(kDecodeChunk, bytes.size() - pos);
        html += decoder(QByteArrayView(bytes).sliced(pos, length));
        report(LoadRunning, kRead + int(qint64(kDecoded - kRead) * (pos + length) / bytes.size()));
    }
    return html;
}

void FrameViewer::parse(const QString& html) {
    m_browser->setFindMarks({}, -1);
    m_browser->document()->setDefaultStyleSheet(defaultStyleSheet());
    // Parsed, trimmed and marked in one edit, so that the layout hears of
    // the new page once, and not at each step.
    QTextDocument* const document = m_browser->document();
    QTextCursor edit(document);
    edit.beginEditBlock();
    FrameViewerMarks marks;
    QString unmarked = html;
    const bool marked = marks.take(unmarked);
    m_browser->setHtml(marked ? unmarked : html);
    // The blanks go before the marks come on: fewer pieces of text to cut.
    dropBlanksAtBlockEnds(document);
    if (marked && !marks.apply(document)) {
        m_browser->setHtml(html);
        dropBlanksAtBlockEnds(document);
    }
    m_browser->applyTextSize();
    edit.endEditBlock();
}

QString FrameViewer::defaultStyleSheet() const {
    // Defaults only: the text document ranks these below the page's own
    // rules, so a page that sets a colour or a face keeps it.
    return QStringLiteral(
               "body { color: %1; }\n"
               "pre, code, tt, kbd, samp { font-family: \"Courier New\"; }\n"
               "a[href] { color: navy; }\n")
        .arg(m_defFontColor.name());
}

void FrameViewer::layOut(int fromPercent) {
    // A hidden view (the measuring one) is laid out whole: whoever loads it
    // asks for the whole page's size. The document lays itself out lazily,
    // up to the place asked for; asking block by block keeps the load
    // synchronous and lets it report progress. A hidden view has no scroll
    // bars to tell the size to.
    QTextDocument* document = m_browser->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const qint64 total = qMax(1, document->characterCount());
    const int span = 99 - fromPercent;
    int reported = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int reached = int(span * qint64(block.position() + block.length()) / total);
        if (reached > reported) {
            layout->blockBoundingRect(block);
            reported = reached;
            report(LoadRunning, fromPercent + reached);
        }
    }
}

void FrameViewer::layOutInSight(int fromPercent) {
    // Only what the reader sees waits for the layout; the rest follows from
    // the event loop, after the first screen is painted. Laid out block by
    // block down to the view's bottom edge, so that the load reports
    // progress while it does.
    QTextDocument* document = m_browser->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const qreal bottom =
        qMax(1, m_browser->verticalScrollBar()->value() + m_browser->viewport()->height());
    const int span = 99 - fromPercent;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        report(LoadRunning, fromPercent + int(span * qMin(1.0, qMax(0.0, rect.bottom()) / bottom)));
        if (rect.top() >= bottom) break;
    }
    m_layoutPending = true;
    m_finishLayout->start();
}

void FrameViewer::finishLayout() const {
    if (m_layoutPending) layOutWhole();
}

void FrameViewer::layOutWhole() const {
    m_layoutPending = false;
    m_finishLayout->stop();
    QAbstractTextDocumentLayout* layout = m_browser->document()->documentLayout();
    layout->blockBoundingRect(m_browser->document()->lastBlock());
    // The layout tells its size to the view only from a timer; the scroll
    // bars, the anchors and the place kept by a reload need it now.
    Q_EMIT layout->documentSizeChanged(layout->documentSize());
}

void FrameViewer::report(int stage, int percent) {
    if (stage == LoadRunning && percent <= m_lastPercent) return;
    m_lastPercent = percent;
    Q_EMIT progress(stage, percent);
}

void FrameViewer::openLink(const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto")) {
        QDesktopServices::openUrl(
            scheme == QLatin1String("mailto") ? library::PageSource::withMailFieldsOnly(url) : url);
        return;
    }
    if (!scheme.isEmpty() && scheme != QLatin1String("file")) return;
    // Only an anchor to scroll to needs the whole page; a link to another
    // page leaves the rest of either to the event loop, as a load does.
    const auto scrollToAnchor = [this, &url] {
        if (!url.hasFragment()) return;
        finishLayout();
        m_browser->scrollToAnchor(url.fragment());
    };
    if (url.path().isEmpty()) return scrollToAnchor();
    const std::optional<QByteArray> target = m_browser->locate(url);
    if (!target) return;
    load(*target, QFile::decodeName(*target));
    scrollToAnchor();
}

QTextBrowser* FrameViewer::activeViewer() const {
    if (!m_hasDocument) return nullptr;
    finishLayout();
    return m_browser;
}

QString FrameViewer::currentFile() const {
    return m_hasDocument ? QFile::decodeName(m_currentFile) : QString();
}

QString FrameViewer::documentTitle() const {
    return m_hasDocument ? m_browser->documentTitle() : QString();
}

QString FrameViewer::plainText() const {
    return m_hasDocument ? m_browser->toPlainText() : QString();
}

int FrameViewer::selectionLength() const {
    if (!m_hasDocument) return 0;
    const QTextCursor cursor = m_browser->textCursor();
    return cursor.position() - cursor.anchor();
}

void FrameViewer::copySelection() {
    const int length = std::abs(selectionLength());
    if (length == 0) return;
    if (length >= kCopyBufferSize)
        throw library::Error(QStringLiteral("Selected text exceeds buffer size"));
    m_browser->copy();
}

void FrameViewer::selectAll() {
    if (!m_hasDocument || m_noSelect || m_browser->document()->isEmpty()) return;
    finishLayout();
    m_browser->selectAll();
}

void FrameViewer::setNoSelect(bool noSelect) {
    m_noSelect = noSelect;
    m_browser->setTextInteractionFlags(noSelect ? Qt::LinksAccessibleByMouse |
                                                      Qt::LinksAccessibleByKeyboard
                                                : Qt::TextBrowserInteraction);
}

void FrameViewer::setDefBackground(const QColor& color) {
    if (color.rgb() == m_defBackground.rgb()) return;
    m_defBackground = QColor(color.rgb());
    QPalette palette = m_browser->palette();
    palette.setColor(QPalette::Base, m_defBackground);
    m_browser->setPalette(palette);
    m_browser->setPageBackground(m_defBackground);
    m_browser->viewport()->repaint();
    Q_EMIT backgroundRepainted();
}

void FrameViewer::setDefFontColor(const QColor& color) { m_defFontColor = color; }

void FrameViewer::setPopupMenu(QMenu* menu) { m_browser->setPopupMenu(menu); }

void FrameViewer::showFindMarks(const QList<PageMatch>& marks, int current) {
    // Only marks to scroll to need the whole page; dropping them does not.
    if (!marks.isEmpty()) finishLayout();
    m_browser->setFindMarks(marks, current);
    m_browser->scrollToFindMark(m_browser->currentFindMark());
}

const QList<PageMatch>& FrameViewer::findMarks() const { return m_browser->findMarks(); }

int FrameViewer::currentFindMark() const { return m_browser->currentFindMark(); }

int FrameViewer::firstShownPosition() const {
    if (!m_hasDocument) return 0;
    finishLayout();
    // The view's top left corner may be beside a table, in its margin, where
    // the table's first position is found, screens above the rows in sight.
    // So the top edge is tried across the view, and the text nearest below
    // the edge that reaches into sight wins.
    const int width = m_browser->viewport()->width();
    int best = m_browser->cursorForPosition(QPoint(0, 0)).position();
    int bestTop = INT_MAX;
    for (const int x : {0, width / 4, width / 2, width * 3 / 4}) {
        const QTextCursor at = m_browser->cursorForPosition(QPoint(x, 0));
        const QRect rect = m_browser->cursorRect(at);
        if (rect.bottom() < 0 || rect.top() >= bestTop) continue;
        best = at.position();
        bestTop = rect.top();
    }
    return best;
}

int FrameViewer::textSize() const { return m_browser->textSize(); }

void FrameViewer::setTextSize(int percent) {
    if (percent == m_browser->textSize()) return;
    // The place read stays at the top of the view.
    const int reading = firstShownPosition();
    m_browser->setTextSize(percent);
    if (m_hasDocument && m_browser->isVisible()) {
        // Laid out whole now, so that the scroll bar knows the new length
        // before the place is kept.
        layOutWhole();
        QTextCursor cursor(m_browser->document());
        cursor.setPosition(reading);
        QScrollBar* bar = m_browser->verticalScrollBar();
        bar->setValue(bar->value() + m_browser->cursorRect(cursor).top());
    }
    Q_EMIT textSizeChanged(percent);
}

}  // namespace display
