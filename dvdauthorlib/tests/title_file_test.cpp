// The title record: reference counting, copies and the clip ranges.
#include "TitleFile.h"

#include <gtest/gtest.h>
#include <wx/image.h>

namespace
{

// Counts destructions of the thumbnail, which tells when the record itself went.
int g_thumbnailsDeleted = 0;

// The destructor override runs even when the image is deleted through a wxImage pointer, so the
// counter rises by one for each thumbnail of this type that dies.
class CountedImage : public wxImage
{
  public:
    CountedImage() : wxImage(4, 2) {}
    ~CountedImage() override { ++g_thumbnailsDeleted; }
};

} // namespace

TEST(TitleFile, FreshRecord)
{
    // The record is made with new because its last Release destroys it. The creator holds the
    // first reference, so one Release balances a record nobody else has taken.
    TitleFile* title = new TitleFile;
    EXPECT_EQ(title->GetRefCount(), 1);
    EXPECT_EQ(title->converted, 1);
    EXPECT_EQ(title->zoomMode, VIDEO_ZOOM_NONE);
    EXPECT_EQ(title->titlePicStart, 0);
    EXPECT_EQ(title->titlePicSeconds, 5);
    EXPECT_EQ(title->HasSegment(), 0);
    EXPECT_EQ(title->GetThumbnail(), nullptr);
    EXPECT_EQ(title->avInfo.duration, 0u);
    EXPECT_TRUE(title->filePath.empty());
    title->Release();
}

TEST(TitleFile, ReleaseDestroysAtZero)
{
    // The counter is global and outlives a test, so a test that reads it starts by setting it to
    // zero.
    g_thumbnailsDeleted = 0;
    TitleFile* once = new TitleFile;
    once->SetThumbnail(new CountedImage);
    once->Release();
    EXPECT_EQ(g_thumbnailsDeleted, 1);

    TitleFile* shared = new TitleFile;
    shared->SetThumbnail(new CountedImage);
    shared->AddRef();
    // The count goes from 1 to 2 with AddRef and back to 1 here. The thumbnail count therefore
    // stays at 1, left from the first record, until the last Release makes it 2.
    shared->Release();
    EXPECT_EQ(g_thumbnailsDeleted, 1);
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared->Release();
    EXPECT_EQ(g_thumbnailsDeleted, 2);
}

TEST(TitleFile, ReplacingTheThumbnailDeletesTheOldOne)
{
    g_thumbnailsDeleted = 0;
    TitleFile* title = new TitleFile;
    title->SetThumbnail(new CountedImage);
    // The record owns its thumbnail: the first image dies at this call, the second one only with
    // the record.
    title->SetThumbnail(new CountedImage);
    EXPECT_EQ(g_thumbnailsDeleted, 1);
    title->Release();
    EXPECT_EQ(g_thumbnailsDeleted, 2);
}

TEST(TitleFile, CopyKeepsDescriptionButNotThumbnailRangesOrCount)
{
    TitleFile* original = new TitleFile;
    original->filePath = "/movies/holiday.mov";
    original->fileTitle = "holiday";
    original->fileType = "MOV";
    original->chapters = "15:00";
    original->createTime = "2007-5-14 9:05:03";
    original->avInfo.duration = 90000000;
    original->zoomMode = VIDEO_ZOOM_PANSCAN;
    // A fresh record has converted at 1, so the original is set to 0 to tell a reset value from a
    // copied one.
    original->converted = 0;
    original->titlePicStart = 12;
    original->titlePicSeconds = 3;
    original->SetThumbnail(new wxImage(4, 2));
    original->AddSegment(10, 70);
    // Two extra references bring the original to 3. A copy that took over the count would show 3,
    // not 1, and the original needs three releases at the end.
    original->AddRef();
    original->AddRef();

    TitleFile* copy = new TitleFile(*original);
    EXPECT_STREQ(copy->filePath.c_str(), "/movies/holiday.mov");
    EXPECT_STREQ(copy->fileTitle.c_str(), "holiday");
    EXPECT_STREQ(copy->fileType.c_str(), "MOV");
    EXPECT_STREQ(copy->chapters.c_str(), "15:00");
    EXPECT_STREQ(copy->createTime.c_str(), "2007-5-14 9:05:03");
    // The texts are equal but the buffers must differ, so that neither record depends on the
    // other's storage.
    EXPECT_NE(copy->filePath.m_sString, original->filePath.m_sString);
    EXPECT_EQ(copy->avInfo.duration, 90000000u);
    EXPECT_EQ(copy->zoomMode, VIDEO_ZOOM_PANSCAN);
    EXPECT_EQ(copy->titlePicStart, 12);
    EXPECT_EQ(copy->titlePicSeconds, 3);
    EXPECT_EQ(copy->converted, 1);
    EXPECT_EQ(copy->GetThumbnail(), nullptr);
    EXPECT_EQ(copy->HasSegment(), 0);
    EXPECT_TRUE(copy->GetSegments().ranges.empty());
    EXPECT_EQ(copy->GetRefCount(), 1);

    copy->Release();
    for (int i = 0; i < 3; ++i)
        original->Release();
}

TEST(TitleFile, Ranges)
{
    TitleFile* title = new TitleFile;
    // The duration is in microseconds and the fraction of a second is dropped: 3599.999999 becomes
    // 3599. The value is also above 2147483647, so it does not fit a signed 32-bit integer.
    title->avInfo.duration = 3599999999; // just under an hour
    EXPECT_EQ(title->GetDurationToBeConverted(), 3599);
    EXPECT_EQ(title->GetTotalSegmentSeconds(), 0);

    title->AddSegment(100, 130); // kept as given, not sorted
    title->AddSegment(10, 70);
    EXPECT_EQ(title->HasSegment(), 1);
    // The ranges give (130 - 100) + (70 - 10) = 90 seconds, and that sum now replaces the full
    // duration as the time to convert.
    EXPECT_EQ(title->GetTotalSegmentSeconds(), 90);
    EXPECT_EQ(title->GetDurationToBeConverted(), 90);
    EXPECT_EQ(title->GetSegmentSeconds(0), 30u);
    EXPECT_EQ(title->GetSegmentSeconds(1), 60u);
    // With two ranges the valid indexes are 0 and 1; one outside them gives 0 seconds.
    EXPECT_EQ(title->GetSegmentSeconds(-1), 0u);
    EXPECT_EQ(title->GetSegmentSeconds(2), 0u);
    DVD_SINGLE_VIDEO_EDIT edit = title->GetSegments();
    ASSERT_EQ(edit.ranges.size(), 2u);
    EXPECT_EQ(edit.edited, 1);
    EXPECT_EQ(edit.ranges[0].start, 100u);

    title->ClearSegment();
    EXPECT_EQ(title->HasSegment(), 0);
    EXPECT_EQ(title->GetTotalSegmentSeconds(), 0);
    EXPECT_EQ(title->GetDurationToBeConverted(), 3599);
    title->Release();
}
