#pragma once

// The PDF print queue the test command sets up, and what lands in its output
// folder: a job's PDF file, its page size and text as poppler reads them.

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace fixture {

inline const QString kQueue = QStringLiteral("QuillmerePDF");

inline bool queueInstalled() { return QPrinterInfo::printerInfo(kQueue).printerName() == kQueue; }

inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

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
