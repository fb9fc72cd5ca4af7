/*
 * Keeps a list of ranges free of overlaps and ordered by start time, and reaches entries by a
 * checked position.
 */
#include "SelRange.h"

#include <algorithm>
#include <iterator>

void SelRangeListClose(SelRangeList& ranges, SelRange const& range)
{
    int const s = range.startX;
    // Overlapped ranges are dropped whole, not merged, and shared ends count: adding 10..20
    // removes 0..10 and 20..30 but keeps 21..30.
    ranges.remove_if([&](SelRange const& r) {
        return (r.startX > s && r.startX <= range.endX) || (r.startX <= s && s <= r.endX);
    });
    // A range with an equal start time stays before the new one.
    auto const later = std::find_if(ranges.begin(), ranges.end(),
                                    [&](SelRange const& r) { return r.startTime > range.startTime; });
    ranges.insert(later, range);
}

bool SelRangeListErase(SelRangeList& ranges, int index)
{
    if (index < 0 || index >= static_cast<int>(ranges.size())) return false;
    ranges.erase(std::next(ranges.begin(), index));
    return true;
}

SelRange const* SelRangeListAt(SelRangeList const& ranges, int index)
{
    if (index < 0 || index >= static_cast<int>(ranges.size())) return nullptr;
    return &*std::next(ranges.begin(), index);
}
