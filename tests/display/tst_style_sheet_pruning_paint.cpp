// A page shows the same with its style sheet cut down to what can apply to
// it as with the whole sheet: painted, pixel for pixel, and in every format
// of the text document (its HTML export), on the sample book's largest
// topics and on a page and sheets made to exercise the kinds of selectors,
// the at-rules and the text that ends the reading of a sheet.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QtTest>
#include <algorithm>

#include "library/page_names.h"
#include "library/page_source.h"
#include "library/style_sheet_pruning.h"

namespace {

constexpr int kWidth = 760;

// The page with its link replaced by the sheet, as the viewer puts it in.
QString withSheet(const QString& page, const QString& sheet) {
    static const QRegularExpression link(QStringLiteral("<link[^>]*>"));
    QString html = page;
    html.replace(
        link, QStringLiteral("<style type=\"text/css\">\n") + sheet + QStringLiteral("\n</style>"));
    return html;
}

struct Shown {
    QImage image;
    QString formats;
};

Shown show(const QString& html) {
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Serif"), 11));
    document.setTextWidth(kWidth);
    document.setHtml(html);
    QImage image(kWidth, int(document.size().height()) + 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter);
    painter.end();
    return {image, document.toHtml()};
}

QString sampleFile(const QString& relative) {
    QFile file(QStringLiteral(QM_SAMPLE_SOURCE "/") + relative);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A page of the kinds of elements, classes and ids the sheets below name.
const QString kPage = QStringLiteral(
    "<html><head><title>t</title><link rel=\"stylesheet\" href=\"a.css\"></head><body>"
    "<p class=\"crumb\">crumb</p><h1 id=\"top\">Title</h1>"
    "<div class=\"box\"><p class=\"note\">in a box <em>em</em> <a href=\"#top\">link</a></p></div>"
    "<p class=\"Note2 extra\">second <span class=\"hl\">span</span> <b>bold</b></p>"
    "<h2>Section</h2><p>after the heading</p>"
    "<ul><li class=\"first\">one</li><li>two <code>code</code></li></ul>"
    "<table border=\"1\"><tr><th>head</th><td class=\"term\">cell</td></tr></table>"
    "<td>a cell outside a table</td><pre>pre text</pre>"
    "<P CLASS=\"UPPER\">upper</P><p id=\"Mixed\">mixed id</p></body></html>");

const QString kSheet = QStringLiteral(
    "/* a comment holding } and { */\n"
    "body { font-size: 14px; }\n"
    "h1 { color: #0d47a1; border-bottom: 2px solid #90caf9; }\n"
    "h1 + p { color: #aa0000; }\n"
    "h2 + p { color: #008800; font-weight: bold; }\n"
    "div p { margin-left: 20px; }\n"
    "div > p.note { background-color: #fff8e1; }\n"
    "body > p { text-indent: 4px; }\n"
    "ol li { color: red; }\n"
    "ul li.first { color: #004400; }\n"
    "ul > li { margin-left: 10px; }\n"
    ".absent1 { color: red; }\n"
    ".absent2, .absent3 { color: red; }\n"
    "h2, .absent4, #absent5 { font-style: italic; }\n"
    "#top { font-size: 24px; }\n"
    "#absent6 { color: red; }\n"
    "p.note em { color: #660066; }\n"
    ".hl { background-color: yellow; }\n"
    "p.Note2 { color: #333399; }\n"
    "p.note2 { color: #993333; }\n"
    "#mixed { color: red; }\n"
    ".UPPER { font-weight: bold; }\n"
    "a:link { color: navy; }\n"
    "a:hover { color: red; }\n"
    ".absent7:hover { color: red; }\n"
    "p:first-child { font-style: italic; }\n"
    "p::first-line { color: red; }\n"
    "td.term { white-space: nowrap; font-weight: bold; }\n"
    "th { background-color: #e3f2fd; }\n"
    "table td { padding: 3px; }\n"
    "tr td { color: #555555; }\n"
    "pre, code { font-family: \"DejaVu Sans Mono\", monospace; }\n"
    "* .extra { text-decoration: underline; }\n"
    "p/**/.note { border: 1px solid #cccccc; }\n"
    "p[title] { color: red; }\n"
    ".absent8 { content: \"}\"; }\n"
    "@media screen { .note { font-size: 16px; } .absent9 { color: red; } }\n"
    "@media print { .note { color: red; } }\n"
    "@media screen, print { .hl { color: #ff00ff; } .absent10 { color: red; } }\n"
    "@font-face { font-family: x; src: url(x.ttf); }\n"
    "@page { margin: 1cm; }\n"
    ".absent11 { color: red !important; }\n"
    "p.crumb { color: #777777 !important; font-size: 9pt; }\n"
    "@namespace svg;\n"
    "p.crumb { color: #123456; }\n"
    ".absent12 { }\n"
    "h1 { margin: 4px 0 10px 0; }\n");

// The text document ranks rules of equal origin by specificity times 256
// plus their place: a rule far down the sheet beats a more specific one
// near its top. Rules taken out from between the two would reverse that.
QString sheetOfManyRules() {
    QString sheet = QStringLiteral("body p { color: #00aa00; }\n");
    for (int i = 0; i < 300; ++i)
        sheet += QStringLiteral(".c%1 { color: #%2; margin-left: %3px; }\n")
                     .arg(i)
                     .arg(0x100000 + i * 2654435 % 0xEFFFFF, 6, 16)
                     .arg(i % 9);
    return sheet + QStringLiteral("p { color: #aa0000; }\n.c7 { font-weight: bold; }\n");
}

}  // namespace

class TestStyleSheetPruningPaint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void samePage_data();
    void samePage();
};

void TestStyleSheetPruningPaint::samePage_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("shrinks");

    // The sample book's largest topics, with the book's sheet.
    const QString bookSheet = library::PageSource::decodeStyleSheet(
        sampleFile(QStringLiteral("styles/article.css")).toUtf8());
    QVERIFY(!bookSheet.isEmpty());
    QList<std::pair<qint64, QString>> topics;
    QDirIterator it(QStringLiteral(QM_SAMPLE_SOURCE "/topics"), {QStringLiteral("*.htm")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        topics.append({it.fileInfo().size(),
                       QDir(QStringLiteral(QM_SAMPLE_SOURCE)).relativeFilePath(it.filePath())});
    }
    std::sort(topics.begin(), topics.end(), std::greater<>());
    QVERIFY(topics.size() >= 6);
    for (qsizetype i = 0; i < 6; ++i) {
        // A topic's source starts with its header, then a blank line.
        const QString source = sampleFile(topics[i].second);
        QTest::newRow(qPrintable(topics[i].second))
            << source.mid(source.indexOf(QLatin1String("\n\n")) + 2) << bookSheet << true;
    }

    QTest::newRow("the kinds of selectors and at-rules") << kPage << kSheet << true;
    QTest::newRow("a rule far down beats a more specific one")
        << kPage << sheetOfManyRules() << true;
    // What ends the text document's reading of a sheet, where nothing after
    // it applies, and what looks like it but does not.
    const QString after = QStringLiteral("\np { color: #aa0000; }\n.hl { color: #00ff00; }\n");
    for (const auto& [name, stop] : {
             std::pair{"a declaration that is no name", ".absent { 5px }"},
             std::pair{"a selector that is none", "p..x { }"},
             std::pair{"a hack", ".absent { *zoom: 1; }"},
             std::pair{"an unknown priority", ".absent { color: red !ie; }"},
             std::pair{"two separators", ".absent { font: a,,b; }"},
             std::pair{"media with features", "@media screen and (min-width: 1px) { p { } }"},
             std::pair{"a string left open", ".absent { content: \"x; }"},
             std::pair{"an unknown rule without a block", "@charset \"x\";"},
             std::pair{"a Latin-1 letter", ".absent { x: \u00e9t\u00e9; }"},
             std::pair{"names beyond ASCII", ".absent { font-family: \u5b8b\u4f53; }"},
             std::pair{"a browser's own names", ".absent { -moz-x: -y; }"},
             std::pair{"a sibling further on", ".absent ~ p { color: red; }"},
         }) {
        QTest::newRow(name) << kPage
                            << QStringLiteral(".gone { color: red; }\n") + QLatin1String(stop) +
                                   after
                            << true;
    }
}

void TestStyleSheetPruningPaint::samePage() {
    QFETCH(QString, page);
    QFETCH(QString, sheet);
    QFETCH(bool, shrinks);

    const std::optional<library::PageNames> names = library::PageNames::of(page);
    QVERIFY(names);
    QList<QString> sheets{sheet};
    library::StyleSheetPruning::pruneForPage(page, sheets);
    const QString pruned = sheets.front();
    if (shrinks) QVERIFY2(pruned.size() < sheet.size(), "nothing of the sheet was taken out");

    const Shown whole = show(withSheet(page, sheet));
    const Shown cut = show(withSheet(page, pruned));
    QCOMPARE(cut.formats, whole.formats);
    QCOMPARE(cut.image.size(), whole.image.size());
    QVERIFY(cut.image == whole.image);
}

QTEST_MAIN(TestStyleSheetPruningPaint)
#include "tst_style_sheet_pruning_paint.moc"
