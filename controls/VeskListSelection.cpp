/*
 * Keeps a selection as sorted runs of consecutive rows, so cost follows the number of runs and not
 * of rows. Lookups are binary searches for the first run ending at or after a row. Selecting or
 * clearing rewrites just the runs that meet or touch the given rows, and deleting a row shifts the
 * runs behind it. These edits leave the runs ordered, with at least one unselected row between
 * neighbours, which the searches and the run count rely on. The row count has to be set first,
 * since rows at or past it can't be selected.
 */
#include "VeskListSelection.h"

#include <algorithm>

namespace QUORVANE
{

std::vector<wxListSelectionStore::Range>::iterator wxListSelectionStore::LowerBound(size_t item)
{
    return std::lower_bound(m_ranges.begin(), m_ranges.end(), item,
                            [](Range const& r, size_t i) { return r.second < i; });
}

std::vector<wxListSelectionStore::Range>::const_iterator wxListSelectionStore::LowerBound(size_t item) const
{
    return std::lower_bound(m_ranges.begin(), m_ranges.end(), item,
                            [](Range const& r, size_t i) { return r.second < i; });
}

void wxListSelectionStore::SetItemCount(size_t count)
{
    m_count = count;
    auto it = LowerBound(count);
    // A run straddling the new end is cut, not dropped: with 2..5 and 8..9, a count of 4 leaves
    // 2..3. The test also keeps count - 1 from wrapping at zero.
    if (it != m_ranges.end() && it->first < count) {
        it->second = count - 1;
        ++it;
    }
    m_ranges.erase(it, m_ranges.end());
}

bool wxListSelectionStore::IsSelected(size_t item) const
{
    auto const it = LowerBound(item);
    return it != m_ranges.end() && it->first <= item;
}

bool wxListSelectionStore::SelectItem(size_t item, bool select)
{
    if (item >= m_count || IsSelected(item) == select) return false;
    SelectRange(item, item, select);
    return true;
}

size_t wxListSelectionStore::CountSelected(size_t from, size_t to) const
{
    size_t n = 0;
    for (auto it = LowerBound(from); it != m_ranges.end() && it->first <= to; ++it)
        n += std::min(it->second, to) - std::max(it->first, from) + 1;
    return n;
}

bool wxListSelectionStore::SelectRange(size_t from, size_t to, bool select, std::vector<size_t>* changed)
{
    if (m_count == 0 || from > to || from >= m_count) return true;
    // Clamping also keeps to + 1 below from wrapping when a caller passes npos.
    to = std::min(to, m_count - 1);

    size_t const already = CountSelected(from, to);
    size_t const changes = select ? (to - from + 1) - already : already;
    bool const listed = changes <= kMaxListedChanges;
    // Has to run before the runs are edited, as it reads the old state; rows are appended in
    // ascending order.
    if (listed && changed && changes) {
        // Walk the range against the ranges it meets.
        size_t row = from;
        for (auto it = LowerBound(from); row <= to; ++it) {
            size_t const runFirst = it != m_ranges.end() ? std::max(it->first, from) : to + 1;
            size_t const gapEnd = std::min(runFirst, to + 1); // rows row..gapEnd-1 are unselected
            if (select)
                for (size_t r = row; r < gapEnd; ++r)
                    changed->push_back(r);
            // Also leaves before the end iterator would be dereferenced.
            if (gapEnd > to) break;
            size_t const runLast = std::min(it->second, to);
            if (!select)
                for (size_t r = runFirst; r <= runLast; ++r)
                    changed->push_back(r);
            row = runLast + 1;
        }
    }
    if (!changes) return true;

    // Cut from..to out of every range, then add it back whole when selecting.
    auto first = std::lower_bound(m_ranges.begin(), m_ranges.end(), from,
                                  [](Range const& r, size_t i) { return r.second + 1 < i; });
    auto last = first;
    std::vector<Range> kept;
    while (last != m_ranges.end() && last->first <= to + 1) {
        if (last->first < from) kept.push_back(Range(last->first, from - 1));
        if (last->second > to) kept.push_back(Range(to + 1, last->second));
        ++last;
    }
    // Selecting 5..7 between 2..4 and 8..9 gives the single run 2..9; clearing 4..5 from 2..9
    // leaves the kept pieces 2..3 and 6..9.
    if (select) {
        // Touching neighbours merge with the new range.
        size_t lo = from, hi = to;
        for (auto it = first; it != last; ++it) {
            lo = std::min(lo, it->first);
            hi = std::max(hi, it->second);
        }
        kept.assign(1, Range(lo, hi));
    }
    auto const at = m_ranges.erase(first, last);
    m_ranges.insert(at, kept.begin(), kept.end());
    return listed;
}

size_t wxListSelectionStore::GetSelectedCount() const
{
    size_t n = 0;
    for (Range const& r : m_ranges)
        n += r.second - r.first + 1;
    return n;
}

size_t wxListSelectionStore::NextSelected(size_t from) const
{
    auto const it = LowerBound(from);
    if (it == m_ranges.end()) return npos;
    // A row inside a run answers itself, so a caller stepping through the selection passes the
    // last result plus one.
    return std::max(it->first, from);
}

void wxListSelectionStore::OnItemDelete(size_t item)
{
    if (item >= m_count) return;
    auto it = LowerBound(item);
    if (it != m_ranges.end() && it->first <= item) {
        if (it->first == it->second) {
            it = m_ranges.erase(it);
        } else {
            // The shortened run keeps its first row, so it is skipped by the shift below: deleting
            // 3 from 2..5 gives 2..4.
            --it->second;
            ++it;
        }
    }
    for (; it != m_ranges.end(); ++it) {
        --it->first;
        --it->second;
    }
    // Removing a lone row can make its two neighbours touch.
    it = LowerBound(item == 0 ? 0 : item - 1);
    // Deleting unselected row 4 between 2..3 and 5..6 shifts the second run to 4..5, and the two
    // join as 2..5.
    if (it != m_ranges.end() && it + 1 != m_ranges.end() && it->second + 1 == (it + 1)->first) {
        it->second = (it + 1)->second;
        m_ranges.erase(it + 1);
    }
    --m_count;
}

} // namespace QUORVANE
