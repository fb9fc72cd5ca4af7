// The folder of the clip editor's snapshot pictures: "pic" in the process's private folder.
#pragma once

#include <wx/string.h>

// The folder, made with mode 0700 when missing; an existing one is used only when it is a real
// folder (no link) of this user. Empty when there is none to use.
wxString GetSnapshotFolder();

// "HHMMSS.bmp" of whole seconds: the begin snapshot's file name.
wxString SnapshotFileName(int seconds);

// "HH:MM:SS-HH:MM:SS": the label of the range from begin to end.
wxString RangeLabel(int beginSeconds, int endSeconds);

// The begin snapshot's file name of a range label: the part before its last "-" without ":",
// then ".bmp".
wxString RangeSnapshotName(wxString const& label);
