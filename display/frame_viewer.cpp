#include "display/frame_viewer.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <cctype>
#include <cstdlib>

#include "display/frame_viewer_marks.h"
#include "display/page_browser.h"
#include "library/error.h"
#include "library/file_bytes.h"

namespace display {

namespace {

// Copying goes through a buffer of this many characters; a selection that
// does not fit is refused, not cut short.
constexpr int kCopyBufferSize = 32000;

// Pages are decoded in slices of this size, so that a long page reports
// progress while it is read.
constexpr qsizetype kDecodeChunk = 64 * 1024;

// A meta tag that declares the character set stands at the top of a page.
constexpr qsizetype kHeadScan = 16 * 1024;

// Progress marks of the steps of a load.
constexpr int kRead = 5;
constexpr int kDecoded = 35;
constexpr int kPrepared = 40;
constexpr int kParsed = 60;

// The character set that a meta tag in the page's head declares, either as
// <meta charset=...> or inside the content of <meta http-equiv=...>.
QByteArray declaredCharset(QByteArrayView bytes) {
    const QByteArray head = bytes.first(qMin(bytes.size(), kHeadScan)).toByteArray().toLower();
    qsizetype end = head.indexOf("<body");
    if (end < 0) end = head.size();
    for (qsizetype pos = head.indexOf("<meta"); pos >= 0 && pos < end;
         pos = head.indexOf("<meta", pos + 5)) {
        const qsizetype close = head.indexOf('>', pos);
        if (close < 0) break;
        const QByteArrayView tag = QByteArrayView(head).sliced(pos, close - pos);
        qsizetype at = tag.indexOf("charset");
        if (at < 0) continue;
        at += 7;
        while (at < tag.size() && tag[at] == ' ') ++at;
        if (at >= tag.size() || tag[at] != '=') continue;
        ++at;
        while (at < tag.size() && (tag[at] == ' ' || tag[at] == '"' || tag[at] == '\'')) ++at;
        const qsizetype start = at;
        while (at < tag.size() && (std::isalnum(uchar(tag[at])) || tag[at] == '-' ||
                                   tag[at] == '_' || tag[at] == '.' || tag[at] == ':'))
            ++at;
        if (at > start) return tag.sliced(start, at - start).toByteArray();
    }
    return {};
}

struct Attribute {
    QString name;
    QString value;
};

// Reads the attributes of a tag from pos, just after its name, to its '>'.
// Returns the position after the tag.
qsizetype readAttributes(const QString& html, qsizetype pos, QList<Attribute>* attributes) {
    const qsizetype n = html.size();
    auto skipSpace = [&]() {
        while (pos < n && html.at(pos).isSpace()) ++pos;
    };
    while (pos < n) {
        skipSpace();
        if (pos >= n) break;
        const QChar c = html.at(pos);
        if (c == u'>') return pos + 1;
        if (c == u'/' || c == u'=') {
            ++pos;
            continue;
        }
        qsizetype start = pos;
        while (pos < n && !html.at(pos).isSpace() && html.at(pos) != u'=' && html.at(pos) != u'>' &&
               html.at(pos) != u'/')
            ++pos;
        Attribute attribute{html.sliced(start, pos - start).toLower(), {}};
        skipSpace();
        if (pos < n && html.at(pos) == u'=') {
            ++pos;
            skipSpace();
            if (pos < n && (html.at(pos) == u'"' || html.at(pos) == u'\'')) {
                const QChar quote = html.at(pos++);
                start = pos;
                while (pos < n && html.at(pos) != quote) ++pos;
                attribute.value = html.sliced(start, pos - start);
                if (pos < n) ++pos;
            } else {
                start = pos;
                while (pos < n && !html.at(pos).isSpace() && html.at(pos) != u'>') ++pos;
                attribute.value = html.sliced(start, pos - start);
            }
        }
        attributes->append(std::move(attribute));
    }
    return n;
}

QString attributeValue(const QList<Attribute>& attributes, QLatin1String name) {
    for (const Attribute& attribute : attributes) {
        if (attribute.name == name) return attribute.value;
    }
    return {};
}

bool isStyleSheetLink(const QList<Attribute>& attributes) {
    const QStringList rel =
        attributeValue(attributes, QLatin1String("rel")).toLower().split(u' ', Qt::SkipEmptyParts);
    if (rel.isEmpty())
        return attributeValue(attributes, QLatin1String("type"))
                   .compare(QLatin1String("text/css"), Qt::CaseInsensitive) == 0;
    return rel.contains(QLatin1String("stylesheet")) && !rel.contains(QLatin1String("alternate"));
}

// The tag at pos (just after '<') is the named one.
bool isTag(const QString& html, qsizetype pos, QLatin1String name) {
    if (QStringView(html).sliced(pos).left(name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype after = pos + name.size();
    return after >= html.size() || html.at(after).isSpace() || html.at(after) == u'>' ||
           html.at(after) == u'/';
}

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

// A mail address with only the fields that fill in a message. Mail programs
// take others from the address as well, "attach" among them, which adds a
// file of the reader's to the message a page opens.
QUrl withMailFieldsOnly(const QUrl& url) {
    static const QStringList kept = {QStringLiteral("to"), QStringLiteral("cc"),
                                     QStringLiteral("bcc"), QStringLiteral("subject"),
                                     QStringLiteral("body")};
    if (!url.hasQuery()) return url;
    QUrlQuery fields;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        if (kept.contains(name, Qt::CaseInsensitive)) fields.addQueryItem(name, value);
    }
    QUrl mail = url;
    if (fields.isEmpty())
        mail.setQuery(QString());
    else
        mail.setQuery(fields);
    return mail;
}

// A link may lead to a picture rather than a page. It shows as a page that
// holds the picture, found beside it, and not as its bytes read as text. The
// picture kinds are told by their first bytes, which no page starts with.
QByteArray pictureAsPage(const QByteArray& bytes, const QByteArray& nativePath) {
    static constexpr QByteArrayView kSignatures[] = {
        QByteArrayView("\x89PNG\r\n\x1a\n"), QByteArrayView("\xFF\xD8\xFF"),
        QByteArrayView("GIF87a"), QByteArrayView("GIF89a")};
    bool picture = false;
    for (const QByteArrayView signature : kSignatures) picture |= bytes.startsWith(signature);
    // A bitmap: "BM", its size, then four reserved bytes of zero.
    const auto u32At = [&bytes](qsizetype at) {
        quint32 value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | quint8(bytes.at(at + i));
        return value;
    };
    if (bytes.size() >= 14 && bytes.startsWith("BM") && u32At(2) == quint32(bytes.size()) &&
        u32At(6) == 0)
        picture = true;
    if (!picture) return bytes;
    const QByteArray name = nativePath.sliced(nativePath.lastIndexOf('/') + 1);
    return "<html><body><img src=\"" + name.toPercentEncoding() + "\"></body></html>";
}

}  // namespace

FrameViewer::FrameViewer(QWidget* parent)
    : QWidget(parent),
      m_browser(new PageBrowser(this)),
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

    connect(m_browser, &QTextBrowser::anchorClicked, this, &FrameViewer::openLink);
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
    if (!QFileInfo(absolutePath).isFile())
        throw library::Error(QStringLiteral("Can't locate file: ") + absolutePath);
    load(QFile::encodeName(absolutePath), absolutePath);
}

void FrameViewer::clear() {
    m_browser->clear();
    m_browser->clearHistory();
    m_currentFile.clear();
    m_hasDocument = false;
    setFocusProxy(nullptr);
}

void FrameViewer::reload() {
    if (!m_hasDocument) return;
    const int scrolled = m_browser->verticalScrollBar()->value();
    load(m_currentFile, QFile::decodeName(m_currentFile));
    m_browser->verticalScrollBar()->setValue(scrolled);
}

void FrameViewer::load(const QByteArray& nativePath, const QString& displayPath) {
    m_lastPercent = -1;
    report(LoadStarting, 0);
    // Nothing of the shown page changes before the file is read, so that a
    // failed read leaves it on display.
    const QByteArray bytes =
        pictureAsPage(library::FileBytes::read(nativePath, displayPath), nativePath);
    report(LoadRunning, kRead);

    QStringDecoder decoder;
    if (const std::optional<QStringConverter::Encoding> bom =
            QStringConverter::encodingForData(bytes))
        decoder = QStringDecoder(*bom);
    else
        decoder = PageBrowser::decoderForCharset(declaredCharset(bytes));
    QString html;
    html.reserve(bytes.size());
    for (qsizetype pos = 0; pos < bytes.size(); pos += kDecodeChunk) {
        const qsizetype length = qMin(kDecodeChunk, bytes.size() - pos);
        html += decoder(QByteArrayView(bytes).sliced(pos, length));
        report(LoadRunning, kRead + int(qint64(kDecoded - kRead) * (pos + length) / bytes.size()));
    }

    // A line end is one character to an HTML parser; the text document would
    // keep the CR of a CR LF after a block's end as a blank of that block.
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(u'\r', u'\n');

    m_browser->setPageFolder(nativePath.left(nativePath.lastIndexOf('/') + 1));
    html = inlineStyleSheets(html);
    report(LoadRunning, kPrepared);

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
    edit.endEditBlock();
    report(LoadRunning, kParsed);
    layOut(kParsed);

    m_currentFile = nativePath;
    m_hasDocument = true;
    setFocusProxy(m_browser);
    report(LoadEnding, 100);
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

QString FrameViewer::inlineStyleSheets(const QString& html) const {
    // The text document applies a linked sheet only when the link is typed
    // "text/css", and finds it by its own rules; the book's links are often
    // untyped. So each sheet is read here, through the library resolver, and
    // takes the place of its link.
    QString result;
    qsizetype copied = 0;
    qsizetype pos = 0;
    while ((pos = html.indexOf(u'<', pos)) >= 0) {
        ++pos;
        if (QStringView(html).sliced(pos).startsWith(u"!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), pos + 3);
            if (end < 0) break;
            pos = end + 3;
            continue;
        }
        for (QLatin1String raw : {QLatin1String("script"), QLatin1String("style")}) {
            if (isTag(html, pos, raw)) {
                const qsizetype end =
                    html.indexOf(QLatin1String("</") + raw, pos, Qt::CaseInsensitive);
                pos = end < 0 ? html.size() : end + 2;
            }
        }
        if (pos >= html.size() || !isTag(html, pos, QLatin1String("link"))) continue;
        QList<Attribute> attributes;
        const qsizetype end = readAttributes(html, pos + 4, &attributes);
        if (isStyleSheetLink(attributes)) {
            result += QStringView(html).sliced(copied, pos - 1 - copied);
            const QString href = attributeValue(attributes, QLatin1String("href"));
            QString sheet = href.isEmpty() ? QString() : m_browser->styleSheetText(QUrl(href));
            if (!sheet.isEmpty()) {
                sheet.replace(QLatin1String("</style"), QLatin1String("<\\/style"),
                              Qt::CaseInsensitive);
                result += QLatin1String("<style type=\"text/css\">\n") + sheet +
                          QLatin1String("\n</style>");
            }
            copied = end;
        }
        pos = end;
    }
    if (copied == 0) return html;
    result += QStringView(html).sliced(copied);
    return result;
}

void FrameViewer::layOut(int fromPercent) {
    // The document lays itself out lazily, up to the place asked for; asking
    // block by block keeps the load synchronous and lets it report progress.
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
    // The layout tells its size to the view only from a timer; the scroll
    // bars, the anchors and the place kept by a reload need it now. A hidden
    // view has no width to lay out in and no scroll bars to set.
    if (m_browser->isVisible()) Q_EMIT layout->documentSizeChanged(layout->documentSize());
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
        QDesktopServices::openUrl(scheme == QLatin1String("mailto") ? withMailFieldsOnly(url)
                                                                    : url);
        return;
    }
    if (!scheme.isEmpty() && scheme != QLatin1String("file")) return;
    if (url.path().isEmpty()) {
        if (url.hasFragment()) m_browser->scrollToAnchor(url.fragment());
        return;
    }
    const std::optional<QByteArray> target = m_browser->locate(url);
    if (!target) return;
    load(*target, QFile::decodeName(*target));
    if (url.hasFragment()) m_browser->scrollToAnchor(url.fragment());
}

QTextBrowser* FrameViewer::activeViewer() const { return m_hasDocument ? m_browser : nullptr; }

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

}  // namespace display
