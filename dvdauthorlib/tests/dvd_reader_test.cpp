// The lsdvd answer parser of the disc reader, on answers written the way lsdvd -Oy writes them,
// and what libdvdread says against a disc's tables.
#include "dvd_reader.h"
#include "media.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

// The first title has every key the tests read, with the trailing commas Python allows. The second
// leaves out 'palette', 'vts' and 'cell', so it shows what the parser does with missing keys.
char const kTwoTitles[] = R"(lsdvd = {
  'device' : 'dvd',
  'title' : 'unknown',
  'provider_id' : 'DVDAuthor 0.7.2',
  'track' : [
    {
      'ix' : 1,
      'length' : 2.000,
      'format' : 'PAL',
      'aspect' : '4/3',
      'width' : 720,
      'height' : 576,
      'palette' : [ '108080', '108080', ],
      'audio' : [ { 'ix' : 1, 'format' : 'ac3', 'frequency' : 48000, 'channels' : 2, }, ],
      'chapter' : [ { 'ix' : 1, 'length' : 1.000, 'startcell' : 1 },
                    { 'ix' : 2, 'length' : 1.000, 'startcell' : 2 }, ],
      'vts' : 1,
      'cell' : [ { 'ix' : 1, 'length' : 1.000, 'first_sector' : 0, 'last_sector' : 40, },
                 { 'ix' : 2, 'length' : 1.000, 'first_sector' : 41, 'last_sector' : 97, }, ],
    },
    {
      'ix' : 2,
      'length' : 65.520,
      'format' : 'NTSC',
      'aspect' : '16/9',
      'width' : 720,
      'height' : 480,
      'audio' : [],
      'chapter' : [ { 'ix' : 1, 'length' : 65.520, 'startcell' : 1 }, ],
    },
  ],
  'longest_track' : 2,
}
)";

// Counts come from list lengths: one entry under 'audio' gives audioStreams 1, two under 'chapter'
// give chapters 2, and the empty 'audio' of the second title gives 0.
TEST(DvdReader, ParsesTitlesOfLsdvdAnswer)
{
    std::vector<dvd_test::DiscTitle> titles;
    std::string error;
    ASSERT_TRUE(dvd_test::ParseLsdvdPython(kTwoTitles, titles, error)) << error;
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].number, 1);
    EXPECT_DOUBLE_EQ(titles[0].seconds, 2.0);
    EXPECT_EQ(titles[0].chapters, 2);
    EXPECT_EQ(titles[0].audioStreams, 1);
    EXPECT_EQ(titles[0].format, "PAL");
    EXPECT_EQ(titles[0].titleSet, 1);
    // Each cell becomes a pair of its first and last sector, in the order of the answer.
    EXPECT_EQ(titles[0].cellSectors, (std::vector<std::pair<long, long>>{{0, 40}, {41, 97}}));
    EXPECT_EQ(titles[1].number, 2);
    EXPECT_DOUBLE_EQ(titles[1].seconds, 65.52);
    EXPECT_EQ(titles[1].chapters, 1);
    EXPECT_EQ(titles[1].width, 720);
    EXPECT_EQ(titles[1].height, 480);
    EXPECT_EQ(titles[1].aspect, "16/9");
    EXPECT_EQ(titles[1].audioStreams, 0);
    // A title without 'cell' is accepted with an empty list, not refused.
    EXPECT_TRUE(titles[1].cellSectors.empty());
}

// The texts are, in order: nothing at all, an answer cut off inside a track, a complete one
// without 'track', and one whose last string never closes and so swallows the brackets after it.
TEST(DvdReader, RefusesBrokenAnswers)
{
    std::vector<dvd_test::DiscTitle> titles;
    std::string error;
    for (char const* text : {"", "lsdvd = { 'track' : [ { 'ix' : 1, ", "lsdvd = { 'title' : 'x' }",
                             "lsdvd = { 'track' : [ { 'ix' : 'unterminated } ] }"}) {
        // Emptied each round, so that a message left by the previous text cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(dvd_test::ParseLsdvdPython(text, titles, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

} // namespace

// libdvdread's word against a title of a hundred chapters (dvdauthor makes one of each of its
// hundred VOBs), and none against 99.
TEST(DvdReader, TellsWhatLibdvdreadSaysAgainstTheTables)
{
    testsupport::TempDir dir("palodrem-tables");
    testsupport::EnvironmentValue const standard("VIDEO_FORMAT", "PAL"); // of dvdauthor's menus
    std::string const second = dir.file("second.vob");
    // One second of video at PAL's 25 frames is encoded once and named by every vob element below,
    // which keeps a disc of a hundred chapters quick to make.
    ASSERT_TRUE(testsupport::run_ffmpeg({"-f", "lavfi", "-i", "color=size=352x288:rate=25:duration=1", "-c:v",
                                         "mpeg2video", "-f", "dvd", second}));
    for (int const vobs : {99, 100}) {
        SCOPED_TRACE(vobs);
        std::string description = "<dvdauthor><vmgm/><titleset><titles><video format='pal'/><pgc>";
        for (int i = 0; i < vobs; ++i)
            description += "<vob file='" + second + "'/>";
        // The XML file is overwritten each round, but each count gets a disc folder of its own,
        // because dvdauthor adds title sets to a folder that already holds some.
        std::string const xml = dir.file("author.xml"), disc = dir.file("disc" + std::to_string(vobs));
        testsupport::write_file(xml, description + "</pgc></titles></titleset></dvdauthor>");
        testsupport::RunResult const authored =
            testsupport::run_capture({"dvdauthor", "-o", disc, "-x", xml});
        ASSERT_TRUE(authored.ok()) << authored.err;
        std::optional<std::string> const complaints = dvd_test::TableComplaints(disc);
        ASSERT_TRUE(complaints.has_value());
        // With 99 both sides are false, with 100 both are true. Other messages do not fail the
        // test, as just this marker is looked for.
        EXPECT_EQ(complaints->find("CHECK_VALUE") != std::string::npos, vobs > 99) << *complaints;
    }
    // A disc that is not there, which libdvdread would lose a reader on (the sanitizer build
    // counts that as a leak).
    EXPECT_EQ(dvd_test::TableComplaints(dir.file("none")), std::nullopt);
    EXPECT_EQ(dvd_test::UdfVolumeName(dir.file("none")), std::nullopt);
}
