#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>

#include "display/frame_viewer.h"
#include "viewer_fixture.h"

using display::FrameViewer;
using namespace fixture;

namespace {

// The view as the window shows it, without asking the viewer for it (which
// lays the page out whole).
QTextBrowser* viewOf(const FrameViewer& viewer) { return viewer.findChild<QTextBrowser*>(); }

QImage shown(const FrameViewer& viewer) { return viewOf(viewer)->viewport()->grab().toImage(); }

bool laidOutToTheEnd(const FrameViewer& viewer) {
    return viewOf(viewer)->document()->lastBlock().layout()->lineCount() > 0;
}

QString paragraphs(int count) {
    QString body;
    for (int i = 0; i < count; ++i)
        body += QStringLiteral(
                    "<p>段落 %1：软件包的说明文字，长到要折行的一句话，"
                    "再加上一些 English words to wrap.</p>")
                    .arg(i);
    return body;
}

}  // namespace

class TestFrameViewerLayout : public QObject, private ViewerFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshStart(); }

    // A long page is shown after laying out its first screen; the rest
    // follows from the event loop. What is painted is the same as with the
    // page laid out whole before the first paint, at the top and at the end.
    void pagePaintsAsLaidOutWhole_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("longPage");

        QTest::newRow("paragraphs") << paragraphs(1500) << true;
        QString table = QStringLiteral("<h1>表格</h1><table border=1 cellpadding=3 width=\"90%\">");
        for (int i = 0; i < 200; ++i)
            table += QStringLiteral(
                         "<tr><td>行 %1</td><td bgcolor=\"#ffeecc\">%2</td>"
                         "<td><table border=1><tr><td>内 %1</td></tr></table></td></tr>")
                         .arg(i)
                         .arg(QString(i % 7 + 1, u'字'));
        QTest::newRow("a table across the first screen's edge")
            << table + QStringLiteral("</table>") + paragraphs(200) << true;
        QString mixed;
        for (int i = 0; i < 120; ++i)
            mixed += QStringLiteral(
                         "<h2>第 %1 节</h2><pre>code line %1\n  indented</pre>"
                         "<ul><li>一</li><li><font size=5 color=red>二</font></li></ul>"
                         "<div style=\"background-color:#ddeeff; margin-left:40px\">"
                         "<b>粗</b> <i>斜</i> <a href=\"#x\">链接</a></div>")
                         .arg(i);
        QTest::newRow("headings, pre, lists, styles") << mixed << true;
        QTest::newRow("a page within one screen") << paragraphs(3) << false;
    }

    void pagePaintsAsLaidOutWhole() {
        QFETCH(QString, body);
        QFETCH(bool, longPage);
        write(QStringLiteral("book/Page.htm"), page(body));

        auto lazy = shownViewer();
        QSignalSpy progress(lazy.get(), &FrameViewer::progress);
        lazy->loadFile(paths().path("Page.htm"));
        const QImage lazyTop = shown(*lazy);
        if (longPage) QVERIFY(!laidOutToTheEnd(*lazy));
        // The load still reports 0, rising, 100.
        QVERIFY(progress.count() > 2);
        QCOMPARE(progress.first().at(1).toInt(), 0);
        QCOMPARE(progress.last().at(0).toInt(), int(FrameViewer::LoadEnding));
        QCOMPARE(progress.last().at(1).toInt(), 100);
        for (qsizetype i = 1; i < progress.count(); ++i)
            QVERIFY(progress.at(i).at(1).toInt() > progress.at(i - 1).at(1).toInt());

        auto whole = shownViewer();
        whole->loadFile(paths().path("Page.htm"));
        QVERIFY(whole->activeViewer());  // lays the page out whole at once
        QVERIFY(laidOutToTheEnd(*whole));
        const QImage wholeTop = shown(*whole);
        QCOMPARE(lazyTop, wholeTop);

        // The rest comes right after, from the event loop.
        QTRY_VERIFY(laidOutToTheEnd(*lazy));
        QScrollBar* lazyBar = viewOf(*lazy)->verticalScrollBar();
        QScrollBar* wholeBar = viewOf(*whole)->verticalScrollBar();
        QCOMPARE(lazyBar->maximum(), wholeBar->maximum());
        if (longPage) QVERIFY(lazyBar->maximum() > 0);
        lazyBar->setValue(lazyBar->maximum());
        wholeBar->setValue(wholeBar->maximum());
        QCOMPARE(shown(*lazy), shown(*whole));
    }

    // What needs the whole page right after the load, before the event loop
    // runs, gets it.
    void wholePageWhereAskedRightAfterTheLoad() {
        write(QStringLiteral("book/Page.htm"), page(paragraphs(1500)));
        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Page.htm"));
        QVERIFY(!laidOutToTheEnd(*viewer));

        // A find mark at the page's end is scrolled into sight.
        QTextDocument* document = viewOf(*viewer)->document();
        const QTextCursor last = document->find(QStringLiteral("段落 1499"));
        QVERIFY(!last.isNull());
        viewer->showFindMarks({{last.selectionStart(), 7}}, 0);
        QTextCursor at(document);
        at.setPosition(last.selectionStart());
        const QRect rect = viewOf(*viewer)->cursorRect(at);
        QVERIFY(viewOf(*viewer)->viewport()->rect().contains(rect));
        QVERIFY(viewer->firstShownPosition() > 0);
    }

    // Home and End, with or without Ctrl, take the reader to the page's top
    // and its end; End right after the load reaches the real end.
    void homeAndEndGoToThePageEnds_data() {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<bool>("atTheEnd");
        const QKeyCombination end(Qt::Key_End), home(Qt::Key_Home);
        const QKeyCombination ctrlEnd(Qt::ControlModifier, Qt::Key_End);
        const QKeyCombination ctrlHome(Qt::ControlModifier, Qt::Key_Home);
        QTest::newRow("End") << QList<QKeyCombination>{end} << true;
        QTest::newRow("Ctrl+End") << QList<QKeyCombination>{ctrlEnd} << true;
        QTest::newRow("End, Home") << QList<QKeyCombination>{end, home} << false;
        QTest::newRow("Ctrl+End, Ctrl+Home") << QList<QKeyCombination>{ctrlEnd, ctrlHome} << false;
    }

    void homeAndEndGoToThePageEnds() {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(bool, atTheEnd);
        write(QStringLiteral("book/Page.htm"), page(paragraphs(1500)));
        auto whole = shownViewer();
        whole->loadFile(paths().path("Page.htm"));
        const int end = whole->activeViewer()->verticalScrollBar()->maximum();
        QVERIFY(end > 0);

        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Page.htm"));
        QTextBrowser* view = viewOf(*viewer);
        for (const QKeyCombination key : keys)
            QTest::keyClick(view, key.key(), key.keyboardModifiers());
        QCOMPARE(view->verticalScrollBar()->value(), atTheEnd ? end : 0);
    }
};

QTEST_MAIN(TestFrameViewerLayout)
#include "tst_frame_viewer_layout.moc"
