// The title record: one source video the user put on the disc, shared by reference count
// between the title list of the user interface and the project.
#pragma once

#include "VideoFormat.h"
#include "VideoZoomMode.h"
#include "av2picture/av2picture.h"
#include "myStrings.h"

#include <vector>

class wxImage;
class wxSize;

// One kept range of a source, in whole seconds; it lasts end - start seconds.
struct TIME_PROPERTY {
    unsigned int start; // first second of the range
    unsigned int end;   // second at which the range ends
};

// The clip edit of one title: which ranges of the source are kept, in the order they were added.
struct DVD_SINGLE_VIDEO_EDIT {
    int edited = 0;                    // 1 exactly when ranges is not empty
    std::vector<TIME_PROPERTY> ranges; // neither sorted nor merged

    DVD_SINGLE_VIDEO_EDIT() = default;
    DVD_SINGLE_VIDEO_EDIT(DVD_SINGLE_VIDEO_EDIT const&) = default;
    DVD_SINGLE_VIDEO_EDIT& operator=(DVD_SINGLE_VIDEO_EDIT const&) = default;
};

// The stored picture of a video turned clockwise by the degrees (0, 90, 180 or 270; other values
// leave it as it is), as players show it.
wxImage TitleUprightPicture(wxImage const& stored, int clockwiseDegrees);

// The picture scaled whole into a black picture of the cell's size with the shape it is shown in
// (shownWidth x shownHeight, square pixels; not above 0: the picture's own), centred: a portrait
// picture is pillarboxed, a wide one letterboxed. Invalid for an invalid picture or empty cell.
wxImage TitleFitPicture(wxImage const& picture, double shownWidth, double shownHeight, wxSize cell);

// A picture of the video as stored (a snapshot) as it is shown in a cell: turned upright by the
// video's display matrix and fitted with its display shape (TitleFitPicture).
wxImage TitleShownPicture(wxImage const& stored, av_info_t const& info, wxSize cell);

// How a run frames a title's pictures: the disc's standard and shape, and the title's fit mode.
struct TitleFraming {
    VideoFormat videoFormat = VIDEO_FORMAT_PAL;
    int wideScreen = 0;                              // 16:9 when 1, 4:3 when 0
    VIDEO_ZOOM_MODE zoomMode = VIDEO_ZOOM_LETTERBOX; // the title's fit mode
    bool operator==(TitleFraming const&) const = default;
};

// What the converter's video encoder spends on a title's pictures, in bits per second, measured
// on a few of them when the title was opened, and again when their framing changed; all 0 when
// not measured.
struct TitleCodingRates {
    double atFinest[3] = {}; // at the finest quantiser of High, Medium and Low
    double atCoarsest = 0;   // at the coarsest quantiser the converter may use
    // The same for each measured stretch of the pictures, and the parts of the title in time
    // order with the stretch that stands for each; none where only the title's rates are known.
    struct Stretch {
        double atFinest[3] = {};
        double atCoarsest = 0;
    };
    struct Span {
        double share = 0;   // fraction of the title's seconds; a title's add up to 1
        size_t stretch = 0; // index into stretches
    };
    std::vector<Stretch> stretches;
    std::vector<Span> spans;
    TitleFraming framing; // how the measured pictures were framed
};

// Made with a reference count of 1 and destroyed only by the Release that takes the count to
// zero; holders never delete it. No lock: one thread at a time (the user interface while idle,
// the generation thread during a run).
class TitleFile
{
  public:
    mstring filePath;   // full path of the media file
    mstring fileTitle;  // file name without folder and extension
    mstring fileType;   // extension of the file name in upper case; empty without one
    mstring chapters;   // chapter points for the authoring description ("15:00,30:00"); set per run
    mstring createTime; // modification time "2007-5-14 9:05:03" (UTC); empty when unknown
    av_info_s avInfo{}; // what the media probe found when the title was opened
    VIDEO_ZOOM_MODE zoomMode = VIDEO_ZOOM_NONE; // set by the user interface before every run
    int converted = 1;                          // 0 when the current run goes on without this title
    int titlePicStart = 0;   // second of the source at which the menu thumbnail video starts
    int titlePicSeconds = 5; // seconds of the source the menu thumbnail video plays
    TitleCodingRates codingRates; // for the size estimate

    TitleFile();
    // Copies the strings, the media information, the zoom mode, the title-picture start and
    // seconds and the coding rates; the copy has its own count of 1, no thumbnail, converted 1
    // and no ranges.
    TitleFile(TitleFile const& other);
    TitleFile& operator=(TitleFile const&) = delete;

    void AddRef() { ++m_refCount; }
    // Count minus one; at zero or below the record is destroyed.
    void Release();
    int GetRefCount() const { return m_refCount; }

    // The thumbnail (24-bit RGB of the first picture as shown: stored size, turned upright), owned
    // by the record; null until set.
    wxImage* GetThumbnail() const { return m_thumbnail; }
    // Takes ownership of the picture and deletes the previous one.
    void SetThumbnail(wxImage* picture);

    int HasSegment() const { return m_edit.edited; }
    // Appends the range as given and marks the title as edited.
    void AddSegment(unsigned int startSec, unsigned int endSec);
    // Removes every range and marks the title as unedited.
    void ClearSegment();
    DVD_SINGLE_VIDEO_EDIT GetSegments() const { return m_edit; }
    // end - start of the range at index; 0 for an index outside the ranges.
    unsigned int GetSegmentSeconds(int index) const;
    // 0 when unedited, else the sum of the ranges' lengths.
    int GetTotalSegmentSeconds() const;
    // Whole seconds of the media without ranges, else the sum of the ranges' lengths.
    int GetDurationToBeConverted() const;

  private:
    ~TitleFile();

    wxImage* m_thumbnail = nullptr;
    DVD_SINGLE_VIDEO_EDIT m_edit;
    int m_refCount = 1;
};
