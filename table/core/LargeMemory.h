#pragma once

#include <cstddef>
#include <vector>

namespace zw {

// A large block of memory that is not cleared when it is made. On Linux it is mapped on its
// own and marked for transparent huge pages, so the kernel can back it with 2 MiB pages: on
// machines where every first touch of a 4 KiB page traps into the kernel, touching tens of
// megabytes that way costs far more than the work done in them. Elsewhere, or for blocks
// too small to profit, it is ordinary heap memory.
class LargeBlock
{
public:
    LargeBlock() = default;
    // A block of at least size bytes; data() is null when no memory is left.
    explicit LargeBlock(std::size_t size);
    ~LargeBlock();
    LargeBlock(LargeBlock &&other) noexcept;
    LargeBlock &operator=(LargeBlock &&other) noexcept;
    LargeBlock(const LargeBlock &) = delete;
    LargeBlock &operator=(const LargeBlock &) = delete;

    char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void release();

    char *m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
};

// The memory of the XML parser's tree while one document is loaded: while an arena exists,
// the parser takes its pages from it, in order, out of large blocks, and they are all
// given back at once when it ends, not one by one. Arenas nest; one thread only. Every
// document that allocated from an arena must be destroyed or reset before it ends.
class TreeArena
{
public:
    // expectedSize: what the tree will probably need; more blocks follow when it needs more.
    explicit TreeArena(std::size_t expectedSize);
    ~TreeArena();
    TreeArena(const TreeArena &) = delete;
    TreeArena &operator=(const TreeArena &) = delete;

private:
    void *take(std::size_t size);
    static void *allocate(std::size_t size);
    static void deallocate(void *);

    std::size_t m_nextBlockSize;
    std::vector<LargeBlock> m_blocks;
    std::size_t m_used = 0; // in the last block
    TreeArena *m_enclosing;
    void *(*m_previousAllocate)(std::size_t);
    void (*m_previousDeallocate)(void *);
};

} // namespace zw
