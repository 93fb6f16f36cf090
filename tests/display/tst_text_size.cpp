// The reader's text size on a laid-out page: its steps, what scales (the
// default face, sizes in pixels and points, line heights in pixels) and what
// does not (pictures), and the way back to the book's size for paper.

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include "display/text_size.h"
#include "viewer_fixture.h"

using display::TextSize;

namespace {

// Lays out one small page, scales it with TextSize and compares the sizes found in the document's
// formats with the sizes the book gave. The page holds one paragraph or element for each way a
// size can be set, and the tests find them by their words, so those words must stay findable.
// Later tests check that scaling can be undone, on the same document and on a clone, and that a
// FrameViewer keeps the chosen size over a page load.
const QString kPage = QStringLiteral(
    "<html><head><style>p.px { font-size: 14px } p.pt { font-size: 10pt }"
    " p.tall { line-height: 30px }</style></head><body>"
    "<h1>Heading</h1><p>plain</p><p class=px>pixels</p><p class=pt>points</p>"
    "<p><font size=5>bigger</font></p><p class=tall>tall</p>"
    "<p><img src=\"data:none\" width=40 height=20></p></body></html>");

// The 12 points are the base of the expected numbers: the heading's 24 is twice this and the
// larger font's 18 is one and a half times.
const QFont kBook(QStringLiteral("Times New Roman"), 12);

// find() returns a cursor with the match selected, and charFormat() then describes the character
// before its position, which is the last one of the match.
QTextCharFormat formatAt(const QTextDocument& document, const QString& text) {
    QTextCursor found = document.find(text);
    if (found.isNull()) qFatal("text not in the document");
    return found.charFormat();
}

// Shown sizes in points, or in pixels for a size set in pixels.
double shownSize(const QTextDocument& document, const QString& text) {
    const QFont font = formatAt(document, text).font();
    // pixelSize() is -1 for a font set in points, so a positive value shows which unit applies.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

// A picture sits in the text as a character whose format is an image format, so the search goes
// through the fragments of each block and returns the first such format.
QTextImageFormat imageFormat(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return it.fragment().charFormat().toImageFormat();
    // qFatal ends the program, so no value has to be returned here.
    qFatal("no picture in the document");
}

}  // namespace

// QObject comes first among the bases because moc requires it.
class TestTextSize : public QObject, public fixture::ViewerFixture {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so every run starts with an
    // empty folder. The clipboard is not needed here, so freshStart() is not used.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void step_data();
    void step();
    void scales_data();
    void scales();
    void picturesKeepTheirSize();
    void listNumbersFollowTheText_data();
    void listNumbersFollowTheText();
    void everyStepAndBackIsTheBookExactly();
    void aCopyGoesBackToTheBookSize();
    void aViewerPutsEveryPageAtTheSize();
};

void TestTextSize::step_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");
    QTest::newRow("larger from the book") << 100 << 1 << 110;
    QTest::newRow("smaller from the book") << 100 << -1 << 90;
    // The steps are not evenly spaced: from 100 the first goes to 110 and the second to 125.
    QTest::newRow("two steps") << 100 << 2 << 125;
    QTest::newRow("held at the largest") << 300 << 1 << 300;
    QTest::newRow("held at the smallest") << 50 << -1 << 50;
    QTest::newRow("many wheel steps at once") << 100 << 40 << 300;
    // 105 is not a step itself. Going up lands on the next step above, 110, and going down on the
    // next below, 100.
    QTest::newRow("between two steps, larger") << 105 << 1 << 110;
    QTest::newRow("between two steps, smaller") << 105 << -1 << 100;
    QTest::newRow("no step") << 150 << 0 << 150;
}

void TestTextSize::step() {
    QFETCH(int, percent);
    QFETCH(int, steps);
    QFETCH(int, expected);
    QCOMPARE(TextSize::step(percent, steps), expected);
}

void TestTextSize::scales_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("bookSize");
    QTest::newRow("default face") << QStringLiteral("plain") << 12.0;
    QTest::newRow("heading, relative to the default") << QStringLiteral("Heading") << 24.0;
    QTest::newRow("<font size>, relative to the default") << QStringLiteral("bigger") << 18.0;
    QTest::newRow("pixels from the style sheet") << QStringLiteral("pixels") << 14.0;
    QTest::newRow("points from the style sheet") << QStringLiteral("points") << 10.0;
}

void TestTextSize::scales() {
    QFETCH(QString, text);
    QFETCH(double, bookSize);
    QTextDocument document;
    document.setDefaultFont(kBook);
    document.setHtml(kPage);
    QCOMPARE(shownSize(document, text), bookSize);
    TextSize::apply(document, kBook, 200);
    QCOMPARE(TextSize::of(document), 200);
    QCOMPARE(shownSize(document, text), bookSize * 2);
    // The percentage counts from the book's size, not from the size now shown: 14 pixels become 28
    // at 200 and then 7 at 50. Scaling the shown size would give 14 again.
    TextSize::apply(document, kBook, 50);
    QCOMPARE(shownSize(document, text), bookSize / 2);
}

void TestTextSize::picturesKeepTheirSize() {
    QTextDocument document;
    document.setDefaultFont(kBook);
    document.setHtml(kPage);
    const QTextImageFormat before = imageFormat(document);
    const QTextBlock tall = document.find(QStringLiteral("tall")).block();
    QCOMPARE(tall.blockFormat().lineHeight(), 30.0);
    TextSize::apply(document, kBook, 300);
    QCOMPARE(imageFormat(document).width(), before.width());
    QCOMPARE(imageFormat(document).height(), before.height());
    // A line height in pixels grows with the text, or the lines would overlap.
    QCOMPARE(document.find(QStringLiteral("tall")).block().blockFormat().lineHeight(), 90.0);
}

void TestTextSize::listNumbersFollowTheText_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("points on the body")
        << QStringLiteral("<body style=\"font-size: 10pt\"><ol><li>item</li></ol></body>");
    // The item inherits its size from the list here and from the body in the other row. Both rows
    // use 10, so one number serves for the last check.
    QTest::newRow("pixels on the list")
        << QStringLiteral("<ul style=\"font-size: 10px\"><li>item</li></ul>");
}

void TestTextSize::listNumbersFollowTheText() {
    // A list's number or bullet is drawn in its item's own format, not its
    // text's: it must grow with the text beside it.
    QFETCH(QString, page);
    QTextDocument document;
    document.setDefaultFont(kBook);
    document.setHtml(page);
    const auto markerSize = [&document] {
        // Reads the block's own character format, while shownSize() reads that of the text inside
        // the block.
        const QFont font = document.find(QStringLiteral("item")).block().charFormat().font();
        return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    };
    QCOMPARE(markerSize(), shownSize(document, QStringLiteral("item")));
    TextSize::apply(document, kBook, 200);
    QCOMPARE(markerSize(), shownSize(document, QStringLiteral("item")));
    TextSize::apply(document, kBook, TextSize::kBookSize);
    // The comparisons above show that marker and text agree; this one also fixes the number they
    // must return to.
    QCOMPARE(markerSize(), 10.0);
}

void TestTextSize::everyStepAndBackIsTheBookExactly() {
    QTextDocument book;
    book.setDefaultFont(kBook);
    book.setHtml(kPage);
    QTextDocument document;
    document.setDefaultFont(kBook);
    document.setHtml(kPage);
    // Goes through the steps without returning to the book's size in between. Pixel sizes are
    // whole numbers, so working from the last shown size would pile up rounding: 14 at 175 percent
    // shows as 25, and 25 divided by 1.75 is no longer 14.
    for (const int percent : TextSize::kSteps) TextSize::apply(document, kBook, percent);
    TextSize::apply(document, kBook, TextSize::kBookSize);
    QCOMPARE(document.defaultFont(), book.defaultFont());
    for (const QString& text :
         {QStringLiteral("plain"), QStringLiteral("Heading"), QStringLiteral("bigger"),
          QStringLiteral("pixels"), QStringLiteral("points")})
        QCOMPARE(shownSize(document, text), shownSize(book, text));
}

void TestTextSize::aCopyGoesBackToTheBookSize() {
    QTextDocument book;
    book.setDefaultFont(kBook);
    book.setHtml(kPage);
    // Both documents get the same width, since their sizes can be compared only if the lines break
    // alike.
    book.setTextWidth(600);
    QTextDocument document;
    document.setDefaultFont(kBook);
    document.setHtml(kPage);
    TextSize::apply(document, kBook, 250);
    std::unique_ptr<QTextDocument> copy(document.clone());
    // The call receives neither the book's font nor a percentage, so the way back from 250 has to
    // work from the clone alone.
    TextSize::toBookSize(*copy);
    copy->setTextWidth(600);
    QCOMPARE(TextSize::of(*copy), TextSize::kBookSize);
    QCOMPARE(copy->defaultFont().pointSizeF(), 12.0);
    QCOMPARE(copy->documentLayout()->documentSize(), book.documentLayout()->documentSize());
    // The screen's document keeps its size.
    QCOMPARE(TextSize::of(document), 250);
    // 14 pixels times 2.5, so restoring the copy left the original untouched.
    QCOMPARE(shownSize(document, QStringLiteral("pixels")), 35.0);
    // A document never scaled is left as it is.
    TextSize::toBookSize(book);
    QCOMPARE(book.defaultFont(), kBook);
}

void TestTextSize::aViewerPutsEveryPageAtTheSize() {
    const QString file = write(book() + QStringLiteral("a.htm"), fixture::gbk(kPage));
    const std::unique_ptr<display::FrameViewer> shown = shownViewer();
    display::FrameViewer& viewer = *shown;
    viewer.loadFile(file);
    // Set up after the page has loaded, so the count covers the change of size and not the load.
    QSignalSpy changed(&viewer, &display::FrameViewer::textSizeChanged);
    viewer.setTextSize(175);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 175);
    QTextDocument* document = viewer.activeViewer()->document();
    // 14 times 1.75 is 24.5, which shows as 25 in whole pixels.
    QCOMPARE(shownSize(*document, QStringLiteral("pixels")), 25.0);
    viewer.loadFile(file);
    // The document is fetched again after the load instead of relying on the earlier pointer.
    document = viewer.activeViewer()->document();
    QCOMPARE(TextSize::of(*document), 175);
    QCOMPARE(shownSize(*document, QStringLiteral("pixels")), 25.0);
    QCOMPARE(shownSize(*document, QStringLiteral("plain")), 21.0);
    // No load follows this time, so the page already open must itself return to 14 pixels and 12
    // points.
    viewer.setTextSize(TextSize::kBookSize);
    QCOMPARE(shownSize(*document, QStringLiteral("pixels")), 14.0);
    QCOMPARE(shownSize(*document, QStringLiteral("plain")), 12.0);
}

QTEST_MAIN(TestTextSize)
#include "tst_text_size.moc"
