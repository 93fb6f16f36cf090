#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace library {

// A block of bytes, left uninitialised, for the large reads of the content
// table. A large one is mapped on its own, aligned to and rounded up to 2 MB,
// and asks for transparent huge pages: the kernel then clears and maps it
// 2 MB at a time instead of taking a fault for every 4 KB page it is first
// written to, and hands it back as a few pages when it is freed. A small one
// comes from the heap. Never copied: hold it by pointer to share it.
class LargeBlock {
public:
    LargeBlock() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit LargeBlock(qsizetype size);
    ~LargeBlock();
    LargeBlock(LargeBlock&& other) noexcept;
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    const char* constData() const { return m_data; }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QByteArrayView view() const { return QByteArrayView(m_data, m_size); }

private:
    void release();

    char* m_data = nullptr;
    qsizetype m_size = 0;
    // Bytes mapped for the block, 0 when it came from the heap.
    size_t m_mapped = 0;
};

}  // namespace library
