// The tools' command-line rules as pure functions: what each old command line becomes.
#include "ctt_args.h"
#include "dvdburner_args.h"
#include "dvdcompress_args.h"
#include "dvdencoder_args.h"
#include "dvdencoder_hold.h"
#include "dvdmaker_args.h"
#include "dvdmux_args.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string_view>

namespace
{

// Splits at white space by stream extraction, so runs of blanks vanish and empty text gives an
// empty list. Quotes have no special meaning here: a path with a blank in it would fall into
// several arguments, which is why the test of such paths builds its vector by hand.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> list;
    for (std::string word; in >> word;)
        list.push_back(word);
    return list;
}

// The reverse of words() for arguments without blanks, so that a whole argv can be compared as one
// readable line. A blank inside an argument looks the same as one between two arguments, so a
// comparison of joined text cannot tell these apart.
std::string joined(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& word : list)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The value after the first `option` in argv; "" when it is missing.
std::string valueOf(const std::vector<std::string>& argv, const std::string& option)
{
    // The match is on the whole argument: "-b" does not find "-b:v". An option that stands last
    // has no value and also gives "", so an expected "" in the tables below means that the option
    // is absent, has no value or has an empty one.
    auto at = std::find(argv.begin(), argv.end(), option);
    return at == argv.end() || at + 1 == argv.end() ? "" : *(at + 1);
}

// What stands between the common head and "-i".
std::string inputOptions(const std::vector<std::string>& argv)
{
    // "pipe:1" is the value of "-progress", the last of the common options before the input. It is
    // there when the engine line has "-@", so the lines checked with this helper need that switch.
    auto head = std::find(argv.begin(), argv.end(), "pipe:1");
    auto input = std::find(argv.begin(), argv.end(), "-i");
    // "?" keeps a malformed line apart from a line without input options, which gives "". The
    // order is checked too, because the range built below would be invalid if "-i" came before the
    // head.
    if (head == argv.end() || input == argv.end() || head > input) return "?";
    // The braces build a vector from the iterator range: iterators do not convert to strings, so
    // the pair is not taken as a list of two elements.
    return joined({head + 1, input});
}

// The common parts of a PAL line with both streams. The picture size goes between them: kPal ends
// with a blank and kPalEnd begins with one, so a case adds "-s ..." without blanks of its own. The
// options up to t.m2v belong to the video file, those after it to the sound file.
const std::string kPal = "-y -i in.mp4 -f mpeg1video -vcodec mpeg2video -b 6291456 -r 25 ";
const std::string kPalEnd = " -aspect 4:3 -qmin 1 -qmax 31 -qscale 3 t.m2v "
                            "-f ac3 -ac 2 -r 25 -ar 48000 -ab 128k t.ac3 -@";

// Whole lines: one with both streams, one of video only, one without progress or overwrite.
TEST(CttTranslation, WholeFfmpegLines)
{
    const std::pair<std::string, std::string> cases[] = {
        {kPal + "-s 720x576" + kPalEnd,
         "ffmpeg -hide_banner -nostdin -nostats -loglevel warning -y -progress pipe:1 -i file:in.mp4 "
         "-map 0:V:0 -c:v mpeg2video -b:v 6291456 -maxrate 9000000 -bufsize 1835008 "
         "-rc_init_occupancy 1080000 -g 15 -bf 2 -flags +cgop -mpv_flags +strict_gop -sc_threshold "
         "1000000000 "
         "-qmin 3 -qmax 31 "
         "-vf fps=25,scale=720:576 -pix_fmt yuv420p -r 25 -fps_mode cfr -aspect 4:3 -max_muxing_queue_size "
         "4096 "
         "-f mpeg2video file:t.m2v "
         "-map 0:a:0 -c:a ac3 -ac 2 -ar 48000 -b:a 128k -af aresample=48000:async=1:first_pts=0 "
         "-max_muxing_queue_size 4096 -f ac3 file:t.ac3"},
        {"-y -i in.mp4 -f mpeg1video -vcodec mpeg2video -b 10485760 -r 29.9 -s 720x640 -croptop 80 "
         "-cropbottom 80 -aspect 16:9 -qmin 1 -qmax 31 -qscale 2 t.m2v -@",
         "ffmpeg -hide_banner -nostdin -nostats -loglevel warning -y -progress pipe:1 -i file:in.mp4 "
         "-map 0:V:0 -c:v mpeg2video -b:v 9000000 -maxrate 9000000 -bufsize 1835008 "
         "-rc_init_occupancy 900900 -g 18 -bf 2 -flags +cgop -mpv_flags +strict_gop -sc_threshold 1000000000 "
         "-qmin 2 -qmax 31 "
         "-vf fps=30000/1001,scale=720:640,crop=720:480:0:80 -pix_fmt yuv420p -r 30000/1001 -fps_mode cfr "
         "-aspect 16:9 -max_muxing_queue_size 4096 -f mpeg2video file:t.m2v"},
        {"-i in.mp4 -f mpeg1video -b 3145728 -r 25 -s 720x576 t.m2v",
         "ffmpeg -hide_banner -nostdin -nostats -loglevel warning -i file:in.mp4 -map 0:V:0 -c:v mpeg2video "
         "-b:v 3145728 -maxrate 9000000 -bufsize 1835008 -rc_init_occupancy 1080000 -g 15 -bf 2 "
         "-flags +cgop -mpv_flags +strict_gop -sc_threshold 1000000000 -vf fps=25,scale=720:576 -pix_fmt "
         "yuv420p "
         "-r 25 -fps_mode cfr -aspect 4:3 -max_muxing_queue_size 4096 -f mpeg2video file:t.m2v"},
    };
    for (const auto& [engineLine, ffmpegLine] : cases) {
        std::string error;
        // The engine line is translated without a scan here, which gives the plain progressive
        // chain. The optional must be tested with ASSERT before it is read: EXPECT would go on and
        // dereference an empty plan.
        std::optional<ctt::FfmpegPlan> plan = ctt::translate(words(engineLine), &error);
        ASSERT_TRUE(plan) << engineLine << ": " << error;
        EXPECT_EQ(joined(plan->argv), ffmpegLine);
        // The plan carries the progress switch separately from argv, because the caller has to
        // turn ffmpeg's report into the engine's time lines. It must agree with "-@" in the engine
        // line both ways, so the line without it is checked as well.
        EXPECT_EQ(plan->reportProgress, engineLine.find("-@") != std::string::npos) << engineLine;
    }
}

// The other lines by what matters: where the input options go, the picture chain (whole DVD
// frames), the rate, the GOP and the bit rate ("" where the line has no video), and the sound
// (none, or 48 kHz stereo AC-3 at the bit rate given, "" when none is).
TEST(CttTranslation, EngineCommandLinesBecomeWholeDvdFrames)
{
    struct Case {
        const char* what;
        std::string engineLine;
        std::string beforeInput, vf, rate, gop, bitRate;
        const char* soundBitRate; // nullptr: no sound
    };
    // The sums behind the chains: 432 + 72 + 72 = 576 rows, 674 + 24 + 22 = 720 columns, and 960 -
    // 120 - 120 = 720. For 800x600 the given padding does not lead to a DVD frame, so the surplus
    // of 80 columns and 24 rows is cut evenly, at offsets 40 and 12. The clip case drops the last
    // three characters of kPalEnd, " -@", to put the range in front of the switch.
    const Case cases[] = {
        {"letterbox: pad rows", kPal + "-s 720x432 -padtop 72 -padbottom 72" + kPalEnd, "",
         "fps=25,scale=720:432,pad=720:576:0:72", "25", "15", "6291456", "128k"},
        {"letterbox: pad columns, uneven split", kPal + "-s 674x576 -padleft 24 -padright 22" + kPalEnd, "",
         "fps=25,scale=674:576,pad=720:576:24:0", "25", "15", "6291456", "128k"},
        {"pan and scan: crop columns", kPal + "-s 960x576 -cropleft 120 -cropright 120" + kPalEnd, "",
         "fps=25,scale=960:576,crop=720:576:120:0", "25", "15", "6291456", "128k"},
        {"sizes that do not add up still give a whole frame", kPal + "-s 800x600 -padtop 10" + kPalEnd, "",
         "fps=25,scale=800:600,crop=720:576:40:12", "25", "15", "6291456", "128k"},
        {"clip range moves before -i",
         kPal + "-s 720x576" + kPalEnd.substr(0, kPalEnd.size() - 3) + " -ss 01:02:05 -t 60 -@",
         "-ss 01:02:05 -t 60", "fps=25,scale=720:576", "25", "15", "6291456", "128k"},
        {"NTSC high quality: rate 30000/1001, bit rate capped, GOP 18",
         "-y -i in.mp4 -f mpeg1video -b 10485760 -r 29.97 -s 720x480 -aspect 16:9 t.m2v -@", "",
         "fps=30000/1001,scale=720:480", "30000/1001", "18", "9000000", nullptr},
        {"menu music: audio only, -r dropped, no bit rate given",
         "-ss 00:00:00 -y -i song.mp3 -f ac3 -ac 2 -r 25 -ar 48000 t.ac3 -@", "-ss 00:00:00", "", "", "", "",
         ""},
        {"silence of any length: the input repeats until -t",
         "-loop -t 70.000 -y -i silence.ac3 -f ac3 -ac 2 -r 25 -ar 48000 t.ac3 -@",
         "-stream_loop -1 -t 70.000", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        std::optional<ctt::FfmpegPlan> plan = ctt::translate(words(c.engineLine), &error);
        ASSERT_TRUE(plan) << error;
        const std::vector<std::string>& argv = plan->argv;
        // A range given after the last output in the engine line must still come out here, ahead
        // of "-i": ffmpeg applies options to the file that follows them, so their place decides
        // whether they limit the input or an output.
        EXPECT_EQ(inputOptions(argv), c.beforeInput);
        EXPECT_EQ(valueOf(argv, "-vf"), c.vf);
        EXPECT_EQ(valueOf(argv, "-r"), c.rate);
        EXPECT_EQ(valueOf(argv, "-g"), c.gop);
        EXPECT_EQ(valueOf(argv, "-b:v"), c.bitRate);
        // A null pointer means that the line has no sound output, and "-c:a" must then be missing.
        // An empty string means that there is sound but no bit rate was given: the remaining
        // checks run and "-b:a" must be absent. The two must not be merged.
        if (!c.soundBitRate) {
            EXPECT_EQ(valueOf(argv, "-c:a"), "");
            continue;
        }
        EXPECT_EQ(valueOf(argv, "-c:a"), "ac3");
        EXPECT_EQ(valueOf(argv, "-ac"), "2");
        EXPECT_EQ(valueOf(argv, "-ar"), "48000");
        EXPECT_EQ(valueOf(argv, "-b:a"), c.soundBitRate);
        EXPECT_EQ(valueOf(argv, "-af"), "aresample=48000:async=1:first_pts=0");
        // The sound file is the last argument, whether or not a video output comes before it. The
        // "file:" prefix keeps ffmpeg from reading a colon in a name as the end of a protocol.
        EXPECT_EQ(argv.back(), "file:t.ac3");
    }
}

// "-qscale" is the quality: the rate control's finest quantiser, held within -qmin and -qmax.
// The encoder starts from what the muxer gives the first picture: three frames at 9 Mbit/s.
// An interlaced source by its scan: at the disc's field rate its fields are scaled each on its own,
// each frame flagged with the other order moved by a row (its planes apart, paired with the
// frame as it came) and all flagged in the scan's order; at another rate each field becomes a
// picture, in the order of each frame's flags where its frames flag their own or the scan is top
// first (else in the scan's), and they are woven back top first; rows and offsets keep whole
// multiples of 4. A progressive scan, or none, gives the line
// of a progressive source. The chain's head is what segments and ranges cut after.
TEST(CttTranslation, InterlacedSourcesKeepTheirFields)
{
    // The first number is the scan: 1 gives top field first, 2 bottom field first and 0
    // progressive. The other two are the frame rate as a fraction. A numerator of 0 stands for a
    // rate that is not known, which can never equal the disc's rate and so takes the way by
    // fields.
    const ctt::SourceScan tff50{1, 25, 1}, bff50{2, 25, 1}, tff5994{1, 30000, 1001}, unknownRate{1, 0, 1},
        progressive{0, 25, 1};
    ctt::SourceScan bff50Flagged = bff50;
    // With the frames' own flags to go by, the deinterlacer gets parity=auto; the same scan
    // without this mark gets parity=bff. The two NTSC cases below differ in nothing else.
    bff50Flagged.ownOrder = true;
    const std::string ntsc = "-y -i in.ts -f mpeg1video -b 6291456 -r 29.9 -s 720x480 -aspect 4:3 t.m2v";
    // Builds the expected graph that puts stray frames into one field order. Interleaving yields
    // two copies of each frame, the kept one at even n and the moved one at odd n. The kept copy
    // passes unless it is flagged with the other order; the moved copy passes unless the copy just
    // before it did. So one of the two gets through. The test of selected_n covers the start, when
    // there is no previously selected frame to compare with.
    auto inOrder = [](const std::string& order, const std::string& other, const std::string& timeBase) {
        return "split[kept][moving];[moving]extractplanes=y+u+v[y][u][v];[y]fieldorder=" + order +
               "[movedy];[u]fieldorder=" + order + "[movedu];[v]fieldorder=" + order +
               "[movedv];[movedy][movedu][movedv]mergeplanes=0x001020:yuv420p[moved];[kept][moved]"
               "interleave,select='if(mod(n,2),not(gt(selected_n,0)*eq(prev_selected_n,n-1)),not(eq("
               "interlace_type," +
               other + ")))',settb=" + timeBase;
    };
    // The second argument is the flag of the opposite order, the one whose frames have to be
    // moved. The time base is one frame at the disc's rate: 1/25 second on PAL and 1001/30000 on
    // NTSC.
    const std::string tffPal = inOrder("tff", "BOTTOMFIRST", "1/25"),
                      bffPal = inOrder("bff", "TOPFIRST", "1/25"),
                      tffNtsc = inOrder("tff", "BOTTOMFIRST", "1001/30000");
    struct Case {
        const char* what;
        std::string engineLine;
        ctt::SourceScan scan;
        std::string vf, head;
    };
    // Rows go in fours because a 4:2:0 frame has half as many chroma rows, which two fields share.
    // So 434 rows become 436 with the offset 70 lowered to 68, and 766 become 768 with 94 lowered
    // to 92. By fields, the fps step runs at twice the disc's rate, 50 or 60000/1001, since the
    // weaving makes one frame out of two pictures. Padding then comes before the weaving and so
    // belongs to the head.
    const Case cases[] = {
        {"1080i50 to PAL, letterbox", kPal + "-s 720x432 -padtop 72 -padbottom 72" + kPalEnd, tff50,
         "fps=25,scale=720:432:interl=1,format=yuv420p," + tffPal + ",pad=720:576:0:72,setfield=tff",
         "fps=25"},
        {"rows to a multiple of 4, the offset too", kPal + "-s 720x434 -padtop 70 -padbottom 72" + kPalEnd,
         bff50, "fps=25,scale=720:436:interl=1,format=yuv420p," + bffPal + ",pad=720:576:0:68,setfield=bff",
         "fps=25"},
        {"pan and scan: crop rows", kPal + "-s 720x766 -croptop 94 -cropbottom 96" + kPalEnd, tff50,
         "fps=25,scale=720:768:interl=1,format=yuv420p," + tffPal + ",crop=720:576:0:92,setfield=tff",
         "fps=25"},
        {"59.94i to NTSC", ntsc, tff5994,
         "fps=30000/1001,scale=720:480:interl=1,format=yuv420p," + tffNtsc + ",setfield=tff",
         "fps=30000/1001"},
        {"50i to NTSC: by fields", ntsc, bff50,
         "scale=720:480:interl=1,format=yuv420p,bwdif=mode=send_field:parity=bff:deint=all,"
         "fps=60000/1001:start_time=0,interlace=scan=tff:lowpass=linear,setfield=tff",
         "scale=720:480:interl=1,format=yuv420p,bwdif=mode=send_field:parity=bff:deint=all,"
         "fps=60000/1001:start_time=0,interlace=scan=tff:lowpass=linear"},
        {"50i whose frames flag their order to NTSC: by fields", ntsc, bff50Flagged,
         "scale=720:480:interl=1,format=yuv420p,bwdif=mode=send_field:parity=auto:deint=all,"
         "fps=60000/1001:start_time=0,interlace=scan=tff:lowpass=linear,setfield=tff",
         "scale=720:480:interl=1,format=yuv420p,bwdif=mode=send_field:parity=auto:deint=all,"
         "fps=60000/1001:start_time=0,interlace=scan=tff:lowpass=linear"},
        {"59.94i to PAL, letterbox: by fields", kPal + "-s 720x432 -padtop 72 -padbottom 72" + kPalEnd,
         tff5994,
         "scale=720:432:interl=1,format=yuv420p,bwdif=mode=send_field:parity=auto:deint=all,"
         "fps=50:start_time=0,pad=720:576:0:72,interlace=scan=tff:lowpass=linear,setfield=tff",
         "scale=720:432:interl=1,format=yuv420p,bwdif=mode=send_field:parity=auto:deint=all,"
         "fps=50:start_time=0,pad=720:576:0:72,interlace=scan=tff:lowpass=linear"},
        {"an unknown rate: by fields", kPal + "-s 720x576" + kPalEnd, unknownRate,
         "scale=720:576:interl=1,format=yuv420p,bwdif=mode=send_field:parity=auto:deint=all,"
         "fps=50:start_time=0,interlace=scan=tff:lowpass=linear,setfield=tff",
         "scale=720:576:interl=1,format=yuv420p,bwdif=mode=send_field:parity=auto:deint=all,"
         "fps=50:start_time=0,interlace=scan=tff:lowpass=linear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        std::optional<ctt::FfmpegPlan> plan = ctt::translate(words(c.engineLine), &error, c.scan);
        ASSERT_TRUE(plan) << error;
        EXPECT_EQ(valueOf(plan->argv, "-vf"), c.vf);
        // The video file is the first of the plan's files. Its head stops at the step that settles
        // the frame rate: fps where the fields stay, interlace where they are woven again. A cut
        // made after it therefore counts finished disc frames, and the closing setfield stays
        // outside.
        EXPECT_EQ(plan->files[0].frameHead, c.head);
        // Both ways end in interlaced frames, so the encoder needs interlaced DCT and motion
        // estimation as well as the alternate scan, even where the source was taken apart and
        // woven again.
        EXPECT_EQ(valueOf(plan->argv, "-flags"), "+cgop+ildct+ilme");
        EXPECT_EQ(valueOf(plan->argv, "-alternate_scan"), "1");
    }
    // Progressive: the same line as without a scan.
    for (const ctt::SourceScan& scan : {progressive, ctt::SourceScan{}}) {
        // The line without a scan is the reference. Comparing the complete argv also shows that no
        // interlaced encoder option slips in for a scan of 0 or for a default SourceScan. The
        // error pointer may be null.
        std::optional<ctt::FfmpegPlan> plain = ctt::translate(words(kPal + "-s 720x576" + kPalEnd), nullptr);
        std::optional<ctt::FfmpegPlan> scanned =
            ctt::translate(words(kPal + "-s 720x576" + kPalEnd), nullptr, scan);
        ASSERT_TRUE(plain && scanned);
        EXPECT_EQ(scanned->argv, plain->argv);
        EXPECT_EQ(scanned->files[0].frameHead, "fps=25");
    }
}

// Film carried by soft telecine: on PAL a picture that follows one shown three fields (at 29.97,
// 1.2 film pictures) is moved a quarter frame back onto the film's even times before the rate
// step, in the head that segments and ranges cut after; on NTSC the line of a progressive source.
TEST(CttTranslation, SoftTelecinedFilmIsTimedEvenlyOnPal)
{
    // Scan 0 with the stream's rate of 30000/1001; the film rate of 24000/1001 is given beside it
    // and is what sets this source apart from an ordinary progressive one.
    ctt::SourceScan film{0, 30000, 1001};
    film.filmRateNum = 24000;
    film.filmRateDen = 1001;
    // In film pictures, a picture shown three fields lasts 1.2 and one shown two fields 0.8, so
    // the window from 1.1 to 1.4 catches the first kind alone. Starts at 0, 1.2, 2, 3.2 and 4
    // become 0, 1, 2, 3 and 4 once 0.2 is taken off after each long picture. The gap is measured
    // from the previous input time, before any correction, so corrections do not add up.
    const std::string even = "setpts='PTS-if(between((PTS-PREV_INPTS)*TB*(24000/1001),1.1,1.4),"
                             "round(0.2/(24000/1001)/TB),0)'";
    EXPECT_EQ(ctt::filmTimes("24000/1001"), even);
    std::optional<ctt::FfmpegPlan> pal = ctt::translate(words(kPal + "-s 720x576" + kPalEnd), nullptr, film);
    ASSERT_TRUE(pal);
    // The correction has to come before fps=25, since that step picks and repeats frames by their
    // times. It is part of the head too, so a segment cut after the head sees the same even times
    // as the whole film.
    EXPECT_EQ(valueOf(pal->argv, "-vf"), even + ",fps=25,scale=720:576");
    EXPECT_EQ(pal->files[0].frameHead, even + ",fps=25");
    EXPECT_EQ(valueOf(pal->argv, "-flags"), "+cgop");

    const std::string ntsc = "-y -i in.mkv -f mpeg1video -b 6291456 -r 29.9 -s 720x480 -aspect 4:3 t.m2v";
    // The same film at the NTSC rate must equal the line made without any scan, in argv as in the
    // head: the film rate alone must not bring in the time correction.
    std::optional<ctt::FfmpegPlan> filmOnNtsc = ctt::translate(words(ntsc), nullptr, film);
    std::optional<ctt::FfmpegPlan> plain = ctt::translate(words(ntsc), nullptr);
    ASSERT_TRUE(filmOnNtsc && plain);
    EXPECT_EQ(filmOnNtsc->argv, plain->argv);
    EXPECT_EQ(filmOnNtsc->files[0].frameHead, plain->files[0].frameHead);
}

TEST(CttTranslation, QuantiserScaleIsTheFinestQuantiser)
{
    struct Case {
        std::string quantisers;
        const char* qmin; // "" where the line has none
        const char* rate;
        const char* startBits;
    };
    // The value comes from "-qscale", raised to "-qmin" and lowered to "-qmax": 3 with a minimum
    // of 6 gives 6, and 5 with a maximum of 4 gives 4. Without "-qscale" the given "-qmin" stays,
    // and with none of them no option is written. The start bits depend on the frame rate and not
    // on the quantisers.
    const Case cases[] = {
        {"-qmin 1 -qmax 31 -qscale 2", "2", "29.9", "900900"},
        {"-qmin 1 -qmax 31 -qscale 5", "5", "25", "1080000"},
        {"-qscale 3", "3", "25", "1080000"},
        {"-qmin 6 -qscale 3", "6", "25", "1080000"},
        {"-qmax 4 -qscale 5", "4", "25", "1080000"},
        {"-qmin 2", "2", "25", "1080000"},
        {"", "", "25", "1080000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantisers);
        std::optional<ctt::FfmpegPlan> plan =
            ctt::translate(words("-i in.mp4 -f mpeg1video -b 10485760 -r " + std::string(c.rate) + " " +
                                 c.quantisers + " t.m2v"),
                           nullptr);
        ASSERT_TRUE(plan);
        EXPECT_EQ(valueOf(plan->argv, "-qmin"), c.qmin);
        EXPECT_EQ(valueOf(plan->argv, "-rc_init_occupancy"), c.startBits);
        // The plan holds the buffer's starting fill as a number beside the text in argv. Both must
        // agree, or code that reads the number would reckon with another start than the encoder.
        EXPECT_EQ(std::to_string(plan->files[0].startBufferBits), c.startBits);
    }
}

// A stream the linear quantiser scale cannot hold within the DVD's rate is coded again at coarser
// levels: the non-linear scale from the same finest step (2 q on the linear scale; the next coarser
// where the non-linear scale has no such step) up to ffmpeg's coarsest code (28), then weighting
// matrices of coarser steps. The sound's options stay.
TEST(CttTranslation, CodingLevelsTakeCoarserSteps)
{
    const std::string sound = " -f ac3 -ar 48000 t.ac3";
    std::optional<ctt::FfmpegPlan> plan = ctt::translate(
        words("-i in.mp4 -f mpeg1video -b 10485760 -r 25 -qmin 1 -qmax 31 -qscale 2 t.m2v" + sound), nullptr);
    ASSERT_TRUE(plan);
    const std::string line = joined(plan->argv);
    // Level 0 is the line as it was translated, so a caller can pass a first attempt through the
    // same function as the later ones.
    EXPECT_EQ(joined(ctt::withCodingLevel(plan->argv, 0)), line);

    // The expected line is made from the real one, so the test fixes just what level 1 changes.
    // Both replaced pieces are 16 characters long; if one were not found, replace() would throw.
    // The finest quantiser 2 is a step of 4 on the linear scale, and code 4 of the non-linear
    // scale has that same step.
    std::string nonLinear = line;
    nonLinear.replace(nonLinear.find("-c:v mpeg2video "), 16, "-c:v mpeg2video -non_linear_quant 1 ");
    nonLinear.replace(nonLinear.find("-qmin 2 -qmax 31"), 16, "-qmin 4 -qmax 28");
    EXPECT_EQ(joined(ctt::withCodingLevel(plan->argv, 1)), nonLinear);

    // Each default weight times the level's factor, at most 255; the intra DC's is always 8.
    auto repeated = [](const char* weight) {
        std::string text = weight;
        for (int i = 1; i < 64; ++i)
            text += std::string(",") + weight;
        return text;
    };
    // Level 2 doubles the default weights and level 3 multiplies them by 8. The second intra
    // weight, 16, becomes 32 and 128; the eighth, 34, becomes 68, but 272 is held at 255. The last
    // one, 83, becomes 166, and 664 is again held at 255. The first stays 8 at both levels. The
    // inter weights are 16 throughout, hence 32 and 128.
    const struct {
        int level;
        const char* intraStart;
        std::string inter;
    } matrices[] = {{2, "8,32,38,44,52,54,58,68,32,", repeated("32")},
                    {3, "8,128,152,176,208,216,232,255,128,", repeated("128")}};
    for (const auto& m : matrices) {
        SCOPED_TRACE(m.level);
        std::vector<std::string> coarse = ctt::withCodingLevel(plan->argv, m.level);
        EXPECT_EQ(valueOf(coarse, "-non_linear_quant"), "1");
        EXPECT_TRUE(valueOf(coarse, "-intra_matrix").starts_with(m.intraStart))
            << valueOf(coarse, "-intra_matrix");
        EXPECT_TRUE(valueOf(coarse, "-intra_matrix").ends_with(m.level == 2 ? ",166" : ",255"));
        EXPECT_EQ(valueOf(coarse, "-inter_matrix"), m.inter);
        // The rest of the line from the sound's "-map" on must come back word for word, so that
        // coding the video again at a coarser level leaves the sound output alone.
        EXPECT_TRUE(joined(coarse).ends_with(line.substr(line.find(" -map 0:a:0"))));
    }
    // A level past the coarsest gives the coarsest line again instead of failing. A caller that
    // counts levels up must therefore compare with kCoarsestCodingLevel to know when to stop, as
    // the result no longer changes.
    EXPECT_EQ(ctt::withCodingLevel(plan->argv, ctt::kCoarsestCodingLevel + 1),
              ctt::withCodingLevel(plan->argv, ctt::kCoarsestCodingLevel));

    // The finest step of each quality stays; a line without -qmax gets ffmpeg's coarsest.
    const std::pair<const char*, const char*> finest[] = {
        {"-qmin 1 -qscale 2", "4"}, {"-qscale 3", "6"}, {"-qscale 5", "9"}, {"-qmin 1", "2"}};
    for (const auto& [quantisers, code] : finest) {
        std::optional<ctt::FfmpegPlan> quality = ctt::translate(
            words("-i in.mp4 -f mpeg1video -r 25 " + std::string(quantisers) + " t.m2v" + sound), nullptr);
        ASSERT_TRUE(quality);
        std::vector<std::string> coarse = ctt::withCodingLevel(quality->argv, 1);
        EXPECT_EQ(valueOf(coarse, "-qmin"), code) << quantisers;
        EXPECT_EQ(valueOf(coarse, "-qmax"), "28") << quantisers;
    }
}

TEST(CttTranslation, PathsPassUnchangedAndOutputsAreListed)
{
    // Built as a list since words() would cut these paths at their blanks. The quotes in the name
    // are plain characters: arguments go to ffmpeg as an argv, not through a shell, so nothing is
    // escaped.
    std::vector<std::string> args = {"-y",      "-i",         "/my films/it's \"odd\".mkv",
                                     "-f",      "mpeg1video", "-b",
                                     "6291456", "-r",         "25",
                                     "-s",      "720x576",    "/work dir/-t.m2v",
                                     "-f",      "ac3",        "/work dir/a b.ac3"};
    std::optional<ctt::FfmpegPlan> plan = ctt::translate(args, nullptr);
    ASSERT_TRUE(plan);
    // The outputs are listed in the order of the engine line and as plain paths, without the
    // "file:" prefix that argv carries, so that a caller can use them as file names directly.
    EXPECT_EQ(plan->outputs, (std::vector<std::string>{"/work dir/-t.m2v", "/work dir/a b.ac3"}));
    auto input = std::find(plan->argv.begin(), plan->argv.end(), "-i");
    ASSERT_NE(input, plan->argv.end());
    EXPECT_EQ(*(input + 1), "file:/my films/it's \"odd\".mkv");
}

TEST(CttTranslation, RefusesWhatCannotBecomeDvdStreams)
{
    // A complete and valid video output. The cases that use it differ from an accepted line by the
    // one fault named beside them, so a refusal cannot come from something else. Alone it has no
    // input.
    const std::string good = "-f mpeg1video -b 6291456 -r 25 -s 720x576 t.m2v";
    const std::pair<const char*, std::string> cases[] = {
        {"no input", good},
        {"two inputs", "-i a.mp4 -i b.mp4 " + good},
        {"frame rate of no DVD", "-i a.mp4 -f mpeg1video -r 24 t.m2v"},
        {"no frame rate", "-i a.mp4 -f mpeg1video -s 720x576 t.m2v"},
        {"aspect of no DVD", "-i a.mp4 -aspect 2.35:1 " + good},
        {"bit rate junk", "-i a.mp4 -f mpeg1video -b fast -r 25 t.m2v"},
        {"size junk", "-i a.mp4 -f mpeg1video -r 25 -s 720 t.m2v"},
        {"negative pad", "-i a.mp4 -f mpeg1video -r 25 -padtop -4 t.m2v"},
        {"quantiser out of range", "-i a.mp4 -qmin 0 " + good},
        {"quantiser scale out of range", "-i a.mp4 -qscale 32 " + good},
        {"unknown option", "-i a.mp4 -vol 256 " + good},
        {"option without value", "-i a.mp4 " + good + " -t"},
        {"output of another kind", "-i a.mp4 -f mp4 out.mp4"},
        {"no output", "-i a.mp4 -@"},
        {"output option before -i", "-f ac3 -i a.mp4 t.ac3"},
        {"endless repeat", "-loop -i a.ac3 -f ac3 t.ac3"},
    };
    for (const auto& [what, line] : cases) {
        std::string error;
        // A refusal has two parts, an empty optional and a text for the user; a case that returned
        // nothing but left the text empty would fail as well.
        EXPECT_FALSE(ctt::translate(words(line), &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(CttProgress, OutTimeBecomesTimeLine)
{
    // Microseconds become seconds without trailing zeros, yet with full precision: 3600000001
    // keeps its last digit as 3600.000001. Times that are not yet known or are negative give no
    // line. ffmpeg reports out_time_ms in the same block as out_time_us, so taking one key alone
    // avoids two lines for one moment.
    EXPECT_EQ(ctt::progressLine("out_time_us=12500000"), "|Time>>> 12.5");
    EXPECT_EQ(ctt::progressLine("out_time_us=0"), "|Time>>> 0");
    EXPECT_EQ(ctt::progressLine("out_time_us=3600000001"), "|Time>>> 3600.000001");
    EXPECT_FALSE(ctt::progressLine("out_time_us=N/A"));
    EXPECT_FALSE(ctt::progressLine("out_time_us=-23220"));
    EXPECT_FALSE(ctt::progressLine("out_time_ms=12500000"));
    EXPECT_FALSE(ctt::progressLine("progress=end"));
}

TEST(DvdmakerArgs, MuxRateIsClampedAndOutputNameKeptLiteral)
{
    // The cap is 10080: that value passes, 10081 is lowered, and both spellings of the option are
    // covered. A value that is no number, or a missing one, is handed on for mplex itself to
    // judge. mplex reads the output name as a printf pattern, so a percent sign is doubled to
    // stand for itself.
    const std::pair<std::string, std::string> cases[] = {
        {"-f 8 -r 25000 -S 0 -o t.vob v.m2v a.ac3", "mplex -f 8 -r 10080 -S 0 -o t.vob v.m2v a.ac3"},
        {"-f 8 -r 9000 -S 0 -o m.vob v.m2v a.ac3", "mplex -f 8 -r 9000 -S 0 -o m.vob v.m2v a.ac3"},
        {"-r 10080 -o t.vob", "mplex -r 10080 -o t.vob"},
        {"-r 10081 -o t.vob", "mplex -r 10080 -o t.vob"},
        {"--mux-bitrate=25000 -o t.vob", "mplex --mux-bitrate=10080 -o t.vob"},
        {"-r fast -o t.vob", "mplex -r fast -o t.vob"},
        {"-o 100%d.vob v.m2v", "mplex -o 100%%d.vob v.m2v"},
        {"-r", "mplex -r"},
    };
    for (const auto& [args, expected] : cases)
        EXPECT_EQ(joined(dvdmaker::mplexArgv(words(args))), expected) << args;
}

TEST(DvdcompressArgs, SizeIsDecimalWithLeadingZero)
{
    std::optional<dvdcompress::Job> job =
        dvdcompress::parse(words("1.4 3 0123456789 in.m2v out.m2v"), nullptr);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->sizeBytes, 123456789);
    EXPECT_EQ(job->input, "in.m2v");
    EXPECT_EQ(job->output, "out.m2v");
    // The size is written anew from the number, which drops the leading zero. The file names and
    // the middle argument are not part of this command line; the names stay in the job for the
    // caller to open.
    EXPECT_EQ(dvdcompress::requantiserArgv(*job),
              (std::vector<std::string>{"M2VRequantiser", "1.4", "123456789"}));

    // 4500000000 is above 4294967296, the end of the 32-bit range, so the size needs a 64-bit type
    // all the way through; a film of more than 4 GB is an ordinary case.
    job = dvdcompress::parse(words("1.1 3 4500000000 in.m2v out.m2v"), nullptr);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->sizeBytes, 4500000000LL);
    // "0010" is ten, not octal eight.
    job = dvdcompress::parse(words("2.0 3 0010 in.m2v out.m2v"), nullptr);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->sizeBytes, 10);
}

TEST(DvdcompressArgs, RefusesBadArguments)
{
    // The first four sizes are a word, a negative number, zero and hexadecimal. The factor must
    // have a decimal point, not a comma, and must not be 0; the argument after it must be 3 here.
    // Too few and too many arguments are refused alike, so a stray word is not silently dropped.
    const char* cases[] = {
        "1.4 3 abc in out",       "1.4 3 -5 in out",  "1.4 3 0 in out",
        "1.4 3 0x10 in out",      "1,4 3 100 in out", "0 3 100 in out",
        "1.4 2 100 in out",       "1.4 3 100 in",     "",
        "1.4 3 100 in out extra",
    };
    for (const char* line : cases) {
        std::string error;
        EXPECT_FALSE(dvdcompress::parse(words(line), &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(DvdmuxArgs, ParsesAndSpotsErrorLines)
{
    std::optional<dvdmux::Job> job = dvdmux::parse(words("-i in.vob -o out.vob page_spu.xml"), nullptr);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->input, "in.vob");
    EXPECT_EQ(job->output, "out.vob");
    EXPECT_EQ(job->xml, "page_spu.xml");
    // In turn: no output, no description, two descriptions, an unknown option, and an option
    // without its value. Input, output and exactly one description are needed together.
    for (const char* bad : {"-i in.vob page.xml", "-i in.vob -o out.vob", "-i in.vob -o out.vob a.xml b.xml",
                            "-i in.vob -o out.vob -P a.xml", "-i"})
        EXPECT_FALSE(dvdmux::parse(words(bad), nullptr)) << bad;

    // The mark counts at the very start of the line. Warnings and indented text that mentions
    // "ERR:" do not make a run fail.
    EXPECT_TRUE(dvdmux::isErrorLine("ERR:  Unable to open image file"));
    EXPECT_FALSE(dvdmux::isErrorLine("WARN: Button y coordinates are odd"));
    EXPECT_FALSE(dvdmux::isErrorLine(" ERR: indented"));
}

TEST(DvdencoderArgs, MenuCommandLineAndStreamHeader)
{
    std::optional<dvdencoder::Job> job =
        dvdencoder::parse(words("/t/temp_yuv_file_name.yuv -b 3000 -f 3 -o m.m2v"), nullptr);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->input, "/t/temp_yuv_file_name.yuv");
    EXPECT_EQ(job->output, "m.m2v");
    EXPECT_EQ(job->kbitsPerSecond, 3000);
    // The hold is optional and is 0 when the option is absent, so a plain menu line is encoded
    // without padding. A negative number or a missing value is refused rather than taken as no
    // hold.
    EXPECT_EQ(job->holdFrames, 0);
    for (const char* bad : {"in.yuv -b 3000 -f 1 -o m.m2v", "in.yuv -b x -f 3 -o m.m2v",
                            "in.yuv -b 3000 -f 3", "-b 3000 -o m.m2v", "in.yuv -o m.m2v",
                            "in.yuv -b 3000 -f 3 -o m.m2v -hold -5", "in.yuv -b 3000 -f 3 -o m.m2v -hold"})
        EXPECT_FALSE(dvdencoder::parse(words(bad), nullptr)) << bad;

    // The tags are found by their first letter, and those for interlacing, aspect and chroma are
    // passed over. Width, height and rate are what the job needs. The first word must match in
    // full, and a rate with denominator 0 is refused before anything can divide by it.
    auto pal = dvdencoder::parseStreamHeader("YUV4MPEG2 W720 H576 F25:1 It A4:3 C420jpeg XYSCSS=420JPEG");
    ASSERT_TRUE(pal);
    EXPECT_EQ(pal->width, 720);
    EXPECT_EQ(pal->height, 576);
    EXPECT_EQ(pal->rateNum, 25);
    EXPECT_EQ(pal->rateDen, 1);
    EXPECT_FALSE(dvdencoder::parseStreamHeader("YUV4MPEG W720 H576 F25:1"));
    EXPECT_FALSE(dvdencoder::parseStreamHeader("YUV4MPEG2 W720 H576"));
    EXPECT_FALSE(dvdencoder::parseStreamHeader("YUV4MPEG2 W720 H576 F25:0"));

    std::string error;
    auto ntsc = dvdencoder::parseStreamHeader("YUV4MPEG2 W720 H480 F30000:1001 It A4:3");
    ASSERT_TRUE(ntsc);
    // The third argument is the number of frames to pad, 0 here, so no filter is written for a
    // frame that has the right size already. The start fill is three frames at this encoder's own
    // maximum of 8 Mbit/s: 3 x 8000000 x 1001 / 30000 = 800800. The 3000 of the command line are
    // kilobits.
    auto argv = dvdencoder::ffmpegArgv(*job, *ntsc, 0, &error);
    ASSERT_TRUE(argv) << error;
    EXPECT_EQ(joined(*argv),
              "ffmpeg -hide_banner -nostdin -nostats -loglevel warning -y -f yuv4mpegpipe -i "
              "file:/t/temp_yuv_file_name.yuv -map 0:v:0 -c:v mpeg2video -b:v 3000000 -maxrate 8000000 "
              "-bufsize 1835008 -rc_init_occupancy 800800 -g 18 -bf 2 -flags +cgop -mpv_flags +strict_gop "
              "-sc_threshold 1000000000 "
              "-pix_fmt yuv420p -aspect 4:3 -f mpeg2video file:m.m2v");
    // A frame of another size is scaled to the standard's; a rate of no DVD is refused.
    argv = dvdencoder::ffmpegArgv(*job, {640, 480, 25, 1}, 0, &error);
    ASSERT_TRUE(argv);
    EXPECT_NE(joined(*argv).find("-g 15 -bf 2 -flags +cgop -mpv_flags +strict_gop -sc_threshold 1000000000 "
                                 "-vf scale=720:576 "),
              std::string::npos);
    EXPECT_FALSE(dvdencoder::ffmpegArgv(*job, {720, 576, 24, 1}, 0, &error));
    // With frames to hold, GOPs start at multiples of the standard's length alone, and the
    // padding repeats the last picture before any scaling.
    job = dvdencoder::parse(words("in.yuv -b 3000 -f 3 -o m.m2v -hold 725"), nullptr);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->holdFrames, 725);
    // The hold of 725 stays out of the line; what the encoder gets is the 4 padding frames passed
    // in. Key frames are forced at 0, 15, 30 and so on, and "-g 30" lies at twice that distance,
    // so the encoder's own limit does not start a GOP in between.
    argv = dvdencoder::ffmpegArgv(*job, {720, 576, 25, 1}, 4, &error);
    ASSERT_TRUE(argv);
    EXPECT_NE(
        joined(*argv).find("-g 30 -bf 2 -flags +cgop -mpv_flags +strict_gop -sc_threshold 1000000000 "
                           "-force_key_frames expr:eq(mod(n,15),0) -vf tpad=stop_mode=clone:stop=4 -pix_fmt"),
        std::string::npos)
        << joined(*argv);
    argv = dvdencoder::ffmpegArgv(*job, {640, 480, 25, 1}, 4, &error);
    ASSERT_TRUE(argv);
    EXPECT_NE(joined(*argv).find("-vf tpad=stop_mode=clone:stop=4,scale=720:576 "), std::string::npos);
}

// The held frames: the padding ends the stream's own GOPs and adds a whole GOP of the held
// picture, the held GOPs follow, and the last of them, the last VOBU, lasts a VOBU's least (10
// frames at 25 Hz). The hold is refused past the 24 hours of the GOP time codes.
TEST(DvdencoderHold, PlanEndsTheOwnGopsThenHoldsInWholeGops)
{
    // With 26 own frames the GOP of 15 ends at 30: 4 frames finish it and 15 more make one GOP of
    // the held picture, so padding takes at most 19. What is left of the hold goes into GOPs of
    // 15, the last raised to 10 if shorter. A hold of 20 leaves 1, which becomes 10, so the result
    // can be longer than asked; 63 leaves 44 = 15 + 15 + 14 and needs no raising.
    struct Case {
        long long own, hold, padded, held;
    } const cases[] = {
        {26, 0, 0, 0},        // nothing to hold
        {26, 3, 3, 0},        // the padding takes it all
        {26, 19, 19, 0},      // up to the end of a whole GOP of the held picture
        {26, 20, 19, 10},     // one frame past it: a VOBU's least
        {26, 49, 19, 30},     // two whole GOPs
        {26, 59, 19, 40},     // 40 = 2 x 15 + 10
        {26, 63, 19, 44},     // the last GOP long enough as it is
        {30, 15, 15, 0},      // the own frames end a GOP
        {30, 30, 15, 15},     // and one more
        {26, 6004, 19, 5985}, // four minutes
    };
    for (Case const& c : cases) {
        dvdencoder::HoldPlan const plan = dvdencoder::planHold(c.own, c.hold, 15, 10);
        EXPECT_EQ(plan.paddedFrames, c.padded) << c.own << " + " << c.hold;
        EXPECT_EQ(plan.heldFrames, c.held) << c.own << " + " << c.hold;
    }
    // The GOP length tells the standard: 15 means 25 pictures a second, 18 means 30. For NTSC the
    // time code counts 30 whole pictures per second, not 29.97, giving 2592000 for the day.
    // Another length belongs to no standard and allows no frames at all.
    EXPECT_EQ(dvdencoder::mostStreamFrames(15), 24 * 3600 * 25);
    EXPECT_EQ(dvdencoder::mostStreamFrames(18), 24 * 3600 * 30);
    EXPECT_EQ(dvdencoder::mostStreamFrames(12), 0);
}

TEST(DvdburnerXml, NopanscanIsDroppedFor43Only)
{
    // The attribute goes together with the white space before it, in either quote style, before or
    // after the aspect, and with blanks around its equals sign. Unchanged stay 16:9, a video
    // element inside a comment, an element whose name merely begins with "video", and a tag that
    // never closes. The '>' in '/a>b.vob' stands inside quotes and must not end the tag, or the
    // scan would lose its place.
    const std::pair<std::string, std::string> cases[] = {
        {"<video format='pal' widescreen='nopanscan' aspect='4:3'/>", "<video format='pal' aspect='4:3'/>"},
        {"<video format='ntsc' widescreen='nopanscan' aspect='16:9'/>",
         "<video format='ntsc' widescreen='nopanscan' aspect='16:9'/>"},
        {"<video aspect=\"4:3\" widescreen=\"noletterbox\" format=\"pal\"></video>",
         "<video aspect=\"4:3\" format=\"pal\"></video>"},
        {"<video\n  format='pal'\n  widescreen = 'nopanscan'\n  aspect='4:3'>",
         "<video\n  format='pal'\n  aspect='4:3'>"},
        // Without an aspect dvdauthor takes the stream's: nothing is changed.
        {"<video format='pal' widescreen='nopanscan'/>", "<video format='pal' widescreen='nopanscan'/>"},
        {"<!-- <video widescreen='nopanscan' aspect='4:3'/> -->",
         "<!-- <video widescreen='nopanscan' aspect='4:3'/> -->"},
        {"<videos widescreen='nopanscan' aspect='4:3'/>", "<videos widescreen='nopanscan' aspect='4:3'/>"},
        {"<vob file='/a>b.vob'/><video widescreen='nopanscan' aspect='4:3'/>text &amp; more",
         "<vob file='/a>b.vob'/><video aspect='4:3'/>text &amp; more"},
        {"<video widescreen='nopanscan' aspect='4:3'", "<video widescreen='nopanscan' aspect='4:3'"},
        {"", ""},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(dvdburner::rewriteAuthoringXml(in), expected) << in;
}

TEST(DvdburnerXml, EngineDescriptionKeepsAllButTheAttribute)
{
    // The two parts meet exactly where the attribute is put in, so taking it out must give back
    // head + tail to the byte. The second video element, in the menus, has neither attribute and
    // shows that the rest of a full description passes through.
    const std::string head = "<dvdauthor jumppad='1'><titleset><titles><video format='pal' ";
    const std::string tail =
        "aspect='4:3'/><pgc><vob file='/t/title0_01_00.vob' chapters='0,5:00'/>"
        "<post>call vmgm menu 1;</post></pgc></titles></titleset><vmgm><menus>"
        "<video format='pal'/><pgc><post>jump titleset 1 title 1;</post></pgc></menus></vmgm>"
        "</dvdauthor>";
    EXPECT_EQ(dvdburner::rewriteAuthoringXml(head + "widescreen='nopanscan' " + tail), head + tail);

    std::optional<dvdburner::Job> job = dvdburner::parse(words("-o /t/dvd -x /t/author.xml"), nullptr);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->dvdFolder, "/t/dvd");
    EXPECT_EQ(job->xml, "/t/author.xml");
    // Both options are needed, an extra word is refused, and so is an option that ends the line
    // without its value.
    for (const char* bad : {"-o /t/dvd", "-x a.xml", "-o /t/dvd -x a.xml extra", "-o"})
        EXPECT_FALSE(dvdburner::parse(words(bad), nullptr)) << bad;
}

// The three option-reading tools refuse with the same texts, each naming what is wrong.
TEST(ToolArgs, RefusalsSayWhatIsWrong)
{
    using Parse = bool (*)(const std::vector<std::string>&, std::string*);
    // Each tool's parse returns an optional of its own job type. These wrappers reduce the result
    // to a bool so that one table can hold them; they capture nothing, which is what lets a lambda
    // become a plain function pointer.
    const Parse burner = [](const std::vector<std::string>& a, std::string* e) {
        return dvdburner::parse(a, e).has_value();
    };
    const Parse mux = [](const std::vector<std::string>& a, std::string* e) {
        return dvdmux::parse(a, e).has_value();
    };
    const Parse encoder = [](const std::vector<std::string>& a, std::string* e) {
        return dvdencoder::parse(a, e).has_value();
    };
    // An error met while reading the words comes before the check for completeness: "in.yuv -q 1"
    // also lacks a bit rate and an output, yet the unknown option is named. The usage text appears
    // when the words were fine but a file is missing. The burner calls a lone "-o" an unexpected
    // argument, where the other two ask for the missing file or value.
    const struct {
        Parse parse;
        const char* args;
        const char* error;
    } cases[] = {
        {burner, "-o", "unexpected argument -o"},
        {burner, "-o /t/dvd -x a.xml extra", "unexpected argument extra"},
        {burner, "-z 1 -o /t/dvd -x a.xml", "unexpected argument -z"},
        {burner, "-o /t/dvd", "usage: dvdburner -o DVD_FOLDER -x XML"},
        {mux, "-i in.vob -o", "option -o needs a file"},
        {mux, "-i in.vob -o out.vob -P a.xml", "unknown option -P"},
        {mux, "-i in.vob -o out.vob a.xml b.xml", "more than one subpicture description"},
        {mux, "-i in.vob page.xml", "usage: dvdmux -i INPUT -o OUTPUT XML"},
        {encoder, "in.yuv -o m.m2v -b", "option -b needs a value"},
        {encoder, "in.yuv -b 0 -f 3 -o m.m2v", "bad bit rate 0"},
        {encoder, "in.yuv -b 3000 -f 1 -o m.m2v", "format 1 is not MPEG-2"},
        {encoder, "in.yuv -q 1", "unknown option -q"},
        {encoder, "a.yuv b.yuv", "more than one input"},
        {encoder, "in.yuv -f 8 -o m.m2v", "no bit rate (-b)"},
        {encoder, "-b 3000 -o m.m2v", "usage: dvdencoder INPUT -b KBITS -f 3 -o OUTPUT"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(c.parse(words(c.args), &error)) << c.args;
        // The texts are compared in full, so a change of wording in one of the tools has to be
        // made here as well.
        EXPECT_EQ(error, c.error) << c.args;
    }
}

} // namespace
