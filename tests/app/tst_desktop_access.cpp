// The window as assistive tools and input methods meet it: every control a
// reader uses has a name, the page caption's name follows its text, and the
// search boxes take text from an input method.

#include <QAccessible>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

#include "app/tabout.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "library/gbk.h"
#include "window_fixture.h"

using fixture::Library;
using fixture::MessageCapture;
using fixture::Window;

namespace {

// Roles a reader moves to or reads; each needs a name to be told apart.
bool needsName(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:  // PushButton is the same value
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::PageTab:
        case QAccessible::PageTabList:
        case QAccessible::Tree:
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::ProgressBar:
        case QAccessible::Document:
        case QAccessible::Link:
            return true;
        default:
            return false;
    }
}

QString describe(QAccessibleInterface* iface) {
    QObject* object = iface->object();
    return QStringLiteral("%1 (%2, role %3)")
        .arg(object ? object->objectName() : QStringLiteral("?"),
             object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
             QString::number(int(iface->role())));
}

// Shown controls whose role wants a name and that have none. Pictures are
// decoration here (the captions over them carry the words). The items of the
// contents tree and of lists are named by their texts; the walk stays with
// the widgets.
void collectUnnamed(QAccessibleInterface* iface, QStringList& unnamed) {
    if (!iface || iface->state().invisible) return;
    // What takes the keyboard is announced by its name when it does.
    const bool named = needsName(iface->role()) || iface->state().focusable;
    if (named && iface->text(QAccessible::Name).trimmed().isEmpty()) unnamed << describe(iface);
    if (iface->role() == QAccessible::Tree || iface->role() == QAccessible::List ||
        iface->role() == QAccessible::Table)
        return;
    for (int i = 0; i < iface->childCount(); ++i) collectUnnamed(iface->child(i), unnamed);
}

}  // namespace

class TestDesktopAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { app::WindowLook::installFontSubstitutions(); }

    void everyControlHasAName_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("screenWidth");
        QTest::newRow("contents, large toolbar") << 0 << 1024;
        QTest::newRow("title search, large toolbar") << 1 << 1024;
        QTest::newRow("content search, compact toolbar") << 2 << 800;
    }
    void everyControlHasAName() {
        QFETCH(int, page);
        QFETCH(int, screenWidth);
        Library library;
        MessageCapture messages;
        Window window(library, screenWidth);
        window.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.main.get()));
        window.main->FormActivate();
        window.main->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"))
            ->setCurrentIndex(page);
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window.main.get());
        QCOMPARE(top->role(), QAccessible::Window);
        QCOMPARE(top->text(QAccessible::Name), QStringLiteral("QuillmereV3.0"));
        QStringList unnamed;
        collectUnnamed(top, unnamed);
        // The status panes draw their own text; a reader hears it as their name.
        for (const char* pane : {"RzMarqueeStatus1", "RzClockStatus1", "StsNotes"}) {
            QWidget* w = window.main->findChild<QWidget*>(QString::fromLatin1(pane));
            if (QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty())
                unnamed << QString::fromLatin1(pane);
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    }

    void statusBarIsToldAsOne() {
        // A reader's "read the status bar" looks for the bar by its role; its
        // panes of text are read as text, not as windows.
        Library library;
        MessageCapture messages;
        Window window(library);
        window.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.main.get()));
        const auto role = [&window](const char* name) {
            QWidget* w = window.main->findChild<QWidget*>(QString::fromLatin1(name));
            return w ? QAccessible::queryAccessibleInterface(w)->role() : QAccessible::NoRole;
        };
        QCOMPARE(role("StsMain"), QAccessible::StatusBar);
        QCOMPARE(role("RzMarqueeStatus1"), QAccessible::StaticText);
        QCOMPARE(role("StsNotes"), QAccessible::StaticText);
        QCOMPARE(role("RzClockStatus1"), QAccessible::StaticText);
        // Other frames of the window keep the role their kind has.
        QCOMPARE(role("Panel4"), QAccessible::Border);
    }

    void aboutBoxHasNames() {
        app::TAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(&about);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("关于"));
        QStringList unnamed;
        collectUnnamed(box, unnamed);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    }

    void captionNameFollowsItsText() {
        Library library;
        MessageCapture messages;
        Window window(library);
        window.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.main.get()));
        auto* caption = window.main->findChild<QLabel*>(QStringLiteral("Label7"));
        auto* tree = window.main->findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
        const auto name = [caption] {
            return QAccessible::queryAccessibleInterface(caption)->text(QAccessible::Name);
        };
        QCOMPARE(name(), QStringLiteral("目  录"));

        // A topic, then a tab, then the company page: each caption is told.
        const display::ContentsModel* model = window.main->contentsModel();
        int topic = -1;
        for (int n = 0; n < model->nodeCount() && topic < 0; ++n)
            if (model->node(n).parent >= 0) topic = n;
        QVERIFY(topic >= 0);
        tree->setCurrentNode(topic);
        QCOMPARE(caption->text(), library::Gbk::fromGbk(model->node(topic).text));
        QCOMPARE(name(), caption->text());

        window.main->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"))->setCurrentIndex(2);
        window.main->RzPageControl1Click();
        QCOMPARE(name(), QStringLiteral("搜  索"));

        window.main->Label10Click();
        QCOMPARE(name(), caption->text());
        QVERIFY(messages.messages.isEmpty());
    }

    void searchBoxesTakeInputMethodText_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("title search") << QStringLiteral("E_SearchTitle");
        QTest::newRow("content search") << QStringLiteral("E_SearchContent");
    }
    void searchBoxesTakeInputMethodText() {
        QFETCH(QString, box);
        Library library;
        MessageCapture messages;
        Window window(library);
        window.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.main.get()));
        window.main->FormActivate();
        auto* edit = window.main->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        auto* pages = window.main->findChild<QTabWidget*>(QStringLiteral("RzPageControl1"));
        pages->setCurrentIndex(box == QLatin1String("E_SearchTitle") ? 1 : 2);
        QApplication::setActiveWindow(window.main.get());
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());

        QVERIFY(edit->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(edit->inputMethodQuery(Qt::ImEnabled).toBool());
        // Nothing asks the input method for Latin or digits only, or hides
        // what is typed.
        const Qt::InputMethodHints refused =
            Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhLatinOnly | Qt::ImhPreferLatin |
            Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly | Qt::ImhDialableCharactersOnly |
            Qt::ImhEmailCharactersOnly | Qt::ImhUrlCharactersOnly;
        QCOMPARE(edit->inputMethodHints() & refused, Qt::InputMethodHints());
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);

        // The composition shows while the reader picks, then the commit lands.
        QInputMethodEvent composing(QStringLiteral("paixu"), {});
        QApplication::sendEvent(edit, &composing);
        QCOMPARE(edit->text(), QString());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("排序"));
        QApplication::sendEvent(edit, &commit);
        QCOMPARE(edit->text(), QStringLiteral("排序"));
        QInputMethodEvent more;
        more.setCommitString(QStringLiteral("算法"));
        QApplication::sendEvent(edit, &more);
        QCOMPARE(edit->text(), QStringLiteral("排序算法"));
        QVERIFY(messages.messages.isEmpty());
    }
};

QTEST_MAIN(TestDesktopAccess)
#include "tst_desktop_access.moc"
