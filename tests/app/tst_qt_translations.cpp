// Qt's own texts in the desktop's language: the colour dialog and a message
// box of the window speak Chinese on a Chinese desktop and English under C,
// while the window's own texts stay as they are.

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <functional>

#include "app/application.h"
#include "display/contents_tree.h"
#include "window_fixture.h"

using fixture::Library;
using fixture::Window;

namespace {

constexpr char kChildSwitch[] = "--print-translated-ok";

// Waits, inside the dialog's own event loop, for a visible top-level widget
// of type T, reads it and closes it.
template <class T>
void whenShown(std::function<void(T*)> read) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, read] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<T*>(w);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            poll->stop();
            poll->deleteLater();
            read(dialog);
            dialog->reject();
            return;
        }
    });
    poll->start();
}

QStringList buttonTexts(const QList<QAbstractButton*>& buttons) {
    QStringList texts;
    for (const QAbstractButton* b : buttons) texts << b->text();
    texts.sort();
    return texts;
}

}  // namespace

class TestQtTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { app::WindowLook::installFontSubstitutions(); }
    void cleanup() { app::Application::loadQtTranslations(QLocale::c()); }
    void systemLanguageAtStartUp_data();
    void systemLanguageAtStartUp();
    void windowDialogs_data();
    void windowDialogs();
};

void TestQtTranslations::systemLanguageAtStartUp_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("ok");

    QTest::newRow("LANG=zh_CN.UTF-8")
        << QStringList{QStringLiteral("LANG=zh_CN.UTF-8")} << QStringLiteral("确定");
    QTest::newRow("LANG=C") << QStringList{QStringLiteral("LANG=C")} << QStringLiteral("OK");
    QTest::newRow("no language set") << QStringList() << QStringLiteral("OK");
    QTest::newRow("LC_ALL=C over LANG=zh_CN.UTF-8")
        << QStringList{QStringLiteral("LANG=zh_CN.UTF-8"), QStringLiteral("LC_ALL=C")}
        << QStringLiteral("OK");
    QTest::newRow("LANG=zh_TW.UTF-8")
        << QStringList{QStringLiteral("LANG=zh_TW.UTF-8")} << QStringLiteral("確定");
}

// The program's application object, started under a desktop language:
// Qt's standard OK reads in that language. The locale need not be generated
// on the machine; the desktop's setting alone decides.
void TestQtTranslations::systemLanguageAtStartUp() {
    QFETCH(QStringList, environment);
    QFETCH(QString, ok);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        env.remove(QString::fromLatin1(name));
    for (const QString& setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch)});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), ok);
}

void TestQtTranslations::windowDialogs_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("dialogTitle");
    QTest::addColumn<QStringList>("dialogButtons");
    QTest::addColumn<QString>("ok");

    QTest::newRow("zh_CN") << QStringLiteral("zh_CN") << true << QStringLiteral("选择颜色")
                           << QStringList{QStringLiteral("取消"), QStringLiteral("确定")}
                           << QStringLiteral("确定");
    QTest::newRow("C") << QStringLiteral("C") << false << QStringLiteral("Select Color")
                       << QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")}
                       << QStringLiteral("OK");
}

// The window's font-colour dialog and one of its message boxes, as the reader
// meets them.
void TestQtTranslations::windowDialogs() {
    QFETCH(QString, locale);
    QFETCH(bool, found);
    QFETCH(QString, dialogTitle);
    QFETCH(QStringList, dialogButtons);
    QFETCH(QString, ok);

    QCOMPARE(app::Application::loadQtTranslations(QLocale(locale)), found);
    Library library;
    Window window(library);
    window.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.main.get()));

    QString title;
    QStringList buttons;
    QString pickScreen;
    whenShown<QColorDialog>([&](QColorDialog* dialog) {
        title = dialog->windowTitle();
        buttons = buttonTexts(dialog->findChild<QDialogButtonBox*>()->buttons());
        for (const QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text().contains(QStringLiteral("Pick")) ||
                b->text().contains(QStringLiteral("拾取")))
                pickScreen = b->text();
    });
    window.main->findChild<QAbstractButton*>(QStringLiteral("TeThemeSpeedB_FontColor"))->click();
    QCOMPARE(title, dialogTitle);
    QCOMPARE(buttons, dialogButtons);
    QCOMPARE(pickScreen,
             found ? QStringLiteral("拾取屏幕颜色(&P)") : QStringLiteral("&Pick Screen Color"));

    // Back on the first node: the window's own message, in a box whose OK
    // is the desktop's.
    auto* tree = window.main->findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
    tree->setCurrentNode(0);
    QString text;
    QStringList boxButtons;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        boxButtons = buttonTexts(box->buttons());
    });
    window.main->findChild<QAbstractButton*>(QStringLiteral("TeThemeSpeedB_Back"))->click();
    QCOMPARE(text, QStringLiteral("已到达目录最顶层"));
    QCOMPARE(boxButtons, QStringList{ok});
    // The confirmation's buttons are its own texts, in any language.
    QStringList warningButtons;
    whenShown<QMessageBox>([&](QMessageBox* box) { warningButtons = buttonTexts(box->buttons()); });
    app::MessageBox::warning(window.main.get(), QStringLiteral("Selection exceeds buffer size"));
    QCOMPARE(warningButtons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")}));
    // The window's own captions stay as they are.
    QCOMPARE(window.main->windowTitle(), QStringLiteral("QuillmereV3.0"));
}

int main(int argc, char** argv) {
    if (argc == 2 && qstrcmp(argv[1], kChildSwitch) == 0) {
        app::Application application(argc, argv);
        std::fputs(QCoreApplication::translate("QPlatformTheme", "OK").toUtf8().constData(),
                   stdout);
        return 0;
    }
    QApplication application(argc, argv);
    TestQtTranslations test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qt_translations.moc"
