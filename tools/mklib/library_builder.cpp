/*
 * Builds a library in a fixed order: check that the two folders do not get in each other's way,
 * load the whole book, write everything into the staging folder, commit. When loading returns
 * nothing, no staging folder is set up. A library::Error thrown on the way skips the remaining
 * steps and becomes an entry in the diagnostics, which fill the result's error and warning lists.
 */
#include "tools/mklib/library_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "library/error.h"
#include "library/library_names.h"
#include "settings/product_settings.h"
#include "tools/mklib/book_source.h"
#include "tools/mklib/diagnostics.h"
#include "tools/mklib/gbk_codec.h"
#include "tools/mklib/staged_library.h"
#include "tools/mklib/table_output.h"

namespace mklib {

namespace {

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // flush() belongs to the test: write() may only fill the buffer, and a full disk then shows
    // when the buffer is emptied.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush())
        throw library::Error(QStringLiteral("cannot write %1 (%2)")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
}

void copyFile(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::copy() does not overwrite, so a second file with the same target path ends the build
    // with an error.
    if (!QFile::copy(from, to))
        throw library::Error(
            QStringLiteral("cannot copy %1 to %2")
                .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
}

// The canonical form of a folder that may not exist yet: its deepest
// existing ancestor resolved, the rest as given.
QString plannedCanonical(const QString& folder) {
    QString rest;
    QFileInfo info(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    // With /out existing and /out/a/b planned, `rest` grows to "/b" and then "/a/b", and is put
    // behind the canonical form of /out. A root that does not exist is its own parent; the empty
    // result ends the loop there.
    while (!info.exists()) {
        rest = QLatin1Char('/') + info.fileName() + rest;
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath()) return {};
        info = QFileInfo(parent);
    }
    return QDir::cleanPath(info.canonicalFilePath() + rest);
}

bool isInside(const QString& path, const QString& folder) {
    // The separator keeps /book2 from counting as inside /book. A path is not inside itself, so
    // callers test for equality as well.
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// A library entry replaced in the output folder must not hold the source:
// the build would delete the book it is reading. Nor may the output lie in
// the source: the next build would take the library into the book.
void checkFolders(const QString& source, const QString& output) {
    const QString src = QFileInfo(source).canonicalFilePath();
    const QString out = plannedCanonical(output);
    // A source that does not exist has no canonical path, so there is nothing to compare.
    if (src.isEmpty() || out.isEmpty()) return;
    if (src == out)
        throw library::Error(QStringLiteral("the output folder must not be the source folder"));
    if (isInside(out, src))
        throw library::Error(
            QStringLiteral("the output folder %1 lies inside the source folder %2, so later builds "
                           "would copy the library into itself; choose an output folder outside "
                           "the source")
                .arg(QDir::toNativeSeparators(output), QDir::toNativeSeparators(source)));
    if (!QFileInfo(out).isDir()) return;
    const QStringList names =
        QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Case is ignored, so an existing folder "WEB" counts as the entry "Web".
    for (const QString& entry : LibraryBuilder::libraryEntries())
        for (const QString& name : names)
            if (name.compare(entry, Qt::CaseInsensitive) == 0) {
                // The entry may be a link; its target is what gets compared with the source, which
                // is canonical too.
                const QString replaced = QFileInfo(QDir(out).filePath(name)).canonicalFilePath();
                if (src == replaced || isInside(src, replaced))
                    throw library::Error(
                        QStringLiteral("the source folder lies inside %1 of the output folder, "
                                       "which the build replaces")
                            .arg(name));
            }
}

}  // namespace

// checkFolders() and the commit both work from this list, so a new top-level entry has to be added
// here for either to know of it.
QStringList LibraryBuilder::libraryEntries() {
    return {
        GbkCodec::decode(library::names::kContentsFile),
        GbkCodec::decode(library::names::kDatabaseFolder),
        QStringLiteral("Web"),
        GbkCodec::decode(library::names::kImagesFolder),
        GbkCodec::decode(library::names::kHelpFile),
    };
}

BuildResult LibraryBuilder::build(const QString& sourceFolder, const QString& outputFolder) {
    return build(sourceFolder, outputFolder, settings::ProductSettings::instance().tablePassword());
}

BuildResult LibraryBuilder::build(const QString& sourceFolder, const QString& outputFolder,
                                  const QByteArray& password) {
    Diagnostics diagnostics;
    BuildResult result;
    try {
        checkFolders(sourceFolder, outputFolder);
        if (const std::optional<BookSource> book = BookSource::load(sourceFolder, diagnostics)) {
            StagedLibrary staged(outputFolder, diagnostics);
            const QDir root(staged.folder());
            writeFile(root.filePath(GbkCodec::decode(library::names::kContentsFile)),
                      book->contentsFile());
            const QString database =
                root.filePath(GbkCodec::decode(library::names::kDatabaseFolder));
            QDir().mkpath(database);
            // The records go in with the password as given; the folder is made just before, as the
            // table is written into it.
            TableOutput::write(database, book->records(), password);
            // The reader's paths point into these folders even when the
            // source has nothing for them.
            QDir().mkpath(root.filePath(QStringLiteral("Web")));
            QDir().mkpath(root.filePath(GbkCodec::decode(library::names::kImagesFolder)));
            // An entry with `copyFrom` is a file still on disk and is copied; any other carries
            // its bytes in `data`. Paths are relative to the staging folder.
            for (const LibraryFile& file : book->files()) {
                const QString target = root.filePath(file.path);
                if (file.copyFrom.isEmpty())
                    writeFile(target, file.data);
                else
                    copyFile(file.copyFrom, target);
            }
            // Last, because a failed write or copy above throws and so never reaches the commit.
            staged.commit(libraryEntries());
            result.succeeded = true;
            result.topics = int(book->records().size());
        }
    } catch (const library::Error& error) {
        diagnostics.error(QString(), error.text());
    }
    // The staged library was given the diagnostics too; an error noted there without a throw still
    // makes the build a failure.
    result.succeeded = result.succeeded && !diagnostics.hasErrors();
    result.errors = diagnostics.errors();
    result.warnings = diagnostics.warnings();
    return result;
}

}  // namespace mklib
