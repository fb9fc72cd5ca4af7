#include "TitleFile.h"

#include <wx/image.h>

wxImage TitleUprightPicture(wxImage const& stored, int clockwiseDegrees)
{
    switch (clockwiseDegrees) {
    case 90:
        return stored.Rotate90(true);
    case 180:
        return stored.Rotate180();
    case 270:
        return stored.Rotate90(false);
    default:
        return stored;
    }
}

TitleFile::TitleFile() = default;

TitleFile::TitleFile(TitleFile const& other)
    : filePath(other.filePath), fileTitle(other.fileTitle), fileType(other.fileType),
      chapters(other.chapters), createTime(other.createTime), avInfo(other.avInfo), zoomMode(other.zoomMode),
      titlePicStart(other.titlePicStart), titlePicSeconds(other.titlePicSeconds)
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
    for (TIME_PROPERTY const& range : m_edit.ranges)
        total += range.end - range.start;
    return static_cast<int>(total);
}

int TitleFile::GetDurationToBeConverted() const
{
    if (m_edit.ranges.empty()) return static_cast<int>(avInfo.duration / 1000000);
    unsigned int total = 0;
    for (TIME_PROPERTY const& range : m_edit.ranges)
        total += range.end - range.start;
    return static_cast<int>(total);
}
