#pragma once

#include <QString>
#include <functional>

namespace app {

// The temp folder: a private folder of the current user, so that no other
// user can put a link where the topic page file is written.
class TempFolder {
public:
    // Hears why a folder was refused, before the run goes on without it.
    using Warning = std::function<void(const QString& text)>;

    // Creates or checks "quillmere-<uid>" under the user's runtime folder,
    // or under the system's temporary folder when there is none usable.
    // Returns the path ending in '/'. Throws library::Error when the folder
    // cannot be made private (another owner, a link, not a folder).
    static QString create();

    // The folder of create(); when that one is refused, warn hears why and
    // the run goes on in a fresh private folder beside it (createFresh).
    // Throws library::Error when no private folder can be made at all.
    static QString createOrFresh(const Warning& warn);

    // "quillmere-<uid>" under baseFolder, expecting it to belong to userId.
    // Throws library::Error when it cannot be made private.
    static QString createIn(const QString& baseFolder, uint userId);

    // A new folder "quillmere-<uid>-" and six random characters under
    // baseFolder, mode 0700, for this run only: it is removed when the
    // application ends. Throws library::Error when it cannot be made.
    static QString createFresh(const QString& baseFolder, uint userId);

    // Throws library::Error, as createIn() does, when the folder is no
    // longer private: it was removed and made again by someone else, or
    // replaced by a link. A folder that is gone passes: writing into it fails.
    static void checkStillPrivate(const QString& tempFolder);

    // The topic page file: the temp folder followed by "Temp.dll".
    static QString topicPageFile(const QString& tempFolder);

    static uint currentUserId();
};

}  // namespace app
