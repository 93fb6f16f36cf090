#include "display/frame_viewer_marks.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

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

bool FrameViewerMarks::apply(QTextDocument* document) const {
    if (m_count == 0) return false;
    // Every marked occurrence is one the document shows; as many shown as
    // marked, overlaps counted, means they are the same ones.
    QList<int> starts;
    starts.reserve(m_count);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        qsizetype at = text.indexOf(m_text);
        if (at < 0) continue;
        // The parser gives an element's own background only to its text
        // before its first inline child, so a span changes the text after it.
        if (hasTextBackground(block)) return false;
        for (; at >= 0; at = text.indexOf(m_text, at + 1)) {
            if (starts.size() == m_count) return false;
            starts.append(block.position() + int(at));
        }
    }
    if (starts.size() != m_count) return false;

    // What the span's style gives its text.
    QTextCharFormat mark;
    mark.setBackground(QColor(0x00, 0x00, 0xFF));
    mark.setForeground(QColor(Qt::white));
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const int start : starts) {
        cursor.setPosition(start);
        cursor.setPosition(start + int(m_text.size()), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(mark);
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
    return true;
}

}  // namespace display
