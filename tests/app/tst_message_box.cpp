/*
 * Exercises the information, error and warning boxes along two routes: as real boxes on the
 * screen, and through a presenter function that takes their place. On the first route a polling
 * timer is started before the call, because the call blocks in the box's event loop; the timer
 * finds the box, copies its properties into a Shown and closes it with the row's answer. On the
 * second route a lambda records its arguments and returns the row's answer. The presenter and the
 * loaded Qt translations outlast a single test, so cleanup() resets both.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/application.h"
#include "app/message_box.h"

using app::MessageBox;

namespace {

// A copy taken while the box is open, because the box may be gone when the test compares. The
// default format differs from the expected plain text, so a box that was never recorded cannot
// pass.
struct Shown {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttonTexts;
};

// Returns the first visible message box, or null when there is none. The tests also use it at the
// end to check that no box was left open.
QMessageBox* visibleBox() {
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible())
            return box;
    }
    return nullptr;
}

// Waits, inside the box's own event loop, for the box to show, records it and
// lets `answer` close it.
void answerNextBox(Shown* shown, std::function<void(QMessageBox*)> answer) {
    // Made on the heap because this function returns before the box appears. The timer removes
    // itself after it has found one.
    auto* poll = new QTimer;
    poll->setInterval(10);
    // The callback keeps the pointer to the record, so the caller's Shown must live until the box
    // is answered. The answer function is copied.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, shown, answer] {
        QMessageBox* box = visibleBox();
        // The first ticks can come before the box is visible; they do nothing and the timer goes
        // on.
        if (box == nullptr) return;
        poll->stop();
        // Deletion is deferred because this code runs in a slot called by the timer itself.
        poll->deleteLater();
        shown->title = box->windowTitle();
        shown->text = box->text();
        shown->icon = box->icon();
        shown->format = box->textFormat();
        const QList<QAbstractButton*> buttons = box->buttons();
        for (QAbstractButton* b : buttons) shown->buttonTexts << b->text();
        // Sorting makes the list independent of the order in which the platform arranges the
        // buttons, so the expected lists are written in sorted order, Cancel before OK.
        shown->buttonTexts.sort();
        // Answering comes last, since it closes the box whose properties were just read.
        answer(box);
    });
    poll->start();
}

}  // namespace

class TestMessageBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each data row, also after a failed one, so neither a presenter nor
    // the Chinese texts reach the next row.
    void cleanup() {
        MessageBox::setPresenter({});
        app::Application::loadQtTranslations(QLocale::c());
    }

    void realBox_data() {
        // The answer column holds the text of the button to press, or the word close for closing
        // the box without a button.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("locale");

        const QStringList ok{QStringLiteral("OK")};
        const QStringList okCancel{QStringLiteral("Cancel"), QStringLiteral("OK")};
        QTest::newRow("information")
            << "information"
            << "OK"
            << "Quillmere" << int(QMessageBox::NoIcon) << ok << int(QMessageBox::Ok) << "";
        QTest::newRow("error") << "error"
                               << "OK"
                               << "Quillmere" << int(QMessageBox::Critical) << ok
                               << int(QMessageBox::Ok) << "";
        QTest::newRow("warning, OK")
            << "warning"
            << "OK"
            << "Warning" << int(QMessageBox::Warning) << okCancel << int(QMessageBox::Ok) << "";
        QTest::newRow("warning, Cancel")
            << "warning"
            << "Cancel"
            << "Warning" << int(QMessageBox::Warning) << okCancel << int(QMessageBox::Cancel) << "";
        // Closing the confirmation without choosing must count as Cancel, never as consent.
        QTest::newRow("warning, closed")
            << "warning"
            << "close"
            << "Warning" << int(QMessageBox::Warning) << okCancel << int(QMessageBox::Cancel) << "";
        // With Qt's Chinese texts loaded, a plain box's OK is the desktop's;
        // the confirmation keeps its own.
        const QStringList chineseOk{QStringLiteral("确定")};
        QTest::newRow("information, Chinese desktop")
            << "information"
            << "确定"
            << "Quillmere" << int(QMessageBox::NoIcon) << chineseOk << int(QMessageBox::Ok)
            << "zh_CN";
        QTest::newRow("error, Chinese desktop") << "error"
                                                << "确定"
                                                << "Quillmere" << int(QMessageBox::Critical)
                                                << chineseOk << int(QMessageBox::Ok) << "zh_CN";
        QTest::newRow("warning, Chinese desktop")
            << "warning"
            << "Cancel"
            << "Warning" << int(QMessageBox::Warning) << okCancel << int(QMessageBox::Cancel)
            << "zh_CN";
    }

    // The real boxes: caption, icon, button texts, and the text kept as plain
    // text even when it looks like markup.
    void realBox() {
        QFETCH(QString, kind);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(int, result);
        QFETCH(QString, locale);
        // An empty locale stands for C, where the loader is expected to return false; for zh_CN it
        // must return true. The Chinese rows therefore need Qt's own translation files on the
        // machine.
        QCOMPARE(app::Application::loadQtTranslations(
                     QLocale(locale.isEmpty() ? QStringLiteral("C") : locale)),
                 !locale.isEmpty());

        // The tags would be taken for rich text under automatic detection, and the & could be lost
        // as a shortcut mark, so the sample shows whether the text is kept as given.
        const QString text = QStringLiteral("<b>C:/a&b</b> 已到达目录最底层");
        Shown shown;
        answerNextBox(&shown, [answer](QMessageBox* box) {
            if (answer == QLatin1String("close")) {
                box->close();
                return;
            }
            const QList<QAbstractButton*> all = box->buttons();
            for (QAbstractButton* b : all) {
                if (b->text() == answer) {
                    b->click();
                    return;
                }
            }
            // No button had the wanted text. The box is still closed, because the call under test
            // would otherwise never return; the comparison of the button texts then reports the
            // mismatch.
            box->done(-1);
        });

        int chosen = QMessageBox::NoButton;
        if (kind == QLatin1String("information")) {
            MessageBox::information(nullptr, text);
            // Only the warning's return value is used. For the other two kinds OK is filled in
            // once the call has returned, to suit the shared result column.
            chosen = QMessageBox::Ok;
        } else if (kind == QLatin1String("error")) {
            MessageBox::error(nullptr, text);
            chosen = QMessageBox::Ok;
        } else {
            chosen = MessageBox::warning(nullptr, text);
        }

        QCOMPARE(shown.title, title);
        QCOMPARE(shown.text, text);
        QCOMPARE(int(shown.icon), icon);
        QCOMPARE(shown.format, Qt::PlainText);
        QCOMPARE(shown.buttonTexts, buttons);
        QCOMPARE(chosen, result);
        QVERIFY(visibleBox() == nullptr);
    }

    void presenter_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("presenterAnswer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("result");

        const int ok = int(QMessageBox::Ok);
        // The flags are combined into one int, so the expected set of buttons can be compared as a
        // number.
        const int okCancel = int(QMessageBox::Ok | QMessageBox::Cancel);
        QTest::newRow("information")
            << "information" << ok << "Quillmere" << int(QMessageBox::NoIcon) << ok << ok;
        QTest::newRow("error") << "error" << ok << "Quillmere" << int(QMessageBox::Critical) << ok
                               << ok;
        QTest::newRow("warning, OK")
            << "warning" << ok << "Warning" << int(QMessageBox::Warning) << okCancel << ok;
        QTest::newRow("warning, Cancel")
            << "warning" << int(QMessageBox::Cancel) << "Warning" << int(QMessageBox::Warning)
            << okCancel << int(QMessageBox::Cancel);
        // Anything but OK (a closed box) counts as Cancel.
        QTest::newRow("warning, no button")
            << "warning" << int(QMessageBox::NoButton) << "Warning" << int(QMessageBox::Warning)
            << okCancel << int(QMessageBox::Cancel);
    }

    // An installed presenter gets every box instead of the screen.
    void presenter() {
        QFETCH(QString, kind);
        QFETCH(int, presenterAnswer);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(int, result);

        QWidget parent;
        int calls = 0;
        QWidget* gotParent = nullptr;
        QString gotTitle, gotText;
        // These start at -1, which no row expects, so a value that was never delivered shows up as
        // a failure.
        int gotIcon = -1, gotButtons = -1;
        // The lambda refers to local variables of this test, so it must not be called after the
        // test returns; cleanup() uninstalls it right afterwards.
        MessageBox::setPresenter([&](QWidget* p, const QString& t, const QString& x,
                                     QMessageBox::Icon i, QMessageBox::StandardButtons b) {
            ++calls;
            gotParent = p;
            gotTitle = t;
            gotText = x;
            gotIcon = int(i);
            gotButtons = int(b);
            return QMessageBox::StandardButton(presenterAnswer);
        });

        const QString text = QStringLiteral("Selection exceeds buffer size and may be truncated");
        // Starts as OK, the result expected for information and error, and is overwritten only by
        // the warning.
        int chosen = QMessageBox::Ok;
        if (kind == QLatin1String("information"))
            MessageBox::information(&parent, text);
        else if (kind == QLatin1String("error"))
            MessageBox::error(&parent, text);
        else
            chosen = MessageBox::warning(&parent, text);

        QCOMPARE(calls, 1);
        // The parent is never shown; only its address is compared, to prove that it is passed on
        // unchanged.
        QCOMPARE(gotParent, &parent);
        QCOMPARE(gotTitle, title);
        QCOMPARE(gotText, text);
        QCOMPARE(gotIcon, icon);
        QCOMPARE(gotButtons, buttons);
        QCOMPARE(chosen, result);
        QVERIFY(visibleBox() == nullptr);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
