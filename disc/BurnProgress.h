// The burn progress estimate: the disc engine's information and progress messages turned into
// one percentage from 1 to 99, over three phases with fixed shares (preparing the drive, burning,
// closing). The channel functions are called on the transport's relay thread (messages) and on
// the burn thread (open, read, close); each takes the channel's lock for its whole work.
#pragma once

#include "DiscProtocol.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Destination kinds of a disc job.
inline constexpr std::uint32_t kDestinationDisc = 0x10000;
inline constexpr std::uint32_t kDestinationFolder = 0x20000;
inline constexpr std::uint32_t kDestinationImage = 0x30000;

// What a burn job's channel is opened with.
struct ROZUDERPRGCTX {
    std::uint32_t mode = 1;            // 1 burn (0, a copy, is refused as nothing opens it)
    std::uint32_t stages = 1;          // the burn is the whole job
    std::uint32_t destinationKind = 0; // kDestinationDisc or kDestinationImage
    std::uint64_t freeBytes = 0;       // free space of the disc in the destination drive
    std::uint32_t media = 0;           // discproto::Media of that disc
    std::uint64_t bytesToBurn = 0;     // size of the job
};

class CProgressMgr
{
  public:
    // Whole seconds of a monotonic clock; replaceable for tests (null restores the real one).
    using Clock = std::function<std::uint64_t()>;
    static void SetClock(Clock clock);

    // Over the channel's two counters (bytes of the current object and bytes done of it).
    CProgressMgr(ROZUDERPRGCTX const& context, std::uint64_t const* objectTotal,
                 std::uint64_t const* objectDone);
    // Clears every field and takes the context's free bytes, media and destination kind.
    void Reset(ROZUDERPRGCTX const& context);
    void SetSizeToBurn(std::uint64_t bytes) { m_bytesToBurn = bytes; }

    // Preparing phase (disc jobs): its expected time and share, and the closing values.
    void BeginPrepareBurn();
    // The engine's "burning begins": ends the preparing phase.
    void BeginBurn();
    // The engine's "closing begins": starts the closing phase.
    void BeginPostBurn();
    // The current object is done: its bytes join the accumulated bytes.
    void FinishCurrentObject();
    // Makes type the current one, unless preparing or closing goes on.
    void SetCurrentProgressType(std::uint32_t type);
    std::uint32_t CurrentType() const { return m_currentType; }
    // The closing phase's expected time and share for the media.
    void CalcPostTimeSpan();
    // One information message of the given type.
    void OnInfo(std::uint32_t type);
    // One progress message (the counters are already updated): the stored percent is replaced by
    // the burned share, clamped to 1..99. A job of 0 bytes keeps the stored percent.
    void CalcProgress();
    // The estimate now; the preparing and closing phases advance with the elapsed time.
    int OnTimer();

    static constexpr std::uint32_t kTypePreparing = 999;
    static constexpr std::uint32_t kTypeClosing = 998;

  private:
    std::uint64_t Now() const;

    std::uint64_t m_accumulated = 0; // bytes of the objects finished so far
    std::uint32_t m_currentType = 0; // 0 none, 999 preparing, 998 closing, else the last type
    std::uint64_t m_bytesToBurn = 0;
    std::uint64_t m_phaseStart = 0; // seconds: start of preparing, then of closing
    int m_percent = 0;              // the stored estimate
    std::uint32_t m_prepareSeconds = 0;
    int m_prepareShare = 0; // percent
    std::uint32_t m_closeSeconds = 0;
    int m_closeShare = 0;            // percent, 0 to kMaxCloseShare
    std::uint64_t m_freeAtStart = 0; // free bytes when preparing began
    std::uint64_t const* m_objectTotal;
    std::uint64_t const* m_objectDone;
    std::uint64_t m_freeBytes = 0;
    std::uint32_t m_media = 0;
    std::uint32_t m_destinationKind = 0;
};

// One burn job's channel.
struct ROZUDERPRGCHANNEL {
    ROZUDERPRGCTX context;
    std::uint64_t objectTotal = 0; // copied from the shared file by every progress message
    std::uint64_t objectDone = 0;
    std::unique_ptr<CProgressMgr> estimator;
    std::mutex lock;
};

// A new channel (mode 1; a disc job begins preparing), or null for a null context or another mode.
ROZUDERPRGCHANNEL* ROZUderProgressOpen(ROZUDERPRGCTX const* context);
// One information message (type at offset 4 of the shared file); 0, or -1 for a null argument.
int ROZUderProgressOnInfo(ROZUDERPRGCHANNEL* channel, ROZUDERSHRMEM const* shared);
// One progress message (u64 counters at 4100 and 4108); 0, or -1 for a null argument.
int ROZUderProgressOnProg(ROZUDERPRGCHANNEL* channel, ROZUDERSHRMEM const* shared);
// Stores the current estimate; 0, or -1 for a null argument.
int ROZUderProgressGetCurProgress(ROZUDERPRGCHANNEL* channel, int* percent);
// Releases the channel; 0, or -1 for a null channel.
int ROZUderProgressClose(ROZUDERPRGCHANNEL* channel);
