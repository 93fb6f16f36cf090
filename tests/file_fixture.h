#pragma once

// Files for tests of what notices a file's change: written whole, and given
// a modification time of their own.

#include <fcntl.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <functional>

namespace file_fixture {

// A change made to the file at `path`, with `folder` (its folder) for a
// file to rename over it.
using Change = std::function<void(const QString& path, const QString& folder)>;

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Sets the file's modification time (whole seconds), as a later save would,
// or hides a rewrite from a check of size and time alone.
inline void touch(const QString& path, qint64 seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

}  // namespace file_fixture

Q_DECLARE_METATYPE(file_fixture::Change)
