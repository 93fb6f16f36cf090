#pragma once

// The reference of the window benchmarks: what a bare program does to show a
// page file in a QTextBrowser, with the page's style sheet inlined or left
// out, and the painting of what waits to be painted.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QTextBrowser>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

// Paints whatever waits to be painted, as the event loop does next.
inline void paintPending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

// Reads the page file and sets it as the browser's text. With `withSheet`
// the style sheet its first link names (read as a file) takes the link's
// place, as the reader inlines it; without, the link is dropped and the page
// shows raw. `root` is the program folder: the reader's page links the sheet
// by an absolute path there, the book spelling the folder "web", the disk
// "Web".
inline void showBare(QTextBrowser& bare, const QString& page, const QString& root,
                     bool withSheet = true) {
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly)) std::exit(1);
    QStringDecoder decoder("GB18030");
    QString html = decoder(file.readAll());
    const qsizetype href = html.indexOf(QLatin1String("href=\""));
    const qsizetype end = href < 0 ? -1 : html.indexOf(u'"', href + 6);
    if (end < 0) {
        std::fprintf(stderr, "the bare browser found no style sheet in %s\n", qPrintable(page));
        std::exit(1);
    }
    const qsizetype tagStart = html.lastIndexOf(u'<', href);
    const qsizetype tagEnd = html.indexOf(u'>', end);
    if (!withSheet) {
        html.remove(tagStart, tagEnd + 1 - tagStart);
        bare.setHtml(html);
        return;
    }
    const QString link = html.mid(href + 6, end - href - 6);
    QFile sheet(link.startsWith(root) ? root + QStringLiteral("/Web") + link.mid(root.size() + 4)
                                      : link);
    if (!sheet.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "the bare browser cannot read the style sheet %s\n", qPrintable(link));
        std::exit(1);
    }
    const QByteArray bytes = sheet.readAll();
    // A sheet says when it is not in the page's character set.
    QStringDecoder sheetDecoder(bytes.startsWith("@charset \"utf-8\"") ? "UTF-8" : "GB18030");
    html.replace(tagStart, tagEnd + 1 - tagStart,
                 QStringLiteral("<style>") + sheetDecoder(bytes) + QStringLiteral("</style>"));
    bare.setHtml(html);
}

}  // namespace bench
