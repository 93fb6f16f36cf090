#pragma once

// The PDF print queue the test command sets up, and what lands in its output
// folder: a job's PDF file, its page size and text as poppler reads them.

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace fixture {

inline const QString kQueue = QStringLiteral("QuillmerePDF");

inline bool queueInstalled() { return QPrinterInfo::printerInfo(kQueue).printerName() == kQueue; }

inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A word no other test run prints: runs side by side share the queue's folder.
inline QString ownWord(const QString& base) {
    return base + QString::number(QCoreApplication::applicationPid());
}

inline bool succeeds(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A PDF queue of the test's own, made as the test command makes its queue,
// and removed with its jobs when the test ends. Not made when the print
// system does not let this user add queues. Its name ends in the process's
// id: test runs side by side on one machine share its print system.
class OwnQueue {
public:
    explicit OwnQueue(const QString& base) : m_name(ownWord(base + QLatin1Char('_'))) {
        m_made =
            succeeds(QStringLiteral("lpadmin"),
                     {QStringLiteral("-p"), m_name, QStringLiteral("-v"),
                      QStringLiteral("cups-pdf:/"), QStringLiteral("-m"),
                      QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"), QStringLiteral("-o"),
                      QStringLiteral("printer-is-shared=false"), QStringLiteral("-E")}) &&
            QPrinterInfo::printerInfo(m_name).printerName() == m_name;
    }
    ~OwnQueue() { remove(); }
    OwnQueue(const OwnQueue&) = delete;
    OwnQueue& operator=(const OwnQueue&) = delete;

    bool made() const { return m_made; }
    const QString& name() const { return m_name; }
    // cupsreject, cupsdisable, cupsaccept or cupsenable on the queue.
    bool set(const QString& command, const QString& reason = {}) const {
        return reason.isEmpty() ? succeeds(command, {m_name})
                                : succeeds(command, {QStringLiteral("-r"), reason, m_name});
    }
    // The ids of the queue's jobs: "not-completed", "completed" or "all".
    QList<int> jobs(const QString& which = QStringLiteral("all")) const {
        QList<int> ids;
        const QString listing = run(QStringLiteral("lpstat"),
                                    {QStringLiteral("-W"), which, QStringLiteral("-o"), m_name});
        const QRegularExpression line(
            QStringLiteral("^%1-(\\d+)\\s").arg(QRegularExpression::escape(m_name)),
            QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(listing); it.hasNext();)
            ids << it.next().captured(1).toInt();
        return ids;
    }
    void remove() {
        if (!m_made) return;
        run(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("-x"), m_name});
        run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), m_name});
        m_made = false;
    }

private:
    QString m_name;
    bool m_made = false;
};

// The folder cups-pdf writes to: told by the test command, or read from its
// configuration ("Out ${HOME}/PDF" by default).
inline QString queueOutputFolder() {
    const QString told = qEnvironmentVariable("QM_CUPS_PDF_OUT");
    if (!told.isEmpty()) return told;
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    QString out = QDir::homePath() + QStringLiteral("/PDF");
    if (conf.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : conf.readAll().split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.startsWith("Out ") || trimmed.startsWith("Out\t"))
                out = QString::fromUtf8(trimmed.mid(4).trimmed());
        }
    }
    out.replace(QStringLiteral("${HOME}"), QDir::homePath());
    return out;
}

inline QString pdfText(const QString& file);

// The PDF of the first job that ended after since and holds the text, once
// the queue is idle. Other jobs may share the queue and its output folder.
inline QString waitForJobOutput(const QDateTime& since, const QString& holding,
                                int timeoutMs = 90000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        const bool idle =
            run(QStringLiteral("lpstat"), {QStringLiteral("-o"), kQueue}).trimmed().isEmpty();
        if (idle) {
            const QFileInfoList files =
                QDir(queueOutputFolder())
                    .entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
            for (const QFileInfo& file : files)
                if (file.lastModified() >= since.addSecs(-1) &&
                    pdfText(file.filePath()).contains(holding))
                    return file.filePath();
        }
        QTest::qWait(200);
    }
    return {};
}

struct PdfPage {
    int pages = 0;
    double width = 0;  // points
    double height = 0;
};

inline PdfPage pdfInfo(const QString& file) {
    const QString text = run(QStringLiteral("pdfinfo"), {file});
    PdfPage info;
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    if (pages.hasMatch()) info.pages = pages.captured(1).toInt();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(text);
    if (size.hasMatch()) {
        info.width = size.captured(1).toDouble();
        info.height = size.captured(2).toDouble();
    }
    return info;
}

inline QString pdfText(const QString& file) {
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// The PDF's pages drawn in grey at that many dots per inch, as poppler draws them.
inline QList<QImage> pdfPages(const QString& file, int dpi) {
    QTemporaryDir out;
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), file,
         out.filePath(QStringLiteral("page"))});
    QList<QImage> pages;
    // pdftoppm numbers the pages with as many digits as the last one needs.
    QStringList names = QDir(out.path()).entryList({QStringLiteral("page-*.pgm")}, QDir::Files);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const QString& name : names) pages << QImage(out.filePath(name));
    return pages;
}

// The lowest row holding ink (darker than light grey); -1 on a blank page.
inline int lowestInk(const QImage& page) {
    for (int y = page.height() - 1; y >= 0; --y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200) return y;
    return -1;
}

struct PdfWord {
    QString text;
    QRectF box;  // points from the sheet's top-left corner
};

// The words of the first page with their boxes.
inline QList<PdfWord> pdfWords(const QString& file) {
    const QString html =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), file, QStringLiteral("-")});
    QList<PdfWord> words;
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

inline PdfWord pdfWord(const QString& file, const QString& text) {
    for (const PdfWord& w : pdfWords(file))
        if (w.text == text) return w;
    return {};
}

}  // namespace fixture
