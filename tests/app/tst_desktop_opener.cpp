// Help and the home page go to the desktop's opener, xdg-open, without
// holding up the window; when the opener cannot open them the reader is told
// what, and when it opens them nothing more happens. The opener here is a
// script of the test's own, first on a PATH of the test's own.

#include <QAbstractButton>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include "app/desktop_opener.h"
#include "settings/product_settings.h"
#include "window_fixture.h"

using fixture::Library;
using fixture::MessageCapture;
using fixture::readFile;
using fixture::Window;

namespace {

// Puts an xdg-open that notes its arguments and exits with `exitCode` (none
// at all when negative) alone on PATH while it lives.
class TestOpener {
public:
    explicit TestOpener(int exitCode) : m_path(qgetenv("PATH")) {
        if (exitCode >= 0) {
            QFile script(m_folder.filePath(QStringLiteral("xdg-open")));
            script.open(QIODevice::WriteOnly);
            // It takes a moment, as a real opener does, so that a window
            // waiting for it would show.
            script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                         QFile::encodeName(argumentsFile()) + "'\n/bin/sleep 0.3\nexit " +
                         QByteArray::number(exitCode) + "\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_folder.path()));
    }
    ~TestOpener() { qputenv("PATH", m_path); }
    QString argumentsFile() const { return m_folder.filePath(QStringLiteral("arguments")); }

private:
    QTemporaryDir m_folder;
    QByteArray m_path;
};

QString helpFailure(const QString& path) {
    return QStringLiteral(
               "无法打开帮助文件“%1”。阅读帮助文件需要 CHM 阅读器，例如 kchmviewer。")
        .arg(path);
}

// Unpacks the sample book's help file with chmlib's extract_chmLib: the pages
// and the archive's own tables (#SYSTEM, #TOPICS, ...) come out as files.
// Returns what went wrong, or nothing.
QString extractSampleHelp(const QString& into) {
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("extract_chmLib"));
    if (reader.isEmpty())
        return QStringLiteral("extract_chmLib (libchm-bin, scripts/install-deps.sh) is missing");
    QProcess extract;
    extract.start(reader, {QStringLiteral(QM_SAMPLE_LIBRARY "/帮助.chm"), into});
    if (!extract.waitForFinished(30000) || extract.exitStatus() != QProcess::NormalExit ||
        extract.exitCode() != 0)
        return QStringLiteral("extract_chmLib failed: ") +
               QString::fromLocal8Bit(extract.readAllStandardError());
    return {};
}

// A little-endian number of `size` bytes at `at`; all ones past the end.
quint32 littleEndian(const QByteArray& data, qsizetype at, int size = 4) {
    if (at < 0 || at + size > data.size()) return 0xffffffffu;
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | quint8(data.at(at + i));
    return value;
}

QByteArray cString(const QByteArray& data, qsizetype at) {
    if (at < 0 || at >= data.size()) return {};
    const qsizetype end = data.indexOf('\0', at);
    return data.mid(at, end < 0 ? -1 : end - at);
}

// #SYSTEM: a version, then records of code, length and data.
QHash<int, QByteArray> systemRecords(const QByteArray& system) {
    QHash<int, QByteArray> records;
    for (qsizetype at = 4; at + 4 <= system.size();) {
        const int code = int(littleEndian(system, at, 2));
        const int length = int(littleEndian(system, at + 2, 2));
        records.insert(code, system.mid(at + 4, length));
        at += 4 + length;
    }
    return records;
}

// The topic table: each 16-byte #TOPICS entry names its title in #STRINGS and
// its #URLTBL entry, whose third word is the page's place in #URLSTR (two
// words, then the page's name). Gives each listed page's title.
QHash<QByteArray, QByteArray> topicTitles(const QString& folder) {
    const QByteArray topics = readFile(folder + QStringLiteral("/#TOPICS"));
    const QByteArray strings = readFile(folder + QStringLiteral("/#STRINGS"));
    const QByteArray urls = readFile(folder + QStringLiteral("/#URLTBL"));
    const QByteArray names = readFile(folder + QStringLiteral("/#URLSTR"));
    QHash<QByteArray, QByteArray> titles;
    for (qsizetype at = 0; at + 16 <= topics.size(); at += 16) {
        const quint32 title = littleEndian(topics, at + 4);
        const quint32 url = littleEndian(topics, at + 8);
        const QByteArray page =
            cString(names, qsizetype(littleEndian(urls, qsizetype(url) + 8)) + 8);
        if (!page.isEmpty())
            titles.insert(page, title == 0xffffffffu ? QByteArray() : cString(strings, title));
    }
    return titles;
}

}  // namespace

class TestDesktopOpener : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { app::WindowLook::installFontSubstitutions(); }
    void helpAndHomePage_data();
    void helpAndHomePage();
    void missingHelpFileIsReported();
    void sampleHelpPageIsGbk();
    void sampleHelpOpensOnItsPage();
};

void TestDesktopOpener::helpAndHomePage_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("opened");

    // Both layouts' buttons of each command.
    QTest::newRow("help, opener fails") << "TeThemeSpeedButton21" << 3 << false;
    QTest::newRow("help, opener opens") << "TeThemeSpeedButton7" << 0 << true;
    QTest::newRow("help, no opener") << "TeThemeSpeedButton21" << -1 << false;
    QTest::newRow("home page, opener fails") << "TeThemeSpeedButton24" << 3 << false;
    QTest::newRow("home page, opener opens") << "TeThemeSpeedButton9" << 0 << true;
    QTest::newRow("home page, no opener") << "TeThemeSpeedButton9" << -1 << false;
}

void TestDesktopOpener::helpAndHomePage() {
    QFETCH(QString, button);
    QFETCH(int, exitCode);
    QFETCH(bool, opened);

    Library library;
    MessageCapture messages;
    Window window(library);
    const bool help = button == QLatin1String("TeThemeSpeedButton21") ||
                      button == QLatin1String("TeThemeSpeedButton7");
    const QString target = help ? library.file(QStringLiteral("帮助.chm"))
                                : settings::ProductSettings::instance().homePage();
    TestOpener opener(exitCode);
    QSignalSpy finished(window.main->desktopOpener(), &app::DesktopOpener::finished);

    window.main->findChild<QAbstractButton*>(button)->click();
    if (exitCode >= 0) {
        // The window is free while the opener runs.
        QCOMPARE(finished.count(), 0);
        QVERIFY(messages.messages.isEmpty());
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(finished.at(0).at(0).toString(), target);
    QCOMPARE(finished.at(0).at(1).toBool(), opened);
    if (exitCode >= 0) {
        // The target is the opener's one argument.
        QCOMPARE(QString::fromUtf8(readFile(opener.argumentsFile())), target + QLatin1Char('\n'));
    }
    if (opened) {
        QVERIFY(messages.messages.isEmpty());
        return;
    }
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages.at(0).title, QStringLiteral("Quillmere"));
    QCOMPARE(messages.messages.at(0).icon, QMessageBox::Critical);
    QCOMPARE(messages.messages.at(0).text,
             help ? helpFailure(target)
                  : QStringLiteral("无法打开主页“%1”。请确认系统中装有网页浏览器。").arg(target));
}

// Without the help file the opener is not asked; the reader learns which file
// is missing.
void TestDesktopOpener::missingHelpFileIsReported() {
    Library library;
    QVERIFY(library.remove(QStringLiteral("帮助.chm")));
    MessageCapture messages;
    Window window(library);
    TestOpener opener(0);
    QSignalSpy finished(window.main->desktopOpener(), &app::DesktopOpener::finished);
    window.main->findChild<QAbstractButton*>(QStringLiteral("TeThemeSpeedButton21"))->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("无法打开帮助文件“%1”：找不到这个文件。")
                                               .arg(library.file(QStringLiteral("帮助.chm")))});
    QTest::qWait(100);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!QFile::exists(opener.argumentsFile()));
}

// The sample book's help file is Chinese (PRC), so a CHM viewer reads its page
// as GBK: the page is GBK, as all library text is, and says so.
void TestDesktopOpener::sampleHelpPageIsGbk() {
    QTemporaryDir out;
    const QString failed = extractSampleHelp(out.path());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QByteArray page = readFile(out.filePath(QStringLiteral("index.htm")));
    QVERIFY(!page.isEmpty());

    QStringDecoder gbk("GB18030");
    const QString text = gbk.decode(page);
    QVERIFY(!gbk.hasError());
    QVERIFY2(text.contains(QStringLiteral("使用帮助")), qPrintable(text));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(page);
    Q_UNUSED(asUtf8);
    QVERIFY2(utf8.hasError(), "the page reads as UTF-8");
    const QRegularExpression declared(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_-]+)"));
    const QRegularExpressionMatch match = declared.match(text);
    QVERIFY(match.hasMatch());
    QCOMPARE(match.captured(1).toLower(), QStringLiteral("gbk"));
}

// A viewer opens the help file on its default topic, names the page by the
// topic table and shows it by its extension. The default topic is the page,
// it is in the archive, in the contents and in the topic table under its own
// title, and the file says it is Chinese (PRC), which is why it is read as GBK.
void TestDesktopOpener::sampleHelpOpensOnItsPage() {
    QTemporaryDir out;
    const QString failed = extractSampleHelp(out.path());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QHash<int, QByteArray> system =
        systemRecords(readFile(out.filePath(QStringLiteral("#SYSTEM"))));

    QVERIFY(system.contains(4));
    QCOMPARE(littleEndian(system.value(4), 0), 0x0804u);
    const QString topic = QString::fromLatin1(cString(system.value(2), 0));
    QVERIFY2(topic.endsWith(QStringLiteral(".htm")) || topic.endsWith(QStringLiteral(".html")),
             qPrintable(topic));
    const QByteArray page = readFile(out.filePath(topic));
    QVERIFY2(!page.isEmpty(), qPrintable(topic));

    const QString contents = QString::fromLatin1(cString(system.value(0), 0));
    QVERIFY(!contents.isEmpty());
    const QRegularExpression local(QStringLiteral("<param\\s+name=\"Local\"\\s+value=\"([^\"]+)\""),
                                   QRegularExpression::CaseInsensitiveOption);
    QStringList listed;
    for (const QRegularExpressionMatch& entry :
         local.globalMatch(QString::fromLatin1(readFile(out.filePath(contents)))))
        listed << entry.captured(1);
    QVERIFY2(listed.contains(topic), qPrintable(listed.join(u',')));

    const QHash<QByteArray, QByteArray> titles = topicTitles(out.path());
    QVERIFY2(titles.contains(topic.toLatin1()), "the default topic is not in the topic table");
    QStringDecoder gbk("GB18030");
    const QRegularExpressionMatch title =
        QRegularExpression(QStringLiteral("<title>([^<]*)</title>")).match(gbk.decode(page));
    QVERIFY(title.hasMatch());
    const QString listedTitle = gbk.decode(titles.value(topic.toLatin1()));
    QCOMPARE(listedTitle, title.captured(1));
}

QTEST_MAIN(TestDesktopOpener)
#include "tst_desktop_opener.moc"
