#pragma once

// Orders of rows that drive the column sort to its extremes, for the tests and the
// benchmark. Each function gives, for factor rows 1 .. count, the rank (0 .. count - 1)
// that row must hold so that an ascending sort of the ranks behaves as described.
// Index 0 (the header row) is unused. The orders are built by running the sort's
// partition backwards: for each range, the ranks that make the partition split it as
// wanted are handed out from the top down, and the rows are exchanged as the
// partition will exchange them.

#include <string>
#include <utility>
#include <vector>

namespace zw::test {

namespace detail {
class RankAssigner
{
public:
    explicit RankAssigner(int count)
        : m_position(std::size_t(count) + 1), m_rank(std::size_t(count) + 1, -1), m_next(count - 1)
    {
        for (int p = 0; p <= count; ++p)
            m_position[std::size_t(p)] = p;
    }
    // Gives the row now standing at position p the largest rank not handed out yet.
    void assignAt(int p) { m_rank[std::size_t(m_position[std::size_t(p)])] = m_next--; }
    void exchange(int a, int b)
    {
        std::swap(m_position[std::size_t(a)], m_position[std::size_t(b)]);
    }
    std::vector<int> ranks() && { return std::move(m_rank); }

private:
    std::vector<int> m_position; // the original row standing at each position
    std::vector<int> m_rank;     // by original row
    int m_next;
};
} // namespace detail

// Every range 1 .. R has its largest rank in the middle, so the partition moves it to
// the end and leaves 1 .. R - 1 as the left part: the procedure, written as a recursion
// on the left part, nests count - 1 deep, and nothing waits for later.
inline std::vector<int> deepNestingRanks(int count)
{
    detail::RankAssigner a(count);
    for (int right = count; right >= 2; --right) {
        const int pivot = (1 + right) / 2;
        a.assignAt(pivot);
        a.exchange(pivot, right);
    }
    if (count >= 1)
        a.assignAt(1);
    return std::move(a).ranks();
}

// Every range 1 .. R holds its largest rank at its end and its second largest in the
// middle, so the partition splits off R - 1 .. R as a right part that waits while the
// left part 1 .. R - 2 is sorted: about count / 2 ranges wait at once, as many as
// disjoint ranges of two rows can.
inline std::vector<int> manyPendingRanks(int count)
{
    detail::RankAssigner a(count);
    int right = count;
    for (; right >= 4; right -= 2) {
        const int pivot = (1 + right) / 2;
        a.assignAt(right);
        a.assignAt(pivot);
        a.exchange(pivot, right - 1);
    }
    for (int p = right; p >= 1; --p)
        a.assignAt(p);
    return std::move(a).ranks();
}

// A text for a rank: four letters, base 26, upper or lower case. Lower-cased texts
// order as their ranks do; the case does not change the order.
inline std::string rankText(int rank, bool upper)
{
    std::string text(4, 'a');
    for (int i = 3; i >= 0; --i) {
        text[std::size_t(i)] = char((upper ? 'A' : 'a') + rank % 26);
        rank /= 26;
    }
    return text;
}

} // namespace zw::test
