// Finding a word in a generated 200 KB topic with thousands of hits, as the
// find bar does it (every match found over the whole page, and the ones in
// sight marked), beside a plain QTextDocument::find loop over the same shown
// page, measured in the same run; then a step to the next match, and the
// text size put at 200 % and back beside loading the same page.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>

#include "bench/median.h"
#include "display/frame_viewer.h"
#include "display/page_finder.h"
#include "library/gbk.h"

namespace {

// Counted in GBK bytes, as the file is stored: 204,800. The topic ends with the first section that
// reaches this, so it comes out slightly larger.
constexpr qsizetype kTopicBytes = 200 * 1024;
constexpr int kRuns = 9;

// Paragraphs in Chinese and English, tables now and then; "sort" in any
// case stands in every paragraph several times.
QString generateTopic() {
    QString html = QStringLiteral(
        "<html><head><title>Topic</title><style>p { font-size: 14px }</style></head><body>"
        "<h1>排序算法的比较</h1>");
    // Each pass encodes the whole text again to learn its size in bytes, since a Chinese character
    // takes two in GBK. That cost grows with the page but falls before any timer starts.
    for (int i = 0; library::Gbk::toGbk(html).size() < kTopicBytes; ++i) {
        html += QStringLiteral("<h2>第 %1 节 归并与快速排序 Sort</h2>").arg(i);
        html += QStringLiteral(
                    "<p>归并排序把序列分成两半，分别排序后再合并；merge sort runs in O(n log n) "
                    "time and needs O(n) extra space. 快速排序选取一个枢轴, partitions the "
                    "range and recurses on both sides; quick SORT is not stable (%1).</p>")
                    .arg(i);
        // Sections 0, 4, 8 and so on get a table. A section holds "sort" three times, in any case,
        // and a table adds four, so four sections make 16 hits.
        if (i % 4 == 0) {
            html += QStringLiteral("<table border=\"1\"><tr><th>算法</th><th>平均</th></tr>");
            for (int r = 0; r < 4; ++r)
                html += QStringLiteral("<tr><td>sort %1</td><td>O(n log n)</td></tr>").arg(r);
            html += QStringLiteral("</table>");
        }
    }
    return html + QStringLiteral("</body></html>");
}

// Nanoseconds divided down keep the fraction that whole milliseconds from elapsed() would lose.
double ms(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("topic.htm"));
    {
        // The inner block closes the file, so its bytes are written out before the viewer loads
        // it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        file.write(library::Gbk::toGbk(generateTopic()));
    }
    display::FrameViewer viewer;
    viewer.resize(1000, 800);
    viewer.show();
    viewer.loadFile(path);
    QCoreApplication::processEvents();
    QTextDocument* document = viewer.activeViewer()->document();
    const QString word = QStringLiteral("sort");

    QList<double> ours;
    QList<double> matching;
    QList<double> reference;
    qsizetype found = 0;
    qsizetype referenceFound = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<display::PageMatch> matches =
            display::PageFinder::findAll(*document, word, Qt::CaseInsensitive);
        viewer.showFindMarks(matches, 0);
        // repaint() paints at once, where update() would only queue the work and leave it out of
        // the time.
        viewer.activeViewer()->viewport()->repaint();
        ours << ms(timer);
        found = matches.size();
        // Takes the marks away after the clock was read, so each run starts from an unmarked page
        // and the clearing is not counted.
        viewer.showFindMarks({}, -1);

        timer.start();
        const qsizetype again =
            display::PageFinder::findAll(*document, word, Qt::CaseInsensitive).size();
        matching << ms(timer);
        if (again != found) return 2;

        timer.start();
        QList<QTextCursor> cursors;
        // Without flags this search ignores case, like the finder's. Each search goes on from the
        // end of the last hit, and a null cursor ends the loop.
        for (QTextCursor at = document->find(word); !at.isNull(); at = document->find(word, at))
            cursors << at;
        reference << ms(timer);
        referenceFound = cursors.size();
    }

    // Searched once outside the timer, so a step measures only the marking and the repaint.
    const QList<display::PageMatch> matches =
        display::PageFinder::findAll(*document, word, Qt::CaseInsensitive);
    QList<double> steps;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Spreads the steps over the page by tenths: with 2,000 matches, run 0 goes to index 200
        // and run 8 to 1,800. Multiplying first keeps the integer division from giving 0.
        viewer.showFindMarks(matches, int(matches.size()) * (run + 1) / (kRuns + 1));
        viewer.activeViewer()->viewport()->repaint();
        steps << ms(timer);
    }
    viewer.showFindMarks({}, -1);

    QList<double> sizes;
    QList<double> loads;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        viewer.setTextSize(200);
        viewer.setTextSize(100);
        viewer.activeViewer()->viewport()->repaint();
        // Half of the pair gives the mean for one change, with half of the single repaint that
        // follows both.
        sizes << ms(timer) / 2;
        timer.start();
        viewer.loadFile(path);
        viewer.activeViewer()->viewport()->repaint();
        loads << ms(timer);
    }

    const double ourMs = median(ours);
    const double referenceMs = median(reference);
    std::printf("topic: %lld bytes (GBK), %lld characters shown, \"%s\" in any case\n",
                static_cast<long long>(QFile(path).size()),
                static_cast<long long>(document->characterCount()), qPrintable(word));
    std::printf("find bar, all matches found and marked: %8.2f ms (%lld hits)\n", ourMs,
                static_cast<long long>(found));
    std::printf("  of which finding the matches:         %8.2f ms\n", median(matching));
    std::printf("QTextDocument::find loop (reference):   %8.2f ms (%lld hits)\n", referenceMs,
                static_cast<long long>(referenceFound));
    std::printf("ratio (find bar / reference):           %8.2f\n", ourMs / referenceMs);
    std::printf("ratio (finding alone / reference):      %8.2f\n", median(matching) / referenceMs);
    std::printf("step to a match and repaint:            %8.2f ms (one frame: 16 ms, ratio %.2f)\n",
                median(steps), median(steps) / 16.0);
    std::printf("text size 200 %% (or back):              %8.2f ms\n", median(sizes));
    std::printf("loading the same page (reference):      %8.2f ms\n", median(loads));
    std::printf("ratio (text size / load):               %8.2f\n", median(sizes) / median(loads));
    // Exit status 2 means that the two searches disagree on the number of hits, which would make
    // their times incomparable.
    return found == referenceFound ? 0 : 2;
}
