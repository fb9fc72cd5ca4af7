// One marked range of the clip slider and the operations on a list of them, kept ordered by
// start time.
#pragma once

#include <wx/string.h>

#include <list>

struct SelRange {
    int startX = 0;    // slider x in pixels where the range begins (the thumb when it was opened)
    int endX = 0;      // slider x in pixels where the range ends (the thumb when it was closed)
    wxString label;    // the owner's text, e.g. "00:00:05-00:00:12"
    int startTime = 0; // whole seconds, from the owner
    int endTime = 0;   // whole seconds, from the owner
};

typedef std::list<SelRange> SelRangeList;

// Closes the range begun at startX: removes every range whose closed interval [startX, endX]
// meets the new one (touching ends included), then inserts the new range before the first range
// with a later start time (after those with an equal one).
void SelRangeListClose(SelRangeList& ranges, SelRange const& range);

// Removes the range at 0-based position index; false when there is none.
bool SelRangeListErase(SelRangeList& ranges, int index);

// The range at 0-based position index; null when there is none.
SelRange const* SelRangeListAt(SelRangeList const& ranges, int index);
