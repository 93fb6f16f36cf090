// Loads a generated 100,000-line contents file into the window's contents
// tree through ContentsModel and prints the time beside a plain newline count over the
// same file, so the figures can be read against the machine's raw speed.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#include "bench/median.h"
#include "display/contents_model.h"
#include "display/contents_tree.h"
#include "library/contents_file.h"
#include "library/file_bytes.h"
#include "library/library_names.h"
#include "library/library_paths.h"

namespace {

constexpr int kLines = 100000;
// Odd, so the median is a real middle value: 7 / 2 gives index 3 of 0 to 6.
constexpr int kRuns = 7;

// Sections, chapters and topics with GBK titles, depths 0..6, going back up
// by several levels at times as a real book does.
QByteArray generateContents() {
    const QByteArray section = QByteArrayLiteral("\xB5\xDA");                 // 第
    const QByteArray title = QByteArrayLiteral("\xBD\xDA \xB1\xEA\xCC\xE2");  // 节 标题
    QByteArray bytes;
    // Enough for the longest line, so the buffer never grows: 6 tabs, 2 bytes of section, 5
    // digits, 7 bytes of title and 2 of line end make 22.
    bytes.reserve(kLines * 24);
    int depth = 0;
    // A fixed seed and unsigned arithmetic that wraps give the same file every time, so figures
    // from different runs can be compared.
    quint32 rngState = 12345;
    for (int i = 0; i < kLines; ++i) {
        rngState = rngState * 1103515245u + 12345u;
        const int roll = int((rngState >> 16) % 100);
        // A line goes at most one level deeper than the one before, so no level is skipped. Rolls
        // of 70 and up keep the depth. At depth 6 a roll of 2 to 44 falls through to the last
        // branch and climbs 1 to 3 levels; from depth 5 with a remainder of 2 that branch gives 5
        // - 2 - 1 = 2. Its floor of 1 leaves new top-level lines to the first branch.
        if (i == 0 || roll < 2)
            depth = 0;
        else if (roll < 45 && depth < 6)
            depth += 1;
        else if (roll < 70)
            depth = std::max(1, depth - int((rngState >> 8) % 3) - 1);
        bytes.append(depth, '\t');
        bytes.append(section);
        bytes.append(QByteArray::number(i));
        bytes.append(title);
        bytes.append("\r\n");
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // The tree wears the reader's skin, as it does in the window: its scroll
    // bars, among others, are painted by the skin's rules.
    const library::LibraryPaths book(QByteArrayLiteral(QM_SAMPLE_LIBRARY));
    const std::optional<QByteArray> skinFile = book.path(library::names::kSkinFile).resolve();
    if (!skinFile) return 1;
    const QString skin = QString::fromUtf8(
        library::FileBytes::read(*skinFile, book.path(library::names::kSkinFile).text()));

    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const library::LibraryPaths paths(QFile::encodeName(dir.path()));
    const library::LibraryPath contentsPath = paths.path(library::names::kContentsFile);
    {
        QFile file(contentsPath.text());
        if (!file.open(QIODevice::WriteOnly) || file.write(generateContents()) < 0) return 1;
    }

    QList<double> countTimes, parseTimes, modelTimes, viewTimes, paintTimes, totalTimes;
    qsizetype newlines = 0;
    int nodes = 0;
    int topLevel = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;

        timer.start();
        const QByteArray bytes =
            library::FileBytes::read(*contentsPath.resolve(), contentsPath.text());
        newlines = bytes.count('\n');
        countTimes.append(double(timer.nsecsElapsed()) / 1e6);

        display::ContentsTree view;
        view.setStyleSheet(skin);
        view.resize(300, 800);
        display::ContentsModel model;
        view.setContentsModel(&model);
        view.show();
        QApplication::processEvents();

        timer.start();
        library::ContentsFile::Contents result = library::ContentsFile::load(contentsPath);
        const double parsed = double(timer.nsecsElapsed()) / 1e6;
        model.setContents(std::move(result.nodes));
        const double modelled = double(timer.nsecsElapsed()) / 1e6;
        // What the event loop does next, in the order it was asked for: the
        // scroll area shows the scroll bar that the rows call for (a queued
        // call of its own), lays itself out, then paints.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const double laidOut = double(timer.nsecsElapsed()) / 1e6;
        view.viewport()->repaint();
        const double painted = double(timer.nsecsElapsed()) / 1e6;
        QApplication::processEvents();
        const double shown = double(timer.nsecsElapsed()) / 1e6;
        paintTimes.append(painted - laidOut);

        parseTimes.append(parsed);
        modelTimes.append(modelled - parsed);
        viewTimes.append(shown - modelled);
        totalTimes.append(shown);
        nodes = model.nodeCount();
        topLevel = model.rowCount();
    }

    // Opening branches one after another, as a script or a held key does:
    // the rows and the scroll range follow every expand, the paint comes once.
    constexpr int kExpands = 5000;
    constexpr double kExpandBudgetMs = 500;
    double expandMs = 0;
    int expanded = 0;
    {
        display::ContentsTree view;
        view.setStyleSheet(skin);
        view.resize(300, 800);
        display::ContentsModel model;
        view.setContentsModel(&model);
        model.setContents(library::ContentsFile::load(contentsPath).nodes);
        view.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        for (int node = 0; node < model.nodeCount() && expanded < kExpands; ++node) {
            if (model.rowCount(model.indexOf(node)) == 0) continue;
            view.setExpanded(node, true);
            ++expanded;
        }
        view.viewport()->repaint();
        expandMs = double(timer.nsecsElapsed()) / 1e6;
    }

    QTextStream out(stdout);
    out << "contents file: " << nodes << " nodes (" << topLevel << " top-level), " << newlines
        << " line breaks\n";
    out << "median of " << kRuns << " runs, milliseconds:\n";
    out << "  newline count (read + count):      " << median(countTimes) << '\n';
    out << "  load into tree view, total:         " << median(totalTimes) << '\n';
    out << "    read and parse:                   " << median(parseTimes) << '\n';
    out << "    model and the tree's rows:         " << median(modelTimes) << '\n';
    out << "    view layout and first paint:      " << median(viewTimes) << '\n';
    out << "      of which the first paint:       " << median(paintTimes) << '\n';
    out << "  ratio to the newline count:         " << median(totalTimes) / median(countTimes)
        << " (target 3)\n";
    out << expanded << " expands in a row, then one paint: " << expandMs << " ms (budget "
        << kExpandBudgetMs << " ms, ratio " << expandMs / kExpandBudgetMs << ")\n";
    return 0;
}
