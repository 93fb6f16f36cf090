#include "print/topic_printing.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBrowser>

#include "display/frame_viewer.h"
#include "library/error.h"
#include "print/job_watch.h"
#include "print/print_dialog.h"
#include "print/tpreviewform.h"
#include "print/viewer_printing.h"

namespace print {

namespace {

constexpr PrintMargins kPrintMargins{0.7, 0.7, 1.6, 1.6};
// Preview pages are laid out a little wider on the left than printed ones.
constexpr double kPreviewMarginLeft = 0.6;
constexpr int kAllPagesFirst = 1;
constexpr int kAllPagesLast = 9999;
// The longest job name a print queue keeps, in UTF-8 bytes; a longer one
// reaches it as "Untitled".
constexpr qsizetype kMaxJobTitle = 255;

QString jobTitle(const QString& documentTitle) {
    QString title = documentTitle.isEmpty() ? QStringLiteral("Quillmere") : documentTitle;
    while (title.toUtf8().size() > kMaxJobTitle) {
        title.chop(1);
        if (!title.isEmpty() && title.back().isHighSurrogate()) title.chop(1);
    }
    return title;
}

// Puts the printer's orientation back on every way out, errors included.
class OrientationKeeper {
public:
    explicit OrientationKeeper(QPrinter& printer)
        : m_printer(printer), m_orientation(printer.pageLayout().orientation()) {}
    ~OrientationKeeper() { m_printer.setPageOrientation(m_orientation); }
    OrientationKeeper(const OrientationKeeper&) = delete;
    OrientationKeeper& operator=(const OrientationKeeper&) = delete;

private:
    QPrinter& m_printer;
    QPageLayout::Orientation m_orientation;
};

}  // namespace

TopicPrinting::TopicPrinting(Environment environment) : m_env(std::move(environment)) {
    if (m_env.measuring) m_env.measuring->setFixedWidth(kMeasuringWidth);
}

TopicPrinting::~TopicPrinting() = default;

bool TopicPrinting::printerInstalled() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

QPrinter& TopicPrinting::printer() {
    if (!printerInstalled())
        throw library::Error(QStringLiteral("There is no default printer currently selected"));
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (m_printer->printerName().isEmpty()) {
            QPrinterInfo chosen = QPrinterInfo::defaultPrinter();
            if (chosen.isNull()) chosen = QPrinterInfo::availablePrinters().constFirst();
            m_printer->setPrinterName(chosen.printerName());
        }
        m_printer->setFromTo(kAllPagesFirst, kAllPagesFirst);
    }
    return *m_printer;
}

void TopicPrinting::turnForTopic(QPrinter& printer) {
    // Measured on the topic page file at a fixed width, so that the choice
    // depends neither on the window's size nor on what the page shows now.
    m_env.measuring->clear();
    m_env.measuring->loadFile(m_env.topicPageFile ? m_env.topicPageFile() : QString());
    if (horizontalOverflow(*m_env.measuring) > kLandscapeOverflow)
        printer.setPageOrientation(QPageLayout::Landscape);
}

void TopicPrinting::print(QWidget* parent) {
    QPrinter& printer = this->printer();
    const OrientationKeeper keeper(printer);
    turnForTopic(printer);
    QTextBrowser* view = m_env.shown->activeViewer();
    if (!view) return;
    setPrintMargins(*view, kPrintMargins);
    // The job carries the topic's title, as the queue and its output file show it.
    printer.setDocName(jobTitle(m_env.shown->documentTitle()));
    if (!PrintDialog::execute(printer, parent)) return;
    const bool toQueue = printer.outputFormat() == QPrinter::NativeFormat;
    if (toQueue) {
        // A queue deleted while the dialog was open, or one that refuses
        // jobs, would take the job and drop it without a word.
        const QString name = printer.printerName();
        if (QPrinterInfo::printerInfo(name).isNull())
            throw library::Error(QStringLiteral("Printer selected is not valid"));
        if (const QString refusal = JobWatch::refusal(name); !refusal.isEmpty())
            throw library::Error(refusal);
    }
    const std::time_t sentAt = std::time(nullptr);
    const bool sent = printer.printRange() != QPrinter::AllPages
                          ? printPages(*view, printer, printer.fromPage(), printer.toPage())
                          : printPages(*view, printer, kAllPagesFirst, kAllPagesLast);
    if (toQueue && sent) follow(printer, sentAt);
}

void TopicPrinting::follow(const QPrinter& printer, std::time_t sentAt) {
    JobWatch::Report report{m_env.fail ? m_env.fail : m_env.inform, m_env.inform};
    new JobWatch(printer.printerName(), printer.docName(), sentAt, std::move(report), &m_jobs);
}

void TopicPrinting::preview(QWidget* owner) {
    bool abort = false;
    QTextBrowser* view = m_env.shown->activeViewer();
    if (!view) return;
    setPrintMargins(*view, kPrintMargins);
    if (!printerInstalled()) {
        if (m_env.inform) m_env.inform(QStringLiteral("没有可用的打印设备"));
        return;
    }
    QPrinter& printer = this->printer();
    const OrientationKeeper keeper(printer);
    turnForTopic(printer);
    PrintMargins margins = kPrintMargins;
    margins.left = kPreviewMarginLeft;
    setPrintMargins(*view, margins);
    const auto form =
        std::make_unique<TPreviewForm>(owner, abort, *view, printer, m_env.printCommand);
    if (!abort) form->exec();
}

}  // namespace print
