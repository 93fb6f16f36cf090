#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>

#include "library/file_descriptor.h"

namespace app {

// The temp folder: a private folder of the current user, where the topic
// page file is written, so that no other user can read the pages or put a
// link where they go. The folder is held open from the moment it is checked
// (owner, mode, a real folder and no link) and every page is written
// relative to what is held, never through its name again. Before each write
// the name is looked at once more: when someone else has taken it over, the
// refusal is reported and the run goes on in a fresh folder beside it.
class TempFolder {
public:
    // Hears why a folder was refused, before the run goes on without it.
    using Warning = std::function<void(const QString& text)>;

    // No folder: every page write fails.
    TempFolder() = default;

    // "quillmere-<uid>" under the user's runtime folder, or under the
    // system's temporary folder when there is none usable. When that one is
    // refused, warn hears why and the run goes on in a fresh private folder
    // beside it. Throws library::Error when no private folder can be made.
    static TempFolder forCurrentUser(const Warning& warn);

    // "quillmere-<uid>" under baseFolder, made or checked, expecting it to
    // belong to userId. Throws library::Error when it cannot be made private
    // (another owner, a link, not a folder).
    static TempFolder in(const QString& baseFolder, uint userId);

    // A new folder "quillmere-<uid>-" and six random characters under
    // baseFolder, mode 0700, for this run only: it is removed when the
    // application ends. Throws library::Error when it cannot be made.
    static TempFolder fresh(const QString& baseFolder, uint userId);

    // A folder made by someone the program trusts (a test's own), checked
    // as in() checks; a fresh folder, when it is taken over, goes beside it.
    static TempFolder at(const QString& folder, uint userId);

    // The path of in() for the runtime or temporary folder, ending in '/'.
    static QString create();

    // The folder's path ending in '/'; empty when there is none.
    const QString& path() const { return m_path; }
    // The topic page file in it; empty when there is no folder.
    QString topicPageFile() const;
    // The topic page file in `folder`: the folder followed by "Temp.dll".
    static QString topicPageFile(const QString& folder);

    // Hears the refusal of a folder taken over while the run goes on.
    void setWarning(Warning warn) { m_warn = std::move(warn); }

    // Writes `page` as the topic page file, replacing the last one as a
    // whole. The folder is looked at again first: taken over, it is refused
    // (reported through the warning) and a fresh one takes its place; gone,
    // the write fails. Throws library::Error "Cannot create file " and the
    // path when the page cannot be written.
    void writePage(QByteArrayView page);

    // Runs between the look at the folder and the write; tests change the
    // folder there.
    void setBeforeWriteForTest(std::function<void()> step) { m_beforeWrite = std::move(step); }

    static uint currentUserId();

private:
    TempFolder(QString path, library::FileDescriptor folder, QString baseFolder, uint userId);

    // Whether the name still leads to the folder held, or to one of ours
    // made again (which is then held instead); throws when it leads to
    // something else that may not be written to.
    void checkStillPrivate();

    QString m_path;
    library::FileDescriptor m_folder;
    QString m_base;  // where a fresh folder goes
    uint m_userId = 0;
    Warning m_warn;
    std::function<void()> m_beforeWrite;
};

}  // namespace app
