// Drawing helpers of the windows. GUI thread only.
#pragma once

class wxDC;
class wxRect;

// Fills the rectangle with a solid brush and a 1-pixel pen of the colour 0x00BBGGRR; a null
// context or rectangle draws nothing.
void FillSolidRect(wxDC* dc, wxRect* rect, unsigned long colour);
