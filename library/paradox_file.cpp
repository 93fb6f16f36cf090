/*
 * Owns the descriptor of one regular file and fills buffers from given offsets with preadv, which
 * does not depend on a shared file position. open() has to succeed before any read, and the size
 * it records is what readAll() asks for later. A move hands the descriptor on and leaves -1
 * behind, so it is closed once. A failed open returns false, while a failed read throws Error.
 */
#include "library/paradox_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "library/error.h"

namespace library {

namespace {

// Sizes the iovec array on the stack of readPieces(), so a call with a longer list needs this
// raised first.
constexpr int kMaxPieces = 8;

}  // namespace

ParadoxFile::~ParadoxFile() {
    if (m_fd >= 0) ::close(m_fd);
}

ParadoxFile::ParadoxFile(ParadoxFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_size(std::exchange(other.m_size, -1)),
      m_display(std::move(other.m_display)) {}

ParadoxFile& ParadoxFile::operator=(ParadoxFile&& other) noexcept {
    // Without this test a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = std::exchange(other.m_size, -1);
        m_display = std::move(other.m_display);
    }
    return *this;
}

bool ParadoxFile::open(const QByteArray& nativePath, const QString& displayPath) {
    *this = ParadoxFile();
    // The reset above has closed any earlier file, so a failed open leaves no descriptor and size
    // -1, but the new name.
    m_display = displayPath;
    int fd;
    do {
        // Without waiting: a pipe with no writer would hold the open for good.
        fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // Only a regular file is a table: what was opened is checked, not what
    // stood at the name before.
    struct stat info;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = qint64(info.st_size);
    return true;
}

void ParadoxFile::readPieces(qint64 offset, std::initializer_list<Piece> pieces) const {
    Q_ASSERT(pieces.size() <= size_t(kMaxPieces));
    iovec vectors[kMaxPieces];
    int count = 0;
    for (const Piece& piece : pieces) {
        // Empty pieces are dropped, so a result of 0 from preadv can only mean the end of the
        // file.
        if (piece.length > 0) vectors[count++] = {piece.data, size_t(piece.length)};
    }
    int first = 0;
    while (first < count) {
        const ssize_t got = ::preadv(m_fd, vectors + first, count - first, off_t(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Error(QStringLiteral("Cannot read file %1: %2")
                            .arg(m_display, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (got == 0)
            throw Error(QStringLiteral("Cannot read file %1: it is shorter than when it was opened")
                            .arg(m_display));
        offset += got;
        // Short reads: move on past what arrived and ask for the rest.
        size_t left = size_t(got);
        while (first < count && left >= vectors[first].iov_len) left -= vectors[first++].iov_len;
        // With pieces of 100 and 4096 bytes and 150 received, the first is passed over and the
        // second goes on at byte 50 with 4046 to come.
        if (first < count) {
            vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + left;
            vectors[first].iov_len -= left;
        }
    }
}

QByteArray ParadoxFile::readAll() const {
    QByteArray bytes(qsizetype(m_size), Qt::Uninitialized);
    readAt(0, bytes.data(), bytes.size());
    return bytes;
}

}  // namespace library
