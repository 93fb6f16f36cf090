// Which contents nodes are section nodes, and which intro page each shows.

#include <QTest>

#include "display/topic_display.h"
#include "library/gbk.h"
#include "library/library_names.h"

using display::TopicDisplay;
namespace names = library::names;

class TestTopicDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sectionPage_data();
    void sectionPage();
};

void TestTopicDisplay::sectionPage_data() {
    QTest::addColumn<QString>("nodeText");
    QTest::addColumn<QByteArray>("page");
    // The book's order would show the first section; the second is tested first.
    QTest::newRow("two sections named")
        << QStringLiteral("1-基础 知识篇与2-进阶 理解篇") << QByteArray(names::kInsightPage);
    QTest::newRow("words around the name")
        << QStringLiteral("第三部分 3-高级 实践篇（附录）") << QByteArray(names::kAdvancedPage);
}

void TestTopicDisplay::sectionPage() {
    QFETCH(QString, nodeText);
    QFETCH(QByteArray, page);
    bool ok = false;
    const QByteArray text = library::Gbk::toGbk(nodeText, &ok);
    QVERIFY(ok);
    QCOMPARE(TopicDisplay::sectionPage(text), std::optional(page));
}

QTEST_GUILESS_MAIN(TestTopicDisplay)
#include "tst_topic_display.moc"
