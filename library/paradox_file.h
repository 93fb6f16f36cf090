#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <initializer_list>

namespace library {

// One table file, read by position with pread, never mapped: a file that
// shrinks while it is open (a book updated under the reader) or a medium that
// fails under a page (a scratched or ejected disc) then ends in an Error that
// names the file instead of SIGBUS. The path is native bytes, handed to the C
// library unchanged, so names stored in any encoding open as they are on disk.
class ParadoxFile {
public:
    // A range of the file that one read fills, in file order.
    struct Piece {
        char* data;
        qint64 length;
    };

    ParadoxFile() = default;
    ~ParadoxFile();
    ParadoxFile(ParadoxFile&& other) noexcept;
    ParadoxFile& operator=(ParadoxFile&& other) noexcept;
    ParadoxFile(const ParadoxFile&) = delete;
    ParadoxFile& operator=(const ParadoxFile&) = delete;

    // Returns false when the file cannot be opened or is a folder.
    // `displayPath` names the file in messages.
    bool open(const QByteArray& nativePath, const QString& displayPath);

    bool isOpen() const { return m_fd >= 0; }
    // The size when the file was opened; every offset is checked against it.
    qint64 size() const { return m_size; }
    const QString& displayPath() const { return m_display; }

    // Fills `length` bytes from `offset`. Throws Error("Cannot read file "
    // + displayPath + ...) when the file ends early or the system reports an
    // error.
    void readAt(qint64 offset, char* out, qint64 length) const {
        readPieces(offset, {Piece{out, length}});
    }
    // Fills the pieces one after another from `offset`, with as few system
    // calls as the system allows.
    void readPieces(qint64 offset, std::initializer_list<Piece> pieces) const;
    // The whole file as it was when opened.
    QByteArray readAll() const;

private:
    int m_fd = -1;
    qint64 m_size = -1;
    QString m_display;
};

}  // namespace library
