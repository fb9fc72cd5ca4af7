// The clip editor's position slider, drawn from seven skin pictures: a track, a thumb the user
// drags, and the marked clip ranges as fill tiles under the track between a begin and an end mark.
// Positions are pixels; the owner (the parent) hears of the thumb through posted wxCusterEvents:
// CUSTER_CLIP_SLIDER_DRAG with the thumb x while pressing or dragging and -1 on release,
// CUSTER_CLIP_RANGE_STATE with 1 when an open range could be closed at the thumb, else -1.
// GUI thread only.
#pragma once

#include "SelRange.h"

#include <wx/bitmap.h>
#include <wx/window.h>

class VeskSlider : public wxWindow
{
  public:
    // Pictures from the current skin folder (g_skinInfo).
    VeskSlider(wxWindow* parent, int id, wxPoint const& pos, wxSize const& size);
    // Pictures from the given skin folder.
    VeskSlider(wxWindow* parent, int id, wxPoint const& pos, wxSize const& size, wxString const& skinFolder);

    // Thumb at value ten-thousandths of the width (kept within [0, width]); posts the range state.
    void SetValue(int value);
    // Begins a range at start, marked at the current thumb.
    void AddSelStartPos(int start);
    // Closes the begun range at endX (see SelRangeListClose); the begin mark stays drawn.
    void AddSelEndPos(int endX, wxString label, int startTime, int endTime);
    // all: removes every range and the begun one; else the range at index (none when index < 0,
    // and no repaint). A begun range stays begun when a single range goes.
    void DeleteList(bool all, int index);
    // The times and label of the range at index; the outputs are untouched for a bad index.
    void GetStartEndTime(int index, int* start, int* end, wxString& label);

    void OnPaint(wxPaintEvent& event);
    void OnMouseEvent(wxMouseEvent& event);

    bool IsOpen() const { return m_bOpen; }
    int GetPendingStart() const { return m_nPendingStart; }
    int GetPendingMarkPos() const { return m_nPendingMarkPos; }
    // Draws the slider (what OnPaint shows); may move a thumb at 0 to its first drawn place.
    void Render(wxDC& dc);

    int m_nPos = 0;              // thumb x in pixels, read and set by the owner
    SelRangeList m_listSelRange; // ordered by start time; the owner assigns and copies it

  private:
    void Create(wxString const& skinFolder, wxSize const& size);
    void PostRangeState();
    int Width() const { return GetSize().x; }

    wxBitmap m_thumb;          // sliderblock.png
    wxBitmap m_track;          // sliderfore.png, cut when the slider is narrower than its natural width
    wxBitmap m_beginMark;      // cut-begin.png
    wxBitmap m_endMark;        // cut-end.png
    wxBitmap m_spacer;         // snap.png: only its height, the top margin
    wxBitmap m_fill;           // sliderfore-y.png: the range fill tile
    wxBitmap m_pendingMark;    // cut-begin-x.png
    int m_nPendingStart = 0;   // start of the range AddSelEndPos closes
    int m_nPendingMarkPos = 0; // the thumb when the range was begun
    bool m_bOpen = false;      // a range was begun and not yet closed

    wxDECLARE_EVENT_TABLE();
};
