// Finding a word in the page shown, as a reader does it in the window with
// the product's skin: Ctrl+F, typing, Enter and F3 through the matches and
// round the ends, Esc, a text that is not there, and a new page.

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "display/find_bar.h"
#include "display/frame_viewer.h"
#include "display/page_browser.h"
#include "library/gbk.h"
#include "library/highlight_markup.h"
#include "library/library_names.h"
#include "page_reader_fixture.h"

using display::FindBar;
using fixture::Library;
using fixture::MessageCapture;

namespace {

// 60 paragraphs, each with "Alpha" and "alpha": 120 matches in any case, 60
// in the case typed; far more than one screen, so that most are out of sight.
QByteArray longPage() {
    QString body;
    for (int i = 1; i <= 60; ++i)
        body += QStringLiteral("<p>Paragraph %1 names Alpha first and alpha again.</p>\r\n").arg(i);
    body += QStringLiteral("<p>数据结构与结构体</p>\r\n");
    return library::Gbk::toGbk(
        QStringLiteral("<html>\r\n<head><title>页</title></head>\r\n<body>\r\n") + body +
        QStringLiteral("</body>\r\n</html>\r\n"));
}

struct Key {
    int key;
    int modifiers;
};

struct Reader : fixture::PageReader {
    explicit Reader(const Library& library)
        : PageReader(library), bar(main->findChild<FindBar*>(QStringLiteral("FindBar"))) {}
    display::PageBrowser* browser() const {
        return static_cast<display::PageBrowser*>(viewer->activeViewer());
    }
    void find(const QString& text) const {
        press(Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(bar->textBox(), text);
    }
    QString count() const { return bar->countLabel()->text(); }
    QString note() const { return bar->noteLabel()->text(); }
    // The match's place in the view.
    QRect markRect(int index) const {
        const display::PageMatch mark = viewer->findMarks().at(index);
        QTextCursor cursor(browser()->document());
        cursor.setPosition(mark.start);
        const QRect start = browser()->cursorRect(cursor);
        cursor.setPosition(mark.start + mark.length);
        return start.united(browser()->cursorRect(cursor));
    }
    bool inSight(int index) const {
        return browser()->viewport()->rect().contains(markRect(index));
    }
    // The share of the match's pixels on screen that are the colour.
    double shareOf(int index, const QColor& color) const {
        const QImage shot = browser()->viewport()->grab().toImage();
        const QRect rect = markRect(index).adjusted(1, 1, -1, -1);
        int hits = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                hits +=
                    shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio()).rgb() == color.rgb();
        return double(hits) / qMax(1, rect.width() * rect.height());
    }
    FindBar* bar;
};

}  // namespace

class TestFindInPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { app::WindowLook::installFontSubstitutions(); }
    void init();
    void nothingShowsAtRest();
    void steps_data();
    void steps();
    void marksAreDrawnNotWritten();
    void marksOverTheSearchHighlight();
    void matchCase();
    void chineseWord();
    void noHit();
    void escape_data();
    void escape();
    void newPageDropsTheMarks();
    void screenReaders();
    void narrowWindow();

private:
    std::unique_ptr<Library> m_library;
    QString m_page;
};

void TestFindInPage::init() {
    m_library = std::make_unique<Library>();
    m_page = m_library->file(QStringLiteral("Web/find.htm"));
    QVERIFY(fixture::writeFile(m_page, longPage()));
}

void TestFindInPage::nothingShowsAtRest() {
    MessageCapture messages;
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    QVERIFY(r.bar);
    QVERIFY(!r.bar->isVisible());
    const QRect atRest = r.viewer->geometry();
    // F3 and Esc mean nothing while the bar is closed.
    r.viewer->setFocus();
    r.press(Qt::Key_F3);
    r.press(Qt::Key_Escape);
    QVERIFY(!r.bar->isVisible());
    QVERIFY(r.browser()->extraSelections().isEmpty());

    // Ctrl+F from the contents tree opens the bar, the focus in its box.
    r.tree->setFocus();
    r.press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(r.bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), r.bar->textBox());
    QVERIFY(!r.bar->matchCase()->isChecked());
    // Its captions in the window's language.
    QCOMPARE(r.bar->matchCase()->text(), QStringLiteral("区分大小写"));
    QCOMPARE(r.bar->textBox()->placeholderText(), QStringLiteral("在本页中查找"));
    QVERIFY(r.bar->geometry().top() >= r.viewer->geometry().bottom());
    QVERIFY(r.viewer->height() < atRest.height());
    r.press(Qt::Key_Escape);
    QTRY_COMPARE(r.viewer->geometry(), atRest);
    QVERIFY(messages.messages.isEmpty());
}

void TestFindInPage::steps_data() {
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<bool>("fromViewer");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("note");
    const Key enter{Qt::Key_Return, Qt::NoModifier};
    const Key back{Qt::Key_Return, Qt::ShiftModifier};
    const Key f3{Qt::Key_F3, Qt::NoModifier};
    const Key shiftF3{Qt::Key_F3, Qt::ShiftModifier};
    QTest::newRow("typed: the first") << QList<Key>{} << false << 1 << QString();
    QTest::newRow("Enter") << QList<Key>{enter} << false << 2 << QString();
    QTest::newRow("F3 twice") << QList<Key>{f3, f3} << false << 3 << QString();
    QTest::newRow("F3 in the page") << QList<Key>{f3, f3} << true << 3 << QString();
    QTest::newRow("Enter then Shift+Enter") << QList<Key>{enter, back} << false << 1 << QString();
    QTest::newRow("Shift+Enter round the top")
        << QList<Key>{back} << false << 120 << QStringLiteral("已到达页面顶部，从底部继续查找");
    QTest::newRow("Shift+F3 round the top")
        << QList<Key>{shiftF3} << true << 120 << QStringLiteral("已到达页面顶部，从底部继续查找");
    QTest::newRow("round the top, then round the end")
        << QList<Key>{shiftF3, f3} << false << 1
        << QStringLiteral("已到达页面底部，从顶部继续查找");
    QTest::newRow("the note goes with the next step")
        << QList<Key>{shiftF3, shiftF3} << false << 119 << QString();
}

void TestFindInPage::steps() {
    QFETCH(QList<Key>, keys);
    QFETCH(bool, fromViewer);
    QFETCH(int, current);
    QFETCH(QString, note);
    MessageCapture messages;
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    r.find(QStringLiteral("alpha"));
    if (fromViewer) r.viewer->setFocus();
    for (const Key& key : keys) r.press(key.key, key.modifiers);
    QCOMPARE(r.count(), QStringLiteral("%1 / 120").arg(current));
    QCOMPARE(r.note(), note);
    QCOMPARE(r.viewer->currentFindMark(), current - 1);
    QCOMPARE(r.viewer->findMarks().size(), 120);
    QVERIFY(r.inSight(current - 1));
    QVERIFY(messages.messages.isEmpty());
}

void TestFindInPage::marksAreDrawnNotWritten() {
    MessageCapture messages;
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    const QString html = r.browser()->document()->toHtml();
    r.find(QStringLiteral("alpha"));
    r.press(Qt::Key_Return);
    // The current match in the selection colour, another in sight in the
    // light one, on screen.
    QVERIFY(r.inSight(0) && r.inSight(1));
    QVERIFY(r.shareOf(1, r.browser()->currentFindMarkColor()) > 0.3);
    QVERIFY(r.shareOf(0, r.browser()->findMarkColor()) > 0.3);
    QVERIFY(r.shareOf(0, r.browser()->currentFindMarkColor()) < 0.01);
    // Nothing of it is in the document: neither copying nor paper sees it.
    QCOMPARE(r.browser()->document()->toHtml(), html);
    r.viewer->setFocus();
    r.press(Qt::Key_A, Qt::ControlModifier);
    r.press(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), r.viewer->plainText());
    QVERIFY(!copied->html().contains(r.browser()->findMarkColor().name(), Qt::CaseInsensitive));
    QVERIFY(messages.messages.isEmpty());
}

void TestFindInPage::marksOverTheSearchHighlight() {
    // A page opened from the content search has its word white on blue; a
    // light find mark over it must not leave white on a light colour.
    const QByteArray open(library::HighlightMarkup::kOpenTag.data(),
                          library::HighlightMarkup::kOpenTag.size());
    const QByteArray close(library::HighlightMarkup::kCloseTag.data(),
                           library::HighlightMarkup::kCloseTag.size());
    QVERIFY(fixture::writeFile(m_page, "<html><body><p>one " + open + "Alpha" + close + " two " +
                                           open + "Alpha" + close + " three</p></body></html>"));
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    r.find(QStringLiteral("alpha"));
    QCOMPARE(r.count(), QStringLiteral("1 / 2"));
    QVERIFY(r.inSight(1));
    // The light mark's letters stand out from it: some of its pixels are dark.
    const QImage shot = r.browser()->viewport()->grab().toImage();
    const QRect rect = r.markRect(1).adjusted(1, 1, -1, -1);
    int dark = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            dark += qGray(shot.pixel(QPoint(x, y) * shot.devicePixelRatio())) < 128;
    QVERIFY2(dark > rect.width() * rect.height() / 50,
             qPrintable(QStringLiteral("%1 dark pixels").arg(dark)));
}

void TestFindInPage::matchCase() {
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    r.find(QStringLiteral("alpha"));
    QCOMPARE(r.count(), QStringLiteral("1 / 120"));
    QTest::mouseClick(r.bar->matchCase(), Qt::LeftButton);
    QCOMPARE(r.count(), QStringLiteral("1 / 60"));
    QCOMPARE(r.viewer->findMarks().size(), 60);
    r.bar->textBox()->setText(QStringLiteral("Alpha"));
    QCOMPARE(r.count(), QStringLiteral("1 / 60"));
    r.bar->textBox()->setText(QStringLiteral("ALPHA"));
    QCOMPARE(r.count(), QStringLiteral("0 / 0"));
}

void TestFindInPage::chineseWord() {
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    r.press(Qt::Key_F, Qt::ControlModifier);
    // As an input method hands its text over.
    r.bar->textBox()->insert(QStringLiteral("结构"));
    QCOMPARE(r.count(), QStringLiteral("1 / 2"));
    QVERIFY(r.inSight(0));
    // Two characters whose GBK bytes meet across a character edge are no match.
    const QByteArray bytes = library::Gbk::toGbk(QStringLiteral("构与"));
    const QString across = library::Gbk::fromGbk(bytes.mid(1, 2));
    r.bar->textBox()->setText(across);
    QCOMPARE(r.count(), QStringLiteral("0 / 0"));
}

void TestFindInPage::noHit() {
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    r.find(QStringLiteral("alpha"));
    r.press(Qt::Key_F3);
    r.browser()->verticalScrollBar()->setValue(200);
    const QColor usual = r.bar->textBox()->grab().toImage().pixelColor(4, 4);
    r.bar->textBox()->selectAll();
    QTest::keyClicks(r.bar->textBox(), QStringLiteral("zebra"));
    QCOMPARE(r.count(), QStringLiteral("0 / 0"));
    QVERIFY(r.viewer->findMarks().isEmpty());
    QVERIFY(r.browser()->extraSelections().isEmpty());
    QCOMPARE(r.browser()->verticalScrollBar()->value(), 200);
    r.press(Qt::Key_Return);
    QCOMPARE(r.browser()->verticalScrollBar()->value(), 200);
    QCOMPARE(r.count(), QStringLiteral("0 / 0"));
    QVERIFY(r.note().isEmpty());
    const QImage box = r.bar->textBox()->grab().toImage();
    QCOMPARE(box.pixelColor(QPoint(4, 4) * box.devicePixelRatio()), QColor(0xff, 0x66, 0x66));
    // A text found again gives the box its usual colours back.
    r.bar->textBox()->setText(QStringLiteral("alpha"));
    QCOMPARE(r.bar->textBox()->grab().toImage().pixelColor(4, 4), usual);
}

void TestFindInPage::escape_data() {
    QTest::addColumn<bool>("fromViewer");
    QTest::newRow("from the box") << false;
    QTest::newRow("from the page") << true;
}

void TestFindInPage::escape() {
    QFETCH(bool, fromViewer);
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    r.find(QStringLiteral("alpha"));
    QVERIFY(!r.browser()->extraSelections().isEmpty());
    if (fromViewer) r.viewer->setFocus();
    r.press(Qt::Key_Escape);
    QVERIFY(!r.bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), r.viewer->activeViewer());
    QVERIFY(r.viewer->findMarks().isEmpty());
    QVERIFY(r.browser()->extraSelections().isEmpty());
    // Opened again, the text is still there and found again.
    r.press(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(r.bar->textBox()->selectedText(), QStringLiteral("alpha"));
    QCOMPARE(r.count(), QStringLiteral("1 / 120"));
}

void TestFindInPage::newPageDropsTheMarks() {
    MessageCapture messages;
    QVERIFY(fixture::writeFile(m_library->file(QStringLiteral("Web/基础篇.htm")),
                               library::Gbk::toGbk(QStringLiteral("<p>alpha 基础 alpha</p>"))));
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    r.find(QStringLiteral("alpha"));
    r.press(Qt::Key_F3);
    QCOMPARE(r.count(), QStringLiteral("2 / 120"));
    const int section = r.basicsNode();
    QVERIFY(section >= 0);
    r.tree->setCurrentNode(section);
    QVERIFY(r.viewer->currentFile().endsWith(QStringLiteral("基础篇.htm")));
    QVERIFY(r.viewer->findMarks().isEmpty());
    QVERIFY(r.browser()->extraSelections().isEmpty());
    QVERIFY(r.count().isEmpty());
    QVERIFY(r.bar->isVisible());
    QCOMPARE(r.bar->textBox()->text(), QStringLiteral("alpha"));
    // Enter finds on the new page.
    r.bar->textBox()->setFocus();
    r.press(Qt::Key_Return);
    QCOMPARE(r.count(), QStringLiteral("1 / 2"));
    QVERIFY(messages.messages.isEmpty());
}

void TestFindInPage::screenReaders() {
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    r.press(Qt::Key_F, Qt::ControlModifier);
    // Each control's name as a screen reader says it, and its tooltip, in the
    // window's language.
    struct Control {
        QWidget* widget;
        QString name;
        QString tip;
    };
    for (const Control& control : std::initializer_list<Control>{
             {r.bar, QStringLiteral("页内查找"), QString()},
             {r.bar->textBox(), QStringLiteral("查找"), QString()},
             {r.bar->previousButton(), QStringLiteral("上一个"),
              QStringLiteral("查找上一个（Shift+F3）")},
             {r.bar->nextButton(), QStringLiteral("下一个"), QStringLiteral("查找下一个（F3）")},
             {r.bar->matchCase(), QStringLiteral("区分大小写"), QString()},
             {r.bar->closeButton(), QStringLiteral("关闭查找栏"), QStringLiteral("关闭（Esc）")}}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control.widget);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), control.name);
        QCOMPARE(control.widget->toolTip(), control.tip);
    }
    QTest::keyClicks(r.bar->textBox(), QStringLiteral("alpha"));
    r.press(Qt::Key_F3);
    QAccessibleInterface* count = QAccessible::queryAccessibleInterface(r.bar->countLabel());
    QCOMPARE(count->text(QAccessible::Name), QStringLiteral("2 / 120"));
    QCOMPARE(
        QAccessible::queryAccessibleInterface(r.bar->textBox())->text(QAccessible::Description),
        QStringLiteral("2 / 120"));
    // Closed, the bar says nothing more.
    r.press(Qt::Key_Escape);
    QVERIFY(count->text(QAccessible::Name).isEmpty());
}

void TestFindInPage::narrowWindow() {
    // In a window just wide enough for the bar, the note of a round trip
    // takes what room is left: it asks for none, so the layout never squeezes
    // the box under the buttons beside it (as it did on a real display).
    Reader r(*m_library);
    QVERIFY(r.show(m_page));
    r.find(QStringLiteral("alpha"));
    const int needed = r.bar->minimumSizeHint().width();
    r.main->resize(r.main->width() - (r.bar->width() - needed - 20), r.main->height());
    QTRY_COMPARE(r.bar->width(), needed + 20);
    r.press(Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(!r.note().isEmpty());
    QCOMPARE(r.bar->minimumSizeHint().width(), needed);
    QCOMPARE(r.bar->width(), needed + 20);
    const QList<QWidget*> row{r.bar->textBox(),    r.bar->previousButton(), r.bar->nextButton(),
                              r.bar->matchCase(),  r.bar->countLabel(),     r.bar->noteLabel(),
                              r.bar->closeButton()};
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QRect place = row.at(i)->geometry();
        QVERIFY2(r.bar->rect().contains(place), qPrintable(row.at(i)->objectName()));
        if (i > 0)
            QVERIFY2(row.at(i - 1)->geometry().right() < place.left(),
                     qPrintable(row.at(i)->objectName()));
    }
}

QTEST_MAIN(TestFindInPage)
#include "tst_find_in_page.moc"
