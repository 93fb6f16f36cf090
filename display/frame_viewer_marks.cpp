#include "display/frame_viewer_marks.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <type_traits>

#include "library/highlight_markup.h"

namespace display {

namespace {

// Elements whose content the parser does not show as page text.
constexpr QByteArrayView kRawElements[] = {"script", "style", "title", "textarea"};

// A text the parser shows unchanged: no markup, no entity, and no white
// space, which it would fold together with its neighbours'.
bool showsAsItStands(QStringView text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c == u'<' || c == u'>' || c == u'&' || c.isSpace() || c.unicode() < 0x20 ||
            c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            return false;
    return true;
}

uint code(QChar c) { return c.unicode(); }
uint code(char c) { return uchar(c); }
uint lower(uint c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

qsizetype indexOfChar(QStringView text, char c, qsizetype from) {
    return text.indexOf(QLatin1Char(c), from);
}
qsizetype indexOfChar(QByteArrayView text, char c, qsizetype from) { return text.indexOf(c, from); }

// The ASCII text (lower case when case is ignored) stands at pos.
template <typename View>
bool standsAt(View text, qsizetype pos, QByteArrayView ascii, bool ignoreCase = false) {
    if (pos < 0 || text.size() - pos < ascii.size()) return false;
    for (qsizetype i = 0; i < ascii.size(); ++i) {
        const uint c = code(text[pos + i]);
        if ((ignoreCase ? lower(c) : c) != uchar(ascii[i])) return false;
    }
    return true;
}

// Where the ASCII text, which begins with no letter, next stands from `from`.
template <typename View>
qsizetype findAscii(View text, QByteArrayView ascii, qsizetype from, bool ignoreCase = false) {
    for (qsizetype at = indexOfChar(text, ascii[0], from); at >= 0;
         at = indexOfChar(text, ascii[0], at + 1))
        if (standsAt(text, at, ascii, ignoreCase)) return at;
    return -1;
}

// The character at pos ends a tag's name. In bytes, any that is not ASCII
// may be a space of the page's character set and counts as one: a mark is
// then rather left to the parser than taken.
bool endsName(QStringView html, qsizetype pos) {
    return pos >= html.size() || html[pos].isSpace() || html[pos] == u'>' || html[pos] == u'/';
}
bool endsName(QByteArrayView html, qsizetype pos) {
    if (pos >= html.size()) return true;
    const uchar c = uchar(html[pos]);
    return c == ' ' || (c >= '\t' && c <= '\r') || c == '>' || c == '/' || c >= 0x80;
}

template <typename View>
bool isTagNamed(View html, qsizetype pos, QByteArrayView name) {
    return standsAt(html, pos, name, true) && endsName(html, pos + name.size());
}

bool hasTextBackground(const QTextBlock& block) {
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush)) return true;
    return false;
}

}  // namespace

template <typename String, typename Decode>
bool FrameViewerMarks::takeFrom(String& html, const Decode& decode) {
    using View = std::conditional_t<std::is_same_v<String, QString>, QStringView, QByteArrayView>;
    constexpr QByteArrayView open = library::HighlightMarkup::kOpenTag;
    constexpr QByteArrayView close = library::HighlightMarkup::kCloseTag;
    m_text.clear();
    m_count = 0;
    const View page(html);
    if (findAscii(page, open, 0) < 0) return false;
    String result;
    result.reserve(html.size());
    View first;
    qsizetype copied = 0;
    qsizetype pos = 0;
    while ((pos = indexOfChar(page, '<', pos)) >= 0) {
        if (standsAt(page, pos, "<!--")) {
            const qsizetype end = findAscii(page, "-->", pos + 4);
            if (end < 0) break;
            pos = end + 3;
            continue;
        }
        bool raw = false;
        // All their names begin with s or t; most tags are passed at once.
        const uint lead = pos + 1 < page.size() ? lower(code(page[pos + 1])) : 0;
        for (const QByteArrayView name : kRawElements) {
            if (lead != 's' && lead != 't') break;
            if (!isTagNamed(page, pos + 1, name)) continue;
            const qsizetype end = findAscii(page, "</" + name.toByteArray(), pos + 1, true);
            pos = end < 0 ? page.size() : end + 2;
            raw = true;
            break;
        }
        if (raw) continue;
        if (!standsAt(page, pos, open)) {
            ++pos;
            continue;
        }
        const qsizetype inner = pos + open.size();
        const qsizetype end = indexOfChar(page, '<', inner);
        const View text = page.sliced(inner, (end < 0 ? page.size() : end) - inner);
        bool fits = end >= 0 && standsAt(page, end, close);
        if (fits && m_count == 0) {
            m_text = decode(text);
            fits = showsAsItStands(m_text);
            first = text;
        }
        if (!fits || text != first) {
            m_text.clear();
            m_count = 0;
            return false;
        }
        ++m_count;
        result.append(page.sliced(copied, pos - copied));
        result.append(text);
        pos = end + close.size();
        copied = pos;
    }
    if (m_count == 0) return false;
    result.append(page.sliced(copied));
    html = std::move(result);
    return true;
}

bool FrameViewerMarks::take(QString& html) {
    return takeFrom(html, [](QStringView text) { return text.toString(); });
}

bool FrameViewerMarks::take(QByteArray& page, QStringDecoder& decoder) {
    return takeFrom(page, [&decoder](QByteArrayView text) { return QString(decoder(text)); });
}

QList<int> FrameViewerMarks::find(const QTextDocument* document) const {
    if (m_count == 0) return {};
    // Every marked occurrence is one the document shows; as many shown as
    // marked, overlaps counted, means they are the same ones. The raw text
    // holds a character for each position of the document, block and frame
    // boundaries included, and the marked text holds none of those.
    const QString text = document->toRawText();
    QList<int> starts;
    starts.reserve(m_count);
    int blockEnd = -1;
    for (qsizetype at = text.indexOf(m_text); at >= 0; at = text.indexOf(m_text, at + 1)) {
        if (starts.size() == m_count) return {};
        if (at >= blockEnd) {
            // The parser gives an element's own background only to its text
            // before its first inline child, so a span changes the text after it.
            const QTextBlock block = document->findBlock(int(at));
            if (hasTextBackground(block)) return {};
            blockEnd = block.position() + block.length();
        }
        starts.append(int(at));
    }
    if (starts.size() != m_count) return {};
    return starts;
}

PageMarks::PageMarks(QTextDocument* document) : QObject(document) {
    setObjectName(QStringLiteral("pageMarks"));
}

const PageMarks* PageMarks::of(const QTextDocument* document) {
    const PageMarks* marks = document ? document->findChild<PageMarks*>(QStringLiteral("pageMarks"),
                                                                        Qt::FindDirectChildrenOnly)
                                      : nullptr;
    return marks && !marks->m_starts.isEmpty() ? marks : nullptr;
}

void PageMarks::set(QTextDocument* document, QList<int> starts, int length) {
    auto* marks =
        document->findChild<PageMarks*>(QStringLiteral("pageMarks"), Qt::FindDirectChildrenOnly);
    if (!marks) {
        if (starts.isEmpty()) return;
        marks = new PageMarks(document);
    }
    marks->m_starts = length > 0 ? std::move(starts) : QList<int>();
    marks->m_length = length;
}

QTextCharFormat PageMarks::format() {
    // What the span's style gives its text.
    QTextCharFormat mark;
    mark.setBackground(QColor(0x00, 0x00, 0xFF));
    mark.setForeground(QColor(Qt::white));
    return mark;
}

void PageMarks::layOn(QTextDocument* copy, int from, int to) const {
    const QTextCharFormat mark = format();
    auto it = std::lower_bound(m_starts.begin(), m_starts.end(), from - m_length + 1);
    if (it == m_starts.end() || *it >= to) return;
    const bool undo = copy->isUndoRedoEnabled();
    copy->setUndoRedoEnabled(false);
    QTextCursor cursor(copy);
    cursor.beginEditBlock();
    for (; it != m_starts.end() && *it < to; ++it) {
        cursor.setPosition(*it);
        cursor.setPosition(*it + m_length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(mark);
    }
    cursor.endEditBlock();
    copy->setUndoRedoEnabled(undo);
}

}  // namespace display
