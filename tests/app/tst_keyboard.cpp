// The window on the keyboard alone: the result lists walked as report lists
// (each move opens its row, as a click does) and the viewer's context menu.

#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QtTest>

#include "display/frame_viewer.h"
#include "window_fixture.h"

using fixture::Library;
using fixture::MessageCapture;
using fixture::readFile;
using fixture::Window;

namespace {

constexpr int kRows = 120;

QByteArray topicTitle(int n) { return "Tide " + QByteArray::number(100 + n); }
QByteArray topicPage(int n) { return "<p>page " + QByteArray::number(100 + n) + "</p>"; }

// A book of kRows topics whose titles and texts all hold "Tide", so that
// either search lists them all, more than a page of rows.
void writeTides(const Library& library) {
    QList<QList<QByteArray>> records;
    for (int n = 0; n < kRows; ++n) {
        records.append({topicTitle(n), "P\\" + topicTitle(n) + ".htm", topicPage(n),
                        "text of " + topicTitle(n)});
    }
    fixture::writeTable(library, records);
}

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { app::WindowLook::installFontSubstitutions(); }
    void resultListKeys_data();
    void resultListKeys();
    void viewerContextMenuKeys_data();
    void viewerContextMenuKeys();
};

void TestKeyboard::resultListKeys_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QList<int>>("keys");
    // The row reached: `row` plus `pages` times the rows a page of the list
    // shows; -1 stands for the last row.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("pages");

    for (const int page : {1, 2}) {
        const char* list = page == 1 ? "title list" : "content list";
        auto row = [&](const char* what) {
            return &QTest::newRow(
                qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(list), QLatin1String(what))));
        };
        *row("End goes to the last row") << page << 0 << QList<int>{Qt::Key_End} << -1 << 0;
        *row("Home goes to the first row") << page << 7 << QList<int>{Qt::Key_Home} << 0 << 0;
        // The fault a keyboard reader met: Home stayed in the row, so Down
        // opened the row below the one shown instead of the second result.
        *row("Home then Down opens the second row")
            << page << 7 << QList<int>{Qt::Key_Home, Qt::Key_Down} << 1 << 0;
        *row("End then Up opens the row before the last")
            << page << 0 << QList<int>{Qt::Key_End, Qt::Key_Up} << kRows - 2 << 0;
        *row("Page Down goes a page down") << page << 0 << QList<int>{Qt::Key_PageDown} << 0 << 1;
        *row("Page Down twice goes two pages down")
            << page << 0 << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << 0 << 2;
        *row("Page Up from a page down comes back to the first row")
            << page << 0 << QList<int>{Qt::Key_PageDown, Qt::Key_PageUp} << 0 << 0;
        *row("Page Down at the end stays on the last row")
            << page << 0 << QList<int>{Qt::Key_End, Qt::Key_PageDown} << -1 << 0;
    }
}

void TestKeyboard::resultListKeys() {
    QFETCH(int, page);
    QFETCH(int, startRow);
    QFETCH(QList<int>, keys);
    QFETCH(int, row);
    QFETCH(int, pages);

    Library library;
    writeTides(library);
    MessageCapture messages;
    Window window(library);
    app::TMain* main = window.main.get();
    main->resize(900, 600);
    main->show();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));

    auto* tabs = main->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
    tabs->setCurrentIndex(page);
    auto* box =
        main->findChild<QLineEdit*>(QLatin1String(page == 1 ? "E_SearchTitle" : "E_SearchContent"));
    auto* list = main->findChild<QTableView*>(
        QLatin1String(page == 1 ? "ListV_SearchTitle" : "ListV_Content"));
    auto* caption = main->findChild<QLabel*>(QStringLiteral("Label7"));
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Tide"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(list->model()->rowCount(), kRows);
    QCOMPARE(QApplication::focusWidget(), list);

    // The reader clicked the start row, in the location column.
    const QRect start = list->visualRect(list->model()->index(startRow, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, start.center());
    QCOMPARE(list->currentIndex().row(), startRow);

    const int perPage = list->viewport()->height() / list->rowHeight(0);
    QVERIFY2(perPage > 2 && 2 * perPage < kRows, "the list shows a page of a few rows");
    int expected = row < 0 ? kRows - 1 : row + pages * perPage;
    expected = std::clamp(expected, 0, kRows - 1);

    for (const int key : keys) QTest::keyClick(list, Qt::Key(key));
    QCOMPARE(list->currentIndex().row(), expected);
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(list->selectionModel()->selectedRows().at(0).row(), expected);
    // The row reached is open, as after a click on it.
    QCOMPARE(caption->text(), QString::fromLatin1(topicTitle(expected)));
    QByteArray shown = readFile(main->topicPageFile());
    QVERIFY2(shown.contains(topicPage(expected)), shown.constData());
    QVERIFY(messages.messages.isEmpty());
}

void TestKeyboard::viewerContextMenuKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");

    QTest::newRow("Shift+F10 opens it") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true;
    QTest::newRow("F10 alone does not") << int(Qt::Key_F10) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+Shift+F10 does not")
        << int(Qt::Key_F10) << int(Qt::ShiftModifier | Qt::ControlModifier) << false;
}

// Shift+F10 in the viewer opens the viewer's own menu, as the Menu key does,
// with its two commands.
void TestKeyboard::viewerContextMenuKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);

    Library library;
    MessageCapture messages;
    Window window(library);
    app::TMain* main = window.main.get();
    main->show();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    auto* viewer = main->findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
    QVERIFY(viewer->activeViewer());
    viewer->activeViewer()->setFocus();
    QMenu* menu = main->suiPopupMenu2();
    QVERIFY(!menu->isVisible());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (opens) {
        QTRY_VERIFY(menu->isVisible());
        QStringList items;
        for (const QAction* action : menu->actions()) items << action->text();
        QCOMPARE(items, (QStringList{QStringLiteral("复制"), QStringLiteral("全选")}));
        // It opens over the viewer, where the keyboard is.
        QVERIFY(viewer->rect().contains(viewer->mapFromGlobal(menu->geometry().topLeft())));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
    } else {
        QTest::qWait(50);
        QVERIFY(!menu->isVisible());
    }
    QVERIFY(messages.messages.isEmpty());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
