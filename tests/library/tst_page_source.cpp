/*
 * Runs tables of input and expected output through PageSource, which turns the raw bytes of a page
 * or style sheet into text and html ready to show. Each function ending in _data fills rows, and
 * QTest calls its partner once for each of them. Bytes come from small builders and sheets from a
 * lookup function in place of files, so nothing is read from disk. The rows pin down both what is
 * changed and what must come through exactly as written.
 */
#include <QTest>
#include <QUrl>

#include "library/gbk.h"
#include "library/page_source.h"

using library::PageSource;
using Attributes = QList<PageSource::Attribute>;

// Lets a QTest column hold the attribute list. The macro has to stand outside any namespace, hence
// its place before the unnamed one.
Q_DECLARE_METATYPE(Attributes)

namespace {

QByteArray gbk(const QString& text) { return library::Gbk::toGbk(text); }

// Lowest byte first, as bitmap headers store their numbers: 60 becomes 3C 00 00 00.
QByteArray u32(quint32 value) {
    QByteArray bytes;
    for (int i = 0; i < 4; ++i) bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A bitmap file's header with its size right, padded to that size.
QByteArray bitmap(qsizetype size, quint32 reserved = 0) {
    // Two letters and three numbers make 14 bytes, so bitmap(60) adds 46 zero bytes. A size under
    // 14 would cut the header itself.
    QByteArray bytes = "BM" + u32(quint32(size)) + u32(reserved) + u32(54);
    bytes.resize(size, '\0');
    return bytes;
}

// Sheets by address, for prepare(); any other address has none. The first
// two hold rules for any element, so that they go into every page whole.
QString sheetAt(const QString& href) {
    if (href == QLatin1String("a.css")) return QStringLiteral("* { color: red; }");
    if (href == QLatin1String("web\\styles\\b.css")) return QStringLiteral("* { margin: 0; }");
    // One rule that a page with a p of class note can use, and one for a class that the test's
    // page lacks.
    if (href == QLatin1String("c.css"))
        return QStringLiteral("p.note { color: red; }\n.absent { color: blue; }");
    if (href == QLatin1String("end.css")) return QStringLiteral("a { } </STYLE><b>x</b>");
    // A null string stands for "no sheet"; prepare() then drops the link without leaving a style
    // block.
    return {};
}

}  // namespace

// The test functions keep no members, so rows and functions can run in any order or singly.
class TestPageSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pictureAsPage_data();
    void pictureAsPage();
    void declaredCharset_data();
    void declaredCharset();
    void decoderForPage_data();
    void decoderForPage();
    void decodeStyleSheet_data();
    void decodeStyleSheet();
    void prepare_data();
    void prepare();
    void prepareAsksOnlyForLinkedSheets();
    void readAttributes_data();
    void readAttributes();
    void withMailFieldsOnly_data();
    void withMailFieldsOnly();
};

void TestPageSource::pictureAsPage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("picture");

    // One path serves every row, JPEG and GIF included: the bytes decide what is a picture, not
    // the name's ending. Its last part, a.png, is what the made page refers to.
    const QByteArray png = "/book/images/a.png";
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n rest") << png << true;
    QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF\xE0 rest") << png << true;
    QTest::newRow("GIF87a") << QByteArray("GIF87a rest") << png << true;
    QTest::newRow("GIF89a") << QByteArray("GIF89a rest") << png << true;
    QTest::newRow("bitmap") << bitmap(60) << png << true;
    // The header still says 60 while 59 bytes are there. The size must agree, since two letters
    // alone are weak evidence.
    QTest::newRow("bitmap header, wrong size") << bitmap(60).left(59) << png << false;
    QTest::newRow("bitmap header, reserved bytes set") << bitmap(60, 1) << png << false;
    QTest::newRow("a page starting BM") << QByteArray("BM is a page") << png << false;
    // Six of the signature's eight bytes.
    QTest::newRow("PNG signature cut short") << QByteArray("\x89PNG\r\n") << png << false;
    // The GIF letters count at the very start, not further in.
    QTest::newRow("a page") << QByteArray("<html><body>GIF89a</body></html>") << png << false;
    QTest::newRow("empty") << QByteArray() << png << false;
}

void TestPageSource::pictureAsPage() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, path);
    QFETCH(bool, picture);
    const QByteArray page = PageSource::pictureAsPage(bytes, path);
    // A picture gives a page that shows it by file name, relative to its folder; anything else
    // comes back byte for byte, the empty input too.
    if (picture)
        QCOMPARE(page, QByteArray("<html><body><img src=\"a.png\"></body></html>"));
    else
        QCOMPARE(page, bytes);
}

void TestPageSource::declaredCharset_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("charset");

    QTest::newRow("meta charset") << QByteArray("<head><meta charset=\"utf-8\"></head>")
                                  << QByteArray("utf-8");
    // The name comes back in lower case, Big5 as big5, so callers can compare it directly.
    QTest::newRow("http-equiv content")
        << QByteArray(
               "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Big5\"><body>")
        << QByteArray("big5");
    QTest::newRow("single quotes, spaces")
        << QByteArray("<meta charset = 'ISO-8859-1' >") << QByteArray("iso-8859-1");
    QTest::newRow("unquoted") << QByteArray("<meta charset=gb2312>") << QByteArray("gb2312");
    QTest::newRow("second meta declares")
        << QByteArray("<meta name=author content=x><meta charset=utf-8>") << QByteArray("utf-8");
    // Here charset is the value of another attribute with no '=' after it, so the search has to go
    // on to the next meta.
    QTest::newRow("charset without a value")
        << QByteArray("<meta name=charset><meta charset=koi8-r>") << QByteArray("koi8-r");
    QTest::newRow("in the body: not the page's")
        << QByteArray("<body><meta charset=utf-8>") << QByteArray();
    // 16384 spaces put the tag's first byte exactly at the limit, the nearest place where it is no
    // longer seen.
    QTest::newRow("past the head's first 16 KiB")
        << QByteArray(QByteArray(16 * 1024, ' ') + "<meta charset=utf-8>") << QByteArray();
    // Without its '>' the tag does not count, even though the name itself is complete.
    QTest::newRow("meta not closed") << QByteArray("<meta charset=utf-8") << QByteArray();
    QTest::newRow("none") << QByteArray("<p>charset=utf-8</p>") << QByteArray();
}

void TestPageSource::declaredCharset() {
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, charset);
    QCOMPARE(PageSource::declaredCharset(page), charset);
}

void TestPageSource::decoderForPage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QString chinese = QStringLiteral("中文");
    QTest::newRow("GBK by default") << gbk(chinese) << chinese;
    // These four bytes are one character in GB18030 and have no meaning in GBK proper, so the
    // default decoder has to be the larger set.
    QTest::newRow("a GB18030 character beyond GBK")
        << QByteArray("\x81\x30\x81\x30") << QStringLiteral("\u0080");
    // The declared name is narrower than what is decoded: a strict GB2312 decoder would fail on
    // the same four bytes.
    QTest::newRow("declared GB2312 reads as GB18030")
        << QByteArray("<meta charset=gb2312>\x81\x30\x81\x30")
        << QStringLiteral("<meta charset=gb2312>\u0080");
    QTest::newRow("declared UTF-8") << QByteArray("<meta charset=utf-8>" + chinese.toUtf8())
                                    << QStringLiteral("<meta charset=utf-8>") + chinese;
    QTest::newRow("unknown name reads as GBK")
        << QByteArray("<meta charset=no-such-set>" + gbk(chinese))
        << QStringLiteral("<meta charset=no-such-set>") + chinese;
    // The mark wins over a declaration that contradicts it, and is itself absent from the text.
    QTest::newRow("byte order mark over the declaration")
        << QByteArray("\xEF\xBB\xBF<meta charset=gbk>" + chinese.toUtf8())
        << QStringLiteral("<meta charset=gbk>") + chinese;
}

void TestPageSource::decoderForPage() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QStringDecoder decoder = PageSource::decoderForPage(bytes);
    // The decoder gets all the bytes, declaration included, so the meta tag shows up in the
    // expected text.
    QCOMPARE(QString(decoder(bytes)), text);
}

void TestPageSource::decodeStyleSheet_data() {
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("text");

    const QString rules = QStringLiteral("body { font-family: \"宋体\"; }");
    QTest::newRow("GBK without a rule") << gbk(rules) << rules;
    // The rule goes up to and including its semicolon; the line end after it stays, as the
    // expected text shows.
    QTest::newRow("@charset GBK") << QByteArray("@charset \"GBK\";\n" + gbk(rules))
                                  << QStringLiteral("\n") + rules;
    // The name is used: read as GBK, the UTF-8 bytes of 宋体 are other
    // characters.
    QTest::newRow("@charset utf-8, no byte order mark")
        << QByteArray("@charset \"utf-8\";" + rules.toUtf8()) << rules;
    // Both the mark and the rule behind it are taken off, so the rule counts as first although
    // three bytes precede it.
    QTest::newRow("UTF-8 byte order mark")
        << QByteArray("\xEF\xBB\xBF@charset \"utf-8\";\n" + rules.toUtf8())
        << QStringLiteral("\n") + rules;
    QTest::newRow("unknown @charset reads as GBK")
        << QByteArray("@charset \"no-such-set\";" + gbk(rules)) << rules;
    // One space before the rule is enough to make it ordinary text: it is neither obeyed nor
    // removed, and the sheet is read as GBK.
    QTest::newRow("rule not first: left in place")
        << QByteArray(" @charset \"utf-8\";" + gbk(rules))
        << QStringLiteral(" @charset \"utf-8\";") + rules;
    // The quoted name is not followed by a semicolon, so no end of the rule is found and the whole
    // sheet yields empty text.
    QTest::newRow("rule without an end") << QByteArray("@charset \"utf-8\" p{}") << QString();
}

void TestPageSource::decodeStyleSheet() {
    QFETCH(QByteArray, sheet);
    QFETCH(QString, text);
    QCOMPARE(PageSource::decodeStyleSheet(sheet), text);
}

void TestPageSource::prepare_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("prepared");

    const QString a = QStringLiteral("<style type=\"text/css\">\n* { color: red; }\n</style>");
    const QString b = QStringLiteral("<style type=\"text/css\">\n* { margin: 0; }\n</style>");
    // A lone carriage return counts as a line end too: "\r\r\n" becomes two line ends, one for the
    // first "\r" and one for the "\r\n" pair.
    QTest::newRow("line ends") << QStringLiteral("<p>a</p>\r\n<p>b</p>\r\r\n<p>c</p>\n")
                               << QStringLiteral("<p>a</p>\n<p>b</p>\n\n<p>c</p>\n");
    QTest::newRow("untyped link") << QStringLiteral(
                                         "<head><link rel=\"stylesheet\" href=\"a.css\">"
                                         "</head>")
                                  << QStringLiteral("<head>") + a + QStringLiteral("</head>");
    // The type alone marks a style sheet when rel is missing, and names match in any case. The
    // quotes end the address before the slash; unquoted, the slash would belong to it.
    QTest::newRow("typed, no rel, closed with a slash")
        << QStringLiteral("<LINK TYPE='text/css' HREF='a.css'/>x") << a + QStringLiteral("x");
    // rel is a list of words in any case, one of which is stylesheet. The address reaches the
    // lookup with its backslashes, or sheetAt() would not know it.
    QTest::newRow("rel among others, unquoted, backslashes")
        << QStringLiteral("<link rel=\"Icon StyleSheet\" href=web\\styles\\b.css>") << b;
    QTest::newRow("two links") << QStringLiteral(
                                      "<link rel=stylesheet href=a.css>\r\n"
                                      "<link rel=stylesheet href=web\\styles\\b.css>")
                               << a + QStringLiteral("\n") + b;
    QTest::newRow("alternate sheet: kept as written")
        << QStringLiteral("<link rel=\"alternate stylesheet\" href=a.css>")
        << QStringLiteral("<link rel=\"alternate stylesheet\" href=a.css>");
    QTest::newRow("not a sheet: kept") << QStringLiteral("<link rel=icon href=a.css>")
                                       << QStringLiteral("<link rel=icon href=a.css>");
    // The tag's name must end after "link"; a mere match of the first letters would replace this
    // one.
    QTest::newRow("another tag starting link")
        << QStringLiteral("<linkx rel=stylesheet href=a.css>")
        << QStringLiteral("<linkx rel=stylesheet href=a.css>");
    QTest::newRow("no sheet there: the link goes")
        << QStringLiteral("<p>a</p><link rel=stylesheet href=missing.css><p>b</p>")
        << QStringLiteral("<p>a</p><p>b</p>");
    QTest::newRow("no address: the link goes")
        << QStringLiteral("<link rel=stylesheet><p>b</p>") << QStringLiteral("<p>b</p>");
    // The comment passes through untouched, while the same link after it is replaced: skipping
    // ends with the comment.
    QTest::newRow("in a comment")
        << QStringLiteral(
               "<!-- <link rel=stylesheet href=a.css> --><link rel=stylesheet "
               "href=a.css>")
        << QStringLiteral("<!-- <link rel=stylesheet href=a.css> -->") + a;
    // An open comment runs to the end of the page, so the link in it stays as written.
    QTest::newRow("comment not closed") << QStringLiteral("<!-- <link rel=stylesheet href=a.css>")
                                        << QStringLiteral("<!-- <link rel=stylesheet href=a.css>");
    QTest::newRow("in a script")
        << QStringLiteral("<SCRIPT>s='<link rel=stylesheet href=a.css>'</script>")
        << QStringLiteral("<SCRIPT>s='<link rel=stylesheet href=a.css>'</script>");
    QTest::newRow("in a style block")
        << QStringLiteral("<style>/* <link rel=stylesheet href=a.css> */</style>")
        << QStringLiteral("<style>/* <link rel=stylesheet href=a.css> */</style>");
    // The sheet's own closing tag would end the block early and turn the rest into page content.
    // The backslash prevents that; the tag's name comes out in lower case.
    QTest::newRow("a sheet cannot end its block")
        << QStringLiteral("<link rel=stylesheet href=end.css>")
        << QStringLiteral("<style type=\"text/css\">\na { } <\\/style><b>x</b>\n</style>");
    // The end of the text closes the tag, so the sheet still goes in.
    QTest::newRow("link not closed") << QStringLiteral("<p>a</p><link rel=stylesheet href=a.css")
                                     << QStringLiteral("<p>a</p>") + a;
    // The page has a p of class note but nothing of class absent, so the first rule stays and an
    // empty #_{} stands where the second was.
    QTest::newRow("only what can apply to the page")
        << QStringLiteral("<link rel=stylesheet href=c.css><p class=note>a</p>")
        << QStringLiteral("<style type=\"text/css\">\np.note { color: red; }\n#_{}\n</style>"
                          "<p class=note>a</p>");
}

void TestPageSource::prepare() {
    QFETCH(QString, html);
    QFETCH(QString, prepared);
    QCOMPARE(PageSource::prepare(html, &sheetAt), prepared);
}

// Looking up a sheet may be costly, so the order and number of requests matter here, not the html.
// The icon and the commented link are not asked for; the link with just a type is, its backslash
// kept.
void TestPageSource::prepareAsksOnlyForLinkedSheets() {
    QStringList asked;
    PageSource::prepare(QStringLiteral("<link rel=stylesheet href=\"one.css\"><link rel=icon "
                                       "href=two.css><!-- <link rel=stylesheet href=three.css> "
                                       "--><link href='four\\five.css' type=text/css>"),
                        [&asked](const QString& href) {
                            asked.append(href);
                            return QString();
                        });
    QCOMPARE(asked, (QStringList{QStringLiteral("one.css"), QStringLiteral("four\\five.css")}));
}

void TestPageSource::readAttributes_data() {
    QTest::addColumn<QString>("tag");  // from just after the tag's name
    QTest::addColumn<Attributes>("attributes");
    // Counted from the start of the tag column, and just past the '>' where there is one.
    QTest::addColumn<int>("end");

    using A = PageSource::Attribute;
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    // The '>' is character 34, so "rest" is left unread. Names come back in lower case, values as
    // written.
    QTest::newRow("quoted both ways")
        << s(" HREF=\"a b.css\" Rel='style sheet'>rest")
        << Attributes{A{s("href"), s("a b.css")}, A{s("rel"), s("style sheet")}} << 34;
    QTest::newRow("unquoted, spaces round '='")
        << s(" href = a.css rel=stylesheet>")
        << Attributes{A{s("href"), s("a.css")}, A{s("rel"), s("stylesheet")}} << 29;
    // An attribute without '=' gets an empty value. The slash is part of the unquoted value,
    // giving "x/".
    QTest::newRow("no value, closed with a slash")
        << s(" disabled href=x/>") << Attributes{A{s("disabled"), {}}, A{s("href"), s("x/")}} << 18;
    QTest::newRow("'>' inside quotes")
        << s(" title=\"a>b\">") << Attributes{A{s("title"), s("a>b")}} << 13;
    QTest::newRow("no attributes") << s(">") << Attributes{} << 1;
    QTest::newRow("stray '=' and '/'") << s(" = / a=1>") << Attributes{A{s("a"), s("1")}} << 9;
    // The value takes everything up to the end of the text, the '>' included, so the end is the
    // length, 13.
    QTest::newRow("quote not closed")
        << s(" href=\"a.css>") << Attributes{A{s("href"), s("a.css>")}} << 13;
    QTest::newRow("tag not closed") << s(" href=a") << Attributes{A{s("href"), s("a")}} << 7;
}

void TestPageSource::readAttributes() {
    QFETCH(QString, tag);
    QFETCH(Attributes, attributes);
    QFETCH(int, end);
    const QString html = QStringLiteral("<link") + tag;
    Attributes read;
    // Reading starts at 5, the length of "<link", and the position returned counts from the start
    // of html, hence the same 5 added to the expected end.
    QCOMPARE(PageSource::readAttributes(html, 5, &read), qsizetype(end + 5));
    QCOMPARE(read, attributes);
}

void TestPageSource::withMailFieldsOnly_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kept");

    QTest::newRow("no fields") << QStringLiteral("mailto:a@b") << QStringLiteral("mailto:a@b");
    QTest::newRow("message fields")
        << QStringLiteral("mailto:a@b?to=c@d&cc=e@f&bcc=g@h&subject=Hi&body=A%20line")
        << QStringLiteral("mailto:a@b?to=c@d&cc=e@f&bcc=g@h&subject=Hi&body=A%20line");
    QTest::newRow("a sender is no message field")
        << QStringLiteral("mailto:a@b?subject=Hi&from=c@d")
        << QStringLiteral("mailto:a@b?subject=Hi");
    // Names are compared without regard to case, yet a field that stays keeps its spelling, as
    // Subject does.
    QTest::newRow("attachments, any case")
        << QStringLiteral("mailto:a@b?ATTACH=/etc/shadow&Subject=Hi&attachment=x")
        << QStringLiteral("mailto:a@b?Subject=Hi");
    // With no field left the '?' goes as well.
    QTest::newRow("only other fields")
        << QStringLiteral("mailto:a@b?reply-to=c@d&x=1") << QStringLiteral("mailto:a@b");
    // Fields are told apart before escapes are decoded. Decoded first, %26attach%3Dx would become
    // "&attach=x", a field of its own.
    QTest::newRow("escapes kept") << QStringLiteral("mailto:a@b?body=%26attach%3Dx&in-reply-to=y")
                                  << QStringLiteral("mailto:a@b?body=%26attach%3Dx");
}

void TestPageSource::withMailFieldsOnly() {
    QFETCH(QString, address);
    QFETCH(QString, kept);
    // Fully encoded output leaves the escapes visible, so a decoded one would fail the comparison.
    QCOMPARE(PageSource::withMailFieldsOnly(QUrl(address)).toString(QUrl::FullyEncoded), kept);
}

// Starts a QCoreApplication instead of a graphical one, so the tests need no display.
QTEST_GUILESS_MAIN(TestPageSource)
#include "tst_page_source.moc"
