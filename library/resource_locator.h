#pragma once

#include <QByteArray>
#include <QUrl>
#include <optional>

namespace library {

// Finds the file that an address of a shown page stands for, through the
// library resolver: what the viewer reads for a picture, a style sheet or a
// followed link. Qt Core only, so that a check of a library finds each
// page's files exactly as the viewer does.
class ResourceLocator {
public:
    // `pageFolder` and `programFolder`: native bytes, ending in '/'; either
    // may be empty. Relative addresses count from the page folder; '\'
    // separates like '/'. The deepest of the two folders that the address
    // lies in is taken as it is spelt, the rest component by component.
    // Returns the native path of a regular file, or nothing when the
    // address is no local file or no regular file is there.
    static std::optional<QByteArray> locate(const QUrl& url, const QByteArray& pageFolder,
                                            const QByteArray& programFolder);

    // The address a page's relative addresses are taken from.
    static QUrl baseUrl(const QByteArray& pageFolder);
};

}  // namespace library
