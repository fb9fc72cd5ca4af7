// Style bits, hit-test flags and fixed sizes shared by the tree-list windows.
#pragma once

#include <wx/treebase.h>

// Tree flags that the toolkit's own tree does not define.
#ifndef wxTR_PARENT_SPANS_ROW
#define wxTR_PARENT_SPANS_ROW 0x0002 // a parent's main-column text may run across the whole row
#endif
#ifndef wxTR_BUTTON_ROOM_FOR_PARENTS
#define wxTR_BUTTON_ROOM_FOR_PARENTS 0x0100 // keep button room only for items with children
#endif
#ifndef wxTR_VIRTUAL_TEXT
#define wxTR_VIRTUAL_TEXT 0x4000 // item texts come from the control's OnGetItemText
#endif
#ifndef wxTR_CELL_LINES
#define wxTR_CELL_LINES 0x8000 // vertical lines between the cells of a row
#endif

// The point lies in a cell of a column other than the main column.
#ifndef wxTREE_HITTEST_INCOLUMN
#define wxTREE_HITTEST_INCOLUMN 0x2000
#endif

namespace QUORVANE
{

constexpr int kTreeListMarginPx = 2;            // space around item contents
constexpr int kTreeListLinesAtRootPx = 5;       // extra indent when lines are drawn at the root
constexpr int kTreeListMinIndentPx = 16;        // smallest indent per tree level
constexpr int kTreeListDefaultButtonPx = 9;     // expand button when no button images are set
constexpr int kTreeListHeaderHeightPx = 17;     // fixed header height
constexpr int kTreeListBorderGrabPx = 2;        // a column border grabs the pointer this close
constexpr int kTreeListBorderGrabHeightPx = 22; // ... and only above this y
constexpr int kTreeListMinColumnPx = 7;         // a dragged column never gets narrower
constexpr int kTreeListEmptyStripePx = 21;      // stripe height of an empty list
constexpr int kTreeListTallRowExtraPx = 20;     // extra painted row height with tallRows
constexpr int kTreeListTallRowTextPx = 60;      // text drop with tallRows
constexpr int kTreeListDragMotions = 3;         // pointer motions before a drag starts
constexpr int kTreeListDragDelayMs = 250;       // ... and the time that must pass first
constexpr int kTreeListFindDelayMs = 500;       // typed letters within this time extend a search
constexpr int kTreeListZoomColumn = 4;          // column of the zoom-mode text and box
constexpr int kTreeListZoomBoxId = 10800;       // window id of the zoom-mode box
constexpr int kTreeListLabelTextOffsetPx = 30;  // zoom-mode text drawn this far left of its cell x

// FindItem mode bits.
constexpr int kFindExpanded = 0x01;
constexpr int kFindVisible = 0x02;
constexpr int kFindSiblings = 0x04;
constexpr int kFindPrefix = 0x10;
constexpr int kFindNoCase = 0x20;

// Zoom-mode texts; they match the stored resize method byte for byte and are never translated.
inline constexpr char const kZoomLetterbox[] = "Letterbox";
inline constexpr char const kZoomPanScan[] = "Pan and Scan";
inline constexpr char const kZoomFullScreen[] = "Full Screen";

class wxTreeListMainWindow;
class wxTreeListHeaderWindow;
class wxTreeListCtrl;
class wxTreeListItem;

} // namespace QUORVANE
