/*
 * Checks the commands and settings of FrameViewer, from selection and copying to colours,
 * progress, shortcuts, focus and the context menu. A test writes a page into the book, loads it,
 * acts on the viewer and reads the result back from the viewer, its browser, its signals or the
 * clipboard. Several tests take the clipboard text "old" as the sign that nothing was copied, so
 * they count on it being there when they start.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cstdlib>

#include "display/frame_viewer.h"
#include "library/error.h"
#include "viewer_fixture.h"

using display::FrameViewer;
using namespace fixture;

namespace {

// The letters repeat every 26 characters without spaces, so a copy that starts one character off
// differs from the expected text. Index 100 gives 100 % 26 = 22, the letter w.
QString longText(int length) {
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i) text += QLatin1Char(char('a' + i % 26));
    return text;
}

}  // namespace

class TestFrameViewerCommands : public QObject, private ViewerFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshStart(); }

    // The length carries the direction, as position minus anchor: 7 - 2 = 5 forwards and 2 - 7 =
    // -5 backwards.
    void selectionLength_data() {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("expected");

        QTest::newRow("forwards") << 2 << 7 << 5;
        QTest::newRow("backwards") << 7 << 2 << -5;
        QTest::newRow("nothing selected") << 4 << 4 << 0;
    }

    void selectionLength() {
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(int, expected);
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>0123456789</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        QCOMPARE(viewer.selectionLength(), 0);
        viewer.loadFile(paths().path("Page.htm"));
        selectRange(viewer, anchor, position);
        QCOMPARE(viewer.selectionLength(), expected);
    }

    // The limit lies at 32000 characters: 31999 are copied, 32000 are refused. The backwards rows
    // have a negative selection length, so they catch a limit compared with the signed value,
    // which -32000 would pass.
    void copySelection_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<bool>("copied");

        QTest::newRow("1") << 1 << false << true;
        QTest::newRow("31999") << 31999 << false << true;
        QTest::newRow("31999 backwards") << 31999 << true << true;
        QTest::newRow("32000") << 32000 << false << false;
        QTest::newRow("32000 backwards") << 32000 << true << false;
        QTest::newRow("32001") << 32001 << false << false;
    }

    void copySelection() {
        QFETCH(int, length);
        QFETCH(bool, backwards);
        QFETCH(bool, copied);
        const QString text = longText(40000);
        write(QStringLiteral("book/Long.htm"),
              page(QStringLiteral("<p>") + text + QStringLiteral("</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("Long.htm"));

        // A start other than 0 shows that the copy begins where the selection does. The longest
        // row ends at 100 + 32001 = 32101, within the 40000 characters of the page.
        const int start = 100;
        if (backwards)
            selectRange(viewer, start + length, start);
        else
            selectRange(viewer, start, start + length);
        QCOMPARE(std::abs(viewer.selectionLength()), length);
        if (copied) {
            viewer.copySelection();
            QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(start, length));
            return;
        }
        try {
            viewer.copySelection();
            QFAIL("the copy was not refused");
        } catch (const library::Error& error) {
            QCOMPARE(error.text(), QStringLiteral("Selected text exceeds buffer size"));
        }
        // The refusal has to leave the clipboard alone; no shortened text may end up there.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
    }

    // Covers both ways to have no selection: no page at all, and a page with nothing selected.
    // Neither may throw or empty the clipboard.
    void copyWithoutSelectionDoesNothing() {
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>0123456789</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.copySelection();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
        viewer.loadFile(paths().path("Page.htm"));
        viewer.copySelection();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
    }

    void selectAll_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("noSelect");
        QTest::addColumn<bool>("whole");

        QTest::newRow("page with text")
            << QStringLiteral("<p>some</p><p>text</p>") << false << true;
        QTest::newRow("page without text") << QString() << false << false;
        QTest::newRow("selection switched off")
            << QStringLiteral("<p>some text</p>") << true << false;
    }

    void selectAll() {
        QFETCH(QString, body);
        QFETCH(bool, noSelect);
        QFETCH(bool, whole);
        write(QStringLiteral("book/Page.htm"), page(body));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.selectAll();
        QCOMPARE(viewer.selectionLength(), 0);
        viewer.setNoSelect(noSelect);
        viewer.loadFile(paths().path("Page.htm"));
        viewer.selectAll();
        // The count includes the final paragraph separator, which can't be selected, hence the
        // minus one. For "some" and "text" in two paragraphs it is 10, so 4 + 1 + 4 = 9 are
        // selected; a page without text has a count of 1, which leaves 0.
        const int characters = viewer.activeViewer()->document()->characterCount() - 1;
        QCOMPARE(viewer.selectionLength(), whole ? characters : 0);
        // Without this, a page that had come out empty would pass with 0 equal to 0.
        if (whole) QVERIFY(characters > 0);
    }

    // A new colour has to reach the shown page at once, without a reload, and pages loaded later
    // as well. The signal stands for a change of colour: setting the same colour or loading a page
    // must not send it.
    void defBackground() {
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>x</p>")));
        write(QStringLiteral("book/Other.htm"), page(QStringLiteral("<p>y</p>")));
        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Page.htm"));
        QSignalSpy repainted(viewer.get(), &FrameViewer::backgroundRepainted);
        // Reads a pixel near the bottom right corner, away from the single letter of the page, so
        // it shows the background. The browser is looked up at each call, because the lambda is
        // used again after another page is loaded.
        auto corner = [&viewer]() {
            QWidget* viewport = viewer->activeViewer()->viewport();
            return viewport->grab().toImage().pixelColor(viewport->width() - 3,
                                                         viewport->height() - 3);
        };
        QCOMPARE(corner(), QColor(248, 248, 255));

        viewer->setDefBackground(QColor(248, 248, 255));
        QCOMPARE(repainted.count(), 0);

        viewer->setDefBackground(QColor(10, 120, 200));
        QCOMPARE(repainted.count(), 1);
        QCOMPARE(viewer->defBackground(), QColor(10, 120, 200));
        QCOMPARE(corner(), QColor(10, 120, 200));

        viewer->loadFile(paths().path("Other.htm"));
        QCOMPARE(corner(), QColor(10, 120, 200));
        QCOMPARE(repainted.count(), 1);
    }

    // Unlike the background, the font colour isn't applied to the page already shown: its text
    // keeps the old colour until reload() or the next loadFile(). The getter returns the new
    // colour right away.
    void defFontColor() {
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>words</p>")));
        write(QStringLiteral("book/Other.htm"), page(QStringLiteral("<p>other</p>")));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        viewer.loadFile(paths().path("Page.htm"));
        auto colourOf = [&viewer](const QString& text) {
            return formatOf(viewer.activeViewer()->document(), text).foreground().color();
        };
        const QColor before = colourOf(QStringLiteral("words"));
        QCOMPARE(before, viewer.defFontColor());

        const QColor red(200, 0, 0);
        viewer.setDefFontColor(red);
        QCOMPARE(viewer.defFontColor(), red);
        QCOMPARE(colourOf(QStringLiteral("words")), before);
        viewer.reload();
        QCOMPARE(colourOf(QStringLiteral("words")), red);
        viewer.loadFile(paths().path("Other.htm"));
        QCOMPARE(colourOf(QStringLiteral("other")), red);
    }

    void progress_data() {
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<int>("intermediate");  // at least this many values between 0 and 100

        QTest::newRow("short page") << 1 << 0;
        QTest::newRow("long page") << 20000 << 10;
    }

    // Loading and reloading must both report from LoadStarting with 0 to LoadEnding with 100, and
    // the percentage may repeat but not fall. The long page must also give at least 10 values
    // strictly between.
    void progress() {
        QFETCH(int, paragraphs);
        QFETCH(int, intermediate);
        QString body;
        for (int i = 0; i < paragraphs; ++i)
            body += QStringLiteral("<p>段落 %1 的文字。</p>").arg(i);
        write(QStringLiteral("book/Page.htm"), page(body));
        FrameViewer viewer;
        viewer.setLibrary(paths());
        QSignalSpy spy(&viewer, &FrameViewer::progress);

        auto check = [&spy, intermediate]() {
            QVERIFY(spy.count() >= 2);
            QCOMPARE(spy.first().at(0).toInt(), int(FrameViewer::LoadStarting));
            QCOMPARE(spy.first().at(1).toInt(), 0);
            QCOMPARE(spy.last().at(0).toInt(), int(FrameViewer::LoadEnding));
            QCOMPARE(spy.last().at(1).toInt(), 100);
            int previous = -1;
            int between = 0;
            for (const QList<QVariant>& report : spy) {
                const int percent = report.at(1).toInt();
                QVERIFY(percent >= previous);
                previous = percent;
                between += percent > 0 && percent < 100;
            }
            QVERIFY2(between >= intermediate, qPrintable(QString::number(between)));
        };
        viewer.loadFile(paths().path("Page.htm"));
        check();
        spy.clear();
        viewer.reload();
        check();
    }

    void windowShortcutsTakeCopyAndSelectAll_data() {
        QTest::addColumn<bool>("windowCommands");
        QTest::newRow("window has the commands") << true;
        QTest::newRow("window without them") << false;
    }

    // In neither row may the page handle Ctrl+C or Ctrl+A itself. The actions have nothing
    // connected but the spies, so the clipboard and the 4 selected characters stay as they are
    // even when the actions are triggered. A browser that took the keys would copy 0123 and select
    // all 10.
    void windowShortcutsTakeCopyAndSelectAll() {
        QFETCH(bool, windowCommands);
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>0123456789</p>")));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* viewer = new FrameViewer(&window);
        layout->addWidget(viewer);
        viewer->setLibrary(paths());
        // Both actions are on the stack with window as parent. They are declared after it and so
        // destroyed first, which takes them out of its children before it deletes those.
        QAction copy(QStringLiteral("copy"), &window);
        copy.setShortcut(QKeySequence::Copy);
        copy.setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QAction all(QStringLiteral("select all"), &window);
        all.setShortcut(QKeySequence::SelectAll);
        all.setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (windowCommands) viewer->addActions({&copy, &all});
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        viewer->loadFile(paths().path("Page.htm"));
        viewer->setFocus();
        QVERIFY(viewer->activeViewer()->hasFocus());
        selectRange(*viewer, 0, 4);

        QSignalSpy copied(&copy, &QAction::triggered);
        QSignalSpy selectedAll(&all, &QAction::triggered);
        QTest::keyClick(viewer->activeViewer(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(viewer->activeViewer(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(copied.count(), windowCommands ? 1 : 0);
        QCOMPARE(selectedAll.count(), windowCommands ? 1 : 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
        QCOMPARE(viewer->selectionLength(), 4);
    }

    // Without a page the viewer keeps the focus itself. Once a page is loaded, setFocus() on the
    // viewer has to end at its browser, so that keys reach the text.
    void focusPassesToThePage() {
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>text</p>")));
        auto viewer = shownViewer();
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
        viewer->setFocus();
        QVERIFY(viewer->hasFocus());

        viewer->loadFile(paths().path("Page.htm"));
        viewer->setFocus();
        QVERIFY(viewer->activeViewer()->hasFocus());
    }

    // With no menu set, the event must open nothing, not even the browser's own standard menu.
    // After setPopupMenu() it opens the given one.
    void contextMenu() {
        write(QStringLiteral("book/Page.htm"), page(QStringLiteral("<p>text</p>")));
        auto viewer = shownViewer();
        viewer->loadFile(paths().path("Page.htm"));
        QWidget* viewport = viewer->activeViewer()->viewport();
        const QPoint at(20, 20);

        QContextMenuEvent withoutMenu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &withoutMenu);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);

        QMenu menu;
        menu.addAction(QStringLiteral("复制"));
        viewer->setPopupMenu(&menu);
        QContextMenuEvent withMenu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        // This call returns only once the event is handled, so the menu has to open without
        // waiting for a choice, or the test would hang here.
        QApplication::sendEvent(viewport, &withMenu);
        QTRY_VERIFY(menu.isVisible());
        menu.hide();
    }
};

QTEST_MAIN(TestFrameViewerCommands)
#include "tst_frame_viewer_commands.moc"
