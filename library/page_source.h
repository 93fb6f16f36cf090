#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QUrl>
#include <functional>

namespace library {

// A page's source made ready for the text document, step by step and with
// no display: the file's bytes become a page (a picture shows as a page that
// holds it), the page's character set is chosen, its text is prepared
// (line ends, linked style sheets put in its place), and the addresses the
// page opens outside are made safe to hand on.
class PageSource {
public:
    struct Attribute {
        QString name;  // lower case
        QString value;
        bool operator==(const Attribute&) const = default;
    };

    // The text of the sheet that a link's href names, empty when there is none.
    using StyleSheetLookup = std::function<QString(const QString& href)>;

    // The file's bytes as a page: a picture (told by its first bytes, which
    // no page starts with) becomes a page that shows it, named after the
    // file at nativePath beside the page; any other bytes stay as they are.
    static QByteArray pictureAsPage(const QByteArray& bytes, QByteArrayView nativePath);

    // The character set that a meta tag in the page's head declares, lower
    // case, either as <meta charset=...> or inside the content of
    // <meta http-equiv=...>; empty when none does.
    static QByteArray declaredCharset(QByteArrayView bytes);
    // The decoder for a declared character set. The book is GBK: no
    // declaration, a GBK name or one the platform does not know all read as
    // GB18030, its superset.
    static QStringDecoder decoderForCharset(QByteArrayView charset);
    // The decoder for a page: by its byte order mark, else by its declared
    // character set.
    static QStringDecoder decoderForPage(QByteArrayView bytes);
    // A sheet's bytes as text: by its byte order mark, its @charset rule or
    // else as the book's GBK. The @charset rule itself is dropped.
    static QString decodeStyleSheet(const QByteArray& bytes);

    // The decoded page ready to parse: every line end one '\n', and each
    // linked style sheet (outside comments, scripts and style blocks) in
    // place of its link as a <style> block, or dropped when `sheet` finds
    // no text for it.
    static QString prepare(const QString& html, const StyleSheetLookup& sheet);

    // Reads the attributes of a tag from pos, just after its name, to its
    // '>'. Returns the position after the tag (the end of the text when the
    // tag is not closed).
    static qsizetype readAttributes(const QString& html, qsizetype pos,
                                    QList<Attribute>* attributes);
    // The value of the named attribute (lower case), empty when there is none.
    static QString attributeValue(const QList<Attribute>& attributes, QLatin1String name);
    // The tag at pos (just after its '<') is the named one, in any case.
    static bool isTag(const QString& html, qsizetype pos, QLatin1String name);

    // Where a tag's walk goes on from, given the position just after its '<'.
    using TagVisitor = std::function<qsizetype(qsizetype pos)>;
    // Calls `visit` for each tag of the page outside comments, scripts and
    // style blocks, as the text document would parse them, with the position
    // just after the tag's '<'.
    static void forEachTag(const QString& html, const TagVisitor& visit);

    // A mail address with only the fields that fill in a message. Mail
    // programs take others from the address as well, "attach" among them,
    // which adds a file of the reader's to the message a page opens.
    static QUrl withMailFieldsOnly(const QUrl& url);
};

}  // namespace library
