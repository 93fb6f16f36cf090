// A click in the contents tree to the painted page, in the reader's own
// window (offscreen), beside a bare QTextBrowser loading the same page file
// with the same style sheet and painting it, at 20,000 and 100,000 topics.
//
//   bench_click [topics ...]                       (default 20000 100000)

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <algorithm>
#include <cstdio>

#include "app/tmain.h"
#include "bench/bare_page.h"
#include "bench/generated_book.h"
#include "bench/median.h"
#include "bench/reader_window.h"
#include "display/contents_tree.h"
#include "display/frame_viewer.h"
#include "settings/product_settings.h"

namespace {

constexpr int kClicks = 1000;

struct Figures {
    double reader = 0;
    double bare = 0;
    double first = 0;
    double loaded = 0;
    double bareLoaded = 0;
};

Figures measure(const QString& root, int topics) {
    const QList<bench::Topic> book = bench::bookTopics(topics);
    const QString temp = root + QStringLiteral("/temp/");
    app::TMain window(bench::readerEnvironment(root));
    bench::showReader(window);
    auto* tree = window.findChild<display::ContentsTree*>(QStringLiteral("RzTreeView1"));
    auto* viewer = window.findChild<display::FrameViewer*>(QStringLiteral("FrameViewer2"));
    auto* browser = viewer ? viewer->findChild<QTextBrowser*>() : nullptr;
    if (!tree || !browser) {
        std::fprintf(stderr, "the window has no contents tree or viewer\n");
        std::exit(1);
    }

    QRandomGenerator random{quint32(topics)};
    QList<int> nodes;
    for (int i = 0; i < kClicks; ++i)
        nodes.append(book[int(random.bounded(qint64(book.size())))].node);

    // The bare program: a QTextBrowser window of the viewer's size.
    QTextBrowser bare;
    bare.resize(browser->size());
    bare.show();
    QApplication::processEvents();

    // Each click is followed by the bare browser showing the page the
    // reader wrote, so that both meet the machine in the same state.
    const QString pageFile = temp + QStringLiteral("Temp.dll");
    const QString kept = root + QStringLiteral("/page.htm");
    QList<double> reader, readerLoaded, plain, plainLoaded;
    Figures figures;
    for (int i = 0; i < kClicks; ++i) {
        QElapsedTimer timer;
        timer.start();
        tree->setCurrentNode(nodes[i]);
        readerLoaded.append(timer.nsecsElapsed() / 1e6);
        bench::paintPending();
        reader.append(timer.nsecsElapsed() / 1e6);
        if (i == 0) figures.first = reader.last();

        QFile::remove(kept);
        QFile::copy(pageFile, kept);
        timer.start();
        bench::showBare(bare, kept, root);
        plainLoaded.append(timer.nsecsElapsed() / 1e6);
        bench::paintPending();
        plain.append(timer.nsecsElapsed() / 1e6);
    }
    figures.reader = median(reader);
    figures.loaded = median(readerLoaded);
    figures.bare = median(plain);
    figures.bareLoaded = median(plainLoaded);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const auto written = bench::writeBookIfAsked(argc, argv)) return *written;
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.append(QByteArray(argv[i]).toInt());
    if (sizes.isEmpty()) sizes = {20000, 100000};

    std::printf("median of %d clicks on random topics, milliseconds\n", kClicks);
    std::printf("%8s %16s %16s %8s %22s %30s\n", "topics", "reader click", "bare browser", "ratio",
                "first click (cold)", "of which before the paint");
    for (const int topics : sizes) {
        QTemporaryDir root;
        bench::copyTree(QStringLiteral(QM_SAMPLE_LIBRARY), root.path());
        if (!bench::writeBookInChild(root.path(), topics)) return 1;
        const Figures f = measure(root.path(), topics);
        std::printf("%8d %16.2f %16.2f %8.2f %22.2f %15.2f / %.2f\n", topics, f.reader, f.bare,
                    f.reader / f.bare, f.first, f.loaded, f.bareLoaded);
    }
    return 0;
}
