#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <memory>

#include "display/frame_viewer.h"
#include "display/frame_viewer_marks.h"
#include "library/highlight_markup.h"
#include "viewer_fixture.h"

using display::FrameViewerMarks;
using display::PageMarks;
using namespace fixture;

namespace {

QString mark(const QString& text) {
    return QString::fromLatin1(library::HighlightMarkup::kOpenTag) + text +
           QString::fromLatin1(library::HighlightMarkup::kCloseTag);
}

// The same style in a tag the viewer does not take for a search mark, so the
// text document parses it: what a reader must see.
QString parsedMark(const QString& text) {
    return QStringLiteral("<span style=\"background-color: #0000FF; color:white;\" >") + text +
           QStringLiteral("</span>");
}

// The document as the reader sees it: each block's format, and its text in
// runs of one character format.
struct Run {
    QString text;
    QTextCharFormat format;
    QTextBlockFormat block;
    bool operator==(const Run&) const = default;
};

QList<Run> runsOf(QTextDocument* document) {
    QList<Run> runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        runs.append({QStringLiteral("\n"), {}, block.blockFormat()});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (runs.last().format == fragment.charFormat() && runs.last().text != u'\n')
                runs.last().text += fragment.text();
            else
                runs.append({fragment.text(), fragment.charFormat(), {}});
        }
    }
    return runs;
}

// A copy of the document, as printing and copying make one.
std::unique_ptr<QTextDocument> copyOf(QTextDocument* document) {
    return std::unique_ptr<QTextDocument>(document->clone());
}

// The copy with the marks the viewer paints laid on as formats: what the
// copies made for paper and the clipboard hold.
std::unique_ptr<QTextDocument> seen(QTextDocument* document) {
    std::unique_ptr<QTextDocument> copy = copyOf(document);
    if (const PageMarks* marks = PageMarks::of(document)) marks->layOn(copy.get());
    return copy;
}

QImage painted(QTextBrowser* view) { return view->viewport()->grab().toImage(); }

// The same picture but for a few edge pixels: where a block holds marks, the
// text view clips what a glyph paints above its line (a raised, bold face)
// as it does for any selection.
bool samePixels(const QImage& shown, const QImage& expected) {
    if (shown.size() != expected.size()) return false;
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y)) ++differing;
    if (differing > 0) qInfo("%d pixels differ", differing);
    return differing <= 8;
}

// The pixels of the characters from `position` on, `length` of them, as
// painted: white on blue means pixels that are pure blue, and all the rest
// blends of blue and white.
bool paintedWhiteOnBlue(QTextBrowser* view, int position, int length) {
    QTextCursor cursor(view->document());
    cursor.setPosition(position);
    const QRect start = view->cursorRect(cursor);
    cursor.setPosition(position + length);
    const QRect end = view->cursorRect(cursor);
    const QImage image = painted(view);
    const QRect area = QRect(QPoint(start.left() + 2, start.top() + 1),
                             QPoint(end.left() - 2, start.bottom() - 1)) &
                       image.rect();
    if (area.isEmpty() || start.top() != end.top()) qFatal("mark not on one line in sight");
    int blue = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() != 255 || qAbs(c.red() - c.green()) > 2) return false;
            if (c.red() == 0) ++blue;
        }
    }
    return blue * 3 > area.width() * area.height();
}

}  // namespace

class TestFrameViewerMarks : public QObject, private ViewerFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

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
        QByteArray bytes = gbk(html);
        QCOMPARE(FrameViewerMarks().take(html), taken);
        // Taken from the page's bytes, the marks leave the same page.
        QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
        QCOMPARE(FrameViewerMarks().take(bytes, decoder), taken);
        QCOMPARE(QString(decoder(bytes)), html);

        QString reference = body;
        reference.replace(QString::fromLatin1(library::HighlightMarkup::kOpenTag),
                          parsedMark({}).chopped(7));
        auto viewer = shownViewer();
        auto parsedViewer = shownViewer();
        viewer->loadFile(write(QStringLiteral("book/Web/marked.htm"), page(body, head)));
        parsedViewer->loadFile(write(QStringLiteral("book/Web/parsed.htm"), page(reference, head)));
        QTextDocument* shown = viewer->activeViewer()->document();
        QTextDocument* expected = parsedViewer->activeViewer()->document();
        QCOMPARE(shown->toPlainText(), expected->toPlainText());
        // Copies of the document (paper, the clipboard) take the marks as
        // the formats the parser gives the spans.
        QVERIFY(runsOf(seen(shown).get()) == runsOf(copyOf(expected).get()));
        // The screen shows them as the parsed page does.
        QVERIFY(samePixels(painted(viewer->activeViewer()), painted(parsedViewer->activeViewer())));
    }

    void theMarksArePaintedOverTheText() {
        auto viewer = shownViewer();
        viewer->loadFile(
            write(QStringLiteral("book/Web/marked.htm"),
                  page(QStringLiteral("<p>甲%1乙</p>").arg(mark(QStringLiteral("的"))))));
        QTextBrowser* view = viewer->activeViewer();
        // The text and its formats are those of the page without the marks;
        // the reader has nothing to undo.
        QTextDocument* document = view->document();
        QVERIFY(!document->isUndoAvailable());
        QCOMPARE(document->toPlainText(), QStringLiteral("甲的乙"));
        QVERIFY(
            !formatOf(document, QStringLiteral("的")).hasProperty(QTextFormat::BackgroundBrush));
        const PageMarks* marks = PageMarks::of(document);
        QVERIFY(marks);
        QCOMPARE(marks->starts(), QList<int>{1});
        QCOMPARE(marks->length(), 1);
        QVERIFY(paintedWhiteOnBlue(view, 1, 1));
        QVERIFY(!paintedWhiteOnBlue(view, 0, 1));
    }

    void marksStayInSightWhileScrolling() {
        auto viewer = shownViewer();
        QString body;
        for (int i = 0; i < 300; ++i)
            body += QStringLiteral("<p>第%1段%2文字</p>").arg(i).arg(mark(QStringLiteral("的")));
        viewer->loadFile(write(QStringLiteral("book/Web/long.htm"), page(body)));
        QTextBrowser* view = viewer->activeViewer();
        const PageMarks* marks = PageMarks::of(view->document());
        QVERIFY(marks);
        QCOMPARE(marks->starts().size(), 300);
        // Only marks near the part in sight are handed to the text view.
        QVERIFY(view->extraSelections().size() < 100);
        QScrollBar* bar = view->verticalScrollBar();
        for (const int value : {bar->maximum() / 2, bar->maximum(), bar->maximum() / 3, 0}) {
            bar->setValue(value);
            // The mark of the paragraph at the middle of the view.
            const int middle =
                view->cursorForPosition(QPoint(10, view->viewport()->height() / 2)).position();
            const auto at =
                std::upper_bound(marks->starts().begin(), marks->starts().end(), middle) - 1;
            QVERIFY2(paintedWhiteOnBlue(view, *at, 1), qPrintable(QString::number(value)));
        }
        // A narrower view lays the page out again; the marks follow.
        viewer->resize(300, 480);
        QApplication::processEvents();
        bar->setValue(bar->maximum());
        QVERIFY(paintedWhiteOnBlue(view, marks->starts().last(), 1));
    }

    void marksOfAPageInAnotherCharacterSet_data() {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("UTF-16 with its mark") << QStringLiteral("UTF-16");
        QTest::newRow("UTF-8 with its mark") << QStringLiteral("UTF-8");
        QTest::newRow("Big5 as declared") << QStringLiteral("Big5");
    }

    void marksOfAPageInAnotherCharacterSet() {
        QFETCH(QString, encoding);
        const QString html =
            QStringLiteral(
                "<html><head><meta charset=\"%1\"></head><body><p>甲%2乙</p></body></html>")
                .arg(encoding == QStringLiteral("Big5") ? encoding : QString(),
                     mark(QStringLiteral("的")));
        QStringEncoder encoder(encoding.toLatin1().constData(),
                               encoding == QStringLiteral("Big5")
                                   ? QStringConverter::Flag::Default
                                   : QStringConverter::Flag::WriteBom);
        QVERIFY(encoder.isValid());
        auto viewer = shownViewer();
        viewer->loadFile(write(QStringLiteral("book/Web/other.htm"), encoder(html)));
        QTextBrowser* view = viewer->activeViewer();
        QCOMPARE(view->document()->toPlainText(), QStringLiteral("甲的乙"));
        const PageMarks* marks = PageMarks::of(view->document());
        QVERIFY(marks);
        QCOMPARE(marks->starts(), QList<int>{1});
        QVERIFY(paintedWhiteOnBlue(view, 1, 1));
    }

    void marksGoWithTheirPage() {
        auto viewer = shownViewer();
        viewer->loadFile(
            write(QStringLiteral("book/Web/marked.htm"),
                  page(QStringLiteral("<p>甲%1乙</p>").arg(mark(QStringLiteral("的"))))));
        QTextBrowser* view = viewer->activeViewer();
        QVERIFY(PageMarks::of(view->document()));
        viewer->loadFile(
            write(QStringLiteral("book/Web/plain.htm"), page(QStringLiteral("<p>甲的乙</p>"))));
        QVERIFY(!PageMarks::of(view->document()));
        QVERIFY(view->extraSelections().isEmpty());
        QVERIFY(!paintedWhiteOnBlue(view, 1, 1));
        // Nor does a page parsed with its marks keep any from before.
        viewer->loadFile(
            write(QStringLiteral("book/Web/marked.htm"),
                  page(QStringLiteral("<p>甲%1乙</p>").arg(mark(QStringLiteral("的"))))));
        viewer->loadFile(
            write(QStringLiteral("book/Web/two.htm"),
                  page(QStringLiteral("<p>%1和%2</p>")
                           .arg(mark(QStringLiteral("的")), mark(QStringLiteral("和"))))));
        QVERIFY(!PageMarks::of(view->document()));
        QVERIFY(view->extraSelections().isEmpty());
        QVERIFY(paintedWhiteOnBlue(view, 0, 1));
        viewer->clear();
        QVERIFY(!PageMarks::of(view->document()));
    }

    void aCopyCarriesTheMarks_data() {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::newRow("around a mark") << 1 << 6;
        QTest::newRow("backwards") << 6 << 1;
        QTest::newRow("into a mark") << 0 << 3;
        QTest::newRow("out of a mark") << 3 << 5;
        QTest::newRow("no mark") << 0 << 2;
    }

    void aCopyCarriesTheMarks() {
        QFETCH(int, anchor);
        QFETCH(int, position);
        const QString body = QStringLiteral("<p>甲乙%1丙丁%1</p><p>戊<b>%1</b>己</p>")
                                 .arg(mark(QStringLiteral("的一")));
        QString reference = body;
        reference.replace(QString::fromLatin1(library::HighlightMarkup::kOpenTag),
                          parsedMark({}).chopped(7));
        auto viewer = shownViewer();
        auto parsedViewer = shownViewer();
        viewer->loadFile(write(QStringLiteral("book/Web/marked.htm"), page(body)));
        parsedViewer->loadFile(write(QStringLiteral("book/Web/parsed.htm"), page(reference)));
        QVERIFY(PageMarks::of(viewer->activeViewer()->document()));
        QVERIFY(!PageMarks::of(parsedViewer->activeViewer()->document()));
        auto copied = [&](display::FrameViewer& from) {
            selectRange(from, anchor, position);
            from.copySelection();
            const QMimeData* data = QApplication::clipboard()->mimeData();
            QMap<QString, QByteArray> formats;
            for (const QString& format : data->formats()) formats[format] = data->data(format);
            return formats;
        };
        const QMap<QString, QByteArray> expected = copied(*parsedViewer);
        QVERIFY(expected.contains(QStringLiteral("text/html")));
        const QMap<QString, QByteArray> shown = copied(*viewer);
        QCOMPARE(shown.keys(), expected.keys());
        QCOMPARE(shown.value(QStringLiteral("text/plain")),
                 expected.value(QStringLiteral("text/plain")));
        QCOMPARE(shown.value(QStringLiteral("text/html")),
                 expected.value(QStringLiteral("text/html")));
    }

    void theSelectionShowsOverTheMarks() {
        const QString body = QStringLiteral("<p>甲乙%1丙丁%1</p>").arg(mark(QStringLiteral("的")));
        QString reference = body;
        reference.replace(QString::fromLatin1(library::HighlightMarkup::kOpenTag),
                          parsedMark({}).chopped(7));
        auto viewer = shownViewer();
        auto parsedViewer = shownViewer();
        viewer->loadFile(write(QStringLiteral("book/Web/marked.htm"), page(body)));
        parsedViewer->loadFile(write(QStringLiteral("book/Web/parsed.htm"), page(reference)));
        selectRange(*viewer, 1, 4);
        selectRange(*parsedViewer, 1, 4);
        QVERIFY(!paintedWhiteOnBlue(viewer->activeViewer(), 2, 1));
        QVERIFY(samePixels(painted(viewer->activeViewer()), painted(parsedViewer->activeViewer())));
    }
};

QTEST_MAIN(TestFrameViewerMarks)
#include "tst_frame_viewer_marks.moc"
