/*
 * Condenses one stat call into a value that can be compared with a later one.
 */
#include "library/file_stamp.h"

#include <sys/stat.h>

namespace library {

FileStamp FileStamp::of(const QByteArray& nativePath) {
    FileStamp stamp;
    struct stat info {};
    // Every stat failure, a denied folder included, gives the same stamp as a missing file.
    if (nativePath.isEmpty() || ::stat(nativePath.constData(), &info) != 0) return stamp;
    stamp.m_exists = true;
    stamp.m_regular = S_ISREG(info.st_mode);
    stamp.m_device = quint64(info.st_dev);
    stamp.m_inode = quint64(info.st_ino);
    stamp.m_size = qint64(info.st_size);
    stamp.m_modifiedSeconds = qint64(info.st_mtim.tv_sec);
    // Seconds alone could miss a same-size rewrite within one second.
    stamp.m_modifiedNanoseconds = qint64(info.st_mtim.tv_nsec);
    stamp.m_changedSeconds = qint64(info.st_ctim.tv_sec);
    stamp.m_changedNanoseconds = qint64(info.st_ctim.tv_nsec);
    return stamp;
}

}  // namespace library
