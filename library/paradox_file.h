#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

class QFile;

namespace library {

// The read-only image of one table file: mapped when the system allows it,
// read whole otherwise. The path is native bytes, handed to the C library
// unchanged, so names stored in any encoding open as they are on disk.
class ParadoxFile {
public:
    ParadoxFile();
    ~ParadoxFile();
    ParadoxFile(ParadoxFile&&) noexcept;
    ParadoxFile& operator=(ParadoxFile&&) noexcept;

    // Returns false when the file cannot be opened or read.
    bool open(const QByteArray& nativePath);

    bool isOpen() const { return m_data != nullptr || m_size == 0; }
    const char* data() const { return m_data; }
    qint64 size() const { return m_size; }
    QByteArrayView view() const { return {m_data, m_size}; }

private:
    std::unique_ptr<QFile> m_file;
    QByteArray m_copy;
    const char* m_data = nullptr;
    qint64 m_size = -1;
};

}  // namespace library
