#include "library/paradox_file.h"

#include <QFile>
#include <cstdio>

namespace library {

ParadoxFile::ParadoxFile() = default;
ParadoxFile::~ParadoxFile() = default;
ParadoxFile::ParadoxFile(ParadoxFile&&) noexcept = default;
ParadoxFile& ParadoxFile::operator=(ParadoxFile&&) noexcept = default;

bool ParadoxFile::open(const QByteArray& nativePath) {
    m_file.reset();
    m_copy.clear();
    m_data = nullptr;
    m_size = -1;

    std::FILE* handle = std::fopen(nativePath.constData(), "rb");
    if (!handle) return false;
    auto file = std::make_unique<QFile>();
    if (!file->open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        std::fclose(handle);
        return false;
    }
    const qint64 size = file->size();
    if (size < 0) return false;
    if (size == 0) {
        m_size = 0;
        return true;
    }
    if (uchar* mapped = file->map(0, size)) {
        m_data = reinterpret_cast<const char*>(mapped);
        m_size = size;
        m_file = std::move(file);
        return true;
    }
    // Not mappable (a pipe, a special file system): read it whole.
    m_copy = file->readAll();
    if (m_copy.size() != size) return false;
    m_data = m_copy.constData();
    m_size = m_copy.size();
    return true;
}

}  // namespace library
