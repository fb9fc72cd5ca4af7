// Reads a DVD-Video folder or image back with tools that share no code with the engine: lsdvd
// (libdvdread) for titles, lengths and chapters, libdvdread for what it says against the tables,
// libdvdnav for menus and buttons. Target testsupport_dvd.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct dvdnav_s;

namespace dvd_test
{

struct DiscTitle {
    int number = 0;       // 1-based, in the disc's title order
    double seconds = 0.0; // playing time
    int chapters = 0;     // chapter count
    int width = 0;        // video frame size
    int height = 0;
    std::string format; // "PAL" or "NTSC"
    std::string aspect; // "4/3" or "16/9"
    int audioStreams = 0;
    int titleSet = 0;                               // the video title set (VTS_NN) that holds it
    std::vector<std::pair<long, long>> cellSectors; // first and last sector of each cell, in the
                                                    // title set's VOBs
};

// Runs "lsdvd -x -Oy FOLDER" and reads its titles. False (with a reason) when lsdvd fails or its
// answer cannot be read.
bool ListTitles(std::string const& folder, std::vector<DiscTitle>& titles, std::string& error);

// Parses the text of "lsdvd -Oy"; exposed for its own test.
bool ParseLsdvdPython(std::string const& text, std::vector<DiscTitle>& titles, std::string& error);

// The sectors of the title's cells as libdvdread reads them from its title set's VOBs: the
// title's program stream. Nothing when the disc or those sectors cannot be read.
std::optional<std::string> TitleProgramStream(std::string const& disc, DiscTitle const& title);

// One VOBU as its NAV pack tells: the cell it belongs to and when its pictures show.
struct Vobu {
    int vobId = 0;                          // the VOB's number in its title set
    int cellId = 0;                         // the cell's number in that VOB
    long long startTicks = 0, endTicks = 0; // its pictures' span, in 90 kHz ticks
};

// The VOBUs of a DVD program stream (a title set's VOB, or the sectors of a title's cells) in
// order: the PCI and DSI packets of its NAV packs, read byte by byte. Nothing when a pack that
// begins as a NAV pack does not hold both.
std::optional<std::vector<Vobu>> ReadVobus(std::string const& programStream);

// The VOBUs that break the format's rule, each "VOB v cell c at S s lasts D s": every VOBU of a
// cell but its last shows 0.4 to 1 s (dvd_limits.h).
std::vector<std::string> VobusOutsideTheirLimits(std::vector<Vobu> const& vobus);

// A program stream's clocks as its packs tell them.
struct PackClocks {
    std::vector<long long> scrTicks;   // each pack's SCR in stream order, 27 MHz ticks
    long long firstVideoPtsTicks = -1; // the earliest PTS of its video packets, 90 kHz ticks
    int pictures = 0;                  // picture start codes in its video packets' payload
};

// The clocks of a DVD program stream (a VOB), read byte by byte: every 2048-byte pack's header
// and the MPEG-2 PES packets of its video. Nothing when a pack does not begin with a pack header.
std::optional<PackClocks> ReadPackClocks(std::string const& programStream);

// What libdvdread says while it reads the disc's tables (the video manager's and every title
// set's), one line a message ("CHECK_VALUE failed ..."); empty when it reads them without a word.
// Nothing when the disc or its video manager cannot be opened.
std::optional<std::string> TableComplaints(std::string const& disc);

// The UDF volume identifier as libdvdread reads it (its bytes: Latin-1 for a name stored 8 bits a
// character); nothing when the disc cannot be opened or has none.
std::optional<std::string> UdfVolumeName(std::string const& disc);

// A disc opened with libdvdnav and played block by block, without rendering anything. Every wait
// is bounded by a number of blocks, so a disc that loops or stops never hangs a test.
class NavReader
{
  public:
    NavReader() = default;
    ~NavReader();
    NavReader(NavReader const&) = delete;
    NavReader& operator=(NavReader const&) = delete;

    bool Open(std::string const& folder);

    // Plays from the start until a menu shows buttons; the button count, or -1 when no menu with
    // buttons came within maxBlocks blocks.
    int WaitForMenu(int maxBlocks = 20000);
    // Plays from the start until the menu that shows buttons has played `seconds` (counted from
    // its first block); its button count then, or -1 when the menu ended (began again) before
    // that or nothing came within maxBlocks blocks. MenuSeconds() then tells how far it played.
    int WaitForMenuAt(double seconds, int maxBlocks = 100000);
    // Seconds the menu reached last had played at its last block read by WaitForMenuAt.
    double MenuSeconds() const { return m_menuSeconds; }
    // Calls the root menu of the current domain and waits for its buttons as above.
    int CallRootMenu(int maxBlocks = 20000);

    // Selects and activates the button of the menu shown, then plays until a title (VTS title
    // domain) starts; that title's number (1-based), or -1 when none started in time.
    int ActivateAndWaitTitle(int button, int maxBlocks = 20000);
    // Selects and activates the button, then plays until a menu made of another VOB shows buttons
    // (each menu page of the disc is a VOB of its own); that menu's button count, or -1.
    int ActivateAndWaitOtherMenu(int button, int maxBlocks = 20000);

    // What the last menu reached showed.
    int MenuButtons() const { return m_buttons; }
    int MenuPgc() const { return m_pgc; } // 0 where libdvdnav tells none (menus of the VMG)
    int MenuVob() const { return m_vob; } // VOB id of the menu's video
    // The title playing after ActivateAndWaitTitle or PlayUntilTitle; 0 in a menu.
    int CurrentTitle();

    // Plays from the start (no menu interaction) until a title starts; its number or -1.
    int PlayUntilTitle(int maxBlocks = 20000);

    // The disc's name as libdvdnav shows it ("" when it tells none).
    std::string TitleString();

    std::string const& Error() const { return m_error; }

  private:
    enum class Goal { Menu, OtherMenu, Title, MenuAt };
    int run(Goal goal, int maxBlocks);
    // Activates the button of the current menu, then plays until the goal.
    int activateAndRun(int button, Goal goal, int maxBlocks);
    int menuPgc();

    dvdnav_s* m_nav = nullptr;
    int m_buttons = 0;
    int m_pgc = 0;
    int m_vob = 0;
    long m_activatedLbn = -1; // nav packet of the last activation
    double m_at = 0;          // seconds into the menu that Goal::MenuAt waits for
    double m_menuSeconds = 0;
    std::string m_error;
};

} // namespace dvd_test
