#include "display/frame_viewer_marks.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "library/highlight_markup.h"

namespace display {

namespace {

// Elements whose content the parser does not show as page text.
constexpr QLatin1String kRawElements[] = {QLatin1String("script"), QLatin1String("style"),
                                          QLatin1String("title"), QLatin1String("textarea")};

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

bool isTagNamed(QStringView html, qsizetype pos, QLatin1String name) {
    if (html.sliced(pos).left(name.size()).compare(name, Qt::CaseInsensitive) != 0) return false;
    const qsizetype after = pos + name.size();
    return after >= html.size() || html.at(after).isSpace() || html.at(after) == u'>' ||
           html.at(after) == u'/';
}

bool hasTextBackground(const QTextBlock& block) {
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush)) return true;
    return false;
}

}  // namespace

bool FrameViewerMarks::take(QString& html) {
    static const QString open = QString::fromLatin1(library::HighlightMarkup::kOpenTag);
    static const QString close = QString::fromLatin1(library::HighlightMarkup::kCloseTag);
    m_text.clear();
    m_count = 0;
    if (!html.contains(open)) return false;
    QString result;
    result.reserve(html.size());
    qsizetype copied = 0;
    qsizetype pos = 0;
    while ((pos = html.indexOf(u'<', pos)) >= 0) {
        const QStringView rest = QStringView(html).sliced(pos);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), pos + 4);
            if (end < 0) break;
            pos = end + 3;
            continue;
        }
        bool raw = false;
        // All their names begin with s or t; most tags are passed at once.
        const char16_t lead = pos + 1 < html.size() ? html.at(pos + 1).toLower().unicode() : 0;
        for (const QLatin1String name : kRawElements) {
            if (lead != u's' && lead != u't') break;
            if (!isTagNamed(html, pos + 1, name)) continue;
            const qsizetype end =
                html.indexOf(QLatin1String("</") + name, pos + 1, Qt::CaseInsensitive);
            pos = end < 0 ? html.size() : end + 2;
            raw = true;
            break;
        }
        if (raw) continue;
        if (!rest.startsWith(open)) {
            ++pos;
            continue;
        }
        const qsizetype inner = pos + open.size();
        const qsizetype end = html.indexOf(u'<', inner);
        const QStringView text =
            QStringView(html).sliced(inner, (end < 0 ? html.size() : end) - inner);
        if (end < 0 || !QStringView(html).sliced(end).startsWith(close) || !showsAsItStands(text) ||
            (m_count > 0 && text != m_text)) {
            m_text.clear();
            m_count = 0;
            return false;
        }
        if (m_count == 0) m_text = text.toString();
        ++m_count;
        result += QStringView(html).sliced(copied, pos - copied);
        result += text;
        pos = end + close.size();
        copied = pos;
    }
    if (m_count == 0) return false;
    result += QStringView(html).sliced(copied);
    html = std::move(result);
    return true;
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
