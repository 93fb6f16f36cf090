#include "library/large_block.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <utility>

namespace library {

namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;
// Below this a block is not worth a mapping of its own.
constexpr qsizetype kMappedFrom = 4 * qsizetype(kHugePage);

}  // namespace

LargeBlock::LargeBlock(qsizetype size) : m_size(size) {
    if (size <= 0) {
        m_size = 0;
        return;
    }
    if (size < kMappedFrom) {
        m_data = static_cast<char*>(std::malloc(size_t(size)));
        if (!m_data) throw std::bad_alloc();
        return;
    }
    // Mapped one huge page longer than needed, then cut to a 2 MB boundary
    // at both ends.
    const size_t rounded = (size_t(size) + kHugePage - 1) & ~(kHugePage - 1);
    const size_t asked = rounded + kHugePage;
    void* const mapped =
        ::mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    char* const base = static_cast<char*>(mapped);
    char* const aligned =
        reinterpret_cast<char*>((quintptr(base) + kHugePage - 1) & ~quintptr(kHugePage - 1));
    if (aligned > base) ::munmap(base, size_t(aligned - base));
    if (char* const end = aligned + rounded; end < base + asked)
        ::munmap(end, size_t(base + asked - end));
    // Only advice: without huge pages the block works all the same.
    ::madvise(aligned, rounded, MADV_HUGEPAGE);
    m_data = aligned;
    m_mapped = rounded;
}

LargeBlock::~LargeBlock() { release(); }

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)) {}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void LargeBlock::release() {
    if (m_mapped > 0)
        ::munmap(m_data, m_mapped);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

}  // namespace library
