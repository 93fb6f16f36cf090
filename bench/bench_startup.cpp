// Start-up to the first painted window: the reader on the sample book beside
// a bare program (QMainWindow + QTextBrowser showing the same intro page with
// the same style sheet), each started as a new process, taken in turns.
//
//   bench_startup [runs] [--all-cpus]               (default 30)
//
// Under the offscreen platform unless QT_QPA_PLATFORM says otherwise (e.g.
// xcb with DISPLAY set). Both programs run on one CPU, the one this process
// starts on: on a virtual machine a start spread over idle CPUs waits for
// them to wake, and that wait, not the program's work, then sets the figure
// (the bare program's swung between 45 and 65 ms here). --all-cpus lets them
// run anywhere.

#include <sched.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/application.h"
#include "app/application_title.h"
#include "app/start_up.h"
#include "bench/median.h"
#include "library/library_names.h"
#include "library/library_paths.h"

namespace {

void reportPainted() {
    std::printf("painted\n");
    std::fflush(stdout);
    std::_Exit(0);
}

int runBare(int argc, char** argv) {
    QApplication application(argc, argv);
    const library::LibraryPaths paths(QByteArrayLiteral(QM_SAMPLE_LIBRARY));
    const std::optional<QByteArray> intro = paths.path(library::names::kIntroPage).resolve();
    if (!intro) return 1;
    QMainWindow window;
    auto* browser = new QTextBrowser(&window);
    window.setCentralWidget(browser);
    const std::optional<QByteArray> sheet = paths.path(library::names::kStyleSheet).resolve();
    if (!sheet) return 1;
    QFile file(QFile::decodeName(*intro));
    QFile sheetFile(QFile::decodeName(*sheet));
    if (!file.open(QIODevice::ReadOnly) || !sheetFile.open(QIODevice::ReadOnly)) return 1;
    // The text document skips an untyped linked sheet, as the intro page's
    // is; the page gets it in place of its link, as the reader shows it.
    QString html = QStringDecoder("GB18030")(file.readAll());
    html.replace(QRegularExpression(QStringLiteral("<link[^>]*>")),
                 QStringLiteral("<style>") + QStringDecoder("GB18030")(sheetFile.readAll()) +
                     QStringLiteral("</style>"));
    browser->document()->setBaseUrl(QUrl::fromLocalFile(QFile::decodeName(*intro)));
    browser->setHtml(html);
    app::afterFirstPaint(&window, reportPainted);
    window.showMaximized();
    return QApplication::exec();
}

int runReader(int argc, char** argv) {
    app::Application application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(app::kApplicationTitle));
    return app::runReader(library::LibraryPaths(QByteArrayLiteral(QM_SAMPLE_LIBRARY)),
                          reportPainted);
}

double startMs(const QString& mode) {
    QElapsedTimer timer;
    timer.start();
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForReadyRead(30000) || !child.readAll().startsWith("painted")) {
        std::fprintf(stderr, "%s start failed: %s\n", qPrintable(mode),
                     child.readAllStandardError().constData());
        std::exit(1);
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    child.waitForFinished();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && QByteArray(argv[1]) == "--bare") return runBare(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--reader") return runReader(argc, argv);

    QCoreApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool allCpus = args.removeAll(QStringLiteral("--all-cpus")) > 0;
    const int runs = args.isEmpty() ? 30 : std::max(1, args.first().toInt());
    // The children inherit this process's CPU.
    int cpu = -1;
    if (!allCpus && (cpu = sched_getcpu()) >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) cpu = -1;
    }
    // One of each first, to warm the file cache for both.
    startMs(QStringLiteral("--bare"));
    startMs(QStringLiteral("--reader"));
    QList<double> bare, reader;
    for (int run = 0; run < runs; ++run) {
        bare.append(startMs(QStringLiteral("--bare")));
        reader.append(startMs(QStringLiteral("--reader")));
    }
    std::printf("start-up to the first painted window, median of %d starts each (%s, %s)\n", runs,
                qgetenv("QT_QPA_PLATFORM").constData(),
                cpu >= 0 ? qPrintable(QStringLiteral("both on CPU %1").arg(cpu)) : "any CPU");
    std::printf("  reader on the sample book:            %8.1f ms\n", median(reader));
    std::printf("  bare QMainWindow + QTextBrowser:      %8.1f ms\n", median(bare));
    std::printf("  ratio:                                %8.2f\n", median(reader) / median(bare));
    return 0;
}
