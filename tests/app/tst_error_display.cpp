/*
 * Checks how error texts are completed and how errors thrown in guarded code, event handlers and
 * timer slots end up in a message box. init() replaces the box with a presenter that records its
 * arguments in m_presented and answers Ok, so a test triggers an error and then reads the records.
 * realBox() removes the presenter again and closes a real box from a timer. The notify tests count
 * on main() creating app::Application, because errors leaving a handler are expected to be caught
 * during event delivery.
 */
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <stdexcept>

#include "app/application.h"
#include "app/error_display.h"
#include "app/message_box.h"
#include "library/error.h"

using app::ErrorDisplay;
using app::MessageBox;

namespace {

// The members stand in the order of the presenter's arguments, because init() fills the struct by
// position.
struct Presented {
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// A widget whose handlers fail the way a handler of the program does.
class FailingWidget : public QWidget {
public:
    int handled = 0;

protected:
    void customEvent(QEvent* event) override {
        // The throw comes before the count, so handled counts the events that got through and a
        // failing one leaves it unchanged.
        if (event->type() == QEvent::User)
            throw std::runtime_error("Selected text exceeds buffer size");
        ++handled;
    }
};

constexpr QEvent::Type kFine = QEvent::Type(QEvent::User + 1);

}  // namespace

// Qt Test calls init() and cleanup() around every data row, so the counts of m_presented compared
// below start from zero each time.
class TestErrorDisplay : public QObject {
    Q_OBJECT

    QList<Presented> m_presented;

private Q_SLOTS:
    void init() {
        m_presented.clear();
        MessageBox::setPresenter([this](QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons b) {
            m_presented.append({parent, title, text, icon, b});
            return QMessageBox::Ok;
        });
    }
    void cleanup() { MessageBox::setPresenter({}); }

    // The expected texts follow from the last character's code: a full stop is added when it sorts
    // after '.' (0x2E). So "abc!" (0x21) and "a-" (0x2D) stay as they are, "path/x/" (0x2F)
    // becomes "path/x/.", and an empty text stays empty.
    void messageText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        QTest::newRow("letter") << "abc"
                                << "abc.";
        QTest::newRow("full stop") << "abc."
                                   << "abc.";
        QTest::newRow("exclamation sorts before") << "abc!"
                                                  << "abc!";
        QTest::newRow("closing parenthesis") << "a)"
                                             << "a)";
        QTest::newRow("comma") << "a,"
                               << "a,";
        QTest::newRow("hyphen") << "a-"
                                << "a-";
        QTest::newRow("space") << "Can't locate file: "
                               << "Can't locate file: ";
        QTest::newRow("slash sorts after") << "path/x/"
                                           << "path/x/.";
        QTest::newRow("path") << "path/x"
                              << "path/x.";
        QTest::newRow("digit") << "error 42"
                               << "error 42.";
        QTest::newRow("colon") << "a:"
                               << "a:.";
        QTest::newRow("question mark") << "why?"
                                       << "why?.";
        QTest::newRow("chinese") << QStringLiteral("中文") << QStringLiteral("中文.");
        // The ideographic full stop U+3002 is not '.', and as its code is higher than 0x2E a
        // second mark follows it.
        QTest::newRow("chinese full stop") << QStringLiteral("完成。") << QStringLiteral("完成。.");
        QTest::newRow("newline") << "line\n"
                                 << "line\n";
        QTest::newRow("one full stop") << "."
                                       << ".";
        QTest::newRow("empty") << ""
                               << "";
    }

    void messageText() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ErrorDisplay::messageText(text), shown);
    }

    void showPresentsAnErrorBox() {
        QWidget parent;
        ErrorDisplay::show(&parent, QStringLiteral("Cannot open file /lib/a.TXT"));
        QCOMPARE(m_presented.size(), 1);
        const Presented& p = m_presented.front();
        QCOMPARE(p.parent, &parent);
        QCOMPARE(p.title, QStringLiteral("Quillmere"));
        QCOMPARE(p.text, QStringLiteral("Cannot open file /lib/a.TXT."));
        QCOMPARE(p.icon, QMessageBox::Critical);
        QCOMPARE(p.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // The number picks what guard() throws: 1 a library::Error, 2 a standard exception, 3 an int,
    // 0 nothing. An int carries no message, hence the fixed text.
    void guard_data() {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("shown");

        QTest::newRow("library error") << 1 << "Cannot open file /lib/a.TXT.";
        QTest::newRow("standard exception") << 2 << "vector::_M_range_check.";
        QTest::newRow("anything else") << 3 << "Unknown error.";
        QTest::newRow("nothing thrown") << 0 << "";
    }

    // The steps before the error have run, the ones after it have not, and the
    // error is shown once.
    void guard() {
        QFETCH(int, thrown);
        QFETCH(QString, shown);

        QWidget parent;
        int before = 0, after = 0;
        // The result tells the caller whether the steps ran to the end: false after any of the
        // three throws, true when the lambda returns normally.
        const bool finished = ErrorDisplay::guard(&parent, [&] {
            ++before;
            if (thrown == 1) throw library::Error(QStringLiteral("Cannot open file /lib/a.TXT"));
            if (thrown == 2) throw std::out_of_range("vector::_M_range_check");
            if (thrown == 3) throw 42;
            ++after;
        });

        QCOMPARE(before, 1);
        QCOMPARE(after, thrown == 0 ? 1 : 0);
        QCOMPARE(finished, thrown == 0);
        if (thrown == 0) {
            // With nothing thrown no box may appear, and the early return keeps front() off the
            // empty list.
            QVERIFY(m_presented.isEmpty());
            return;
        }
        QCOMPARE(m_presented.size(), 1);
        QCOMPARE(m_presented.front().parent, &parent);
        QCOMPARE(m_presented.front().title, QStringLiteral("Quillmere"));
        QCOMPARE(m_presented.front().icon, QMessageBox::Critical);
        QCOMPARE(m_presented.front().text, shown);
    }

    void applicationName() {
        QVERIFY(qobject_cast<app::Application*>(QCoreApplication::instance()) != nullptr);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quillmere"));
    }

    // An error leaving an event handler is shown over the handler's window and
    // the event loop carries on delivering.
    void notifyShowsWhatLeavesAHandler() {
        FailingWidget w;
        w.resize(200, 100);
        w.show();
        // The window has to be showing, since a hidden receiver does not become the parent of the
        // box, as the end of this test checks.
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // Posted events arrive in order, so the failing one comes first and handled reaches 1 only
        // if delivery survives it.
        QCoreApplication::postEvent(&w, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&w, new QEvent(kFine));
        QTRY_COMPARE(w.handled, 1);
        QCOMPARE(m_presented.size(), 1);
        QCOMPARE(m_presented.front().parent, &w);
        QCOMPARE(m_presented.front().title, QStringLiteral("Quillmere"));
        QCOMPARE(m_presented.front().icon, QMessageBox::Critical);
        QCOMPARE(m_presented.front().text, QStringLiteral("Selected text exceeds buffer size."));

        // Sent directly, the event comes back as not handled.
        QEvent failing(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&w, &failing));
        QCOMPARE(m_presented.size(), 2);
        QCOMPARE(m_presented.at(1).parent, &w);
        QCOMPARE(m_presented.at(1).text, QStringLiteral("Selected text exceeds buffer size."));

        // A hidden receiver (a measuring viewer, say) puts the box over the
        // active window instead.
        FailingWidget hidden;
        QEvent again(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&hidden, &again));
        QCOMPARE(m_presented.size(), 3);
        QVERIFY(m_presented.at(2).parent != &hidden);
        // The expected parent is read from Qt instead of being &w, because whether w becomes
        // active depends on the window system.
        QCOMPARE(m_presented.at(2).parent, QApplication::activeWindow());

        QCoreApplication::postEvent(&w, new QEvent(kFine));
        QTRY_COMPARE(w.handled, 2);
        QCOMPARE(m_presented.size(), 3);
    }

    // A slot run by a timer fails: shown, and later timers still fire.
    void notifyShowsWhatLeavesASlot() {
        int reached = 0;
        QTimer::singleShot(0, this, [&] {
            ++reached;
            throw library::Error(QStringLiteral("Cannot open file /lib/x"));
        });
        QTRY_COMPARE(m_presented.size(), 1);
        QCOMPARE(reached, 1);
        QCOMPARE(m_presented.front().text, QStringLiteral("Cannot open file /lib/x."));

        bool later = false;
        QTimer::singleShot(0, this, [&] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(m_presented.size(), 1);
    }

    // Without a presenter the real box comes up, modal, with the error icon.
    void realBox() {
        // init() has just installed the recording presenter, so it is taken out here.
        MessageBox::setPresenter({});
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool modal = false;
        QTimer poll;
        poll.setInterval(10);
        // show() does not return while the modal box is open, so the box is inspected from this
        // timer, inside the box's own event loop.
        connect(&poll, &QTimer::timeout, this, [&] {
            const QWidgetList widgets = QApplication::topLevelWidgets();
            for (QWidget* w : widgets) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box == nullptr || !box->isVisible()) continue;
                poll.stop();
                // Everything is copied before the click, which closes the box and lets show()
                // return.
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                modal = box->isModal();
                box->button(QMessageBox::Ok)->click();
                return;
            }
        });
        poll.start();
        // If no box came up, title and text would still be empty and the comparisons below would
        // fail.
        ErrorDisplay::show(nullptr, QStringLiteral("Cannot open file /lib/a.TXT"));
        QCOMPARE(title, QStringLiteral("Quillmere"));
        QCOMPARE(text, QStringLiteral("Cannot open file /lib/a.TXT."));
        QCOMPARE(icon, QMessageBox::Critical);
        QVERIFY(modal);
    }
};

int main(int argc, char** argv) {
    // Written out instead of QTEST_MAIN, which would create a plain QApplication. It precedes the
    // test object because widgets need a live application.
    app::Application application(argc, argv);
    TestErrorDisplay test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_error_display.moc"
