// What a page's tags name, and what of a style sheet is kept for a page.
// (Whether the text document then shows the page as with the whole sheet is
// tests/display/tst_style_sheet_pruning_paint.cpp.)

#include <QtTest>

#include "library/page_names.h"
#include "library/style_sheet_pruning.h"

using library::PageNames;
using library::StyleSheetPruning;

namespace {

// Expected names are written as lists but compared as sets, so their order and any repeats in a
// row make no difference.
QSet<QString> set(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

// pruneForPage changes the list it is given, so the one sheet goes in as a list and is read back
// from its front.
QString pruned(const QString& sheet, const QString& page) {
    QList<QString> sheets{sheet};
    StyleSheetPruning::pruneForPage(page, sheets);
    return sheets.front();
}

}  // namespace

// The pageNames tests check the reading of a page alone; the others go on from the page's text to
// the text of the kept sheet. QtTest runs a test once for each row of the _data slot of the same
// name.
class TestStyleSheetPruning : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageNames_data();
    void pageNames();
    void pageNamesNotFollowed_data();
    void pageNamesNotFollowed();
    void prunedFor_data();
    void prunedFor();
    void sheetsOfOnePage();
};

void TestStyleSheetPruning::pageNames_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<QStringList>("ids");

    // The class value is split at white space, and the two spaces in "a  b" give no empty name
    // between them.
    QTest::newRow("tags, classes, an id")
        << QStringLiteral("<p class=\"a  b\">x</p><div id=main><br/></div>")
        << QStringList{QStringLiteral("p"), QStringLiteral("div"), QStringLiteral("br")}
        << QStringList{QStringLiteral("a"), QStringLiteral("b")}
        << QStringList{QStringLiteral("main")};
    // Attribute names and values are both folded to lower case: CLASS='Note' counts as the class
    // note.
    QTest::newRow("letter case folded")
        << QStringLiteral("<P CLASS='Note' ID=Top>") << QStringList{QStringLiteral("p")}
        << QStringList{QStringLiteral("note")} << QStringList{QStringLiteral("top")};
    QTest::newRow("space after the bracket, quoted names")
        << QStringLiteral("< em \"class\"='q'>") << QStringList{QStringLiteral("em")}
        << QStringList{QStringLiteral("q")} << QStringList{};
    // Read generously: what a comment or a script holds counts too.
    QTest::newRow("inside a comment")
        << QStringLiteral("<!-- <i class=c> --><script>'<b id=d>'</script>")
        << QStringList{QStringLiteral("i"), QStringLiteral("script"), QStringLiteral("b")}
        << QStringList{QStringLiteral("c")} << QStringList{QStringLiteral("d")};
    // All three sets stay empty: even the class on the closing tag is not counted.
    QTest::newRow("closing tags and declarations make nothing")
        << QStringLiteral("<!DOCTYPE html></h9 class=x>") << QStringList{} << QStringList{}
        << QStringList{};
    // The parser's words end where its own do.
    QTest::newRow("unquoted value before />")
        << QStringLiteral("<hr class=x/>") << QStringList{QStringLiteral("hr")}
        << QStringList{QStringLiteral("x")} << QStringList{};
    // Here the slash belongs to the tag name, which runs on until the '='. The x is therefore not
    // recorded as a class.
    QTest::newRow("no space after the name: no attributes")
        << QStringLiteral("<p/class=x>") << QStringList{QStringLiteral("p/class")} << QStringList{}
        << QStringList{};
    // The backslash keeps the quote from ending the value and stays in the name, so the split
    // gives a\'b and c.
    QTest::newRow("escaped quote in single quotes")
        << QStringLiteral("<p class='a\\'b c'>") << QStringList{QStringLiteral("p")}
        << QStringList{QStringLiteral("a\\'b"), QStringLiteral("c")} << QStringList{};
    QTest::newRow("a bare id reads 1")
        << QStringLiteral("<a id>") << QStringList{QStringLiteral("a")} << QStringList{}
        << QStringList{QStringLiteral("1")};
    // The missing table and tr count as tags of the page, so a rule on either is not taken for one
    // without an element.
    QTest::newRow("a cell outside a table")
        << QStringLiteral("<td>x")
        << QStringList{QStringLiteral("td"), QStringLiteral("table"), QStringLiteral("tr")}
        << QStringList{} << QStringList{};
    // Entities matter only where a name is formed. In an href or a title they leave the names
    // readable, unlike in the rows of pageNamesNotFollowed_data.
    QTest::newRow("an entity elsewhere is fine")
        << QStringLiteral("<a href=\"?a&amp;b\" title=&lt;>") << QStringList{QStringLiteral("a")}
        << QStringList{} << QStringList{};
}

void TestStyleSheetPruning::pageNames() {
    QFETCH(QString, html);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, classes);
    QFETCH(QStringList, ids);
    const std::optional<PageNames> names = PageNames::of(html);
    // This must come before the names are used: a failed QVERIFY leaves the test, so an empty
    // optional is not dereferenced below.
    QVERIFY(names);
    QCOMPARE(names->tags, set(tags));
    QCOMPARE(names->classes, set(classes));
    QCOMPARE(names->ids, set(ids));
}

// Each row has an entity inside a name. For instance, a&#98; stands for ab, so matching the raw
// text against a selector .ab would miss it.
void TestStyleSheetPruning::pageNamesNotFollowed_data() {
    QTest::addColumn<QString>("html");
    QTest::newRow("entity in a class") << QStringLiteral("<p class=\"a&#98;\">");
    QTest::newRow("entity in an id") << QStringLiteral("<p id=&amp;>");
    QTest::newRow("entity in a tag name") << QStringLiteral("<p&#97;>");
    QTest::newRow("entity in an attribute name") << QStringLiteral("<p cl&#97;ss=x>");
}

void TestStyleSheetPruning::pageNamesNotFollowed() {
    QFETCH(QString, html);
    // The answer is no value at all rather than empty sets, which would read as a page that has no
    // names and let its rules be dropped.
    QVERIFY(!PageNames::of(html));
    // The page then keeps its sheet whole.
    QCOMPARE(pruned(QStringLiteral(".gone { }"), html), QStringLiteral(".gone { }"));
}

// The kept column is exact text. A dropped top-level rule, selector and block together, leaves
// #_{} in its place, while spaces, line breaks and comments between rules stay.
void TestStyleSheetPruning::prunedFor_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("kept");

    // Most rows use this page: it has the tag p, the class a and the id x, and nothing else that a
    // selector could name.
    const QString p = QStringLiteral("<p class=a id=x>");
    QTest::newRow("a class the page lacks")
        << QStringLiteral(".a { color: red }\n.b { color: blue }") << p
        << QStringLiteral(".a { color: red }\n#_{}");
    QTest::newRow("an element the page lacks")
        << QStringLiteral("h1 { } p { }") << p << QStringLiteral("#_{} p { }");
    QTest::newRow("ids") << QStringLiteral("#x { } #y { } p#x.a { }") << p
                         << QStringLiteral("#x { } #_{} p#x.a { }");
    // Only the presence of the names counts, not how the elements stand. h1 + p stays although the
    // h1 comes after the p here; p .b goes because no element has the class b.
    QTest::newRow("every compound must be there")
        << QStringLiteral("div p { } p > .a { } h1 + p { } p .b { }")
        << QStringLiteral("<div><p class=a><h1>")
        << QStringLiteral("div p { } p > .a { } h1 + p { } #_{}");
    // Selectors that cannot apply leave the group along with their commas, and the block stays as
    // written.
    QTest::newRow("a group keeps what can apply")
        << QStringLiteral("h2, .gone, p.a, #gone { font-style: italic }") << p
        << QStringLiteral("p.a { font-style: italic }");
    // A group that loses all its selectors leaves one placeholder, not one for each selector.
    QTest::newRow("a group of which nothing applies")
        << QStringLiteral(".g1, .g2 { color: red } .a { }") << p << QStringLiteral("#_{} .a { }");
    // The pseudo part does not decide; the name before it does. em:link goes because the page has
    // no em.
    QTest::newRow("pseudo-classes and elements")
        << QStringLiteral("a:hover { } p::first-line { } em:link { } p:first-child { }")
        << QStringLiteral("<a href=x><p>")
        << QStringLiteral("a:hover { } p::first-line { } #_{} p:first-child { }");
    QTest::newRow("letter case") << QStringLiteral("P.A { } #X { } DIV { }") << p
                                 << QStringLiteral("P.A { } #X { } #_{}");
    // Inside the media block .b leaves no placeholder, only the spaces on either side of it, hence
    // the two before the closing brace.
    QTest::newRow("media rules go, without a place")
        << QStringLiteral("@media screen, print { .a { } .b { } }") << p
        << QStringLiteral("@media screen, print { .a { }  }");
    // The condition in parentheses keeps the whole block, even its .b, but the rule after the
    // block is pruned as usual.
    QTest::newRow("media with features: kept whole")
        << QStringLiteral("@media screen and (min-width: 1px) { .b { } } .b { }") << p
        << QStringLiteral("@media screen and (min-width: 1px) { .b { } } #_{}");
    // A comment between a selector and its block goes with the rule, while comments ahead of a
    // rule stay. Braces in comments neither open nor close a block.
    QTest::newRow("comments, braces in them")
        << QStringLiteral("/* .a { */ .b /* } */ { } p/**/.b { } /* x */ .a { }") << p
        << QStringLiteral("/* .a { */ #_{} #_{} /* x */ .a { }");
    // If the quoted brace ended the block, the rest of the declaration would be left behind in
    // front of .a.
    QTest::newRow("braces in a string")
        << QStringLiteral(".b { content: \"}\" } .a { }") << p << QStringLiteral("#_{} .a { }");
    QTest::newRow("unknown at-rules stay")
        << QStringLiteral("@font-face { font-family: x } .b { } @namespace y; .c { }") << p
        << QStringLiteral("@font-face { font-family: x } #_{} @namespace y; #_{}");
    // A selector that is not understood is kept even if it names a missing class, as .b[x] does.
    // Pruning goes on after it: .b ~ .c can be judged and is dropped.
    QTest::newRow("selectors not read stay")
        << QStringLiteral("p[title] { } .b[x] { } :not(.b) { } .b ~ .c { } .\u00e9 { }") << p
        << QStringLiteral("p[title] { } .b[x] { } :not(.b) { } #_{} .\u00e9 { }");
    QTest::newRow("names beyond ASCII")
        << QStringLiteral(".\u6ce8\u610f { } .\u8bf4\u660e { font-family: \u5b8b\u4f53 }")
        << QStringLiteral("<p class=\u6ce8\u610f>") << QStringLiteral(".\u6ce8\u610f { } #_{}");
    // A rule whose text would end the reading of the sheet keeps its place:
    // the rules after it must stay out of the page as they were.
    QTest::newRow("a declaration that is no name")
        << QStringLiteral(".b { 5px } .c { }") << p << QStringLiteral(".b { 5px } #_{}");
    // The unknown !ie holds its rule in place although the page has no class b; with !important
    // the rule can go.
    QTest::newRow("an unknown priority")
        << QStringLiteral(".b { color: red !ie } .c { color: red !important }") << p
        << QStringLiteral(".b { color: red !ie } #_{}");
    QTest::newRow("two separators") << QStringLiteral(".b { font: a,,b } .c { font: a, b / c }")
                                    << p << QStringLiteral(".b { font: a,,b } #_{}");
    // The star before a property name keeps the rule, but a leading hyphen, in a property or in a
    // value, does not.
    QTest::newRow("a hack") << QStringLiteral(".b { *zoom: 1 } .c { -moz-x: 1 } .d { x: -y }") << p
                            << QStringLiteral(".b { *zoom: 1 } #_{} #_{}");
    // The scanner takes U+0080 to U+00FF for no letter.
    QTest::newRow("a Latin-1 letter") << QStringLiteral(".b { x: \u00e9t\u00e9 } .c { x: \u0101 }")
                                      << p << QStringLiteral(".b { x: \u00e9t\u00e9 } #_{}");
    // The first .b is already replaced when the stray brace is met; from there the text is copied,
    // so .c stays although the page lacks it.
    QTest::newRow("what the sheet's reading cannot pass: the rest as it is")
        << QStringLiteral(".b { } } .c { }") << p << QStringLiteral("#_{} } .c { }");
    QTest::newRow("a comment left open")
        << QStringLiteral(".b { } /* .c { }") << p << QStringLiteral("#_{} /* .c { }");
    // The open quote is in the first rule, so nothing is pruned, not even .c on the next line.
    QTest::newRow("a string left open") << QStringLiteral(".b { content: \"x }\n.c { }") << p
                                        << QStringLiteral(".b { content: \"x }\n.c { }");
    // Unlike the unread selectors above, an escape also ends the pruning of what follows: the
    // plain .d stays too.
    QTest::newRow("escapes") << QStringLiteral(".b\\:c { } .d { }") << p
                             << QStringLiteral(".b\\:c { } .d { }");
    // A rule on style stays although the page's own text has no such tag.
    QTest::newRow("the page's <style> blocks")
        << QStringLiteral("style { } .b { }") << p << QStringLiteral("style { } #_{}");
}

void TestStyleSheetPruning::prunedFor() {
    QFETCH(QString, sheet);
    QFETCH(QString, page);
    QFETCH(QString, kept);
    QCOMPARE(pruned(sheet, page), kept);
}

void TestStyleSheetPruning::sheetsOfOnePage() {
    const QString page = QStringLiteral("<p class=a>");
    QList<QString> sheets{QStringLiteral(".a { } .b { }"), QStringLiteral(".b { } .a { }")};
    StyleSheetPruning::pruneForPage(page, sheets);
    // Each sheet is pruned against the same page and keeps its place in the list, with the
    // placeholder where its own .b stood.
    QCOMPARE(sheets,
             (QList<QString>{QStringLiteral(".a { } #_{}"), QStringLiteral("#_{} .a { }")}));
    // A sheet that holds a '<' makes tags of its own for the page's parser:
    // the page keeps every sheet whole.
    sheets = {QStringLiteral(".b { }"), QStringLiteral("/* <b class=b> */")};
    StyleSheetPruning::pruneForPage(page, sheets);
    // The page lacks the class b, so this rule would go if its sheet stood alone; the '<' in the
    // other sheet saves it.
    QCOMPARE(sheets.front(), QStringLiteral(".b { }"));
    // The same sheet again gives the same result from what was kept.
    const QString sheet = QStringLiteral(".a { } .b { }");
    // Used directly, the class needs the names already read; taking them from the optional is
    // right only because this page has no entity in a name.
    QCOMPARE(StyleSheetPruning(sheet).prunedFor(*PageNames::of(page)),
             QStringLiteral(".a { } #_{}"));
    QCOMPARE(pruned(sheet, page), QStringLiteral(".a { } #_{}"));
    QCOMPARE(pruned(sheet, page), QStringLiteral(".a { } #_{}"));
}

QTEST_APPLESS_MAIN(TestStyleSheetPruning)
#include "tst_style_sheet_pruning.moc"
