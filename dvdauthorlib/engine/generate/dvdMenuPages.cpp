// The menus step of a run: one DVD menu page per group of titles, each a menu video with its
// thumbnails, a VOB with audio and subpicture buttons, and its program chain in the authoring
// description. Also the template loading with the user's style and the editor's previews.
//
// The pages are drawn on the generation thread with kit pictures and the text effects only
// (cairo image surfaces of that thread), never with the toolkit's windows or drawing contexts;
// their videos, VOBs and subpictures are then made side by side, each page on a thread of its own.
#include "dvdSimpleProject.h"

#include "Language.h"
#include "LangIds.h"
#include "MediaConvertor.h"
#include "MenuTpl.h"
#include "TextIds.h"
#include "ToolWrappers.h"
#include "dvdAuthorXml.h"
#include "dvdEngineText.h"
#include "dvdEngineLog.h"
#include "dvdMenuMpegCreate.h"
#include "dvdSideBySide.h"
#include "ximage.h"
#include "dvdWorkFiles.h"
#include "dvd_limits.h"
#include "PrivateTemp.h"

#include "av2picture/av2picture.h"
#include "av2picture/av_sound_length.h"

#include <wx/image.h>
#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kPageToolsScale = 80;     // the menu video's percent takes 80 of a page's 100
constexpr int kPageMuxedPercent = 90;   // page progress once its VOB is multiplexed
constexpr unsigned kMenuMuxRate = 9000; // muxer rate of menu VOBs
constexpr int kVideoWindowFrame = 3;    // pixels of white around a video window on the layers
constexpr unsigned long kWhite = 0xFFFFFF;
constexpr int kPreviewVideoButtons = 4; // buttons the editor preview draws
constexpr int kPreviewNavButtons = 5;
constexpr int kMinMenuAudioSeconds = 1;
constexpr uint64_t kMillisecondsPerSecond = 1000;
constexpr uint64_t kMicrosecondsPerMillisecond = 1000;
constexpr uint64_t kBitsPerByte = 8;
// What a page's estimate counts besides its pictures and sound, each from above: a held GOP's
// skipped P-pictures (a PAL frame's take 337 bytes) and its headers; the muxer's pack and packet
// headers, in thousandths of what they carry; a navigation pack a VOBU (one a GOP); the
// subpicture muxer's button overlay.
constexpr uint64_t kSkippedPictureBytes = 340;
constexpr uint64_t kHeldGopHeaderBytes = 200;
constexpr uint64_t kMuxOverheadPerMille = 30;
constexpr uint64_t kPerMille = 1000;
constexpr uint64_t kButtonOverlayBytes = 64 * 1024;
// The held picture as measured before the run against the one the run draws: the thumbnails come
// from the converted titles then, not from their sources.
constexpr uint64_t kHeldPictureMarginPerMille = 50;
// The most bytes the menus of a disc take: they share one VOB, which the authoring tool does not
// cut.
constexpr uint64_t kMostMenuBytes = uint64_t(dvd::kMostVobSectors) * uint64_t(dvd::kSectorBytes);

// The silence of a menu is cut to the whole seconds of its video, since the muxer carries the
// whole audio file and a longer one would make the menu that long.
int MenuAudioSeconds(int menuSeconds)
{
    return std::max(menuSeconds, kMinMenuAudioSeconds);
}

// Why menus of `bytes` on `pages` pages cannot be made: more than a DVD's menus hold, each page
// playing the music of `music` when it is given.
std::string MenuTooLargeText(int pages, uint64_t bytes, char const* music)
{
    int const taken = static_cast<int>(millionsAbove(bytes));
    int const most = static_cast<int>(kMostMenuBytes / kBytesPerMillion);
    if (!music) return dvdEngineFormat(txt::kMenuTooLarge, pages, taken, most);
    return dvdEngineFormat(txt::kMenuTooLargeMusic, music, pages, taken, most);
}

// The page's pictures and trees, freed whatever way the page ends.
struct PageTrees {
    xmlnode_t* pgc = nullptr;
    xmlnode_t* subpictures = nullptr;
    ~PageTrees()
    {
        if (pgc) xmlnode_free(pgc);
        if (subpictures) xmlnode_free(subpictures);
    }
    xmlnode_t* releasePgc()
    {
        xmlnode_t* out = pgc;
        pgc = nullptr;
        return out;
    }
};

// A layer of the subpicture: 24-bit pixels, all key colour.
std::unique_ptr<CxImage> NewLayer(int width, int height)
{
    auto layer = std::make_unique<CxImage>(width, height, 32);
    layer->FillSolid(kMenuLayerKeyColour);
    return layer;
}

// The page's still: a copy of the template's background, or black at the canvas size.
std::unique_ptr<CxImage> NewMenuPicture(CMenuTpl& tpl)
{
    if (tpl.m_background.picture && tpl.m_background.picture->IsValid())
        return std::make_unique<CxImage>(*tpl.m_background.picture);
    auto picture = std::make_unique<CxImage>(tpl.GetWidth(), tpl.GetHeight(), 24);
    picture->FillSolid(0);
    return picture;
}

void DrawOnAll(CMenuTplItemImgBt* button, CxImage* menu, CxImage* highlight, CxImage* select)
{
    button->Draw(menu, DRAW_TYPE_NORMAL);
    button->Draw(highlight, DRAW_TYPE_HIGHLIGHT);
    button->Draw(select, DRAW_TYPE_SELECT);
}

// Every pixel other than the key colour in the colour, then the whole layer at the alpha.
void ColourLayer(CxImage* layer, unsigned long colour, int alpha)
{
    layer->ReplaceClr(kMenuLayerKeyColour, colour, false);
    layer->AlphaCreate();
    layer->AlphaSet(static_cast<uint8_t>(std::clamp(alpha, 0, 255)));
}

// The run's abort flag (its std::atomic<int>) as FFmpeg's reads ask it: 1 once set, else 0.
int AbortIsSet(void* flag)
{
    return static_cast<std::atomic<int> const*>(flag)->load(std::memory_order_relaxed) != 0 ? 1 : 0;
}

// Logs why a page failed (no line: already logged); false.
bool PageFailed(char const* line)
{
    if (line) dvdErrMsg("Run in : GenerateMenu -- %s\n", line);
    return false;
}

} // namespace

uint64_t dvdSimpleProject::MenuPageBytes(int menuSeconds, uint64_t musicMs, VideoFormat format,
                                         uint64_t heldPictureBytes, uint64_t ownVideoBytes)
{
    if (heldPictureBytes == 0) heldPictureBytes = uint64_t(dvd::kMenuHeldPictureMostBytes);
    bool const ntsc = format == VIDEO_FORMAT_NTSC;
    y4m_ratio_t const rate = ntsc ? y4m_ratio_t{30000, 1001} : y4m_ratio_t{25, 1};
    uint64_t const gop = ntsc ? dvd::kGopFramesNtsc : dvd::kGopFramesPal;
    int const seconds = menuSeconds > 0 ? menuSeconds : dvdMenuMpegCreate::kStillSeconds;
    uint64_t const own = static_cast<uint64_t>(dvdMenuMpegCreate::FrameCount(seconds, rate));
    uint64_t const held = static_cast<uint64_t>(dvdMenuMpegCreate::HeldFrames(int64_t(own), musicMs, rate));
    // The encoder ends the page's own GOPs and adds a whole GOP of the held picture at the full
    // rate, and makes the last held GOP a VOBU's least.
    uint64_t const fullRateFrames = own + std::min(held, 2 * gop);
    uint64_t const heldGops = held > 0 ? held / gop + 2 : 0;
    // Unmeasured, the encoder's pictures at its peak rate from the buffer it starts with: its own
    // rate is an average it goes well past on a short page of fine detail.
    if (ownVideoBytes == 0)
        ownVideoBytes = (fullRateFrames + uint64_t(dvd::kMuxStartFrames)) * uint64_t(rate.d) *
                        uint64_t(dvd::kMenuVideoPeakBitsPerSecond) / uint64_t(rate.n) / kBitsPerByte;
    uint64_t const video =
        ownVideoBytes + heldGops * (heldPictureBytes + (gop - 1) * kSkippedPictureBytes + kHeldGopHeaderBytes);
    uint64_t const soundMs =
        musicMs > 0 ? musicMs : uint64_t(MenuAudioSeconds(menuSeconds)) * kMillisecondsPerSecond;
    uint64_t const sound =
        soundMs * uint64_t(dvd::kMenuSoundBitsPerSecond) / kBitsPerByte / kMillisecondsPerSecond;
    uint64_t const vobus = (fullRateFrames + gop - 1) / gop + heldGops;
    return (video + sound) * (kPerMille + kMuxOverheadPerMille) / kPerMille +
           vobus * uint64_t(dvd::kSectorBytes) + kButtonOverlayBytes;
}

std::string dvdSimpleProject::MusicLength::KeyOf(char const* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return std::string(path) + '\n' + std::to_string(st.st_size) + '\n' + std::to_string(st.st_mtim.tv_sec) +
           '.' + std::to_string(st.st_mtim.tv_nsec);
}

uint64_t dvdSimpleProject::MusicLength::Of(char const* path, int (*interrupted)(void*), void* opaque)
{
    std::string const now = KeyOf(path);
    if (now.empty()) return 0;
    if (now != key) {
        uint64_t const measured =
            av_counted_sound_duration(path, interrupted, opaque) / kMicrosecondsPerMillisecond;
        if (interrupted && interrupted(opaque)) return 0;
        ms = measured;
        key = now;
    }
    return ms;
}

uint64_t dvdSimpleProject::MenuMusicMilliseconds()
{
    if (!m_menuMusicOn || m_menuMusicPath.empty()) return 0;
    return m_menuMusicLength.Of(m_menuMusicPath.c_str(), AbortIsSet, &m_abort);
}

namespace
{

// The offsets of the sequence headers of an MPEG-2 video stream: each begins a GOP of the menu
// encoder's.
std::vector<size_t> SequenceHeaderOffsets(std::string const& stream)
{
    std::string const code("\0\0\1\xB3", 4);
    std::vector<size_t> offsets;
    for (size_t at = stream.find(code); at != std::string::npos; at = stream.find(code, at + code.size()))
        offsets.push_back(at);
    return offsets;
}

} // namespace

uint64_t dvdSimpleProject::MenuDiscBytes(bool withMusic)
{
    int const pages = m_menuOn ? GetFrames() : 0;
    if (pages <= 0) return 0;
    uint64_t const musicMs = withMusic ? MenuMusicMilliseconds() : 0;
    uint64_t const held = m_menuEstimateMeasures ? MenuHeldPictureBytes() : KnownHeldPictureBytes();
    // Without music nothing is held past the page's own frames. The silent figure beside a music
    // takes the held page's stream before its held GOPs, which holds more pictures than a silent
    // page's.
    uint64_t const own = m_heldPicture.key.empty() ? 0 : m_heldPicture.ownVideoBytes;
    return uint64_t(pages) * MenuPageBytes(m_menuVideoSeconds, musicMs, m_videoFormat, held, own);
}

std::string dvdSimpleProject::MenuRefusalText()
{
    int const pages = m_menuOn ? GetFrames() : 0;
    if (pages <= 0) return {};
    uint64_t const bytes = MenuDiscBytes();
    uint64_t const musicMs = MenuMusicMilliseconds();
    if (bytes > kMostMenuBytes)
        return MenuTooLargeText(pages, bytes, musicMs ? m_menuMusicPath.c_str() : nullptr);
    // The music is why, when silent menus leave the titles room enough.
    if (musicMs == 0 || !TitlesCannotFit()) return {};
    uint64_t const silent = LeastDiscBytes() - bytes + MenuDiscBytes(false);
    if (silent >= uint64_t(std::max(m_discCapacityMB, 0)) * kBytesPerMillion) return {};
    return dvdEngineFormat(txt::kMenuNoRoomMusic, m_menuMusicPath.c_str(),
                           static_cast<int>(millionsAbove(bytes)), m_discCapacityMB);
}

int dvdSimpleProject::GetFrames()
{
    const int buttons = m_menuTpl.GetVideoButtonCount();
    if (buttons <= 0) return 0;
    const int titles = static_cast<int>(m_titles.size());
    return (titles + buttons - 1) / buttons;
}

xmlnode_t* dvdSimpleProject::GenerateMenus()
{
    newTask(m_menuWeight, 0, dvdEngineText(txt::kEngineMenusTask).c_str());
    const int pages = GetFrames();
    xmlnode_t* menus = AuthorXmlNewMenus(m_videoFormat);
    if (pages == 0 || !m_menuOn) {
        AuthorXmlAddNoMenuPgc(menus, m_jumppad);
    } else if (!GenerateMenuPages(menus, pages)) {
        xmlnode_free(menus);
        return nullptr;
    }
    taskProgress(kFullPercent);
    if (IsAborted()) {
        xmlnode_free(menus);
        return nullptr;
    }
    return menus;
}

// What the steps of one page share: its work files, the progress relay of its tools, the menu
// video builder, the page picture and the subpicture layers, and the page's trees. Drawn on the
// generation thread, made into its VOB on a thread of its own.
struct dvdSimpleProject::MenuPageWork {
    MenuPageWork(std::string const& folder, int index, std::string const& audio_, uint64_t audioMs_)
        : page(index), vob(workfiles::MenuVob(folder, index)), tmpVob(vob + ".tmp"), m2v(vob + ".m2v"),
          backPng(vob + "_back.png"), highPng(vob + "_high.png"), selPng(vob + "_sel.png"),
          spuXml(vob + "_spu.xml"), audio(audio_), audioMs(audioMs_), relay(0, kPageToolsScale, progress)
    {
    }
    int page;
    std::string const vob, tmpVob, m2v, backPng, highPng, selPng, spuXml;
    std::string const audio;                // the sound every page plays
    uint64_t const audioMs;                 // its length, which the page's video lasts at least
    std::string pictures;                   // the raw pictures of the page's builder
    std::vector<std::string> toDelete;      // listed for deletion once the page ended
    std::atomic<int> const* stop = nullptr; // also ends the page's tools, besides the abort
    SideBySideProgress progress;
    CKeptProgress relay;
    dvdMenuMpegCreate builder;
    std::unique_ptr<CxImage> back, high, sel;
    PageTrees trees;
    xmlnode_t* spu = nullptr; // the subpicture description's stream, in trees.subpictures
};

std::string dvdSimpleProject::MakeMenuAudio(uint64_t* musicMs)
{
    *musicMs = 0;
    wxString music;
    int noRoomError = 0;
    if (m_menuMusicOn && !m_menuMusicPath.empty() &&
        create_menu_music(m_menuMusicPath.c_str(), music, &noRoomError)) {
        std::string const path = music.fn_str().data();
        *musicMs =
            av_counted_sound_duration(path.c_str(), AbortIsSet, &m_abort) / kMicrosecondsPerMillisecond;
        return path;
    }
    // A sound that finds no room fails no page: the pages play silence, and a work folder without
    // room fails them for that reason itself.
    ReportNoRoom(noRoomError, "GenerateMenu", false);
    if (IsAborted()) return m_silenceFile.c_str();
    // The silence too is cut to the menu's length; when that fails the whole file is used.
    const std::string silence = workfiles::MenuSilence(m_tempFolder.c_str());
    AddToDeleteFile(silence.c_str());
    if (MediaConvertor::MakeSilence(m_cmdFolder.c_str(), m_silenceFile.c_str(), silence.c_str(),
                                    uint64_t(MenuAudioSeconds(m_menuVideoSeconds)) * kMillisecondsPerSecond,
                                    &m_abort, &noRoomError))
        return silence;
    ReportNoRoom(noRoomError, "GenerateMenu", false);
    return m_silenceFile.c_str();
}

bool dvdSimpleProject::GenerateMenuPages(xmlnode_t* menus, int pages)
{
    // Every page plays the same sound, the whole of the menu music.
    uint64_t musicMs = 0;
    const std::string audio = MakeMenuAudio(&musicMs);
    if (IsAborted()) return PageFailed("Abort by user.");

    std::vector<std::unique_ptr<MenuPageWork>> works;
    for (int page = 0; page < pages; ++page)
        works.push_back(std::make_unique<MenuPageWork>(m_tempFolder.c_str(), page, audio, musicMs));
    // Pages are drawn here, in page order (the template and the text drawing stay on this
    // thread), and made into VOBs side by side.
    SideBySideRunner runner(works.size(), SideBySideLimit());
    size_t drawn = 0;
    bool drawFailed = false;
    auto startMore = [&]() {
        while (drawn < works.size() && !drawFailed && !IsAborted() && runner.HasRoom(false)) {
            MenuPageWork& work = *works[drawn];
            if (!DrawMenuPage(work)) {
                drawFailed = true;
                return;
            }
            work.stop = runner.StopFlag();
            runner.Start(drawn, false, work.progress, [this, &work](int builder) {
                work.pictures = workfiles::MenuPictures(m_tempFolder.c_str(), builder);
                return MakeMenuPage(work) ? 1 : 0;
            });
            ++drawn;
        }
    };
    auto forward = [this](int percent) { subProgress(percent); };

    const int weight = kFullPercent / pages;
    const wxString pageText = wxString::FromUTF8(dvdEngineText(txt::kEngineMenuPage));
    for (int page = 0; page < pages && !IsAborted(); ++page) {
        const std::string text = lang_FillConversion(pageText, wxString::Format("%d", page + 1)).utf8_string();
        newSubTask(page == pages - 1 ? kFullPercent - weight * (pages - 1) : weight, text.c_str());
        startMore();
        MenuPageWork& work = *works[static_cast<size_t>(page)];
        const int made = runner.Wait(static_cast<size_t>(page), forward, startMore);
        for (std::string const& path : work.toDelete)
            AddToDeleteFile(path.c_str());
        if (!made) return false;
        xmlnode_t* pgc = work.trees.releasePgc();
        xmlnode_insert_tag_node(menus, pgc);
        xmlnode_free(pgc);
    }
    // The estimate behind the refusal before converting may fall short: the authoring tool's own
    // refusal names no cause.
    uint64_t made = 0;
    for (auto const& work : works)
        made += static_cast<uint64_t>(std::max<int64_t>(getFileSize(work->vob.c_str()), 0));
    if (made > kMostMenuBytes) {
        dvdErrMsg(
            "Run in : GenerateMenu -- The menus take %llu bytes, more than the %llu a DVD's menus hold.\n",
            static_cast<unsigned long long>(made), static_cast<unsigned long long>(kMostMenuBytes));
        KeepRunFailure(
            MenuTooLargeText(pages, made, MenuMusicMilliseconds() ? m_menuMusicPath.c_str() : nullptr));
        return false;
    }
    return true;
}

bool dvdSimpleProject::MakeMenuPage(MenuPageWork& work)
{
    if (!EncodeAndMuxMenuPage(work) || !AddMenuSubpictures(work)) return false;
    for (std::string const& file :
         {work.tmpVob, work.m2v, work.backPng, work.highPng, work.selPng, work.spuXml})
        unlink(file.c_str());
    work.progress.Set(kFullPercent);
    return true;
}

bool dvdSimpleProject::DrawMenuPage(MenuPageWork& work)
{
    work.trees.pgc = AuthorXmlNewMenuPgc(m_skipMenu);
    work.trees.subpictures = AuthorXmlNewSubpictures();
    work.spu = AuthorXmlSpu(work.trees.subpictures);

    const int buttons = m_menuTpl.GetVideoButtonCount();
    const int titles = static_cast<int>(m_titles.size());
    const int pages = GetFrames();
    const int first = work.page * buttons;
    const int end = std::min(first + buttons, titles);

    std::unique_ptr<CxImage> menu = NewMenuPicture(m_menuTpl);
    const int width = static_cast<int>(menu->GetWidth());
    const int height = static_cast<int>(menu->GetHeight());
    if (work.builder.Open(width, height, m_menuVideoSeconds,
                          y4m_ratio_t{m_frameRateNum, m_frameRateDen}) != 0)
        return PageFailed("Start generate menu m2v failed.");
    // A longer music holds the page's last picture, and its buttons, to the music's end.
    work.builder.SetLeastMilliseconds(work.audioMs);
    work.back = NewLayer(width, height);
    work.high = NewLayer(width, height);
    work.sel = NewLayer(width, height);
    CxImage* high = work.high.get();
    CxImage* sel = work.sel.get();

    for (int i = 0; i < end - first; ++i) {
        CMenuTplItemImgBt* button = m_menuTpl.GetVideoButton(i);
        TitleFile* title = m_titles[static_cast<size_t>(first + i)];
        DrawOnAll(button, menu.get(), high, sel);
        if (button->m_showVideo) {
            const tagRECT window = {button->m_left + button->m_vLeft, button->m_top + button->m_vTop,
                                    button->m_left + button->m_vRight, button->m_top + button->m_vBottom};
            if (!title->converted) continue;
            // Without moving thumbnails a title plays 1 second in this run only: the record keeps
            // its own length for the next run.
            int const seconds = m_animatedThumbnails ? title->titlePicSeconds : 1;
            work.builder.AddVideo(title->filePath.c_str(), window.left, window.top, window.right,
                                  window.bottom, title->titlePicStart, seconds, AbortIsSet, &m_abort);
            tagRECT frame = {window.left - kVideoWindowFrame, window.top - kVideoWindowFrame,
                             window.right + kVideoWindowFrame, window.bottom + kVideoWindowFrame};
            high->FillSolid(kWhite, &frame);
            sel->FillSolid(kWhite, &frame);
        }
        AuthorXmlAddMenuButton(work.trees.pgc, i + 1, AuthorXmlVideoButtonCommand(first + i + 1).c_str());
        AuthorXmlAddSpuButton(work.spu, i + 1, button->m_left, button->m_top, button->GetWidth(),
                              button->GetHeight());
    }

    int number = end - first;
    for (int i = 0; i < m_menuTpl.GetNavButtonCount(); ++i) {
        CMenuTplItemImgBt* button = m_menuTpl.GetNavButton(i);
        if (work.page == 0 && strcmp(button->m_autohide.c_str(), "first") == 0) continue;
        if (work.page == pages - 1 && strcmp(button->m_autohide.c_str(), "last") == 0) continue;
        DrawOnAll(button, menu.get(), high, sel);
        ++number;
        AuthorXmlAddMenuButton(
            work.trees.pgc, number,
            AuthorXmlNavigationCommand(button->m_action.c_str(), work.page, pages).c_str());
        AuthorXmlAddSpuButton(work.spu, number, button->m_left, button->m_top, button->GetWidth(),
                              button->GetHeight());
    }

    m_menuTpl.drawItems(menu.get());
    m_menuTpl.drawTitle(menu.get());
    work.builder.AddImage(menu.get(), 0, 0, -1, -1);
    return true;
}

uint64_t dvdSimpleProject::KnownHeldPictureBytes()
{
    uint64_t const most = uint64_t(dvd::kMenuHeldPictureMostBytes);
    bool const holds = MenuMusicMilliseconds() > 0;
    // The key's first line ends in "/held" for a page measured held past its own pictures.
    std::string const& key = m_heldPicture.key;
    size_t const line = std::min(key.find('\n'), key.size());
    std::string const heldMark = "/held";
    bool const keptHolds =
        line >= heldMark.size() && key.compare(line - heldMark.size(), heldMark.size(), heldMark) == 0;
    if (key.empty() || keptHolds != holds) {
        m_heldPicture = {}; // a measure of another page counts the most
        return most;
    }
    return holds ? m_heldPicture.bytes : most;
}

uint64_t dvdSimpleProject::MenuHeldPictureBytes()
{
    uint64_t const most = uint64_t(dvd::kMenuHeldPictureMostBytes);
    // What no longer holds counts the most.
    auto unmeasured = [&] {
        m_heldPicture = {};
        return most;
    };
    // A page longer than the longest moving thumbnails the window offers would write hundreds of
    // MB of pictures to be measured.
    constexpr int kMostMeasuredSeconds = 20;
    if (m_frameRateNum <= 0 || m_frameRateDen <= 0 || m_menuVideoSeconds > kMostMeasuredSeconds)
        return unmeasured();
    // With music, the first page as the run makes it held four GOPs past the encoder's own: a
    // moving page holds its last picture, whose thumbnails may cost far more than their first
    // ones. Without, the page as it is.
    constexpr uint64_t kMeasuredHoldMs = 4000;
    bool const holds = MenuMusicMilliseconds() > 0;
    uint64_t const ownMs = uint64_t(std::max(m_menuVideoSeconds, 0)) * kMillisecondsPerSecond;
    MenuPageWork work(GetPrivateTempDir(), 0, std::string(), holds ? ownMs + kMeasuredHoldMs : 0);
    if (!DrawMenuPage(work) || IsAborted()) return unmeasured();
    av_picture_t const& frame = work.builder.GetFrame();
    std::string key = std::to_string(work.builder.GetWidth()) + 'x' +
                      std::to_string(work.builder.GetHeight()) + '/' + std::to_string(m_frameRateNum) + ':' +
                      std::to_string(m_frameRateDen) + '/' + std::to_string(m_menuVideoSeconds) +
                      (holds ? "/held\n" : "\n");
    for (size_t i = 0; i < std::min(m_titles.size(), size_t(std::max(m_menuTpl.GetVideoButtonCount(), 0)));
         ++i)
        key += std::string(m_titles[i]->filePath.c_str()) + '@' + std::to_string(m_titles[i]->titlePicStart) +
               '\n';
    key.append(reinterpret_cast<char const*>(frame.data[0]),
               size_t(frame.linesize[0]) * size_t(work.builder.GetHeight()));
    if (key == m_heldPicture.key) return holds ? m_heldPicture.bytes : most;

    std::string const pictures = MakePrivateTempFile("menu-measure-"),
                      m2v = MakePrivateTempFile("menu-measure-");
    std::string stream;
    if (!pictures.empty() && !m2v.empty() &&
        work.builder.Generate(m_cmdFolder.c_str(), pictures.c_str(), m2v.c_str(), nullptr, nullptr, &m_abort,
                              m_titles)) {
        work.builder.WaitEnd(&m_abort);
        if (!IsAborted() && work.builder.IsSucceed()) {
            std::ifstream in(m2v, std::ios::binary);
            stream.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (std::string const& file : {pictures, m2v})
        if (!file.empty()) unlink(file.c_str());
    auto withMargin = [](uint64_t bytes) { return bytes + bytes * kHeldPictureMarginPerMille / kPerMille; };
    std::vector<size_t> const gops = SequenceHeaderOffsets(stream);
    HeldPicture measure;
    if (!holds) {
        if (gops.empty()) return unmeasured();
        measure.ownVideoBytes = withMargin(stream.size());
    } else {
        // The encoder's own GOPs (the page's pictures and the padding to a whole GOP and one more)
        // come first, then the held ones; the one before the last held GOP is whole.
        y4m_ratio_t const rate{m_frameRateNum, m_frameRateDen};
        uint64_t const gop =
            uint64_t(m_videoFormat == VIDEO_FORMAT_NTSC ? dvd::kGopFramesNtsc : dvd::kGopFramesPal);
        uint64_t const own = uint64_t(dvdMenuMpegCreate::FrameCount(m_menuVideoSeconds, rate));
        uint64_t const ownGops = (own + (gop - own % gop) % gop + gop) / gop;
        constexpr size_t kHeldGops = 4;
        if (gops.size() < ownGops + kHeldGops) return unmeasured();
        uint64_t held = gops[gops.size() - 2] - gops[gops.size() - 3];
        // MenuPageBytes counts the skipped pictures beside the I-picture.
        held -= std::min(held, (gop - 1) * kSkippedPictureBytes);
        measure.bytes = std::min(withMargin(held), most);
        measure.ownVideoBytes = withMargin(gops[ownGops]);
    }
    measure.key = std::move(key);
    m_heldPicture = measure;
    if (m_menuMeasured) m_menuMeasured(m_heldPicture);
    return holds ? m_heldPicture.bytes : most;
}

bool dvdSimpleProject::EncodeAndMuxMenuPage(MenuPageWork& work)
{
    work.toDelete.push_back(work.pictures);
    if (IsAborted()) return PageFailed("Abort by user.");
    errno = 0; // what a failed write of the pictures leaves
    if (!work.builder.Generate(m_cmdFolder.c_str(), work.pictures.c_str(), work.m2v.c_str(),
                               CKeptProgress::progress, &work.relay, &m_abort, m_titles)) {
        if (!IsAborted()) RunFailsForRoom(errno, "GenerateMenu", false);
        return PageFailed(IsAborted() ? "Abort by user." : "Start generate menu m2v failed.");
    }
    work.builder.WaitEnd(&m_abort, work.stop);
    if (IsAborted()) return PageFailed("Abort by user.");
    if (!work.builder.IsSucceed()) {
        RunFailsForRoom(work.builder.NoRoomError(), "GenerateMenu", false);
        return PageFailed("Generate menu m2v failed.");
    }
    unlink(work.pictures.c_str()); // up to 40 MB a page; the builder's next page writes it again

    VobMplex mplex(CKeptProgress::progress, &work.relay);
    if (!mplex.Start(m_cmdFolder.c_str(), work.tmpVob.c_str(), work.m2v.c_str(), work.audio.c_str(),
                     kMenuMuxRate))
        return PageFailed("Start mplex menu vob error.");
    mplex.WaitEnd(&m_abort, work.stop);
    if (IsAborted()) return PageFailed("Abort by user.");
    if (!mplex.IsSucceed()) {
        RunFailsForRoom(mplex.NoRoomError(), "GenerateMenu", false);
        return PageFailed("mplex menu vob error.");
    }
    work.progress.Set(kPageMuxedPercent);
    return true;
}

bool dvdSimpleProject::AddMenuSubpictures(MenuPageWork& work)
{
    ColourLayer(work.high.get(), m_menuTpl.m_highlightColour, m_menuTpl.m_highlightAlpha);
    ColourLayer(work.sel.get(), m_menuTpl.m_selectColour, m_menuTpl.m_selectAlpha);
    if (!work.back->Save(work.backPng.c_str(), CXIMAGE_FORMAT_PNG) ||
        !work.high->Save(work.highPng.c_str(), CXIMAGE_FORMAT_PNG) ||
        !work.sel->Save(work.selPng.c_str(), CXIMAGE_FORMAT_PNG))
        return PageFailed("Save menu layers failed.");

    AuthorXmlPutSpuAttributes(work.spu, work.vob.c_str());
    if (AuthorXmlWrite(work.trees.subpictures, work.spuXml.c_str()) != 0) return PageFailed(nullptr);

    VobSpumux spumux(CKeptProgress::progress, &work.relay);
    if (!spumux.Start(m_cmdFolder.c_str(), work.spuXml.c_str(), work.tmpVob.c_str(), work.vob.c_str()))
        return PageFailed("Start vobSpumux failed.");
    spumux.WaitEnd(&m_abort, work.stop);
    if (IsAborted()) return PageFailed("Abort by user.");
    if (!spumux.IsSucceed()) {
        RunFailsForRoom(spumux.NoRoomError(), "GenerateMenu", false);
        return PageFailed("VobSpumux failed.");
    }

    work.toDelete.push_back(work.vob);
    if (getFileSize(work.vob.c_str()) <= 0) return PageFailed("[getFileSize(menuFile)<=0].");
    AuthorXmlAddMenuVob(work.trees.pgc, work.vob.c_str());
    return true;
}

int dvdSimpleProject::create_menu_music(char const* source, wxString& out, int* noRoomError)
{
    const std::string output = workfiles::MenuMusic(m_tempFolder.c_str());
    out = wxString(output.c_str(), wxConvFile);
    if (noRoomError) *noRoomError = 0;
    if (!source || !*source) return 0;
    // A FIFO or a device would keep the converter waiting or reading for good: as a missing music
    // (whose conversion fails). So is a file that opens only through others it names (a
    // playlist): its files, a FIFO or an address among them, are not read.
    if (struct stat st; stat(source, &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            dvdErrMsg(
                "Run in : GenerateMenu -- the menu music %s is no regular file: the menus play silence\n",
                source);
            return 0;
        }
        av_decoder_t* const probe = av_open(source, AbortIsSet, &m_abort);
        bool const readable = probe != nullptr;
        av_close(probe);
        if (!readable) {
            dvdErrMsg("Run in : GenerateMenu -- the menu music %s cannot be read: the menus play silence\n",
                      source);
            return 0;
        }
    }
    AddToDeleteFile(output.c_str());
    return MediaConvertor::MakeMenuAudio(m_cmdFolder.c_str(), source, output.c_str(), &m_abort, noRoomError);
}

int dvdSimpleProject::LoadMenu_selfdef()
{
    SELFDEF_MENU_STYLE style;
    if (m_customFontOn) {
        style.fontOn = 1;
        style.fontSize = m_customFontSize;
        style.fontColour = static_cast<uint32_t>(m_customFontColour);
    }
    if (m_customBgOn) {
        style.backgroundOn = 1;
        snprintf(style.backgroundPath, sizeof style.backgroundPath, "%s", m_customBgPath.c_str());
    }
    m_menuTpl.SetTitleText(m_menuTitle.c_str());
    if (m_menuTpl.LoadMenu(m_menuTplPath.c_str(), "", m_videoFormat, true, &style, false)) return 0;
    // A template that cannot be read must not leave the previous one's buttons behind.
    m_menuTpl.clearItems();
    return -1;
}

wxImage* dvdSimpleProject::create_sefdef_bg()
{
    LoadMenu_selfdef();
    std::unique_ptr<CxImage> picture = NewMenuPicture(m_menuTpl);
    for (int i = 0; i < kPreviewVideoButtons; ++i) {
        CMenuTplItemImgBt* button = m_menuTpl.GetVideoButton(i);
        if (!button) break;
        button->Draw(picture.get(), DRAW_TYPE_NORMAL);
    }
    for (int i = 0; i < kPreviewNavButtons; ++i) {
        CMenuTplItemImgBt* button = m_menuTpl.GetNavButton(i);
        if (!button) break;
        button->Draw(picture.get(), DRAW_TYPE_NORMAL);
    }
    delete m_previewBg;
    m_previewBg = new CxImage(*picture);
    m_menuTpl.drawTitle(picture.get());
    return CxImage2wxImage(picture.get());
}

wxImage* dvdSimpleProject::RefreshMenuTitle(char const* text)
{
    SetMenuTitle(text);
    if (!m_previewBg) return nullptr;
    CxImage copy(*m_previewBg, true, true, true);
    m_menuTpl.drawTitle(&copy);
    return CxImage2wxImage(&copy);
}
