/*
 * Checks that a page carrying search marks looks the same in the viewer's text document as the
 * same page with ordinary styled spans. The main test loads one page of each kind into two
 * viewers, flattens both documents into runs of formatted text and compares the runs. On its own
 * it also checks whether FrameViewerMarks takes a page or declines it, since the reader must see
 * the same result in both cases. A second test checks that marking leaves no undo step behind.
 */
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "display/frame_viewer.h"
#include "display/frame_viewer_marks.h"
#include "library/highlight_markup.h"
#include "viewer_fixture.h"

using display::FrameViewerMarks;
using namespace fixture;

namespace {

QString mark(const QString& text) {
    return QString::fromLatin1(library::HighlightMarkup::kOpenTag) + text +
           QString::fromLatin1(library::HighlightMarkup::kCloseTag);
}

// The same style in a tag the viewer does not take for a search mark, so the
// text document parses it: what a reader must see.
QString parsedMark(const QString& text) {
    // The closing tag must stay last and 7 characters long: readerSeesTheMarksAsParsed() chops
    // those 7 off to get the opening tag alone.
    return QStringLiteral("<span style=\"background-color: #0000FF; color:white;\" >") + text +
           QStringLiteral("</span>");
}

// The document as the reader sees it: each block's format, and its text in
// runs of one character format.
struct Run {
    QString text;
    // Empty in the run that opens a block.
    QTextCharFormat format;
    // Filled only in the run that opens a block, so each block's format is compared once.
    QTextBlockFormat block;
    bool operator==(const Run&) const = default;
};

// Each block opens with a "\n" run holding its block format, followed by its text. In the
// "paragraphs" row the first block gives "\n", 前言, 的, 正文, 的 and the second "\n", 的, 结尾.
QList<Run> runsOf(QTextDocument* document) {
    QList<Run> runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        runs.append({QStringLiteral("\n"), {}, block.blockFormat()});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Neighbouring fragments of one format are joined, so two documents that split the
            // same text differently still compare equal. The "\n" run is kept apart because its
            // empty format could match a fragment without formatting, and the text would then be
            // joined to the block opener.
            if (runs.last().format == fragment.charFormat() && runs.last().text != u'\n')
                runs.last().text += fragment.text();
            else
                runs.append({fragment.text(), fragment.charFormat(), {}});
        }
    }
    return runs;
}

}  // namespace

class TestFrameViewerMarks : public QObject, private ViewerFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshStart(); }

    void readerSeesTheMarksAsParsed_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("head");
        QTest::addColumn<bool>("taken");
        const QString de = QStringLiteral("的");
        QTest::newRow("paragraphs")
            << QStringLiteral("<p>前言%1正文%1</p><p>%1结尾</p>").arg(mark(de)) << QString()
            << true;
        QTest::newRow("in a link and in bold")
            << QStringLiteral(
                   "<p><a href=\"x.htm\">链接%1</a> <b>粗%1体</b> <font color=red>%1</font></p>")
                   .arg(mark(de))
            << QString() << true;
        QTest::newRow("table and pre")
            << QStringLiteral("<table><tr><td>甲%1</td></tr></table><pre>  %1  乙\n  %1</pre>")
                   .arg(mark(de))
            << QString() << true;
        QTest::newRow("page sheet colours the text")
            << QStringLiteral("<p>段%1落</p>").arg(mark(de))
            << QStringLiteral("<style>p { color: #333; background-color: yellow }</style>") << true;
        // The mark's own style sets only colours, so the marked text must end up with whatever the
        // parsed span gets from these properties.
        QTest::newRow("page sheet sets the text's face")
            << QStringLiteral("<p>段%1落</p>").arg(mark(de))
            << QStringLiteral(
                   "<style>p { text-decoration: underline; font-weight: bold; "
                   "font-size: 14pt; vertical-align: super; font-family: serif }</style>")
            << true;
        QTest::newRow("background in the text around the mark")
            << QStringLiteral("<p>段%1<span style=\"background-color: red\">红%1色</span></p>")
                   .arg(mark(de))
            << QString() << true;
        QTest::newRow("ascii as typed")
            << QStringLiteral("<p>High %1, low %1.</p>").arg(mark(QStringLiteral("Tide")))
            << QString() << true;
        QTest::newRow("mark in the title is left alone")
            << QStringLiteral("<p>正%1文</p>").arg(mark(de))
            << QStringLiteral("<title>标题%1</title>").arg(mark(de)) << true;
        // Shown once more than marked, across a tag: the page is parsed as written.
        QTest::newRow("unmarked occurrence across a tag")
            << QStringLiteral("<p>%1 与 a<b>b</b></p>").arg(mark(QStringLiteral("ab"))) << QString()
            << true;
        // From here on take() is expected to decline, yet the marks must still reach the reader as
        // the parsed spans do.
        QTest::newRow("marked text with a space")
            << QStringLiteral("<p>甲%1乙</p>").arg(mark(QStringLiteral(" 的"))) << QString()
            << false;
        QTest::newRow("two marked texts")
            << QStringLiteral("<p>%1和%2</p>").arg(mark(de), mark(QStringLiteral("和")))
            << QString() << false;
        QTest::newRow("entity in the mark")
            << QStringLiteral("<p>A%1B</p>").arg(mark(QStringLiteral("&amp;"))) << QString()
            << false;
        QTest::newRow("no mark") << QStringLiteral("<p>正文</p>") << QString() << false;
    }

    void readerSeesTheMarksAsParsed() {
        QFETCH(QString, body);
        QFETCH(QString, head);
        QFETCH(bool, taken);
        QString html =
            QStringLiteral("<html><head>%1</head><body>%2</body></html>").arg(head, body);
        // Tried on a separate copy of the markup, so this checks the decision alone; the viewers
        // below load their own files.
        QCOMPARE(FrameViewerMarks().take(html), taken);

        QString reference = body;
        // Only the opening tag is swapped; the closing tag stays and has to end the span as well.
        reference.replace(QString::fromLatin1(library::HighlightMarkup::kOpenTag),
                          parsedMark({}).chopped(7));
        auto viewer = shownViewer();
        auto parsedViewer = shownViewer();
        viewer->loadFile(write(QStringLiteral("book/Web/marked.htm"), page(body, head)));
        parsedViewer->loadFile(write(QStringLiteral("book/Web/parsed.htm"), page(reference, head)));
        QTextDocument* shown = viewer->activeViewer()->document();
        QTextDocument* expected = parsedViewer->activeViewer()->document();
        // The plain text goes first because a failure here prints both texts, while the run
        // comparison below only reports that it failed.
        QCOMPARE(shown->toPlainText(), expected->toPlainText());
        QVERIFY(runsOf(shown) == runsOf(expected));
    }

    void theReaderCannotUndoTheMarks() {
        auto viewer = shownViewer();
        viewer->loadFile(
            write(QStringLiteral("book/Web/marked.htm"),
                  page(QStringLiteral("<p>甲%1乙</p>").arg(mark(QStringLiteral("的"))))));
        QTextDocument* document = viewer->activeViewer()->document();
        QVERIFY(!document->isUndoAvailable());
        const QTextCharFormat format = formatOf(document, QStringLiteral("的"));
        // The same white on #0000FF as in parsedMark(), read back to show that the mark was
        // applied and undo is not merely unavailable on an unmarked page.
        QCOMPARE(format.background().color(), QColor(0x00, 0x00, 0xFF));
        QCOMPARE(format.foreground().color(), QColor(Qt::white));
    }
};

QTEST_MAIN(TestFrameViewerMarks)
#include "tst_frame_viewer_marks.moc"
