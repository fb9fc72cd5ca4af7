// The selection of a virtual icon list: which of its rows are selected, kept as ordered ranges so
// that a list of any length with "select all" or a shift range costs a handful of records.
// GUI thread only (it belongs to the item area).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace QUORVANE
{

class wxListSelectionStore
{
  public:
    // A range changing more rows than this does not list them: the caller repaints the range.
    static constexpr size_t kMaxListedChanges = 256;
    static constexpr size_t npos = static_cast<size_t>(-1);

    // Rows at or past count are dropped from the selection.
    void SetItemCount(size_t count);
    size_t GetItemCount() const { return m_count; }

    bool IsSelected(size_t item) const;
    // True when the row's state changed.
    bool SelectItem(size_t item, bool select = true);
    // Selects or clears rows from..to inclusive (clamped to the count). True when the changed
    // rows were appended to *changed (when given); false when more than kMaxListedChanges
    // changed, and then *changed is left as it was.
    bool SelectRange(size_t from, size_t to, bool select, std::vector<size_t>* changed = nullptr);
    void Clear() { m_ranges.clear(); }

    size_t GetSelectedCount() const;
    // The first selected row at or after from; npos when none.
    size_t NextSelected(size_t from) const;
    // The row was deleted: the rows after it move down by one.
    void OnItemDelete(size_t item);

    // The number of records kept: one per run of consecutive selected rows.
    size_t GetRangeCount() const { return m_ranges.size(); }

  private:
    typedef std::pair<size_t, size_t> Range; // first, last (inclusive)
    // The first range whose last row is at or after item.
    std::vector<Range>::iterator LowerBound(size_t item);
    std::vector<Range>::const_iterator LowerBound(size_t item) const;
    // Rows of from..to that are selected.
    size_t CountSelected(size_t from, size_t to) const;

    size_t m_count = 0;
    std::vector<Range> m_ranges; // ordered, disjoint and never touching
};

} // namespace QUORVANE
