#include "library/page_names.h"

#include <QStringList>

namespace library {

namespace {

// A page pays at most this many characters read per character it has;
// only text made to defeat the reading (quotes opened and never closed
// before thousands of '<') comes near it.
constexpr qsizetype kWorkPerCharacter = 8;
constexpr qsizetype kWorkAlways = 4096;

// Reads one tag the way the text document's parser does, from just after
// its '<': the same words end in the same places.
class TagReader {
public:
    TagReader(QStringView text, qsizetype pos) : m_text(text), m_pos(pos) {}

    qsizetype pos() const { return m_pos; }
    bool atSpace() const { return m_pos < m_text.size() && m_text[m_pos].isSpace(); }
    bool has(QChar c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }
    void skip() { ++m_pos; }

    void eatSpace() {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace() &&
               m_text[m_pos] != QChar::ParagraphSeparator)
            ++m_pos;
    }

    // One word, possibly quoted.
    QString word() {
        const qsizetype n = m_text.size();
        if (has(u'"')) {
            const qsizetype start = ++m_pos;
            while (m_pos < n && m_text[m_pos] != u'"') ++m_pos;
            const QStringView word = m_text.sliced(start, m_pos - start);
            if (m_pos < n) ++m_pos;
            return word.toString();
        }
        if (has(u'\'')) {
            // A quote after a backslash does not close the word.
            QString word;
            ++m_pos;
            while (m_pos < n) {
                const QChar c = m_text[m_pos++];
                if (c == u'\'' && m_text[m_pos - 2] != u'\\') break;
                word += c;
            }
            return word;
        }
        const qsizetype start = m_pos;
        while (m_pos < n) {
            const QChar c = m_text[m_pos];
            if (c == u'>' || (c == u'/' && m_pos + 1 < n && m_text[m_pos + 1] == u'>') ||
                c == u'<' || c == u'=' || c.isSpace())
                break;
            ++m_pos;
        }
        return m_text.sliced(start, m_pos - start).toString();
    }

private:
    QStringView m_text;
    qsizetype m_pos;
};

void addWords(QSet<QString>& to, const QString& value, bool split) {
    if (!split) {
        to.insert(value.toCaseFolded());
        return;
    }
    for (const QString& word : value.split(u' ', Qt::SkipEmptyParts))
        to.insert(word.toCaseFolded());
}

}  // namespace

std::optional<PageNames> PageNames::of(QStringView html) {
    PageNames names;
    const qsizetype budget = html.size() * kWorkPerCharacter + kWorkAlways;
    qsizetype work = 0;
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1)) {
        TagReader tag(html, at + 1);
        tag.eatSpace();
        // Comments, declarations and closing tags make no element.
        if (tag.has(u'!') || tag.has(u'/')) continue;
        const QString name = tag.word();
        // An entity is read as its character; a name that holds one is not followed.
        if (name.contains(u'&')) return std::nullopt;
        names.tags.insert(name.toLower().toCaseFolded());
        // Attributes follow a name only after white space.
        if (tag.atSpace()) {
            while (tag.pos() < html.size()) {
                tag.eatSpace();
                if (tag.has(u'>') || tag.has(u'/')) break;
                const QString key = tag.word().toLower();
                if (key.isEmpty()) break;
                if (key.contains(u'&')) return std::nullopt;
                // A bare attribute reads as "1".
                QString value = QStringLiteral("1");
                tag.eatSpace();
                if (tag.has(u'=')) {
                    tag.skip();
                    tag.eatSpace();
                    value = tag.word();
                }
                const bool isClass = key == QLatin1String("class");
                if (!isClass && key != QLatin1String("id")) continue;
                if (value.contains(u'&')) return std::nullopt;
                addWords(isClass ? names.classes : names.ids, value, isClass);
            }
        }
        work += tag.pos() - at;
        if (work > budget) return std::nullopt;
    }
    // The parser puts a table and a row around cells and rows that stand
    // outside one.
    if (names.tags.contains(QStringLiteral("td")) || names.tags.contains(QStringLiteral("tr"))) {
        names.tags.insert(QStringLiteral("table"));
        names.tags.insert(QStringLiteral("tr"));
    }
    return names;
}

}  // namespace library
