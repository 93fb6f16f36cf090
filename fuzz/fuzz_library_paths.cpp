// The library path resolver: whatever the relative path, a path it returns
// lies inside the program folder, holds no NUL, and names an entry that is
// there.
//
// Input: the relative path (GBK bytes).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "library/library_names.h"
#include "library/library_paths.h"

using namespace library;

namespace {

// A small library with names of both spellings, and a folder beside it that
// no path may reach.
const QByteArray& programFolder() {
    static const QByteArray folder = [] {
        const QString root = fuzz::scratchFolder();
        const QString program = root + QStringLiteral("/program");
        for (const char* dir : {"Web", "web/styles", "images", "Images"})
            QDir().mkpath(program + QLatin1Char('/') + QString::fromLatin1(dir));
        QDir().mkpath(program + QStringLiteral("/") +
                      QString::fromUtf8("\xE5\x85\x89\xE7\x9B\x98SJK"));
        QDir().mkpath(root + QStringLiteral("/outside"));
        fuzz::writeFile(root + QStringLiteral("/outside/secret.txt"), "no");
        fuzz::writeFile(program + QStringLiteral("/web/styles/article.css"), "p {}");
        fuzz::writeFile(program + QStringLiteral("/readme.txt"), "yes");
        QFile gbkName(QFile::decodeName(QFile::encodeName(program) + '/' + names::kContentsFile));
        gbkName.open(QIODevice::WriteOnly);
        return QFile::encodeName(QFileInfo(program).canonicalFilePath()) + '/';
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray relative(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray& folder = programFolder();
    const std::optional<QByteArray> resolved = LibraryPath(folder, relative).resolve();
    if (!resolved) return 0;
    fuzz::check(!resolved->contains('\0'), "a resolved path holds no NUL", relative.toHex());
    fuzz::check(resolved->startsWith(folder) || *resolved + '/' == folder,
                "a resolved path starts with the program folder", relative.toHex());
    char* real = ::realpath(resolved->constData(), nullptr);
    fuzz::check(real != nullptr, "a resolved path exists", relative.toHex());
    const QByteArray canonical(real);
    std::free(real);
    fuzz::check(canonical + '/' == folder || canonical.startsWith(folder),
                "a resolved path stays inside the program folder",
                relative.toHex() + ' ' + canonical);
    return 0;
}
