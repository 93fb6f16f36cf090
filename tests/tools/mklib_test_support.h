#pragma once

// Helpers of the library builder's tests: source trees written in code, and
// a built library read back through the reader's own query layer.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include "library/library_names.h"
#include "library/library_paths.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"
#include "settings/product_settings.h"
#include "tools/mklib/library_check.h"

namespace mklib_test {

using Files = QMap<QString, QByteArray>;

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

inline QByteArray gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    Q_ASSERT(!encoder.hasError());
    return bytes;
}
inline QByteArray gbk(const char* utf8) { return gbk(u(utf8)); }

// A library name (GBK bytes) as a file name.
inline QString fromGbk(const char* bytes) {
    QStringDecoder decoder("GBK");
    return decoder.decode(QByteArrayView(bytes));
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeTree(const QString& root, const Files& files) {
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.value().isNull()) continue;  // a null value leaves the file out
        const QString path = root + QLatin1Char('/') + it.key();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
}

// Every file and folder below `root` with its bytes: what "untouched" means.
inline Files snapshot(const QString& root) {
    Files files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        files.insert(relative,
                     it.fileInfo().isDir() ? QByteArrayLiteral("<dir>") : readBytes(path));
    }
    return files;
}

inline QString joined(const QStringList& list) { return list.join(QLatin1Char('\n')); }

struct Row {
    QByteArray title, filepath, file, memo;
    bool operator==(const Row&) const = default;
};

inline char* toString(const Row& row) {
    return QTest::toString(QByteArray(row.title + " | " + row.filepath + " | " + row.file.left(60) +
                                      " | " + row.memo.left(60)));
}

inline QByteArray tablePassword() { return settings::ProductSettings::instance().tablePassword(); }

// The records of a built library as the reader's query layer returns them.
inline QList<Row> readRows(const QString& libraryFolder, const library::Statement& statement) {
    library::TableSession session;
    session.addPassword(tablePassword());
    library::Query query(session);
    query.setDatabaseName(library::LibraryPaths(QFile::encodeName(libraryFolder))
                              .path(library::names::kDatabaseFolder));
    query.setStatement(statement);
    query.open();
    QList<Row> rows;
    for (query.first(); !query.eof(); query.next())
        rows.append({query.fieldByName("title"), query.fieldByName("FILEPATH"),
                     query.fieldByName("file"), query.fieldByName("Memo")});
    return rows;
}

// A small good book: two chapters that share the title of their first topic.
inline Files goodBook() {
    return {
        {QStringLiteral("contents.txt"),
         QByteArray("1-基础 知识篇\n\t第一章 数组\n\t\t概述\n\t第二章 链表\n\t\t概述\n")},
        {QStringLiteral("topics/ch1.htm"), QByteArray("title: 第一章 数组\n\n<p>数组章</p>\n")},
        {QStringLiteral("topics/ch1/overview.htm"),
         QByteArray("title: 概述\npath: 1-基础 知识篇\\第一章 数组\\概述\n\n<p>数组概述</p>\n")},
        {QStringLiteral("topics/ch2.htm"), QByteArray("title: 第二章 链表\n\n<p>链表章</p>\n")},
        {QStringLiteral("topics/ch2/overview.htm"),
         QByteArray("title: 概述\npath: 1-基础 知识篇\\第二章 链表\\概述\n\n<p>链表概述</p>\n")},
        {QStringLiteral("web/软件介绍.htm"), QByteArray("<p>介绍</p>\n")},
    };
}

// The small book with the pages the reader opens by name: a library the
// check finds nothing in.
inline Files bookWithItsPages() {
    Files book = goodBook();
    for (const char* name : {"错误提示", "Varnholt介绍", "基础篇"})
        book.insert(u("web/%1.htm").arg(u(name)), QByteArray("<p>页</p>\n"));
    return book;
}

inline QList<Row> allRows(const QString& libraryFolder) {
    return readRows(libraryFolder, library::Statement::titleLike(QByteArrayLiteral("%")));
}

// Checks a built library as the reader would open it: nothing to find.
inline void expectCleanCheck(const QString& libraryFolder) {
    const mklib::CheckResult result = mklib::LibraryCheck::run(libraryFolder);
    QStringList found;
    for (const mklib::CheckFinding& finding : result.findings) found.append(finding.message());
    QVERIFY2(result.exitCode() == 0, qPrintable(found.join(QLatin1Char('\n')) + result.unreadable));
}

}  // namespace mklib_test
