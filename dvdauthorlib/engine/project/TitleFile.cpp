/*
 * Turns stored snapshots into upright, correctly shaped cell pictures, and manages a title
 * record's lifetime, thumbnail and kept ranges. For a snapshot, the display size and rotation come
 * from the media information, and the turned picture is then fitted to that size. In the record,
 * the range list and its edited flag change together, and the duration queries rely on both.
 */
#include "TitleFile.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>

wxImage TitleUprightPicture(wxImage const& stored, int clockwiseDegrees)
{
    switch (clockwiseDegrees) {
    case 90:
        return stored.Rotate90(true);
    case 180:
        return stored.Rotate180();
    case 270:
        // 270 degrees clockwise is one quarter turn anticlockwise.
        return stored.Rotate90(false);
    default:
        return stored;
    }
}

wxImage TitleFitPicture(wxImage const& picture, double shownWidth, double shownHeight, wxSize cell)
{
    if (!picture.IsOk() || cell.x <= 0 || cell.y <= 0) return wxImage();
    if (shownWidth <= 0 || shownHeight <= 0) {
        shownWidth = picture.GetWidth();
        shownHeight = picture.GetHeight();
    }
    // The tighter side sets the scale: 1024 x 576 in a 160 x 120 cell gives min(0.156, 0.208), so
    // 160 x 90 pasted at y = 15.
    double const scale = std::min(cell.x / shownWidth, cell.y / shownHeight);
    // A very thin shape could round to 0, which Scale cannot take, hence the minimum of 1.
    int const width = std::clamp(static_cast<int>(std::lround(shownWidth * scale)), 1, cell.x);
    int const height = std::clamp(static_cast<int>(std::lround(shownHeight * scale)), 1, cell.y);
    wxImage fitted(cell.x, cell.y); // black
    fitted.Paste(picture.Scale(width, height, wxIMAGE_QUALITY_HIGH), (cell.x - width) / 2, (cell.y - height) / 2);
    return fitted;
}

wxImage TitleShownPicture(wxImage const& stored, av_info_t const& info, wxSize cell)
{
    double shownWidth = 0, shownHeight = 0;
    av_display_size(&info, &shownWidth, &shownHeight);
    return TitleFitPicture(TitleUprightPicture(stored, info.v_rotation), shownWidth, shownHeight, cell);
}

TitleFile::TitleFile() = default;

// Written out because a default copy would share m_thumbnail and both destructors would delete it;
// a new field must be added here to be copied.
TitleFile::TitleFile(TitleFile const& other)
    : filePath(other.filePath), fileTitle(other.fileTitle), fileType(other.fileType),
      chapters(other.chapters), createTime(other.createTime), avInfo(other.avInfo), zoomMode(other.zoomMode),
      titlePicStart(other.titlePicStart), titlePicSeconds(other.titlePicSeconds),
      codingRates(other.codingRates)
{
}

TitleFile::~TitleFile()
{
    delete m_thumbnail;
}

void TitleFile::Release()
{
    if (--m_refCount <= 0) delete this;
}

void TitleFile::SetThumbnail(wxImage* picture)
{
    // Setting the same picture again must not delete it.
    if (picture == m_thumbnail) return;
    delete m_thumbnail;
    m_thumbnail = picture;
}

void TitleFile::AddSegment(unsigned int startSec, unsigned int endSec)
{
    m_edit.ranges.push_back({startSec, endSec});
    m_edit.edited = 1;
}

void TitleFile::ClearSegment()
{
    m_edit.ranges.clear();
    m_edit.edited = 0;
}

unsigned int TitleFile::GetSegmentSeconds(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_edit.ranges.size()) return 0;
    TIME_PROPERTY const& range = m_edit.ranges[static_cast<size_t>(index)];
    return range.end - range.start;
}

int TitleFile::GetTotalSegmentSeconds() const
{
    if (!m_edit.edited) return 0;
    unsigned int total = 0;
    // Overlapping ranges count twice: 0-10 and 5-15 give 20.
    for (TIME_PROPERTY const& range : m_edit.ranges)
        total += range.end - range.start;
    return static_cast<int>(total);
}

int TitleFile::GetDurationToBeConverted() const
{
    // The duration is in microseconds and the fraction is dropped: 90500000 gives 90.
    if (m_edit.ranges.empty()) return static_cast<int>(avInfo.duration / 1000000);
    unsigned int total = 0;
    for (TIME_PROPERTY const& range : m_edit.ranges)
        total += range.end - range.start;
    return static_cast<int>(total);
}
