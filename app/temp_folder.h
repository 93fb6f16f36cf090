#pragma once

#include <QString>

namespace app {

// The temp folder: a private folder of the current user, so that no other
// user can put a link where the topic page file is written.
class TempFolder {
public:
    // Creates or checks "quillmere-<uid>" under the user's runtime folder,
    // or under the system's temporary folder when there is none usable.
    // Returns the path ending in '/'. Throws library::Error when the folder
    // cannot be made private (another owner, a link, not a folder).
    static QString create();

    // The same under baseFolder, expecting the folder to belong to userId.
    static QString createIn(const QString& baseFolder, uint userId);

    // The topic page file: the temp folder followed by "Temp.dll".
    static QString topicPageFile(const QString& tempFolder);

    static uint currentUserId();
};

}  // namespace app
