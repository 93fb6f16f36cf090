/*
 * Finds in a page's bytes the text that is not valid GBK and the addresses that lead to no file,
 * onto the network or out of the library. The work has two steps: scanTopic or scanWebPage turns
 * the bytes into a Scan without changing the object, then resolve looks up the addresses of that
 * Scan and appends the findings. Resolving fills the cache m_located, so unlike the scans its
 * calls must run one at a time.
 */
#include "tools/mklib/page_check.h"

#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include "library/gbk.h"
#include "library/link_rewriter.h"
#include "library/page_source.h"
#include "library/resource_locator.h"
#include "tools/mklib/gbk_check.h"

namespace mklib {

namespace {

using library::PageSource;

// realpath follows symbolic links and allocates its result, which is copied before it is freed. It
// fails for a path that does not exist, hence the optional.
std::optional<QByteArray> canonical(const QByteArray& path) {
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved) return std::nullopt;
    QByteArray result(resolved);
    ::free(resolved);
    return result;
}

// The slash is added before the prefix test so that /books/lib does not take in /books/lib2/a.htm.
bool isWithin(const QByteArray& path, const QByteArray& folder) {
    return path == folder || path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

// Whether the page says it is written in a character set other than GBK.
bool declaresOtherCharset(QByteArrayView bytes) {
    if (QStringConverter::encodingForData(bytes)) return true;
    const QByteArray declared = PageSource::declaredCharset(bytes);
    return !declared.isEmpty() && QLatin1String(PageSource::decoderForCharset(declared).name()) !=
                                      QLatin1String("GB18030");
}

// notGbk comes from the caller because a topic page's links are rewritten before this step, while
// its finding must refer to the bytes as they were before that.
PageCheck::Scan scanText(const QByteArray& bytes, std::optional<CheckFinding> notGbk) {
    QStringDecoder decoder = PageSource::decoderForPage(bytes);
    return {std::move(notGbk), PageLinks::of(decoder(bytes))};
}

}  // namespace

// The inserted text is kept both as GBK bytes, for rewriting, and decoded, for recognising
// rewritten addresses in decoded text. The library folder is made canonical once because resolve
// compares it with canonical file paths; if a symbolic link were followed in only one of the two,
// files inside would seem to lie outside.
PageCheck::PageCheck(const library::LibraryPaths& paths)
    : m_paths(paths),
      m_folderInsert(library::LinkRewriter::folderInsert(paths.programFolderText())),
      m_insertText(library::Gbk::fromGbk(m_folderInsert)),
      m_topicFolder(QFile::encodeName(QDir::tempPath()) + "/.quillmere-check-no-such-folder/"),
      m_canonicalLibrary(canonical(paths.programFolder()).value_or(paths.programFolder())) {}

std::optional<CheckFinding> PageCheck::gbkFinding(QByteArrayView bytes) {
    if (declaresOtherCharset(bytes)) return std::nullopt;
    const qsizetype at = GbkCheck::firstInvalid(bytes);
    if (at < 0) return std::nullopt;
    // The first invalid byte is described by itself, so it is taken off the count: with 3 invalid
    // bytes the text ends in "and 2 more bytes after it".
    const qsizetype more = GbkCheck::invalidCount(bytes) - 1;
    QString text = GbkCheck::invalidByteText(bytes, at);
    if (more > 0) text += QStringLiteral(", and %1 more bytes after it").arg(more);
    return CheckFinding{CheckFinding::Kind::NotGbk, {}, 0, 0, at, text};
}

PageCheck::Scan PageCheck::scanTopic(QByteArrayView page) const {
    // The topic page file ends at a NUL.
    const qsizetype nul = page.indexOf('\0');
    const QByteArray text = (nul < 0 ? page : page.first(nul)).toByteArray();
    std::optional<CheckFinding> notGbk = gbkFinding(text);
    return scanText(library::LinkRewriter::rewriteLinks(text, m_folderInsert), std::move(notGbk));
}

PageCheck::Scan PageCheck::scanWebPage(const QByteArray& bytes) {
    return scanText(bytes, gbkFinding(bytes));
}

std::optional<QByteArray> PageCheck::locate(const QUrl& url, const QString& address,
                                            const QByteArray& pageFolder) {
    // A path cannot contain a NUL, so it separates folder and address without ambiguity. The
    // folder belongs in the key because the same relative address can name different files from
    // different folders.
    const QByteArray key = pageFolder + '\0' + address.toUtf8();
    if (const auto it = m_located.constFind(key); it != m_located.constEnd()) return *it;
    std::optional<QByteArray> path =
        library::ResourceLocator::locate(url, pageFolder, m_paths.programFolder());
    // A failed lookup is stored too, as nullopt, so a repeated broken address is not searched for
    // again.
    m_located.insert(key, path);
    return path;
}

void PageCheck::resolve(const Scan& scan, const QByteArray& pageFolder, const QString& file,
                        int record, QList<CheckFinding>& findings) {
    for (const PageLinks::Item& item : scan.items) {
        const QUrl url(item.address);
        const QString scheme = url.scheme().toLower();
        const bool rewritten = item.address.startsWith(m_insertText);
        const QString shown =
            QStringLiteral("\u201C%1\u201D")
                .arg(rewritten ? item.address.mid(m_insertText.size()) : item.address);
        const QString what = PageLinks::kindText(item.kind) + QLatin1Char(' ') + shown;
        auto add = [&](CheckFinding::Kind kind, const QString& text) {
            findings.append({kind, file, item.line, record, -1, text});
        };
        // A data address carries its content in itself, so there is no file to look for.
        if (scheme == QLatin1String("data")) continue;
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        if (item.kind == PageLinks::Kind::Link) {
            if (web || scheme == QLatin1String("mailto")) continue;
            if (!scheme.isEmpty() && scheme != QLatin1String("file")) {
                add(CheckFinding::Kind::LinkToNoFile,
                    QStringLiteral("the %1 is no address the reader follows").arg(what));
                continue;
            }
            if (url.path().isEmpty()) continue;  // a place in the page itself
        } else if (web) {
            add(CheckFinding::Kind::LinkLeaves,
                QStringLiteral("the %1 is on the network, which the reader never reads from")
                    .arg(what));
            continue;
        } else if (!scheme.isEmpty() && scheme != QLatin1String("file")) {
            add(CheckFinding::Kind::LinkToNoFile,
                QStringLiteral("the %1 is no address the reader reads").arg(what));
            continue;
        }
        const std::optional<QByteArray> path = locate(url, item.address, pageFolder);
        if (!path) {
            QString text = QStringLiteral("the %1 finds no file").arg(what);
            if (pageFolder == m_topicFolder && !rewritten && url.isRelative())
                text += QStringLiteral(
                    " (a topic page is shown from the reader's temporary folder, and the reader "
                    "points only href=\"web/styles/article.css\" and src=\"images...\", "
                    "src=\"./images...\" or src=\".\\images...\" into the library)");
            add(CheckFinding::Kind::LinkToNoFile, text);
            continue;
        }
        // Compared after following symbolic links, so that a link inside the library pointing
        // elsewhere is reported. If that fails, the path found is compared as it is.
        const QByteArray real = canonical(*path).value_or(*path);
        if (!isWithin(real, m_canonicalLibrary))
            add(CheckFinding::Kind::LinkLeaves, QStringLiteral("the %1 leads out of the library, "
                                                               "to %2")
                                                    .arg(what, QFile::decodeName(real)));
    }
}

}  // namespace mklib
