#pragma once

// Shared set-up of the main-window tests: a copy of the built sample library
// in a folder of the test's own (so a test may remove a file from it), a
// private temp folder, and message boxes captured instead of shown.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/message_box.h"
#include "app/tmain.h"
#include "app/window_look.h"
#include "library/gbk.h"
#include "library/library_names.h"
#include "library/paradox_writer.h"
#include "library/query.h"
#include "library/statement.h"
#include "library/table_session.h"
#include "settings/product_settings.h"

namespace fixture {

// A file's bytes (the topic page file, a library page), empty when unreadable.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ShownMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

// Captures every message box; the answer to a warning is set beforehand.
class MessageCapture {
public:
    MessageCapture() {
        app::MessageBox::setPresenter([this](QWidget*, const QString& title, const QString& text,
                                             QMessageBox::Icon icon, QMessageBox::StandardButtons) {
            messages.append({title, text, icon});
            return answer;
        });
    }
    ~MessageCapture() { app::MessageBox::setPresenter({}); }
    QStringList texts() const {
        QStringList out;
        for (const auto& m : messages) out << m.text;
        return out;
    }
    QList<ShownMessage> messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

inline void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else {
            QFile::copy(source, target);
        }
    }
}

// A program folder holding a copy of the sample library (no executables).
class Library {
public:
    Library() {
        const QDir built(QStringLiteral(QM_SAMPLE_LIBRARY));
        for (const QFileInfo& entry :
             built.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (entry.isExecutable() && entry.isFile()) continue;
            if (entry.isDir()) {
                copyTree(entry.filePath(), folder.path() + QLatin1Char('/') + entry.fileName());
            } else {
                QFile::copy(entry.filePath(), folder.path() + QLatin1Char('/') + entry.fileName());
            }
        }
    }
    QString path() const { return folder.path() + QLatin1Char('/'); }
    QString file(const QString& relative) const { return path() + relative; }
    bool remove(const QString& relative) const {
        QFileInfo info(file(relative));
        if (info.isDir()) return QDir(info.filePath()).removeRecursively();
        return QFile::remove(info.filePath());
    }

private:
    QTemporaryDir folder;
};

inline QString libraryFile(const Library& library, const char* gbkRelative) {
    return library.path() +
           library::Gbk::fromGbk(gbkRelative).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Replaces the library's content table with these records (title, filepath,
// file, memo), encrypted with the product's password.
inline void writeTable(const Library& library, const QList<QList<QByteArray>>& records) {
    library::ParadoxWriteOptions options;
    options.password = settings::ProductSettings::instance().tablePassword();
    options.tableName = "TOC1.DB";
    const QString folder = libraryFile(library, library::names::kDatabaseFolder);
    QFile::remove(folder + QStringLiteral("/TOC1.MB"));
    library::writeParadoxTable(folder + QStringLiteral("/TOC1.DB"),
                               {{"Title", library::ParadoxType::Alpha, 255},
                                {"filepath", library::ParadoxType::Alpha, 255},
                                {"file", library::ParadoxType::Memo, 60},
                                {"memo", library::ParadoxType::Memo, 60}},
                               records, options);
}

// The records of a title (filepath, file), read straight from the library's
// table rather than through the window.
inline QList<std::pair<QByteArray, QByteArray>> recordsOf(const Library& library,
                                                          const QByteArray& title) {
    library::TableSession session;
    session.addPassword(settings::ProductSettings::instance().tablePassword());
    library::Query query(session);
    query.setDatabaseName(library::LibraryPaths(QFile::encodeName(library.path()))
                              .path(library::names::kDatabaseFolder));
    query.setStatement(library::Statement::titleEquals(title));
    query.open();
    QList<std::pair<QByteArray, QByteArray>> out;
    for (query.first(); !query.eof(); query.next())
        out.append({query.fieldByName("filepath"), query.fieldByName("file")});
    return out;
}

struct Window {
    explicit Window(const Library& library, int screenWidth = 1024) : width(screenWidth) {
        app::TMain::Environment env{library::LibraryPaths(QFile::encodeName(library.path())),
                                    [this] { return temp.path() + QLatin1Char('/'); },
                                    [this] { return width; }};
        main = std::make_unique<app::TMain>(std::move(env));
    }
    QTemporaryDir temp;
    int width;
    std::unique_ptr<app::TMain> main;
};

}  // namespace fixture
