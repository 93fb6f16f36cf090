#include "library/style_sheet_pruning.h"

#include <utility>

namespace library {

namespace {

// What takes the place of a top-level rule that cannot apply: an empty rule
// the text document files under an id no page element has, so that it is
// never tried against one, and the rules after it keep their places.
constexpr QLatin1String kPlaceholder("#_{}");

// Sheets read and kept for the next pages.
constexpr qsizetype kKeptSheets = 4;

bool isCssSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}
// The text document's scanner takes any character from U+0100 on as a
// letter of a name, but none of U+0080 to U+00FF.
bool isNameStart(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
           c.unicode() >= 0x100;
}
bool isNameChar(QChar c) { return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Walks a sheet's text the way the text document's scanner cuts it: comments
// are white space, strings end at their quote and never at a line end, and
// brackets of the three kinds nest. `failed` tells of a comment or a string
// left open, or of brackets that do not match.
class Reader {
public:
    explicit Reader(QStringView text, qsizetype pos = 0) : m_text(text), m_pos(pos) {}

    qsizetype pos() const { return m_pos; }
    void setPos(qsizetype pos) { m_pos = pos; }
    bool atEnd() const { return m_pos >= m_text.size(); }
    bool failed() const { return m_failed; }
    QChar peek(qsizetype ahead = 0) const {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : QChar();
    }
    void skip() { ++m_pos; }

    // White space and comments; true when there was any.
    bool skipSpace() {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()) {
            if (isCssSpace(m_text[m_pos])) {
                ++m_pos;
            } else if (peek() == u'/' && peek(1) == u'*') {
                const qsizetype end = m_text.indexOf(u"*/", m_pos + 2);
                if (end < 0) return fail();
                m_pos = end + 2;
            } else {
                break;
            }
        }
        return m_pos > start;
    }

    // A name: letters, digits, '-' and '_', starting with a letter or '_'
    // after at most one '-'; empty when there is none here.
    QStringView name() {
        const qsizetype start = m_pos;
        if (peek() == u'-' && isNameStart(peek(1))) ++m_pos;
        if (!isNameStart(peek())) return {};
        while (m_pos < m_text.size() && isNameChar(m_text[m_pos])) ++m_pos;
        return m_text.sliced(start, m_pos - start);
    }

    void skipString() {
        const QChar quote = m_text[m_pos++];
        while (m_pos < m_text.size() && m_text[m_pos] != quote) {
            if (m_text[m_pos] == u'\n' || m_text[m_pos] == u'\r' || m_text[m_pos] == u'\f') {
                fail();
                return;
            }
            ++m_pos;
        }
        if (m_pos >= m_text.size()) {
            fail();
            return;
        }
        ++m_pos;
    }

    // Moves to the first of `stops` outside strings, comments and brackets
    // and returns it; a null character at the end, on failure, or at a
    // closing bracket that closes nothing opened here.
    QChar findAtTop(QStringView stops) {
        QString open;
        while (!m_failed) {
            skipSpace();
            if (m_failed || atEnd()) return {};
            const QChar c = m_text[m_pos];
            if (open.isEmpty() && stops.contains(c)) return c;
            if (c == u'"' || c == u'\'') {
                skipString();
                continue;
            }
            if (c == u'(' || c == u'[' || c == u'{') {
                open += c == u'(' ? u')' : c == u'[' ? u']' : u'}';
            } else if (c == u')' || c == u']' || c == u'}') {
                if (open.isEmpty() || open.back() != c) {
                    if (open.isEmpty()) return {};
                    fail();
                    return {};
                }
                open.chop(1);
            }
            ++m_pos;
        }
        return {};
    }

    // From just after a block's '{' to just after its '}'.
    bool skipBlock() {
        if (findAtTop(u"}") != u'}') return fail();
        ++m_pos;
        return true;
    }

private:
    bool fail() {
        m_failed = true;
        m_pos = m_text.size();
        return false;
    }

    QStringView m_text;
    qsizetype m_pos;
    bool m_failed = false;
};

struct Selector {
    qsizetype start = 0;
    qsizetype end = 0;
    QStringList tags;
    QStringList classes;
    QStringList ids;

    bool canApply(const PageNames& page) const {
        for (const QString& tag : tags)
            if (!page.tags.contains(tag)) return false;
        for (const QString& name : classes)
            if (!page.classes.contains(name)) return false;
        for (const QString& id : ids)
            if (!page.ids.contains(id)) return false;
        return true;
    }
};

// One compound selector: an element name or '*', then classes, ids and
// pseudo-classes, with nothing between them.
bool readCompound(Reader& r, Selector& selector) {
    int parts = 0;
    if (const QStringView tag = r.name(); !tag.isEmpty()) {
        selector.tags.append(tag.toString().toLower());
        ++parts;
    } else if (r.peek() == u'*') {
        r.skip();
        ++parts;
    }
    for (;;) {
        const QChar c = r.peek();
        if (c != u'.' && c != u'#' && c != u':') break;
        r.skip();
        if (c == u':' && r.peek() == u':') r.skip();
        const QStringView name = r.name();
        // A function (:not(...)) is not read.
        if (name.isEmpty() || r.peek() == u'(') return false;
        if (c == u'.') selector.classes.append(name.toString().toCaseFolded());
        if (c == u'#') selector.ids.append(name.toString().toCaseFolded());
        ++parts;
    }
    return parts > 0;
}

// A rule's selectors, when every one of them is of the kinds read here:
// compounds joined by white space, '>', '+' or '~'.
std::optional<QList<Selector>> readSelectors(QStringView prelude, qsizetype offset) {
    QList<Selector> selectors;
    Reader r(prelude);
    r.skipSpace();
    for (;;) {
        Selector selector;
        selector.start = offset + r.pos();
        if (!readCompound(r, selector)) return std::nullopt;
        for (;;) {
            const qsizetype end = r.pos();
            const bool space = r.skipSpace();
            if (r.failed()) return std::nullopt;
            if (r.atEnd() || r.peek() == u',') {
                selector.end = offset + end;
                break;
            }
            if (r.peek() == u'>' || r.peek() == u'+' || r.peek() == u'~') {
                r.skip();
                r.skipSpace();
            } else if (!space) {
                return std::nullopt;
            }
            if (!readCompound(r, selector)) return std::nullopt;
        }
        selectors.append(std::move(selector));
        if (r.atEnd()) return selectors;
        r.skip();  // the comma
        r.skipSpace();
    }
}

// One value of a declaration: a number with its unit, a name, a function,
// a string or a colour.
bool readTerm(Reader& r) {
    const QChar c = r.peek();
    if (c == u'"' || c == u'\'') {
        r.skipString();
        return !r.failed();
    }
    if (c == u'#') {
        r.skip();
        bool any = false;
        while (isNameChar(r.peek())) {
            r.skip();
            any = true;
        }
        return any;
    }
    if (isNameStart(c) || (c == u'-' && isNameStart(r.peek(1)))) {
        r.name();
        if (r.peek() != u'(') return true;
        r.skip();
        return r.findAtTop(u")") == u')' && (r.skip(), true);
    }
    qsizetype at = (c == u'+' || c == u'-') ? 1 : 0;
    if (!isDigit(r.peek(at)) && !(r.peek(at) == u'.' && isDigit(r.peek(at + 1)))) return false;
    for (qsizetype i = 0; i < at; ++i) r.skip();
    while (isDigit(r.peek())) r.skip();
    if (r.peek() == u'.' && isDigit(r.peek(1))) {
        r.skip();
        while (isDigit(r.peek())) r.skip();
    }
    if (r.peek() == u'%')
        r.skip();
    else
        r.name();
    return true;
}

// Whether the text document reads a block's declarations through to its end
// whatever they say: a declaration it cannot read it skips, but some text
// (a declaration that does not start with a name, two separators in a row,
// a '!' other than !important) ends its reading of the whole sheet, and a
// rule holding such text must stay where it is.
bool blockIsSafe(QStringView block) {
    Reader r(block);
    for (;;) {
        r.skipSpace();
        if (r.failed()) return false;
        if (r.atEnd()) return true;
        if (r.peek() == u';') {
            r.skip();
            continue;
        }
        if (r.name().isEmpty()) return false;
        r.skipSpace();
        if (r.peek() != u':') {
            // Not a declaration: skipped to its ';'.
            if (r.findAtTop(u";") != u';' && r.failed()) return false;
            continue;
        }
        r.skip();
        bool separated = true;
        for (;;) {
            r.skipSpace();
            if (r.failed()) return false;
            if (r.atEnd() || r.peek() == u';') break;
            const QChar c = r.peek();
            if (c == u',' || c == u'/') {
                if (separated) return false;
                separated = true;
                r.skip();
                continue;
            }
            if (c == u'!') {
                r.skip();
                r.skipSpace();
                if (r.name().compare(QLatin1String("important"), Qt::CaseInsensitive) != 0)
                    return false;
                r.skipSpace();
                if (!r.atEnd() && r.peek() != u';') return false;
                break;
            }
            if (!readTerm(r)) return false;
            separated = false;
        }
    }
}

}  // namespace

struct StyleSheetPruning::Parsed {
    struct Rule {
        qsizetype start = 0;
        qsizetype blockStart = 0;  // its '{'
        qsizetype end = 0;
        bool read = false;  // its selectors are all of the kinds read here
        bool safe = false;  // it may go without changing how the sheet is read
        QList<Selector> selectors;
    };
    struct Item {
        enum Kind { Text, Rule, Media } kind = Text;
        qsizetype start = 0;
        qsizetype end = 0;
        Parsed::Rule rule;
        qsizetype bodyStart = 0;  // the media rule's rules
        qsizetype bodyEnd = 0;
        QList<Item> inner;
    };
    QList<Item> items;
    bool any = false;  // a rule may go

    explicit Parsed(QStringView sheet);
    bool readRules(QStringView sheet, Reader& r, qsizetype end, QList<Item>& into, bool inMedia);
    void emitRule(QString& out, QStringView sheet, const Rule& rule, const PageNames& page,
                  bool topLevel) const;
};

StyleSheetPruning::Parsed::Parsed(QStringView sheet) {
    // Escapes, and the characters the page's HTML parser reads inside a
    // <style> block, are not followed.
    if (sheet.contains(u'\\') || sheet.contains(u'<') || sheet.contains(u'&')) return;
    Reader r(sheet);
    readRules(sheet, r, sheet.size(), items, false);
    // Whatever was not read goes on as it is.
    if (r.pos() < sheet.size()) items.append({Item::Text, r.pos(), sheet.size(), {}, 0, 0, {}});
}

bool StyleSheetPruning::Parsed::readRules(QStringView sheet, Reader& r, qsizetype end,
                                          QList<Item>& into, bool inMedia) {
    for (;;) {
        const qsizetype gap = r.pos();
        r.skipSpace();
        if (r.failed()) {
            r.setPos(gap);
            return false;
        }
        if (r.pos() > gap) into.append({Item::Text, gap, r.pos(), {}, 0, 0, {}});
        if (r.pos() >= end) return true;
        const qsizetype start = r.pos();
        if (r.peek() == u'@') {
            if (inMedia) return false;
            r.skip();
            const bool media = r.name() == QLatin1String("media");
            const QChar stop = r.findAtTop(u"{;");
            if (stop.isNull()) {
                r.setPos(start);
                return false;
            }
            r.skip();
            if (stop == u'{' && !r.skipBlock()) {
                r.setPos(start);
                return false;
            }
            Item item{Item::Text, start, r.pos(), {}, 0, 0, {}};
            if (media) {
                // Only a plain list of media types is read; its rules are
                // read when they are all rules.
                Reader list(sheet, start + 6);
                bool plain = list.skipSpace() && !list.name().isEmpty();
                while (plain) {
                    list.skipSpace();
                    if (list.peek() != u',') break;
                    list.skip();
                    list.skipSpace();
                    plain = !list.name().isEmpty();
                }
                if (plain && list.peek() == u'{') {
                    Reader body(sheet, list.pos() + 1);
                    QList<Item> inner;
                    if (readRules(sheet, body, item.end - 1, inner, true) &&
                        body.pos() == item.end - 1) {
                        item.kind = Item::Media;
                        item.bodyStart = list.pos() + 1;
                        item.bodyEnd = item.end - 1;
                        item.inner = std::move(inner);
                    }
                }
            }
            into.append(std::move(item));
            continue;
        }
        if (inMedia && r.peek() == u'}') return true;
        const QChar stop = r.findAtTop(u"{;}");
        if (stop != u'{') {
            r.setPos(start);
            return false;
        }
        Rule rule;
        rule.start = start;
        rule.blockStart = r.pos();
        r.skip();
        if (!r.skipBlock() || r.pos() > end) {
            r.setPos(start);
            return false;
        }
        rule.end = r.pos();
        if (auto selectors = readSelectors(sheet.sliced(start, rule.blockStart - start), start)) {
            rule.read = true;
            rule.selectors = std::move(*selectors);
            rule.safe =
                blockIsSafe(sheet.sliced(rule.blockStart + 1, rule.end - rule.blockStart - 2));
            any = true;
        }
        into.append({Item::Rule, start, rule.end, std::move(rule), 0, 0, {}});
    }
}

void StyleSheetPruning::Parsed::emitRule(QString& out, QStringView sheet, const Rule& rule,
                                         const PageNames& page, bool topLevel) const {
    const QStringView whole = sheet.sliced(rule.start, rule.end - rule.start);
    if (!rule.read) {
        out += whole;
        return;
    }
    QList<const Selector*> applying;
    for (const Selector& selector : rule.selectors)
        if (selector.canApply(page)) applying.append(&selector);
    if (applying.size() == rule.selectors.size()) {
        out += whole;
    } else if (applying.isEmpty()) {
        if (!rule.safe)
            out += whole;
        else if (topLevel)
            out += kPlaceholder;
    } else {
        // The selectors that cannot apply go; the rule keeps its place.
        for (const Selector* selector : applying) {
            if (selector != applying.front()) out += QLatin1String(", ");
            out += sheet.sliced(selector->start, selector->end - selector->start);
        }
        out += u' ';
        out += sheet.sliced(rule.blockStart, rule.end - rule.blockStart);
    }
}

StyleSheetPruning::StyleSheetPruning(const QString& sheet)
    : m_sheet(sheet), m_parsed(std::make_unique<const Parsed>(sheet)) {}

StyleSheetPruning::~StyleSheetPruning() = default;

QString StyleSheetPruning::prunedFor(const PageNames& page) const {
    if (!m_parsed->any) return m_sheet;
    const QStringView sheet = m_sheet;
    QString out;
    out.reserve(m_sheet.size());
    for (const Parsed::Item& item : m_parsed->items) {
        switch (item.kind) {
            case Parsed::Item::Text:
                out += sheet.sliced(item.start, item.end - item.start);
                break;
            case Parsed::Item::Rule:
                m_parsed->emitRule(out, sheet, item.rule, page, true);
                break;
            case Parsed::Item::Media:
                out += sheet.sliced(item.start, item.bodyStart - item.start);
                for (const Parsed::Item& inner : item.inner) {
                    if (inner.kind == Parsed::Item::Rule)
                        m_parsed->emitRule(out, sheet, inner.rule, page, false);
                    else
                        out += sheet.sliced(inner.start, inner.end - inner.start);
                }
                out += sheet.sliced(item.bodyEnd, item.end - item.bodyEnd);
                break;
        }
    }
    return out;
}

void StyleSheetPruning::pruneForPage(QStringView html, QList<QString>& sheets) {
    // A '<' in a sheet makes tags of the page's own, which the names would
    // have to include; such a page keeps its sheets whole.
    for (const QString& sheet : sheets)
        if (sheet.contains(u'<')) return;
    std::optional<PageNames> page = PageNames::of(html);
    if (!page) return;
    // The <style> blocks the sheets go into.
    page->tags.insert(QStringLiteral("style"));

    thread_local QList<std::pair<QString, std::shared_ptr<const StyleSheetPruning>>> kept;
    for (QString& sheet : sheets) {
        std::shared_ptr<const StyleSheetPruning> pruning;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (kept[i].first.isSharedWith(sheet) || kept[i].first == sheet) {
                pruning = kept[i].second;
                kept.move(i, 0);
                break;
            }
        }
        if (!pruning) {
            pruning = std::make_shared<const StyleSheetPruning>(sheet);
            kept.prepend({sheet, pruning});
            if (kept.size() > kKeptSheets) kept.removeLast();
        }
        sheet = pruning->prunedFor(*page);
    }
}

}  // namespace library
