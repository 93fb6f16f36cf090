#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QUrl>
#include <optional>

#include "library/library_paths.h"
#include "tools/mklib/check_finding.h"
#include "tools/mklib/page_links.h"

namespace mklib {

// The pages of a library as the viewer shows them: text that is not valid
// GBK, and the pictures, style sheets and links that the viewer would find
// no file for, or a file outside the library. A topic page is shown from the
// reader's temporary folder after link rewriting; a page under Web from its
// own folder.
class PageCheck {
public:
    // What one page holds; scanning keeps nothing of the check's, so pages
    // may be scanned on several threads at once.
    struct Scan {
        std::optional<CheckFinding> notGbk;  // its file, line and record left to the caller
        QList<PageLinks::Item> items;
    };

    explicit PageCheck(const library::LibraryPaths& paths);

    Scan scanTopic(QByteArrayView page) const;
    static Scan scanWebPage(const QByteArray& bytes);

    // Adds the findings of a scanned page's items; `pageFolder` is the folder
    // the page is shown from (native, ending in '/'), topicFolder() for a
    // topic page.
    void resolve(const Scan& scan, const QByteArray& pageFolder, const QString& file, int record,
                 QList<CheckFinding>& findings);

    // Stands for the reader's temporary folder: no file of the library is there.
    const QByteArray& topicFolder() const { return m_topicFolder; }

private:
    static std::optional<CheckFinding> gbkFinding(QByteArrayView bytes);
    // The native path of a file the address finds, looked up once per folder.
    std::optional<QByteArray> locate(const QUrl& url, const QString& address,
                                     const QByteArray& pageFolder);

    library::LibraryPaths m_paths;
    QByteArray m_folderInsert;
    QString m_insertText;
    QByteArray m_topicFolder;
    QByteArray m_canonicalLibrary;
    QHash<QByteArray, std::optional<QByteArray>> m_located;
};

}  // namespace mklib
