// The disc engine with the real tools, through the transport and the command layer. A two-title
// DVD folder is made by ffmpeg and dvdauthor; images and burned pseudo-drive files are read back
// by lsdvd (libdvdread) and by the ISO volume-name reader of services/.
#include "DiscTransport.h"
#include "IsoVolume.h"
#include "ProcessHandler.h"

#include "AppPref.h"
#include "AutoTools.h"
#include "dvd_reader.h"
#include "test_support.h"
#include "toolcommon.h"
#include "transport_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace discproto;
using tooltest::TempDir;
namespace fs = std::filesystem;

void SetPath(char* global, std::string const& path)
{
    std::snprintf(global, APP_PATH_BUFFER, "%s", path.c_str());
}

testsupport::TransportLog g_log;

// Numbers of an IFO file's header: the set's last sector, and the sectors of its tables.
constexpr std::size_t kSetLastSectorAt = 0x0C;
constexpr std::size_t kVmgSetAttributesAt = 0xD0; // the VMG's last table (dvdauthor's)
constexpr std::size_t kTitleCellsAt = 0xE0;
constexpr std::size_t kTitleVobuMapAt = 0xE4; // the VTS's last table (dvdauthor's)
constexpr std::uint32_t kSectorBytes = 2048;

// The big-endian 32-bit number at byte at of an IFO file.
std::uint32_t IfoNumber(std::string const& ifo, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(ifo[at + i]);
    return value;
}

void AddToIfoNumber(std::string& ifo, std::size_t at, std::uint32_t add)
{
    std::uint32_t const value = IfoNumber(ifo, at) + add;
    for (std::size_t i = 0; i < 4; ++i)
        ifo[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Cuts the IFO file a byte short of the end of the table whose sector is at tableAt, with its
// last byte's offset at lastByteAt of the table.
void CutInsideTable(std::string const& file, std::size_t tableAt, std::size_t lastByteAt)
{
    std::string const ifo = testsupport::read_file(file);
    std::size_t const table = std::size_t(IfoNumber(ifo, tableAt)) * kSectorBytes;
    std::size_t const cut = table + IfoNumber(ifo, table + lastByteAt);
    ASSERT_LT(cut, ifo.size());
    std::filesystem::resize_file(file, cut);
}

// The mode shim, preloaded into the engines started while this lives.
class ModeShim
{
  public:
    explicit ModeShim(std::string const& log)
    {
        setenv("LD_PRELOAD", MODE_SHIM, 1);
        setenv("PALODREM_MODE_LOG", log.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer checks that its runtime comes first; the shim needs none.
        char const* const options = std::getenv("ASAN_OPTIONS");
        m_given = options != nullptr;
        if (m_given) m_options = options;
        setenv("ASAN_OPTIONS", (m_options + (m_given ? ":" : "") + "verify_asan_link_order=0").c_str(), 1);
#endif
    }
    ~ModeShim()
    {
        unsetenv("LD_PRELOAD");
        unsetenv("PALODREM_MODE_LOG");
#if defined(__SANITIZE_ADDRESS__)
        if (m_given)
            setenv("ASAN_OPTIONS", m_options.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
#endif
    }
    ModeShim(ModeShim const&) = delete;
    ModeShim& operator=(ModeShim const&) = delete;

  private:
    bool m_given = false;  // whether ASAN_OPTIONS was set
    std::string m_options; // to what
};

class Engine : public ::testing::Test
{
  protected:
    TempDir dir{"palodrem-engine"};
    std::string exchange = dir / "exchange";

    void SetUp() override
    {
        ASSERT_EQ(0, testsupport::run_program({"mkdir", "-p", exchange}));
        SetPath(gpcbEXEC_FILENAME, std::string(PALODREM_TEST_BUNDLE_DIR) + "/Contents/MacOS/dvdinformation");
        AppPrefFillExchangePaths(exchange);
        unsetenv("PALODREM_PSEUDO_DRIVES");
        g_log.Clear();
    }

    using Slots = std::vector<std::pair<std::size_t, std::string>>;

    // Starts one command of the engine with the slots given, its output appended to log and its
    // messages handed to callback; pid and status as RozUderToolsCreateProcess keeps them.
    bool Start(std::uint32_t command, Slots const& slots, RozUderToolsCallback callback, void* context,
               std::atomic<int>& pid, std::atomic<int>& status)
    {
        std::vector<unsigned char> block(kBlockBytes);
        Put32(block.data(), kOffCommand, command);
        Put32(block.data(), kOffMarker, kMarker);
        PutText(block.data(), kOffSharedPath, gpcbSHRMEM_STRING_FILE);
        if (command == kCmdCheckSource) PutText(block.data(), kOffResultPath, gpcbDVD_SRC_INFO_OUTPUT_FILE);
        if (command == kCmdMakeImage || command == kCmdBurnImage || command == kCmdBurnFolder)
            PutText(block.data(), kOffResultPath, gpcbOUTPUT_FILENAME);
        for (auto const& [offset, text] : slots)
            PutText(block.data(), offset, text);
        testsupport::write_file(gpcbPARAM_FILENAME, std::string(block.begin(), block.end()));
        RozUderToolsCommand const engine{{gpcbEXEC_FILENAME, gpcbPARAM_FILENAME}, log};
        return RozUderToolsCreateProcess(exchange.c_str(), engine, block.data(), callback, context, &pid,
                                         &status) == 0;
    }

    // Runs one command of the engine to its end with the slots given; true on success. The
    // messages it sent are in g_log.
    bool Run(std::uint32_t command, Slots const& slots)
    {
        std::atomic<int> pid{0}, status{kRunLaunching};
        g_log.Clear();
        if (!Start(command, slots, testsupport::TransportLog::Record, &g_log, pid, status)) return false;
        RozUderToolsWaitIdle();
        return status == kRunSucceeded;
    }

    // The slots of a job that writes target: the image of the folder, or a burn of the folder or
    // of the image to the pseudo-drive target.
    static Slots JobSlots(std::uint32_t command, std::string const& target, std::string const& folder,
                          std::string const& image)
    {
        if (command == kCmdMakeImage) return {{kOffSlot1, folder}, {kOffSlot2, target}, {kOffSlot4, "JOB"}};
        setenv("PALODREM_PSEUDO_DRIVES", target.c_str(), 1);
        if (command == kCmdBurnImage) return {{kOffSlot1, image}, {kOffSlot2, "S0"}};
        return {{kOffSlot1, folder}, {kOffSlot2, "S0"}, {kOffSlot4, "JOB"}};
    }

    // The image job and the burn of the folder each make a disc of its two titles; check reads
    // each disc.
    void ExpectJobsMakeTheDisc(std::string const& folder, std::string const& image, std::string const& disc,
                               std::function<void(std::string const& written)> const& check)
    {
        for (std::uint32_t command : {kCmdMakeImage, kCmdBurnFolder}) {
            SCOPED_TRACE(command);
            std::string const target = command == kCmdMakeImage ? image : disc;
            ASSERT_TRUE(Run(command, JobSlots(command, target, folder, image)))
                << testsupport::read_file(gpcbOUTPUT_FILENAME);
            ExpectTwoTitles(target);
            check(target);
        }
    }

    // The image job and the burn of the folder each fail with result in their result file and
    // write neither the image nor the pseudo-drive's disc; before runs ahead of each.
    void ExpectJobsFail(
        std::string const& folder, std::string const& image, std::string const& disc,
        std::string const& result, std::function<void()> const& before = [] {})
    {
        for (std::uint32_t command : {kCmdMakeImage, kCmdBurnFolder}) {
            std::string const target = command == kCmdMakeImage ? image : disc;
            fs::remove(target);
            before();
            EXPECT_FALSE(Run(command, JobSlots(command, target, folder, image))) << command;
            EXPECT_EQ(result, testsupport::read_file(gpcbOUTPUT_FILENAME)) << command;
            EXPECT_FALSE(fs::exists(target)) << command;
        }
    }

    // The source check refuses the folder with result, and so does each job.
    void ExpectRefused(std::string const& folder, std::string const& image, std::string const& disc,
                       std::string const& result)
    {
        EXPECT_FALSE(Run(kCmdCheckSource, {{kOffSourcePath, folder}}));
        EXPECT_EQ(result, testsupport::read_file(gpcbDVD_SRC_INFO_OUTPUT_FILE));
        ExpectJobsFail(folder, image, disc, result);
    }

    // The partial files of jobs in the folder.
    static std::vector<std::string> Partials(std::string const& folder)
    {
        std::vector<std::string> names;
        for (std::string const& name : testsupport::list_folder(folder))
            if (name.rfind(".dvdinformation-", 0) == 0) names.push_back(name);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string const log = dir / "engine.log";

    std::vector<CDROMINFOMINI> Drives()
    {
        CProcessHandler handler;
        handler.InitParam();
        std::vector<CDROMINFOMINI> records(kDriveRecordCount);
        EXPECT_EQ(1, handler.GetAllDVDDeviceInfo(records.data(), kDriveRecordCount));
        std::vector<CDROMINFOMINI> drives;
        for (CDROMINFOMINI const& r : records) {
            if (r.id[0] == '\0') break;
            drives.push_back(r);
        }
        return drives;
    }

    // Two titles of 2 and 3 seconds, PAL, made with ffmpeg and dvdauthor.
    std::string MakeDvdFolder()
    {
        std::string const folder = dir / "dvd";
        EXPECT_TRUE(testsupport::make_dvd_folder(folder, {2, 3}));
        return folder;
    }

    static void ExpectTwoTitles(std::string const& disc)
    {
        std::vector<dvd_test::DiscTitle> titles;
        std::string error;
        ASSERT_TRUE(dvd_test::ListTitles(disc, titles, error)) << error;
        ASSERT_EQ(2u, titles.size());
        EXPECT_NEAR(2.0, titles[0].seconds, 0.2);
        EXPECT_NEAR(3.0, titles[1].seconds, 0.2);
        EXPECT_EQ("PAL", titles[0].format);
    }

    // A one-title PAL folder with a menu of the disc and one of its title set, made with ffmpeg and
    // dvdauthor: each the title's second of test pattern, or (as the engine's menus that only
    // jump) without pictures.
    std::string MakeMenuFolder(bool pictures)
    {
        std::string const name = pictures ? "menus" : "jumps";
        std::string const clip = dir / "menu.mpg", description = dir / (name + ".xml"), folder = dir / name;
        if (!fs::exists(clip)) {
            EXPECT_TRUE(testsupport::run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f",
                                                 "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                                                 "1", "-target", "pal-dvd", "-b:v", "500k", clip}));
        }
        std::string const vob = "<vob file='" + clip + "'/>", menuVob = pictures ? vob : "";
        std::string const menus = " <vmgm><menus><video format='pal'/><pgc>" + menuVob +
                                  "<post>jump titleset 1 title 1;</post></pgc></menus></vmgm>\n";
        std::string const titleSet = " <titleset><menus><video format='pal'/><pgc>" + menuVob +
                                     "<post>jump title 1;</post></pgc></menus><titles><pgc>" + vob +
                                     "</pgc></titles></titleset>\n";
        testsupport::write_file(description, "<dvdauthor dest='" + folder + "' jumppad='1'>\n" + menus +
                                                 titleSet + "</dvdauthor>\n");
        EXPECT_TRUE(testsupport::run_capture({"dvdauthor", "-x", description}).ok());
        return folder;
    }

    // The progress messages rose from 0 to size, and the closing began after the last of them.
    static void ExpectProgressUpTo(std::uint64_t size)
    {
        std::vector<std::uint64_t> done;
        bool closing = false, closedAfterAll = false;
        for (testsupport::TransportMessage const& m : g_log.Messages()) {
            if (m.code == kMsgProgress) {
                EXPECT_EQ(size, m.total);
                done.push_back(m.done);
                closedAfterAll = false;
            }
            if (m.code == kMsgInfo && m.type == kInfoCloseBegins) closing = closedAfterAll = true;
        }
        ASSERT_GE(done.size(), 2u);
        EXPECT_EQ(0u, done.front());
        EXPECT_EQ(size, done.back());
        EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
        EXPECT_TRUE(closing && closedAfterAll);
    }

    static std::uint64_t FileSize(std::string const& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
};

} // namespace

TEST_F(Engine, DriveListWithoutDrivesIsEmptyAndPseudoDrivesAreEmptyDvdPlusRWriters)
{
    EXPECT_TRUE(Drives().empty()); // this machine has no drive: a normal answer

    std::string const a = dir / "a.img", b = dir / "b.img";
    setenv("PALODREM_PSEUDO_DRIVES", (a + ":" + b).c_str(), 1);
    std::vector<CDROMINFOMINI> const drives = Drives();
    ASSERT_EQ(2u, drives.size());
    EXPECT_STREQ("S0", drives[0].id);
    EXPECT_STREQ("S1", drives[1].id);
    for (CDROMINFOMINI const& d : drives) {
        EXPECT_GT(d.validity, kDriveValidAbove);
        EXPECT_EQ(kMediaDvdPlusR, d.media);
        EXPECT_EQ(kSingleLayerBytes, FreeBytes(d));
        EXPECT_TRUE(d.flags & kFlagWriter);
        EXPECT_TRUE(d.flags & kFlagWriteAny);
    }
    EXPECT_EQ("Image file " + b, std::string(drives[1].name));

    CProcessHandler handler;
    handler.InitParam();
    EXPECT_EQ(1, handler.CdromOperator("S1", 2)); // a pseudo-drive has nothing to eject
    EXPECT_EQ(0, handler.CdromOperator("S7", 2)); // no such drive
}

TEST_F(Engine, FolderBecomesAnImageAndBothBurnToPseudoDrives)
{
    std::string const folder = MakeDvdFolder();
    std::string const image = dir / "out.iso";

    // Source check: a DVD folder, and nothing else.
    EXPECT_TRUE(Run(kCmdCheckSource, {{kOffSourcePath, folder}}));
    EXPECT_EQ(0u, testsupport::read_file(gpcbDVD_SRC_INFO_OUTPUT_FILE).find("kind=folder\nbytes="));
    EXPECT_FALSE(Run(kCmdCheckSource, {{kOffSourcePath, dir / "t2.mpg"}}));

    // The image: lsdvd reads the titles, the volume reader the name.
    ASSERT_TRUE(
        Run(kCmdMakeImage,
            {{kOffSlot1, folder}, {kOffSlot2, image}, {kOffSlot3, folder}, {kOffSlot4, "HOLIDAY_2026"}}));
    ExpectTwoTitles(image);
    char name[ISO_VOLUME_NAME_MIN_BUFFER] = {};
    ASSERT_EQ(0, RozUderToolsGetISOVolumnName(image.c_str(), name));
    EXPECT_STREQ("HOLIDAY_2026", name);
    std::uint64_t const imageBytes = FileSize(image);
    ExpectProgressUpTo(imageBytes);
    EXPECT_TRUE(Run(kCmdCheckSource, {{kOffSourcePath, image}}));
    EXPECT_EQ("kind=image\nbytes=" + std::to_string(imageBytes) + "\n",
              testsupport::read_file(gpcbDVD_SRC_INFO_OUTPUT_FILE));

    // Burning the image writes exactly its bytes into the pseudo-drive's file, even over an older
    // one, which keeps who may read it.
    std::string const discA = dir / "a.img", discB = dir / "b.img";
    testsupport::write_file(discA, std::string(3 * 1024 * 1024, 'x'));
    fs::permissions(discA, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    setenv("PALODREM_PSEUDO_DRIVES", (discA + ":" + discB).c_str(), 1);
    ASSERT_TRUE(Run(kCmdBurnImage, {{kOffSlot1, image}, {kOffSlot2, "S0"}}));
    EXPECT_TRUE(testsupport::read_file(discA) == testsupport::read_file(image));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
              fs::status(discA).permissions());
    ExpectProgressUpTo(imageBytes);

    // Burning the folder makes its image on the way; the disc reads as the folder does.
    ASSERT_TRUE(Run(kCmdBurnFolder,
                    {{kOffSlot1, folder}, {kOffSlot2, "S1"}, {kOffSlot3, folder}, {kOffSlot4, "FOLDER"}}));
    ExpectTwoTitles(discB);
    ASSERT_EQ(0, RozUderToolsGetISOVolumnName(discB.c_str(), name));
    EXPECT_STREQ("FOLDER", name);
    ExpectProgressUpTo(FileSize(discB));
}

// Labels as typed: the UDF name keeps its first 29 characters where every character fits in 8
// bits (the volume reader gives it back in UTF-8; libdvdread and libdvdnav in Latin-1), else it
// holds the plain letters of the ISO 9660 name, whose 32 characters have only what every reader
// shows (isoinfo); the image of the folder and the burned folder carry the same names. A file of
// the folder whose name is not plain ASCII keeps its name in the UDF tree, and the UDF name then
// holds what genisoimage takes of it in UTF-8: 32 bytes.
TEST_F(Engine, VolumeLabelsReadBackWithEveryReader)
{
    std::string const folder = MakeDvdFolder();
    struct Case {
        std::string typed, udf, iso, latin1;
        std::string file = {}; // made in the folder for this case
    };
    std::string const wedding = "Hochzeit K\xc3\xb6ln \xc3\x84hre \xc3\x96l \xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f";
    Case const cases[] = {
        {"Caf\xc3\xa9 No\xc3\xabl", "Caf\xc3\xa9 No\xc3\xabl", "Cafe Noel", "Caf\xe9 No\xebl"},
        {"Two\nLines\t", "Two_Lines_", "Two_Lines_", "Two_Lines_"},
        {"bad\xff\xc3(byte", "bad__(byte", "bad__(byte", "bad__(byte"},
        {"\xc5\x81\xc3\xb3"
         "d\xc5\xba \xc2\xbd",
         "Lodz _", "Lodz _", "Lodz _"},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe3\x81\xae\xe6\x97\x85 2026", "____ 2026", "____ 2026", "____ 2026"},
        {"Noe\xcc\x88l", "Noel", "Noel", "Noel"}, // the accent typed after its letter
        // 26 letters in 33 bytes of UTF-8.
        {wedding, wedding, "Hochzeit Koln Ahre Ol aous", "Hochzeit K\xf6ln \xc4hre \xd6l \xe4\xf6\xfc\xdf"},
        {"Sommerfest bei \xc3\x96sterreichs Gro\xc3\x9f"
         "eltern",
         "Sommerfest bei \xc3\x96sterreichs Gr", "Sommerfest bei Osterreichs Grose",
         "Sommerfest bei \xd6sterreichs Gr"},
        {"\xc5\x81\xc3\xb3"
         "d\xc5\xba Sommerfest mit den Gro\xc3\x9f"
         "eltern 2026",
         "Lodz Sommerfest mit den Grose", "Lodz Sommerfest mit den Groselte",
         "Lodz Sommerfest mit den Grose"},
        {wedding, wedding.substr(0, 31), "Hochzeit Koln Ahre Ol aous",
         "Hochzeit K\xf6ln \xc4hre \xd6l \xe4\xf6\xfc", "Notiz \xc3\xa4.txt"},
    };
    std::string const disc = dir / "disc.img";
    setenv("PALODREM_PSEUDO_DRIVES", disc.c_str(), 1);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.iso);
        if (!c.file.empty()) testsupport::write_file(folder + "/" + c.file, "note\n");
        std::string const image = dir / "label.iso";
        ASSERT_TRUE(Run(kCmdMakeImage, {{kOffSlot1, folder}, {kOffSlot2, image}, {kOffSlot4, c.typed}}));
        ASSERT_TRUE(Run(kCmdBurnFolder, {{kOffSlot1, folder}, {kOffSlot2, "S0"}, {kOffSlot4, c.typed}}));
        for (std::string const& made : {image, disc}) {
            char name[ISO_VOLUME_NAME_MIN_BUFFER] = {};
            ASSERT_EQ(0, RozUderToolsGetISOVolumnName(made.c_str(), name));
            EXPECT_EQ(c.udf, name);
            std::string const info = testsupport::output_of({"isoinfo", "-d", "-i", made});
            EXPECT_NE(info.find("Volume id: " + c.iso + "\n"), std::string::npos) << info;
            EXPECT_EQ(c.latin1, dvd_test::UdfVolumeName(made).value_or("(none)"));
            dvd_test::NavReader nav;
            ASSERT_TRUE(nav.Open(made));
            EXPECT_EQ(c.latin1, nav.TitleString());
            ExpectTwoTitles(made);
            // The UDF file identifier, 8 bits a character: the name as it was, in Latin-1.
            if (!c.file.empty()) {
                EXPECT_NE(testsupport::read_file(made).find("Notiz \xe4.txt"), std::string::npos);
            }
        }
        if (!c.file.empty()) fs::remove(folder + "/" + c.file);
    }
}

// The image is written to a fresh file: a link under its name is replaced, its target untouched;
// a failed job leaves an older image as it was.
// A new image is the user's file, made with the user's umask, as any program saves one; an image
// it replaces keeps its mode, and is made private before it gets it, so that nobody whom the old
// image kept out opens the new one in between (a preloaded shim logs the mode it had then).
TEST_F(Engine, NewImagesTakeTheUsersUmask)
{
    std::string const modes = dir / "modes.log";
    std::optional<ModeShim> shim(std::in_place, modes);
    std::string const folder = MakeDvdFolder();
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        std::string const image = dir / ("new" + std::to_string(mask) + ".iso");
        mode_t const before = umask(mask);
        bool const made = Run(kCmdMakeImage, {{kOffSlot1, folder}, {kOffSlot2, image}, {kOffSlot4, "MODE"}});
        umask(before);
        ASSERT_TRUE(made) << mask;
        struct stat st;
        ASSERT_EQ(0, stat(image.c_str(), &st));
        EXPECT_EQ(0666 & ~mask, st.st_mode & 07777) << mask;
    }
    std::string const old = dir / "old.iso";
    testsupport::write_file(old, "OLD\n");
    ASSERT_EQ(0, chmod(old.c_str(), 0640));
    mode_t const before = umask(0);
    EXPECT_TRUE(Run(kCmdMakeImage, {{kOffSlot1, folder}, {kOffSlot2, old}, {kOffSlot4, "MODE"}}));
    umask(before);
    shim.reset();
    EXPECT_EQ(fs::perms(0640), fs::status(old).permissions());
    ExpectTwoTitles(old);
    EXPECT_EQ("600\n", testsupport::read_file(modes)); // the new images were not touched
}

TEST_F(Engine, ImageIsNeverWrittenThroughALink)
{
    std::string const folder = MakeDvdFolder();
    std::string const victim = dir / "victim.txt", image = dir / "linked.iso";
    testsupport::write_file(victim, "VICTIM\n");
    fs::create_symlink(victim, image);
    ASSERT_TRUE(Run(kCmdMakeImage, {{kOffSlot1, folder}, {kOffSlot2, image}, {kOffSlot4, "LINK"}}));
    EXPECT_EQ("VICTIM\n", testsupport::read_file(victim));
    EXPECT_FALSE(fs::is_symlink(image));
    ExpectTwoTitles(image);

    std::string const before = testsupport::read_file(image);
    EXPECT_FALSE(Run(kCmdMakeImage, {{kOffSlot1, dir / "missing"}, {kOffSlot2, image}}));
    EXPECT_TRUE(before == testsupport::read_file(image));
    for (auto const& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("dvdinformation")) << entry.path();
}

TEST_F(Engine, ImageJobOverTheCommandLayerEndsAtTheEstimatesTop)
{
    std::string const folder = MakeDvdFolder();
    unsigned long long bytes = 0;
    ASSERT_EQ(0, AutoGetPathSize(folder.c_str(), &bytes));
    CProcessHandler handler;
    handler.InitParam();
    auto run = CProcessHandler::LockRun();
    unsigned char* block = handler.Block();
    Put32(block, kOffCommand, kCmdMakeImage);
    PutText(block, kOffSlot1, folder);
    PutText(block, kOffSlot2, dir / "job.iso");
    PutText(block, kOffSlot3, folder);
    PutText(block, kOffSlot4, "JOB");
    ASSERT_EQ(1, handler.OpenProgressBurn(kDestinationImage, 0, 0, bytes));
    std::atomic<int> status{kRunFailed};
    std::string const log = dir / "Palodrem_Cmd_0.log";
    EXPECT_GT(handler.StartProcessEx("", log.c_str(), &status), 1);
    run.unlock();
    RozUderToolsWaitWhile(status, kRunRunning, std::chrono::seconds(60));
    RozUderToolsWaitIdle();
    EXPECT_EQ(kRunSucceeded, status.load());
    EXPECT_GE(handler.GetCurProgress(), 90); // the image is about the folder's size
    handler.CloseProgress();
    ExpectTwoTitles(dir / "job.iso");
}

// A failed command says why in its result file: what its tool said (genisoimage's first and last
// error lines for a folder whose VOBs no longer match its IFO files, libburn's reason for a
// drive that takes no data, also when that ends a genisoimage still writing), else the engine's
// sentence.
TEST_F(Engine, BadJobsFailSayingWhy)
{
    std::string const damaged = MakeDvdFolder(), vob = damaged + "/VIDEO_TS/VTS_01_1.VOB";
    // An image larger than libburn's buffer of 4 MiB: genisoimage still writes when the drive fails.
    std::string const large = dir / "large";
    fs::copy(damaged, large, fs::copy_options::recursive);
    testsupport::write_file(large + "/extra.bin", std::string(16 << 20, 'x'));
    fs::resize_file(vob, FileSize(vob) + 2048); // a sector more than its IFO file says
    std::string const image = dir / "damaged.iso";
    testsupport::write_file(image, std::string(65536, 'i'));
    std::string const refused = "error=genisoimage: Either VIDEO_TS.IFO or VIDEO_TS.VOB is not of correct "
                                "size.\ngenisoimage: Unable to make a DVD-Video image.";
    struct Case {
        std::uint32_t command;
        Slots slots;
        std::string drives; // PALODREM_PSEUDO_DRIVES
        std::string result;
        bool more; // the result goes on after that (the library's own words)
    };
    // clang-format off
    Case const cases[] = {
        {kCmdMakeImage, {{kOffSlot1, dir.path()}, {kOffSlot2, dir / "x.iso"}}, "",
         "error=" + dir.path() + " is not a DVD-Video folder", false},
        {kCmdMakeImage, {{kOffSlot1, damaged}, {kOffSlot2, dir / "x.iso"}}, "", refused, false},
        {kCmdBurnFolder, {{kOffSlot1, damaged}, {kOffSlot2, "S0"}}, dir / "a.img", refused, false},
        {kCmdBurnFolder, {{kOffSlot1, damaged}, {kOffSlot2, "S1"}}, dir / "a.img", "error=no drive S1", false},
        {kCmdBurnImage, {{kOffSlot1, dir / "missing.iso"}, {kOffSlot2, "S0"}}, dir / "a.img",
         "error=cannot read the image " + dir / "missing.iso", false},
        {kCmdBurnImage, {{kOffSlot1, image}, {kOffSlot2, "S0"}}, "/dev/full",
         "error=the drive reports a failed write: Cannot write", true},
        {kCmdBurnFolder, {{kOffSlot1, large}, {kOffSlot2, "S0"}}, "/dev/full",
         "error=the drive reports a failed write: Cannot write", true},
        {kCmdCheckSource, {{kOffSourcePath, dir.path()}}, "",
         "error=" + dir.path() + " is neither a DVD-Video folder nor an ISO image", false},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.result);
        setenv("PALODREM_PSEUDO_DRIVES", c.drives.c_str(), 1);
        std::string const result =
            c.command == kCmdCheckSource ? gpcbDVD_SRC_INFO_OUTPUT_FILE : gpcbOUTPUT_FILENAME;
        ::unlink(result.c_str());
        EXPECT_FALSE(Run(c.command, c.slots));
        std::string const why = testsupport::read_file(result);
        if (c.more)
            EXPECT_TRUE(why.starts_with(c.result)) << why;
        else
            EXPECT_EQ(c.result, why);
    }
    EXPECT_EQ(0u, FileSize(dir / "x.iso"));
    EXPECT_FALSE(Run(99, {}));
}

// A folder an interrupted copy left short (a VOB that holds less than its cells reach, by a sector
// or more, an IFO that ends inside one of its tables, or one missing) is refused by the source
// check, the image job and the burn, each naming the file. A VOB of random bytes of its size is
// taken: only the IFO files describe the disc, as lsdvd reads it from the image; so is a set said
// to end after its cells, which genisoimage pads.
TEST_F(Engine, AFolderCutShortIsRefusedNamingTheFile)
{
    std::string const titles = MakeDvdFolder(), menus = MakeMenuFolder(true), jumps = MakeMenuFolder(false);
    auto half = [](std::string const& file) { fs::resize_file(file, FileSize(file) / 2); };
    auto sectorLess = [](std::string const& file) { fs::resize_file(file, FileSize(file) - 2048); };
    auto random = [](std::string const& file) {
        std::string bytes(FileSize(file), '\0');
        std::uint32_t state = 12345; // the same bytes every run
        for (char& c : bytes) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 24);
        }
        testsupport::write_file(file, bytes);
    };
    // The first title set said to reach 1 GiB further: its last cell ends that much later.
    constexpr std::uint32_t kGiBSectors = (1u << 30) / kSectorBytes;
    auto lengthenFirstSet = [](std::string const& videoTs) {
        std::string ifo = testsupport::read_file(videoTs + "/VTS_01_0.IFO");
        std::size_t const cells = std::size_t(IfoNumber(ifo, kTitleCellsAt)) * kSectorBytes;
        std::size_t const lastCellEnd = cells + IfoNumber(ifo, cells + 4) + 1 - 4; // the table's last number
        AddToIfoNumber(ifo, lastCellEnd, kGiBSectors);
        AddToIfoNumber(ifo, kSetLastSectorAt, kGiBSectors);
        testsupport::write_file(videoTs + "/VTS_01_0.IFO", ifo);
    };
    // Its first title VOB file grown (sparse) to that size: the files of a split set whose second
    // is missing.
    auto secondMissing = [lengthenFirstSet](std::string const& second) {
        std::string const videoTs = fs::path(second).parent_path();
        lengthenFirstSet(videoTs);
        fs::resize_file(videoTs + "/VTS_01_1.VOB", std::uint64_t(kGiBSectors) * kSectorBytes);
    };
    // A split set of two files: a first of 1 GiB (sparse) in front of the title, then the title in
    // the second, each of its NAV packs giving its sector 1 GiB further on.
    auto split = [lengthenFirstSet](std::string const& videoTs) {
        lengthenFirstSet(videoTs);
        std::string const first = videoTs + "/VTS_01_1.VOB";
        std::string title = testsupport::read_file(first);
        for (std::size_t at = 0; at + kSectorBytes <= title.size(); at += kSectorBytes)
            if (title.compare(at, 4, "\0\0\1\xBA", 4) == 0 &&
                title.compare(at + 0x400, 4, "\0\0\1\xBF", 4) == 0 && title[at + 0x406] == 1)
                AddToIfoNumber(title, at + 0x40B, kGiBSectors); // the DSI's nv_pck_lbn
        testsupport::write_file(videoTs + "/VTS_01_2.VOB", title);
        fs::resize_file(first, 0);
        fs::resize_file(first, std::uint64_t(kGiBSectors) * kSectorBytes);
    };
    auto splitFirstShort = [split, sectorLess](std::string const& first) {
        split(fs::path(first).parent_path());
        sectorLess(first);
    };
    auto splitSecondShort = [split, sectorLess](std::string const& second) {
        split(fs::path(second).parent_path());
        sectorLess(second);
    };
    // The last set said to end 100 sectors later, in its IFO and BUP: genisoimage pads the gap
    // before the BUP, and the VOBs still hold all their cells.
    auto padded = [](std::string const& ifoFile) {
        for (std::string const& file : {ifoFile, ifoFile.substr(0, ifoFile.size() - 3) + "BUP"}) {
            std::string ifo = testsupport::read_file(file);
            AddToIfoNumber(ifo, kSetLastSectorAt, 100);
            testsupport::write_file(file, ifo);
        }
    };
    struct Case {
        char const* name;
        std::string folder;
        char const* file; // in VIDEO_TS
        std::function<void(std::string const&)> damage;
        int titles; // on the image when taken; 0 when refused
    };
    Case const cases[] = {
        {"title VOB halved", titles, "VTS_01_1.VOB", half, 0},
        {"title VOB a sector short", titles, "VTS_02_1.VOB", sectorLess, 0},
        {"title VOB missing", titles, "VTS_02_1.VOB", [](std::string const& f) { fs::remove(f); }, 0},
        {"second title VOB file of a split set missing", titles, "VTS_01_2.VOB", secondMissing, 0},
        {"first file of a split set a sector short", titles, "VTS_01_1.VOB", splitFirstShort, 0},
        {"second file of a split set a sector short", titles, "VTS_01_2.VOB", splitSecondShort, 0},
        {"title set IFO cut", titles, "VTS_02_0.IFO", [](std::string const& f) { fs::resize_file(f, 2048); },
         0},
        {"title set IFO a byte short of its last table", titles, "VTS_02_0.IFO",
         [](std::string const& f) { CutInsideTable(f, kTitleVobuMapAt, 0); }, 0},
        {"disc IFO a byte short of its last table", titles, "VIDEO_TS.IFO",
         [](std::string const& f) { CutInsideTable(f, kVmgSetAttributesAt, 4); }, 0},
        {"title VOB of random bytes", titles, "VTS_01_1.VOB", random, 2},
        {"last set's last sector padded", titles, "VTS_02_0.IFO", padded, 2},
        {"menus whole", menus, "", [](std::string const&) {}, 1},
        {"menus without pictures whole", jumps, "", [](std::string const&) {}, 1},
        {"title VOB after menus without pictures halved", jumps, "VTS_01_1.VOB", half, 0},
        {"disc menu VOB a sector short", menus, "VIDEO_TS.VOB", sectorLess, 0},
        {"title set menu VOB halved", menus, "VTS_01_0.VOB", half, 0},
    };
    std::string const disc = dir / "disc.img", image = dir / "cut.iso";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const folder = dir / "copy";
        fs::remove_all(folder);
        fs::copy(c.folder, folder, fs::copy_options::recursive);
        std::string const file = folder + "/VIDEO_TS/" + c.file;
        c.damage(file);
        std::string const refusal = "short=" + file;
        setenv("PALODREM_PSEUDO_DRIVES", disc.c_str(), 1);
        EXPECT_EQ(c.titles != 0, Run(kCmdCheckSource, {{kOffSourcePath, folder}}));
        if (!c.titles) {
            EXPECT_EQ(refusal, testsupport::read_file(gpcbDVD_SRC_INFO_OUTPUT_FILE));
        }
        for (std::uint32_t command : {kCmdMakeImage, kCmdBurnFolder}) {
            std::string const target = command == kCmdMakeImage ? image : disc;
            fs::remove(target);
            EXPECT_EQ(c.titles != 0, Run(command, JobSlots(command, target, folder, image))) << command;
            if (!c.titles) {
                EXPECT_EQ(refusal, testsupport::read_file(gpcbOUTPUT_FILENAME)) << command;
                EXPECT_FALSE(fs::exists(target)) << command;
                continue;
            }
            std::vector<dvd_test::DiscTitle> read;
            std::string error;
            EXPECT_TRUE(dvd_test::ListTitles(target, read, error)) << error;
            EXPECT_EQ(static_cast<std::size_t>(c.titles), read.size()) << command;
        }
    }
    // The whole split set is taken (its image, of more than 1 GiB, is not made).
    std::string const folder = dir / "copy";
    fs::remove_all(folder);
    fs::copy(titles, folder, fs::copy_options::recursive);
    split(folder + "/VIDEO_TS");
    EXPECT_TRUE(Run(kCmdCheckSource, {{kOffSourcePath, folder}}))
        << testsupport::read_file(gpcbDVD_SRC_INFO_OUTPUT_FILE);
}

// A DVD folder's links to regular files, to one outside the folder (a title VOB) and to one inside
// it (a title set's IFO), go on the disc as the files they name, under their own names, through
// the image job and the burn; the source check counts what they name. An entry that is no regular
// file nor a link to one (a link that loops, leads nowhere, to a pipe, a device or a folder; a
// pipe itself) is refused naming it by the source check and both jobs, with nothing written.
TEST_F(Engine, LinkedFilesGoOnTheDiscAsWhatTheyNameOrTheFolderIsRefused)
{
    std::string const source = MakeDvdFolder(), folder = dir / "linked", outside = dir / "elsewhere";
    std::string const vob = folder + "/VIDEO_TS/VTS_01_1.VOB", ifo = folder + "/VIDEO_TS/VTS_02_0.IFO";
    fs::copy(source, folder, fs::copy_options::recursive);
    fs::create_directories(outside + "/folder");
    fs::rename(vob, outside + "/REAL.VOB");
    fs::create_symlink(outside + "/REAL.VOB", vob);
    fs::create_directory(folder + "/kept");
    fs::rename(ifo, folder + "/kept/IFO");
    fs::create_symlink("../kept/IFO", ifo);

    ASSERT_TRUE(Run(kCmdCheckSource, {{kOffSourcePath, folder}}));
    std::uint64_t sourceBytes = 0;
    for (auto const& entry : fs::recursive_directory_iterator(source))
        if (entry.is_regular_file()) sourceBytes += entry.file_size();
    EXPECT_EQ("kind=folder\nbytes=" + std::to_string(sourceBytes + FileSize(ifo)) + "\n",
              testsupport::read_file(gpcbDVD_SRC_INFO_OUTPUT_FILE));
    std::vector<dvd_test::DiscTitle> sourceTitles;
    std::string error;
    ASSERT_TRUE(dvd_test::ListTitles(source, sourceTitles, error)) << error;
    std::string const image = dir / "linked.iso", disc = dir / "disc.img";
    ExpectJobsMakeTheDisc(folder, image, disc, [&](std::string const& target) {
        std::vector<dvd_test::DiscTitle> titles;
        ASSERT_TRUE(dvd_test::ListTitles(target, titles, error)) << error;
        std::optional<std::string> const stream = dvd_test::TitleProgramStream(source, sourceTitles[0]);
        ASSERT_TRUE(stream);
        EXPECT_TRUE(dvd_test::TitleProgramStream(target, titles[0]) == stream);
        std::string const listing = testsupport::output_of({"isoinfo", "-i", target, "-f"});
        EXPECT_EQ(std::string::npos, listing.find("REAL")) << listing;
        for (std::string const& file : {vob, ifo}) {
            std::string const onDisc = "/VIDEO_TS/" + fs::path(file).filename().string() + ";1";
            EXPECT_TRUE(testsupport::output_of({"isoinfo", "-i", target, "-x", onDisc}) ==
                        testsupport::read_file(file))
                << onDisc;
        }
    });

    ASSERT_EQ(0, mkfifo((outside + "/pipe").c_str(), 0600));
    struct Case {
        char const* what;
        std::function<void(std::string const&)> make; // of the title VOB
    };
    auto linkTo = [](std::string const& to) {
        return [to](std::string const& at) { fs::create_symlink(to, at); };
    };
    Case const cases[] = {
        {"link to itself", linkTo("VTS_01_1.VOB")},
        {"link to nothing", linkTo(outside + "/missing.VOB")},
        {"link to a pipe", linkTo(outside + "/pipe")},
        {"link to a device", linkTo("/dev/zero")},
        {"link to a folder", linkTo(outside + "/folder")},
        {"pipe", [](std::string const& at) { ASSERT_EQ(0, mkfifo(at.c_str(), 0600)); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(vob);
        c.make(vob);
        ExpectRefused(folder, image, disc, "unusable=" + vob);
    }
}

// A file of the folder that the account cannot read, or one a link of the folder names, is
// refused naming it (the file of the folder) with the system's reason, before genisoimage runs.
// Where genisoimage still leaves a file out and says so (a line that ends "- ignoring", here from
// a stand-in that then runs it), while measuring the image or while writing it, the job fails
// with that line and leaves no image.
TEST_F(Engine, AFileLeftOutNeverPassesForADisc)
{
    std::string const source = MakeDvdFolder(), folder = dir / "private", outside = dir / "elsewhere";
    std::string const vob = folder + "/VIDEO_TS/VTS_01_1.VOB", ifo = folder + "/VIDEO_TS/VTS_02_0.IFO";
    fs::copy(source, folder, fs::copy_options::recursive);
    fs::create_directory(outside);
    fs::rename(ifo, outside + "/IFO");
    fs::create_symlink(outside + "/IFO", ifo);
    std::string const image = dir / "private.iso", disc = dir / "disc.img";
    // Every job runs as the account for whom the modes hold; the test's folders are its own.
    if (geteuid() == 0) {
        ASSERT_EQ(0, testsupport::run_program({"chown", "-R", "65534:65534", dir.path()}));
    }
    std::string const seen = dir / "seen";
    for (std::string const& file : {vob, outside + "/IFO"}) {
        SCOPED_TRACE(file);
        fs::permissions(vob, fs::perms::owner_read | fs::perms::owner_write);
        fs::permissions(outside + "/IFO", fs::perms::owner_read | fs::perms::owner_write);
        fs::permissions(file, fs::perms::none);
        // Each job's result, a line between them.
        int const code = testsupport::as_unprivileged([&] {
            std::string results = std::to_string(Run(kCmdCheckSource, {{kOffSourcePath, folder}}));
            results += "\n" + testsupport::read_file(gpcbDVD_SRC_INFO_OUTPUT_FILE) + "\n";
            for (std::uint32_t command : {kCmdMakeImage, kCmdBurnFolder}) {
                std::string const target = command == kCmdMakeImage ? image : disc;
                results += std::to_string(Run(command, JobSlots(command, target, folder, image)));
                results += "\n" + testsupport::read_file(gpcbOUTPUT_FILENAME) + "\n" +
                           std::to_string(fs::exists(target)) + "\n";
            }
            testsupport::write_file(seen, results);
            return 0;
        });
        ASSERT_EQ(0, code) << "126: not the unprivileged user";
        std::string const refusal = "unreadable=Permission denied\nfile=" + (file == vob ? vob : ifo);
        EXPECT_EQ("0\n" + refusal + "\n" + "0\n" + refusal + "\n0\n" + "0\n" + refusal + "\n0\n",
                  testsupport::read_file(seen));
    }
    fs::permissions(vob, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(outside + "/IFO", fs::perms::owner_read | fs::perms::owner_write);

    std::string const bin = dir / "bin", path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string const said = "genisoimage: File " + vob + " is not readable (Permission denied) - ignoring";
    ASSERT_EQ(0, mkdir(bin.c_str(), 0755));
    std::string const measuring = "case \" $* \" in *\" -print-size \"*) run=measure;; *) run=write;; esac\n";
    std::string const saying = "[ \"$run\" = \"$LEAVE_OUT\" ] && echo '" + said + "' >&2\n";
    testsupport::write_script(bin + "/genisoimage", measuring + saying + "exec '" +
                                                        tools::findProgram("genisoimage") + "' \"$@\"\n");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    for (char const* when : {"measure", "write"}) {
        setenv("LEAVE_OUT", when, 1);
        for (std::uint32_t command : {kCmdMakeImage, kCmdBurnFolder}) {
            SCOPED_TRACE(std::string(when) + " " + std::to_string(command));
            std::string const target = command == kCmdMakeImage ? image : disc;
            fs::remove(target);
            EXPECT_FALSE(Run(command, JobSlots(command, target, folder, image)));
            EXPECT_EQ("error=" + said, testsupport::read_file(gpcbOUTPUT_FILENAME));
            EXPECT_FALSE(fs::exists(target));
        }
    }
    unsetenv("LEAVE_OUT");
    setenv("PATH", path.c_str(), 1);
}

// A tree that would not go on the disc whole is refused naming what would be left off, by the
// source check, the image job and the burn, before anything is written: a folder deeper than
// genisoimage images (whose files it leaves off) under a name with a line feed, and a link to a
// file of /proc (size 0, yet it reads its text) or of /sys (a page, yet it reads less). A tree as
// deep as genisoimage images goes on the disc, its deepest file read back from the image and the
// burned disc.
TEST_F(Engine, ATreeThatWouldNotGoOnTheDiscWholeIsRefusedNamingWhatWouldBeLeftOff)
{
    std::string const folder = MakeDvdFolder(), top = folder + "/a\nb";
    std::string const deepest = top + "/1/2/3/4/5", image = dir / "deep.iso", disc = dir / "disc.img";
    fs::create_directories(deepest);
    testsupport::write_file(deepest + "/f", "kept");
    ExpectJobsMakeTheDisc(folder, image, disc, [](std::string const& target) {
        EXPECT_EQ("kept", testsupport::output_of({"isoinfo", "-i", target, "-x", "/A_B/1/2/3/4/5/F.;1"}));
    });

    struct Case {
        char const* what;
        std::function<void()> make;
        std::string refusal;
    };
    std::string const tooDeep = deepest + "/6", system = folder + "/system\nfile";
    auto linkTo = [&system](std::string const& file) {
        return [&system, file] { fs::create_symlink(file, system); };
    };
    std::vector<Case> cases = {
        {"too deep",
         [&] {
             fs::create_directories(tooDeep + "/7");
             testsupport::write_file(tooDeep + "/7/f", "left off");
         },
         "the folder " + tooDeep +
             " lies deeper than a disc's folders go (6 below the DVD folder): what it "
             "holds would be left off the disc"},
        {"a file of /proc", linkTo("/proc/version"),
         system +
             " reads otherwise than its size of 0 bytes says (a file of the system, as in /proc or /sys): "
             "it would not go on the disc as it reads"},
    };
    std::string const sysFile = "/sys/kernel/uevent_seqnum"; // a page, whose text is a number
    if (fs::exists(sysFile))
        cases.push_back({"a file of /sys", linkTo(sysFile),
                         system +
                             " reads otherwise than its size of 4096 bytes says (a file of the system, as in "
                             "/proc or /sys): it would not go on the disc as it reads"});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tooDeep);
        fs::remove(system);
        c.make();
        ExpectRefused(folder, image, disc, "error=" + c.refusal);
    }
}

// A folder that turns too deep after the engine's check, under a name with a line feed: the real
// genisoimage says so over two lines (the name's line feed splits its line), while measuring the
// image or while writing it, and the job fails with its whole message and leaves no disc. A stand-in
// makes the folder, then runs genisoimage.
TEST_F(Engine, GenisoimagesWordsThatItLeftAFolderOffFailTheJobWhateverTheFolderIsCalled)
{
    std::string const folder = MakeDvdFolder(), top = folder + "/a\nb", image = dir / "deep.iso";
    std::string const bin = dir / "bin", path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ASSERT_EQ(0, mkdir(bin.c_str(), 0755));
    std::string const measuring = "case \" $* \" in *\" -print-size \"*) run=measure;; *) run=write;; esac\n";
    std::string const deepening = "[ \"$run\" = \"$DEEPEN\" ] && mkdir -p \"$DEEP_FOLDER\"\n";
    // genisoimage begins its lines with the name it is run by.
    testsupport::write_script(bin + "/genisoimage",
                              measuring + deepening + "PATH='" + path + "' exec genisoimage \"$@\"\n");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    setenv("DEEP_FOLDER", (top + "/1/2/3/4/5/6/7").c_str(), 1);
    std::string const said =
        "genisoimage: Directories too deep for '" + top + "/1/2/3/4/5/6' (7) max is 6; ignored - continuing.";
    for (char const* when : {"measure", "write"}) {
        SCOPED_TRACE(when);
        setenv("DEEPEN", when, 1);
        ExpectJobsFail(folder, image, dir / "disc.img", "error=" + said, [&top] { fs::remove_all(top); });
    }
    unsetenv("DEEPEN");
    unsetenv("DEEP_FOLDER");
    setenv("PATH", path.c_str(), 1);
}

// A job never writes into what it reads: a pseudo-drive file or an image that is (or leads by a
// link to) a file of the folder being burned, or one a link of the folder names, or the image
// being burned, is refused with its reason in the log. A pseudo-drive file that links elsewhere
// is replaced by the disc, its target left as it was. What each case must leave alone is
// compared byte for byte.
TEST_F(Engine, JobsNeverWriteIntoTheirSourceNorThroughALink)
{
    std::string const folder = MakeDvdFolder();
    std::string const vob = folder + "/VIDEO_TS/VTS_01_1.VOB", linkedVob = dir / "linked.VOB";
    fs::rename(folder + "/VIDEO_TS/VTS_02_1.VOB", linkedVob);
    fs::create_symlink(linkedVob, folder + "/VIDEO_TS/VTS_02_1.VOB");
    std::string const image = dir / "source.iso";
    ASSERT_TRUE(Run(kCmdMakeImage, {{kOffSlot1, folder}, {kOffSlot2, image}, {kOffSlot4, "SOURCE"}}));
    std::string const victim = dir / "victim.txt", drive = dir / "drive";
    testsupport::write_file(victim, "VICTIM\n");
    struct Case {
        std::uint32_t command;
        std::string target; // the pseudo-drive file, or the image of kCmdMakeImage
        std::string linkTo; // when not empty, target is made a link to it
        bool written;
    };
    Case const cases[] = {
        {kCmdBurnFolder, vob, "", false},
        {kCmdBurnFolder, drive, vob, false},
        {kCmdBurnFolder, folder + "/VIDEO_TS/../new.img", "", false},
        {kCmdMakeImage, drive, vob, false},
        {kCmdBurnImage, image, "", false},
        {kCmdBurnImage, drive, image, false},
        {kCmdBurnFolder, linkedVob, "", false},
        {kCmdMakeImage, linkedVob, "", false},
        {kCmdBurnFolder, drive, linkedVob, false},
        {kCmdBurnFolder, drive, victim, true},
        {kCmdBurnImage, drive, victim, true},
    };
    std::string const vobBytes = testsupport::read_file(vob), imageBytes = testsupport::read_file(image),
                      linkedBytes = testsupport::read_file(linkedVob);
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.target + " -> " + c.linkTo);
        fs::remove(drive);
        if (!c.linkTo.empty()) fs::create_symlink(c.linkTo, drive);
        testsupport::write_file(log, "");
        EXPECT_EQ(c.written, Run(c.command, JobSlots(c.command, c.target, folder, image)));
        EXPECT_TRUE(vobBytes == testsupport::read_file(vob));
        EXPECT_TRUE(imageBytes == testsupport::read_file(image));
        EXPECT_TRUE(linkedBytes == testsupport::read_file(linkedVob));
        EXPECT_EQ("VICTIM\n", testsupport::read_file(victim));
        if (c.written) {
            EXPECT_FALSE(fs::is_symlink(c.target));
            ExpectTwoTitles(c.target);
        } else {
            EXPECT_NE(std::string::npos, testsupport::read_file(log).find(": refused, nothing written"))
                << testsupport::read_file(log);
            EXPECT_FALSE(fs::exists(folder + "/new.img"));
        }
        EXPECT_TRUE(Partials(dir.path()).empty());
        EXPECT_TRUE(Partials(folder).empty());
    }
}

// Holds the engine at its first information message, when its partial file is made, until released.
class Gate
{
  public:
    static int Hold(void* context, unsigned code, ROZUDERSHRMEM const*)
    {
        auto* gate = static_cast<Gate*>(context);
        std::unique_lock<std::mutex> lock(gate->m_lock);
        if (code != kMsgInfo || gate->m_reached) return 0;
        gate->m_reached = true;
        gate->m_changed.notify_all();
        gate->m_changed.wait(lock, [gate] { return gate->m_released; });
        return 0;
    }
    bool WaitReached()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_reached; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_reached = false, m_released = false;
};

// An image job or a pseudo-drive burn that is killed leaves what its file held. A quit signal,
// and the program's stop of the engine (0 below), remove its partial file at once; after SIGKILL
// the next job in the folder removes it, but no file it cannot be sure is a dead job's own: one a
// live job holds locked, another name, a link.
TEST_F(Engine, KilledJobsLeaveNoPartialFile)
{
    std::string const folder = MakeDvdFolder();
    std::string const target = dir / "out.img", victim = dir / "victim.txt";
    testsupport::write_file(victim, "VICTIM\n");
    struct Case {
        std::uint32_t command;
        int signal;
    };
    for (Case const c : {Case{kCmdMakeImage, SIGTERM}, Case{kCmdMakeImage, SIGKILL}, Case{kCmdMakeImage, 0},
                         Case{kCmdBurnFolder, SIGINT}, Case{kCmdBurnFolder, SIGKILL}, Case{kCmdBurnFolder, 0}}) {
        SCOPED_TRACE(std::to_string(c.command) + " signal " + std::to_string(c.signal));
        testsupport::write_file(target, "OLD\n");
        Gate gate;
        std::atomic<int> pid{0}, status{kRunLaunching};
        ASSERT_TRUE(
            Start(c.command, JobSlots(c.command, target, folder, ""), Gate::Hold, &gate, pid, status));
        bool const reached = gate.WaitReached();
        EXPECT_TRUE(reached);
        EXPECT_EQ(1u, Partials(dir.path()).size());
        auto const stopped = std::chrono::steady_clock::now();
        if (c.signal == SIGKILL)
            EXPECT_TRUE(RozUderToolsKillProcess());
        else if (c.signal == 0)
            EXPECT_TRUE(CProcessHandler::StopEngine());
        else if (pid > 1)
            ::kill(pid, c.signal);
        if (c.signal == 0) {
            EXPECT_LT(std::chrono::steady_clock::now() - stopped, kEngineStopGrace) << "it was killed";
        }
        gate.Release();
        RozUderToolsWaitIdle();
        ASSERT_TRUE(reached);
        EXPECT_EQ(kRunFailed, status.load());
        EXPECT_EQ("OLD\n", testsupport::read_file(target));
        if (c.signal != SIGKILL) {
            EXPECT_TRUE(Partials(dir.path()).empty());
            continue;
        }
        EXPECT_EQ(1u, Partials(dir.path()).size());
        std::string const held = dir / ".dvdinformation-Held42", other = dir / ".dvdinformation-notes";
        testsupport::write_file(held, "HELD\n");
        testsupport::write_file(other, "NOTES\n");
        fs::create_symlink(victim, dir / ".dvdinformation-Link42");
        int const lock = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(0, ::flock(lock, LOCK_EX | LOCK_NB));
        ASSERT_TRUE(Run(c.command, JobSlots(c.command, target, folder, "")));
        ::close(lock);
        ExpectTwoTitles(target);
        EXPECT_EQ((std::vector<std::string>{".dvdinformation-Held42", ".dvdinformation-Link42",
                                            ".dvdinformation-notes"}),
                  Partials(dir.path()));
        EXPECT_EQ("VICTIM\n", testsupport::read_file(victim));
        for (std::string const& name : Partials(dir.path()))
            fs::remove(dir / name);
    }
}

// A program that dies during an image job or a pseudo-drive burn: its engine, told by the
// parent-death signal, removes its partial file, and the file keeps what it held.
TEST_F(Engine, TheProgramsDeathLeavesNoPartialFile)
{
    std::string const folder = MakeDvdFolder();
    std::string const target = dir / "out.img";
    for (std::uint32_t const command : {kCmdMakeImage, kCmdBurnFolder}) {
        SCOPED_TRACE(command);
        testsupport::write_file(target, "OLD\n");
        Slots const slots = JobSlots(command, target, folder, "");
        int ready[2];
        ASSERT_EQ(0, ::pipe2(ready, O_CLOEXEC));
        std::fflush(nullptr);
        // The program: a child that starts the job, holds it once the partial file is made, and dies.
        pid_t const program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            Gate gate;
            std::atomic<int> pid{0}, status{kRunLaunching};
            if (!Start(command, slots, Gate::Hold, &gate, pid, status) || !gate.WaitReached()) ::_exit(1);
            char const byte = 1;
            (void)!::write(ready[1], &byte, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        bool const held = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        EXPECT_TRUE(held);
        EXPECT_EQ(1u, Partials(dir.path()).size());
        ::kill(program, SIGKILL);
        ASSERT_TRUE(WaitChildWithin(program, std::chrono::seconds(30)).has_value());
        // The engine is no child of ours: its end shows in the folder.
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Partials(dir.path()).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(std::vector<std::string>{}, Partials(dir.path()));
        EXPECT_EQ("OLD\n", testsupport::read_file(target));
    }
}

// A file system that holds "OLD\n" and little more: a tmpfs in a mount namespace of the child's own
// where this test may mount one. Then a file-size limit on the engine alone, whose signal libburn
// would catch as fatal. A burn to a pseudo-drive file there, and an image job, fail and leave the
// file as it was, with no partial file, and the log says why.
TEST_F(Engine, JobsOnAFullDiskFailAndKeepWhatTheFileHeld)
{
    std::string const folder = MakeDvdFolder();
    std::string const image = dir / "source.iso";
    ASSERT_TRUE(Run(kCmdMakeImage, {{kOffSlot1, folder}, {kOffSlot2, image}, {kOffSlot4, "SOURCE"}}));
    constexpr std::uint64_t kRoomBytes = 256 * 1024; // far less than the image
    ASSERT_GT(FileSize(image), 4 * kRoomBytes);
    std::string const engine = gpcbEXEC_FILENAME, limited = dir / "limited-engine";
    testsupport::write_file(limited, "#!/bin/sh\nexec prlimit --fsize=" + std::to_string(kRoomBytes) + " '" +
                                         engine + "' \"$@\"\n");
    fs::permissions(limited, fs::perms::owner_all);
    std::string const full = dir / "full";
    fs::create_directory(full);

    std::string const target = full + "/disc.img";
    constexpr int kNoVolume = 6; // the child could mount no volume
    bool mounted = true;
    for (std::uint32_t command : {kCmdBurnImage, kCmdBurnFolder, kCmdMakeImage}) {
        SCOPED_TRACE(std::to_string(command));
        auto failsSayingWhy = [&](std::string const& reason) {
            testsupport::write_file(target, "OLD\n");
            testsupport::write_file(log, "");
            ::unlink(gpcbOUTPUT_FILENAME);
            if (Run(command, JobSlots(command, target, folder, image))) return 1;
            if (testsupport::read_file(target) != "OLD\n") return 2;
            if (!Partials(full).empty()) return 3;
            if (testsupport::read_file(log).find(reason) == std::string::npos) return 4;
            // What the user is told: the folder and the reason, also where a tool said none; a
            // file-size limit is told apart from a full volume.
            std::string const key = reason == std::strerror(EFBIG) ? "limit=" : "reason=";
            return testsupport::read_file(gpcbOUTPUT_FILENAME) == key + reason + "\nfolder=" + full ? 0 : 5;
        };
        char const* const codes =
            "1: it succeeded; 2: the file changed; 3: a partial file is left; 4: the log "
            "names no reason; 5: the result names no reason and folder\n";
        // Where no volume can be mounted, the limit in its place would hold the transport's own
        // exchange file too: the limit on the engine alone stands for it.
        int const onVolume = testsupport::in_small_volume(full, kRoomBytes, [&](std::string const& reason) {
            return reason == std::strerror(EFBIG) ? kNoVolume : failsSayingWhy(reason);
        });
        mounted = onVolume != kNoVolume;
        if (mounted) {
            EXPECT_EQ(0, onVolume) << codes << testsupport::read_file(log)
                                   << testsupport::read_file(gpcbOUTPUT_FILENAME);
        }
        SetPath(gpcbEXEC_FILENAME, limited);
        EXPECT_EQ(0, failsSayingWhy("File too large"))
            << "under the limit: " << codes << testsupport::read_file(log)
            << testsupport::read_file(gpcbOUTPUT_FILENAME);
        SetPath(gpcbEXEC_FILENAME, engine);
        fs::remove(target);
    }
    EXPECT_TRUE(testsupport::list_folder(full).empty()); // the volume went with the child
    if (!mounted)
        GTEST_SKIP() << "no volume of its own could be mounted here: only the engine's file-size limit";
}
