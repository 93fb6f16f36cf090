#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace library {

// What tells one version of a file from the next without reading it: the
// file (device and inode), its size, and the times of its last change of
// content and of its last change of any kind. A file rewritten in place
// changes its times or size; one renamed over the old is another file, and
// its own change time moves with the rename.
class FileStamp {
public:
    // The stamp of no file.
    FileStamp() = default;

    // The file at the native path as it is now, links followed; the stamp
    // of no file when the path is empty or names nothing.
    static FileStamp of(const QByteArray& nativePath);

    bool exists() const { return m_exists; }
    // A regular file: no folder, device or pipe.
    bool isRegularFile() const { return m_regular; }

    bool operator==(const FileStamp&) const = default;

private:
    bool m_exists = false;
    bool m_regular = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = 0;
    qint64 m_modifiedSeconds = 0;
    qint64 m_modifiedNanoseconds = 0;
    qint64 m_changedSeconds = 0;
    qint64 m_changedNanoseconds = 0;
};

}  // namespace library
