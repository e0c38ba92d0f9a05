/*
 * Gets large stretches of memory and deals them out in small pieces to pugixml. While a TreeArena
 * lives, pugixml's global allocation functions point to its static allocate, which finds the arena
 * through g_arena and cuts the next piece from the last LargeBlock. Single pieces are never given
 * back; the blocks go with the arena. Nested arenas must end in reverse order, since each puts
 * back the functions and the g_arena it found.
 */
#include "LargeMemory.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zw {

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

TreeArena *g_arena = nullptr;

} // namespace

LargeBlock::LargeBlock(std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size >= HugePage) {
        // Mapped with a huge page of room, so the block can start on a huge page's boundary.
        const std::size_t rounded = (size + HugePage - 1) / HugePage * HugePage;
        // For a size of 3 MiB, rounded is 4 MiB and mapped 6 MiB. If the area starts 1 MiB past a
        // boundary, head is 1 MiB, and the 1 MiB behind the block is unmapped too.
        const std::size_t mapped = rounded + HugePage;
        void *area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            return;
        const auto start = reinterpret_cast<std::uintptr_t>(area);
        const std::uintptr_t aligned = (start + HugePage - 1) & ~std::uintptr_t(HugePage - 1);
        const std::size_t head = aligned - start;
        if (head > 0)
            munmap(area, head);
        if (mapped - head > rounded)
            munmap(reinterpret_cast<char *>(aligned) + rounded, mapped - head - rounded);
        m_data = reinterpret_cast<char *>(aligned);
        // The rounded size, not the requested one: release() must unmap this whole length, and
        // take() can use the surplus.
        m_size = rounded;
        m_mapped = true;
        // Only advice: without transparent huge pages the block works as well, page by page.
        madvise(m_data, m_size, MADV_HUGEPAGE);
        return;
    }
#endif
    m_data = new (std::nothrow) char[size];
    m_size = m_data ? size : 0;
}

LargeBlock::~LargeBlock()
{
    release();
}

// The memory keeps its address, so pieces already handed out stay valid when m_blocks grows and
// moves its blocks.
LargeBlock::LargeBlock(LargeBlock &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, false))
{
}

LargeBlock &LargeBlock::operator=(LargeBlock &&other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

void LargeBlock::release()
{
#if defined(__linux__)
    if (m_mapped)
        munmap(m_data, m_size);
    else
#endif
        delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
}

TreeArena::TreeArena(std::size_t expectedSize)
    : m_nextBlockSize(std::max(expectedSize, HugePage)), m_enclosing(g_arena),
      m_previousAllocate(pugi::get_memory_allocation_function()),
      m_previousDeallocate(pugi::get_memory_deallocation_function())
{
    g_arena = this;
    pugi::set_memory_management_functions(&TreeArena::allocate, &TreeArena::deallocate);
}

TreeArena::~TreeArena()
{
    // This body runs before m_blocks is destroyed, so pugixml has its former functions back before
    // the memory goes.
    pugi::set_memory_management_functions(m_previousAllocate, m_previousDeallocate);
    g_arena = m_enclosing;
}

void *TreeArena::take(std::size_t size)
{
    size = (size + 15) / 16 * 16; // the alignment malloc gives
    // m_used counts in the last block only; whatever an earlier block had left stays unused.
    if (m_blocks.empty() || m_blocks.back().size() - m_used < size) {
        LargeBlock block(std::max(size, m_nextBlockSize));
        if (!block.data())
            return nullptr;
        // Called from inside the parser: report a lack of memory as null, never throw.
        try {
            m_blocks.push_back(std::move(block));
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        m_used = 0;
        m_nextBlockSize *= 2;
    }
    void *p = m_blocks.back().data() + m_used;
    m_used += size;
    return p;
}

void *TreeArena::allocate(std::size_t size)
{
    return g_arena->take(size);
}

void TreeArena::deallocate(void *)
{
    // The tree's pages are given back with their blocks.
}

} // namespace zw
