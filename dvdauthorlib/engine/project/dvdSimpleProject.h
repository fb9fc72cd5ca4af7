// The DVD project: the titles to put on the disc, the settings of a run, and the run's state
// (progress bookkeeping, abort flag, tool wrappers, converted pieces and work files).
//
// Threads: settings and the title list belong to the user interface's thread while no run is
// active; during a run the generation thread owns the project, except for the abort flag (any
// thread) and the progress operations, which the tools' reader threads call while the generation
// thread waits for that tool. The titles and menus steps also run conversions and menu pages on
// threads of their own, which only read the settings and titles and write their own records; the
// generation thread passes their progress on.
#pragma once

#include "MenuTpl.h"
#include "VideoFormat.h"
#include "VideoQuality.h"
#include "TitleFile.h"
#include "dvdGenProgress.h"
#include "myStrings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CxImage;
class RunFolderLock;
class dvdAuthorHelpBaseClass;
class wxImage;
class wxString;
struct xmlnode_t;

class dvdSimpleProject
{
  public:
    // One converted piece of a title: a whole title, or one clip range of it.
    struct TitleVideoAudioFile {
        int titleNumber = -1;      // 0-based position of the title in the project's title list
        int segmentNumber = -1;    // 0-based clip range index; -1 for a whole title
        mstring videoFilePath{""}; // MPEG-2 video
        mstring vobFilePath{""};   // VOB the piece is multiplexed into
        int noAudio = 0;           // 1: the source has no sound and its length is unknown, so
                                   // audioFilePath is the silence file as it stands; a silent
                                   // source of known length gets silence of its length made
                                   // into its own audio file (flag 0)
        mstring audioFilePath{""}; // AC-3 audio, or a copy of the silence file's path
        mstring chapters{""};      // the chapter points it hands to authoring (PieceChapters)

        TitleVideoAudioFile() = default;
    };

    dvdSimpleProject();
    // Frees what the project owns and gives its title references back.
    ~dvdSimpleProject();
    dvdSimpleProject(dvdSimpleProject const&) = delete;
    dvdSimpleProject& operator=(dvdSimpleProject const&) = delete;

    // ---- Settings (user interface thread, while idle) ----

    // Stores an existing folder with one trailing "/" removed and returns true; a relative path is
    // taken from the current folder and stored absolute. A missing folder (or a relative one while
    // the current folder is unknown) writes a diagnostic, keeps the old value and returns false.
    bool SetDvdFolder(char const* folder);
    // The same for the work folder; an empty or null path selects the per-user default folder
    // (made when missing).
    bool SetTempFolder(char const* folder);
    // Stores the tools folder with one trailing "/" removed; not checked. A plain path: the tool
    // wrappers escape it for their command lines.
    void SetCmdFolder(char const* folder);
    // Bit rate for Medium, Low, and High for every other value.
    void SetVideoQuality(_VIDEO_QUALITY quality);
    // Stores the flag and the path ("" for null), also with the flag off.
    void SetMenuMusic(bool on, char const* path);
    // On: stores colour (0x00RRGGBB) and size; off: both 0.
    void SetMenuFontCustom(bool on, unsigned long colour, int size);
    // Stores the flag; the path when on and not null, else "".
    void SetMenuBackPictureCustom(bool on, char const* path);
    // The template folder or archive; "" for null or empty.
    void SetMenuTplPath(char const* path);
    // The menu title text ("" for null), also set on the template at once.
    void SetMenuTitle(char const* text);

    // Adds a reference on the title and appends it; returns its index.
    int AddTitle(TitleFile* title);
    // Gives back every title reference and empties the list.
    void DeleteAllVideo();

    // ---- Helpers ----

    int GetTotalTitlesDurationInSecond() const;
    // The jumppad setting of a run: 1, or 0 with more than 30 titles, more than 10800 seconds,
    // or more chapters (TitleChapters of the titles' chapter lists) than the authoring tool's
    // jump table holds.
    int ComputeJumppad() const;
    // Upper-cases a to z in place; returns the text.
    static char* strupr(char* text);
    // Type: the extension of the path's file name in upper case; left as it is without one.
    static void GetTitleType(TitleFile* title);
    // Display name: the file name, cut at its last ".".
    static void GetFileTitle(TitleFile* title);
    // Creation time from the file's modification time (UTC); left as it is when unknown.
    static void GetTitleCreateTime(TitleFile* title);

    // ---- Title opening, size estimate and chapters ----

    // Opens a media file as a title: the picture extractor of the bundle must accept it, then its
    // media information and first picture (the thumbnail) are read. A new record (count 1, owned
    // by the caller), or null when the file is refused, cannot be opened, has no video or its
    // first picture does not decode. An extractor still running after kTitleOpenTimeLimit is
    // killed with its process group and the file is refused.
    static TitleFile* OpenTitle(char const* path);
    static constexpr std::chrono::milliseconds kTitleOpenTimeLimit{std::chrono::seconds(60)};
    // The same with the picture extractor given by its path, and its time limit, its coding rates
    // measured for the framing (MeasureCodingRates). Once *stop is set (from any thread), the open
    // ends soon, also in the middle of counting a raw stream's pictures or of the trial coding, and
    // gives null: no title. When the file is refused, *reason (when given) says why, from the
    // language tables (UTF-8, without the path: txt::kTitleNotRegular and the other kTitle...
    // texts); "" for a title or a stop.
    static TitleFile* OpenTitleWithExtractor(char const* extractor, char const* path,
                                             std::chrono::milliseconds timeLimit = kTitleOpenTimeLimit,
                                             std::atomic<bool> const* stop = nullptr,
                                             TitleFraming const& framing = {}, std::string* reason = nullptr);
    // Estimated bytes of the title on the disc at that quality; 0 for null. What the converter
    // writes in the title's seconds at the rate its encoder takes for the title's measured
    // pictures (TitleFile::codingRates, scene after scene where the stretches are known), with
    // the sound and the VOB's headers. Without a measurement, the estimate from the source's
    // bytes, kept within what the converter writes at that quality (its plainest picture's rate
    // at least, the quality's rate at most).
    static uint64_t CaculateTitleSize(_VIDEO_QUALITY quality, TitleFile* title);
    // Measures the title's coding rates through the open extraction handle of its file, on
    // stretches of its pictures across its whole length, framed as a run frames them (the
    // standard's frame size, rate and groups of pictures, the picture fitted as the converter fits
    // it); they stay 0 with the framing when that fails or once *stop is set (from any thread).
    // The handle is left at an unknown position.
    static void MeasureCodingRates(TitleFile* title, av_to_picture_t* picture, TitleFraming const& framing,
                                   std::atomic<bool> const* stop = nullptr);
    // The same through a handle of its own on the file (path and media information as a title
    // records them): the rates, or nothing when the file is no regular file, cannot be opened, the
    // trial fails or *stop is set meanwhile.
    static std::optional<TitleCodingRates> MeasureFileCodingRates(char const* path, av_info_s const& info,
                                                                  TitleFraming const& framing,
                                                                  std::atomic<bool> const* stop = nullptr);
    // Tests: called on the measuring thread each time a trial coding asks whether to stop, with the
    // stop flag it was given (null without one); none by default, null takes it away.
    using TrialCheckHook = void (*)(std::atomic<bool> const* stop);
    static void SetTrialCheckHook(TrialCheckHook hook);
    // The estimate from the source's bytes and bit-rate class alone.
    static uint64_t SourceBasedTitleSize(_VIDEO_QUALITY quality, TitleFile* title);
    // Bit-rate class of the title's source; aboveReference tells whether it is above 6000 kbit/s.
    static int cal_size_with_codec(TitleFile const* title, bool& aboveReference);
    // Chapter list of one entry every `minutes` minutes below 120; unchanged for minutes < 1.
    static void SetChapterDurationInTitle(TitleFile* title, int minutes);
    // The chapter list each piece of the title (its ranges in order, or the whole title) hands
    // to authoring. The authoring tool starts a chapter at the title's start and at each point
    // inside a piece, and at the start of every piece without points that no piece with points
    // comes before. While that stays within dvd::kMaxChaptersPerTitle chapters and
    // dvd::kMaxCellsPerPgc cells (each piece and each point inside it), every piece carries the
    // title's list; else every piece carries the list's first points, as many as fit (a range
    // holds the points within its length, a whole title is taken to hold them all). Where not
    // one fits, no piece carries points, and the piece that starts the last chapter a title holds
    // carries "0", so that those after it start none. A piece of known length (a range's, or the
    // media's duration) leaves out the points in its last second and up to a second past its
    // end, which would start a chapter of a few pictures.
    static std::vector<std::string> PieceChapters(TitleFile const& title);
    // The most chapters the authoring tool makes of those lists, a whole title taken to last its
    // duration (when known).
    static int TitleChapters(TitleFile const& title);
    // Length of a regular file; -1 when it cannot be opened, is not a regular file or is empty.
    static int64_t getFileSize(char const* path);
    // Sum of the lengths of the regular files directly in the folder whose names match the
    // pattern (fnmatch, a leading "." must be matched explicitly); links are not followed.
    // 0 when the folder is missing or empty text.
    static uint64_t GetFilesSizeInFolder(char const* folder, char const* pattern);
    // The same over the run's own work files only (the names of dvdWorkFiles.h): whatever else
    // the folder holds is not the run's to count.
    static uint64_t GetWorkFilesSizeInFolder(char const* folder, char const* pattern);

    // ---- Converted pieces and dropped titles (generation thread) ----

    // Start of the conversion step: deletes the pieces, empties the dropped titles and marks
    // every title converted again.
    void ResetTitlesConvert();
    // Appends a piece; returns its index.
    int AddConvertedFile(std::unique_ptr<TitleVideoAudioFile> piece);
    // The run goes on without title `titleNumber`: it is listed as dropped, its converted flag
    // becomes 0, its pieces leave the list and its work files ("title0_NN_*") in the work folder
    // are removed.
    void DropTitle(int titleNumber);
    // Removes the dropped titles from the title list (giving back their references) and empties
    // the dropped titles.
    void RemoveDroppedTitles();

    // ---- The run (generation thread) ----

    // Builds the DVD-Video folder from the titles: converts them, makes the menus, writes
    // "author.xml" in the work folder and runs the authoring tool, reporting through the sink
    // (must not be null; `reserved` is not used). 0 when the folder was built; -1 no titles (the
    // sink is not called); -18 the titles step failed or was aborted; -17 the menus step failed
    // or was aborted; -20 the description could not be written, the user answered no to the
    // free-space question, the authoring tool did not start or did not succeed (also when an
    // abort killed it), or the DVD folder is missing afterwards or its VIDEO_TS holds more than the
    // disc (FailureReason says so); -18 also when the titles cannot fit the disc, refused before
    // converting or too big after requantising (FailureReason); -23 the authoring tool succeeded
    // while the abort flag was set. After a failed or aborted run the work files of the run are
    // removed, and so are the DVD-Video files once the authoring tool was started (the earlier
    // run's were removed before it): nothing of the run is left behind. Before anything else,
    // with titles: -24 when the work or DVD folder may not be used (RunFolderProblem) or a title's
    // source lies in the work folder, -25 when another run holds the lock of the work or the DVD
    // folder; the reason goes to the log and nothing is touched. Both locks are held for the whole
    // run.
    int Generate(IdvdGenerateSink* sink, void* reserved);
    // Why the last run failed when that was for want of room (a step that found none ended it,
    // the user going on past no such failure): the failure as the user is told it, naming the
    // folder and the system's reason (txt::kEngineWorkFolderFull or txt::kEngineDvdFolderFull; at
    // a file-size limit, which room made elsewhere does not lift, txt::kEngineWorkFolderTooLarge or
    // txt::kEngineDvdFolderTooLarge); empty for any other end of the run.
    std::string NoRoomFailure() const;
    // Why the last run failed, as the user is told it: for want of room (NoRoomFailure), or
    // txt::kProgressFailed and the reason: the titles did not fit the disc (the refusal before
    // converting, CannotFitText, or the bytes still written after shrinking), the menus could not
    // be made (the refusal before converting, MenuRefusalText, or the bytes of the pages made),
    // the DVD folder's volume was too small and the user did not go on
    // (txt::kEngineDvdVolumeTooSmall), the failure line of the authoring tool, that of the
    // converter of the title the run ended with (with its source, txt::kEngineConvertFailedSource),
    // or the sources that could not be found when no title was left or the user cancelled at one
    // (txt::kEngineSourcesMissing); empty for any other end of the run.
    std::string FailureReason() const;
    // The start-up clean-up of a run that was killed outright: when no run holds the work
    // folder's lock, its work files (DeleteTempFiles) are removed, and nothing else. False, with
    // nothing removed, when the folder is held by a run or may not be used.
    static bool CleanStaleWorkFolder(char const* folder);
    // The titles step: empties the work folder, converts, requantises when needed and returns
    // the "titles" part of the description (owned by the caller), or null. Null at once, before
    // any conversion, when a title has more ranges than a DVD title has cells (TooManyRangesText),
    // the menus cannot be made (MenuRefusalText) or the titles cannot fit (TitlesCannotFit), with
    // the log line that GenerateTitlesCompress writes when they turn out not to fit after
    // converting.
    xmlnode_t* GenerateTitles();
    // Bytes of the disc that shrinking the video cannot give back: the room kept free, the sound
    // of every title and the menus, estimated before converting.
    uint64_t FixedDiscBytes();
    // The least bytes the titles can take on the disc: the fixed bytes, and the video of half
    // their estimate (which may be several times what still pictures give) shrunk as far as the
    // requantiser goes (M2VRequantiser::kMostShrink).
    uint64_t LeastDiscBytes();
    // Whether the disc cannot hold even LeastDiscBytes, whatever the video is shrunk to.
    bool TitlesCannotFit();
    // The refusal of titles that cannot fit, as the user is told it: txt::kTitlesCannotFit when
    // the fixed bytes alone fill the disc, else txt::kTitlesCannotFitShrunk; empty when they can
    // fit.
    std::string CannotFitText();
    // The refusal of the first title cut into more ranges than a DVD title has cells
    // (txt::kTitleTooManyRanges); empty when none is.
    std::string TooManyRangesText() const;

    // One title's conversion, which may run on a thread of its own: it reads the run's settings
    // and the title, and writes only here.
    struct TitleConversion {
        std::vector<std::unique_ptr<TitleVideoAudioFile>> pieces; // in range order
        SideBySideProgress progress;                              // title-wide percent
        std::atomic<int> const* stop = nullptr; // also ends the title's tools, besides the abort
        std::vector<std::string> environment;   // what the converter's environment has besides
        int noRoomError = 0; // the failed conversion found no room in the work folder (ReportNoRoom)
        std::string failureLine; // the failed converter's own reason (its FailureLine)
    };

    // Converts every title, asking the user about missing sources and failed conversions; fills
    // the converted pieces and the dropped titles. 1, or 0 to stop the run. Titles are converted
    // side by side (see m_sideBySide); the sink still sees them one after another in title order:
    // each title's sub-task, progress and questions come after those of the titles before it.
    int GenerateTitlesConvert();
    // Converts a title without clip ranges into one piece. 1, or 0.
    int GenerateTitleM2vAc3File(int titleNumber, TitleFile* title, TitleConversion& conversion);
    // Converts each clip range of a title into one piece. 1, or 0 (pieces of earlier ranges stay
    // until the title is dropped).
    int GenerateTitleM2vAc3File_Sub(int titleNumber, TitleFile* title, TitleConversion& conversion);
    // Titles the converter runs as a whole pool of its own: it cuts a conversion longer than its
    // split threshold into segments that fill the cores.
    static bool ConvertsInSegments(TitleFile const& title);
    // The passes the converter makes of a conversion of that many seconds (of the VideoFormat),
    // each an encoder of its own rate control, as [from, to) seconds of the conversion: one up to
    // its split threshold, else its segments of whole groups of pictures in even shares, one a
    // core up to eight (or PALODREM_CTT_SEGMENTS), the last one up to the end.
    static std::vector<std::pair<double, double>> ConverterPasses(double seconds, int videoFormat);
    // How many tools may run side by side: m_sideBySide, or the online cores when it is below 1.
    int SideBySideLimit() const;
    // Shrinks every video file of the work folder with the requantiser when the disc would
    // overflow. 1 when nothing needed shrinking or all were shrunk; 0 when the requantiser failed
    // or the titles cannot be made to fit at all.
    int GenerateTitlesCompress();
    // Multiplexes the whole-title piece at index into its VOB; the title's program chain without
    // its post, or null.
    xmlnode_t* GenerateTitleVob(int pieceIndex);
    // Multiplexes the run of range pieces of one title from index; sets nextIndex to the first
    // piece after them. The title's program chain without its post, or null.
    xmlnode_t* GenerateTitleVob_Sub(int pieceIndex, int& nextIndex);
    // Multiplexes every piece and returns the "titles" part (owned by the caller), or null; then
    // removes the dropped titles from the title list. A title whose pieces cannot be multiplexed
    // is asked about as a failed conversion: going on leaves it out.
    xmlnode_t* GenerateTitlesXML();

    // ---- Progress bookkeeping (generation thread, tools' reader threads) ----

    void Abort() { m_abort.store(1, std::memory_order_relaxed); }
    bool IsAborted() const { return m_abort.load(std::memory_order_relaxed) != 0; }
    // Burn weight p (0 to 100); the other three share 100 - p as 20 : 5 : 45 of 70, truncated.
    void SetBurnPercent(int burnPercent);
    // Starts a task; the finished one counts with its whole weight. `unused` is ignored.
    void newTask(int weight, int unused, char const* text);
    // Starts a sub-task of the current task with a weight in percent of the task.
    void newSubTask(int weight, char const* text);
    // Percent of the current sub-task.
    void subProgress(int percent);
    // Percent of the current task, set directly (may lower the overall value).
    void taskProgress(int percent);
    // End of all tasks: the overall value becomes the sum of the menus, conversion and authoring
    // weights.
    void allTaskEnd();
    // Recomputes the overall value without telling the sink; returns 0.
    int GetTotalPos();
    // Starts the bookkeeping of a run: all progress values 0.
    void ResetProgress();

    // ---- Clean-up ----

    void AddToDeleteFile(char const* path);
    // Removes the listed files, whatever they are but folders (links are removed, never
    // followed), then empties the list.
    void DeleteToDeleteFile();
    // Removes the engine's own work files from the work folder: entries named "title0_*",
    // "menu_0_*", "temp_yuv_file_name.yuv" or "author.xml" whatever they are but folders (links
    // are removed, never followed), and the tools' private folders with their contents. Nothing
    // when the folder setting is empty or not a folder.
    void DeleteTempFiles();
    // Removes the DVD-Video files (VIDEO_TS.IFO/BUP/VOB, VTS_nn_n.IFO/BUP/VOB) from the folder's
    // VIDEO_TS, whatever they are but folders (links are removed, never followed); a VIDEO_TS
    // that is no folder is removed itself, and so are the authoring tool's private folders in the
    // folder. False when the folder does not exist (or is empty text), else true.
    static bool DeleteDvdFiles(char const* folder);
    // Keeps a tool wrapper of the run; the project deletes it.
    void AddHelper(dvdAuthorHelpBaseClass* helper);
    // Deletes every tool wrapper of the run.
    void clearHelper();

    // ---- Menus (generation thread during a run; the previews on the user interface's thread) ----

    // Menu pages of the run: 0 when the template has no video button, else the number of titles
    // divided by the number of video buttons, rounded up.
    int GetFrames();
    // The menus step: the "menus" part of the authoring description (caller frees), or the
    // no-menu program chain when the menu is off or there is no page. The pages are made side by
    // side (see m_sideBySide); the sink sees them one after another in page order. Each page
    // (index from 0) is rendered, encoded and multiplexed into "menu_0_NN.vob" in the work folder
    // with its subpicture description. Null when a page failed (after a diagnostic line) or the
    // run was aborted.
    xmlnode_t* GenerateMenus();
    // Bytes one menu page takes on the disc, estimated from above before it is made: its video of
    // `menuSeconds` (0: a still of dvdMenuMpegCreate::kStillSeconds) as the menu encoder writes it,
    // `ownVideoBytes` as measured (0: the most its peak rate lets it write), its last picture held
    // to the end of a music of `musicMs` (0: no music, the page plays silence as long as its
    // video) as GOPs of an I-picture of `heldPictureBytes` (0: the most one takes) and skipped
    // pictures, its sound, and the muxer's packs.
    static uint64_t MenuPageBytes(int menuSeconds, uint64_t musicMs, VideoFormat format,
                                  uint64_t heldPictureBytes = 0, uint64_t ownVideoBytes = 0);
    // Measures the first page as the run makes it (the thumbnails from the titles' sources) with
    // the menu encoder, each figure a twentieth more: with music, held past its own pictures (a
    // moving page holds its last picture), the held GOP's I-picture and the stream before the
    // held GOPs; without, the page's whole stream. Kept while that page, its titles, the standard
    // and whether music plays stay the same. Returns the held I-picture's bytes; the most one
    // takes when it cannot be measured (or the run is aborted).
    uint64_t MenuHeldPictureBytes();
    // A measure of MenuHeldPictureBytes: the page it drew, how, and its figures (no key: none).
    struct HeldPicture {
        std::string key;
        uint64_t bytes = 0;         // the held I-picture (0 when nothing is held)
        uint64_t ownVideoBytes = 0; // the video before the held GOPs
    };
    HeldPicture MenuHeldPicture() const { return m_heldPicture; }
    // A measure made elsewhere (by a project of the same settings and titles), used while the
    // first page draws as it did there.
    void SetMenuHeldPicture(HeldPicture const& known) { m_heldPicture = known; }
    // Called with each measure MenuHeldPictureBytes makes, on the thread that made it.
    void SetMenuMeasuredHandler(std::function<void(HeldPicture const&)> handler)
    {
        m_menuMeasured = std::move(handler);
    }
    // A music file's length in milliseconds as its packets count it (0 when it cannot be read or
    // is no regular file after its links, as a missing one), kept for the file as it is: measured
    // again only when its path, size or time changed. interrupted (may be null) is asked for
    // opaque before each read; a measure it stops gives 0 and is not kept.
    struct MusicLength {
        std::string key; // the path, size and time measured last
        uint64_t ms = 0;
        uint64_t Of(char const* path, int (*interrupted)(void*) = nullptr, void* opaque = nullptr);
        // The path, size and time of the file as it is now; empty when it is no regular file.
        static std::string KeyOf(char const* path);
    };
    // The menu music's length (MusicLength); 0 with the music off or when it cannot be read (the
    // pages then play silence). Stopped by the abort.
    uint64_t MenuMusicMilliseconds();
    // A length measured elsewhere for the menu music, used while the file stays as it was then.
    void SetMenuMusicLength(MusicLength const& known) { m_menuMusicLength = known; }
    // Bytes the run's menus take on the disc: MenuPageBytes for each page (GetFrames, of the
    // template LoadMenu_selfdef loaded) with the menu music and the held picture it measures
    // (MenuHeldPictureBytes; with m_menuEstimateMeasures off, the measure kept), or with silence
    // when withMusic is false; 0 with the menu off or without pages.
    uint64_t MenuDiscBytes(bool withMusic = true);
    // Whether MenuDiscBytes, and the estimates and refusals that count it, measure the page when
    // the measure kept is not of it. A window's own thread turns it off around its estimates: the
    // measure draws the page and runs the menu encoder, which takes seconds.
    bool m_menuEstimateMeasures = true;
    // Why the menus cannot be made, as the user is told it (before anything is converted): their
    // VOB would go past the sectors a DVD's menus hold (txt::kMenuTooLarge, txt::kMenuTooLargeMusic
    // naming the music), or the music takes the room that the titles would find with silent menus
    // (txt::kMenuNoRoomMusic); empty when they can be made.
    std::string MenuRefusalText();
    // Converts the whole menu music to AC-3 in the work folder; out receives
    // the output path whether or not it succeeded. 1 success, 0 failure (also on an abort);
    // *noRoomError (when given) is the converter's NoRoomError.
    int create_menu_music(char const* source, wxString& out, int* noRoomError = nullptr);
    // Loads the template into m_menuTpl with the user's own title font and background and the
    // menu title. 0 loaded, -1 failed (the template then has no buttons).
    int LoadMenu_selfdef();
    // The menu editor's still preview of the first page: loads the template, draws up to 4 video
    // buttons and up to 5 navigation buttons on its background, keeps that picture for
    // RefreshMenuTitle, draws the title. A new toolkit image (caller deletes).
    wxImage* create_sefdef_bg();
    // Sets the menu title as SetMenuTitle does and gives the preview background of the last
    // create_sefdef_bg with that title drawn on it, as a new toolkit image (caller deletes); null
    // when there is no preview background.
    wxImage* RefreshMenuTitle(char const* text);

    // ---- Fields ----

    int m_discCapacityMB = 4700;                  // disc capacity in millions of bytes (4700 or 8500)
    VideoFormat m_videoFormat = VIDEO_FORMAT_PAL; // video standard
    // The menu template, reloaded before every run and every editor preview.
    CMenuTpl m_menuTpl;
    mstring m_menuTitle;                    // menu title text for the template
    mstring m_menuTplPath;                  // folder or archive of the chosen menu template
    std::vector<int> m_droppedTitles;       // 0-based positions of titles the run goes on without
    // Sources of titles not found when their turn came (ignored, or the run was cancelled there).
    std::vector<std::string> m_missingSources;
    std::vector<TitleFile*> m_titles;       // disc order; one reference held on each
    mstring m_volumeName;                   // disc name for the burn step
    mstring m_dvdFolder;                    // the authoring tool makes VIDEO_TS in it
    mstring m_tempFolder;                   // work files of a run
    mstring m_cmdFolder;                    // external tools; a plain path, as m_silenceFile
    mstring m_silenceFile;                  // silent AC-3 track for titles and menus without sound;
                                            // a plain path, never escaped (the wrappers quote it)
    int m_menuVideoSeconds = 5;             // seconds the moving thumbnails of a menu page play
    int m_videoBitRate = kVideoBitRateHigh; // video bits per second of the converter (the quality)
    _VIDEO_QUALITY m_videoQuality = VIDEO_QUALITY_HIGH; // the quality, for the titles' estimate
    int m_frameRateNum = 25;                // frame rate numerator, set at the start of a run
    int m_frameRateDen = 1;                 // frame rate denominator
    std::atomic<int> m_abort{0};            // 1 stops the run; read by the tool waits
    std::vector<std::string> m_deleteList;  // files to remove after authoring
    int m_jumppad = 1;                      // settled at the start of a run
    int m_menuOn = 0;                       // menus are built from the template
    int m_skipMenu = 0;                     // the disc starts with the first title
    int m_animatedThumbnails = 1;           // video buttons play part of their title
    int m_menuMusicOn = 0;                  // menus get the chosen music instead of silence
    mstring m_menuMusicPath;                // the chosen music file
    uint64_t m_authorSizeMiB = 0;           // handed to the authoring wrapper (unused by it)
    uint64_t m_authorBytes = 0;
    IdvdGenerateSink* m_sink = nullptr; // where the current run reports
    int m_totalPos = 0;                 // overall percent T
    int m_taskPos = 0;                  // task percent c
    int m_taskWeight = 0;               // task weight W
    int m_subTaskWeight = 0;            // sub-task weight w
    int m_doneWeight = 0;               // weight of the finished tasks D
    int m_subTaskBase = 0;              // task percent at the start of the sub-task d
    int m_qMin = 1;                     // converter quantiser range
    int m_qMax = 31;
    CxImage* m_previewBg = nullptr; // last menu preview background, owned
    int m_chapterMinutes = 0;       // minutes between chapter points; below 1 none
    int m_burnWeight = 30;          // shares of the overall progress
    int m_menuWeight = 5;
    int m_convertWeight = 45;
    int m_authorWeight = 20;
    int m_customFontOn = 0; // the user's own menu title size and colour
    int m_customFontSize = 0;
    unsigned long m_customFontColour = 0; // 0x00RRGGBB
    int m_customBgOn = 0;                 // the user's own menu background picture
    mstring m_customBgPath;
    int m_wideScreen = 0; // 16:9 when 1, 4:3 when 0
    int m_sideBySide = 0; // titles converted and menu pages made at a time; below 1 the online cores
    std::vector<std::unique_ptr<TitleVideoAudioFile>> m_convertedFiles; // output of the conversion

  private:
    // The run itself; Generate cleans up after it.
    int GenerateRun(IdvdGenerateSink* sink, void* reserved);
    // Checks the work and DVD folders and the titles' sources, and takes the folders' locks into
    // `locks` (one when both are the same folder): 0 with the locks held, or -24 or -25 as
    // Generate returns them with none.
    int ClaimRunFolders(std::vector<std::unique_ptr<RunFolderLock>>& locks);
    // Removes what a failed run wrote: its work files and, when the authoring tool was started,
    // the DVD-Video files and the VIDEO_TS and AUDIO_TS folders that did not exist before (when
    // left empty).
    void CleanUpFailedRun();
    bool m_authoringStarted = false; // this run started the authoring tool
    bool m_videoTsBefore = false;    // VIDEO_TS existed when it did
    bool m_audioTsBefore = false;    // and AUDIO_TS
    // A converted piece of the title, with the chapters it hands to authoring. A source without
    // sound gets `audio` when its silence was made for it (ownSilence), else the silence file as
    // it stands.
    std::unique_ptr<TitleVideoAudioFile> MakePiece(int titleNumber, int segment, TitleFile const* title,
                                                   std::string const& video, std::string const& vob,
                                                   std::string const& audio, bool ownSilence,
                                                   std::string const& chapters) const;
    // Makes `audio` silent for the milliseconds from the silence file; 1 made or nothing to make (0
    // milliseconds), 0 failed or aborted (*noRoomError as MakeSilence gives it).
    int MakePieceSilence(std::string const& audio, uint64_t milliseconds, int* noRoomError);
    // Multiplexes a piece into its VOB and removes its video and audio files. 1, or 0 with
    // *failure 1 (not started), 2 (not successful, *noRoomError the muxer's NoRoomError) or 3
    // (aborted).
    int MuxPiece(TitleVideoAudioFile const& piece, int* failure, int* noRoomError);
    // A title of the list has failed (titleNumber) in `step`: true when the user goes on without
    // it (question ConvertFailedQuestion; not asked when no other title is left), false with a
    // diagnostic line, the reason kept for FailureReason.
    bool GoOnWithoutTitle(int titleNumber, char const* step, int noRoomError = 0,
                          std::string const& failureLine = {});
    // The question of a title that failed: txt::kEngineConvertFailed; with a no-room error
    // txt::kEngineConvertNoRoom naming the work folder and the reason (txt::kEngineConvertTooLarge
    // for a file-size limit); else with the converter's failure line txt::kEngineConvertFailedWhy.
    std::string ConvertFailedQuestion(char const* source, int noRoomError,
                                      std::string const& failureLine) const;
    // When `error` is a no-room error (dvdAuthorHelpBaseClass::NoRoomReason), writes the log line
    // of `step` that names the folder (the DVD folder, else the work folder) and the reason, and
    // returns the error; else 0. Any thread.
    int ReportNoRoom(int error, char const* step, bool dvdFolder) const;
    // ReportNoRoom for a failure that ends the run, kept for NoRoomFailure. Any thread.
    int RunFailsForRoom(int error, char const* step, bool dvdFolder);
    // Keeps a no-room error (0: none) that ReportNoRoom has logged as the run's failure.
    void KeepNoRoomFailure(int noRoomError, bool dvdFolder);
    std::atomic<int> m_noRoomFailure{0}; // the kept error, times 2, plus 1 for the DVD folder
    // The run ends for a reason other than want of room (its titles do not fit the disc, a title
    // does not fit a DVD title, a tool said why it failed): txt::kProgressFailed and the reason,
    // as FailureReason gives it. The generation thread only.
    std::string m_runFailure;
    void KeepRunFailure(std::string const& reason);
    // A tool's failure line as a sentence of the user's box: its first letter a capital, one
    // full stop at its end.
    static std::string ReasonSentence(std::string line);
    // ReasonSentence without its full stop, for a text that puts its own.
    static std::string ReasonClause(std::string const& line);
    // The run ends with titles whose sources could not be found: txt::kEngineSourcesMissing
    // naming them, one a line, as the run's failure; nothing when none was missing.
    void KeepMissingSourcesFailure();
    // The titles take takenBytes, more than the disc holds: txt::kTitlesTooBig.
    std::string TooBigText(uint64_t takenBytes) const;
    // While the program chains are made, their pieces are multiplexed side by side ahead of them.
    struct MuxAhead;
    MuxAhead* m_muxAhead = nullptr;
    int m_muxNoRoomError = 0; // the last failed multiplexing found no room (ReportNoRoom)
    // The sink's questions; without a sink the answer is no / cancel.
    int AskYesNo(char const* text);
    int AskRetryIgnoreCancel(char const* text);
    void reportTotal(int previous, bool onlyWhenChanged);
    int valueAt(int taskPercent) const;
    std::vector<dvdAuthorHelpBaseClass*> m_helpers; // tool wrappers of the run, owned
    MusicLength m_menuMusicLength;                  // of the menu music, for the estimate
    HeldPicture m_heldPicture;                      // the page MenuHeldPictureBytes measured last
    // The measure kept (SetMenuHeldPicture) as MenuHeldPictureBytes returns it, without drawing the
    // page: the most when none is kept or it is not held as the music now holds the page (which
    // drops it).
    uint64_t KnownHeldPictureBytes();
    std::function<void(HeldPicture const&)> m_menuMeasured;

    // The steps of GenerateMenu, each false after a diagnostic line: draw the page (picture,
    // layers, buttons and their commands), encode its video and multiplex it with its sound, add
    // the subpicture buttons into the page's VOB.
    struct MenuPageWork;
    // The sound of every page: the whole menu music, whose length in milliseconds goes to
    // *musicMs (0 when it cannot be read), else the silence cut to the menu's length, else the
    // silence file as it stands (also when the music or the silence found no room in the work
    // folder, which is logged with ReportNoRoom); *musicMs is 0 for a silence.
    std::string MakeMenuAudio(uint64_t* musicMs);
    // Makes the pages into the menus; false when one failed or the run was aborted.
    bool GenerateMenuPages(xmlnode_t* menus, int pages);
    // The steps after the drawing, on the page's own thread.
    bool MakeMenuPage(MenuPageWork& work);
    bool DrawMenuPage(MenuPageWork& work);
    bool EncodeAndMuxMenuPage(MenuPageWork& work);
    bool AddMenuSubpictures(MenuPageWork& work);
};
