/*
 * Turns a burn's messages and the passing of time into one percentage. Opening a channel stores
 * the job's size and, for a disc, starts the preparing phase. Information messages then move the
 * phases on, progress messages refresh the byte counters and replace the stored percent, and each
 * read adds a time-based part while preparing or closing. The estimator reads the counters through
 * pointers into its channel, so it must not outlive it. CProgressMgr leaves the locking of its
 * fields to the channel functions.
 */
#include "BurnProgress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>

namespace
{

constexpr std::uint32_t kPrepareSecondsRW = 90; // a DVD-RW takes long to get ready
constexpr int kPrepareShareRW = 2;
constexpr std::uint32_t kPrepareSeconds = 30;
constexpr int kPrepareShare = 1;
constexpr std::uint32_t kCloseSecondsRW = 100;
constexpr int kCloseShareRW = 2;
constexpr std::uint32_t kCloseSeconds = 10;
constexpr int kCloseShare = 1;
// A dual-layer disc is closed by filling what stays empty; that fill takes this share at most,
// so the burning share and the divisor of the closing time never reach 0.
constexpr int kMaxCloseShare = 90;
constexpr int kMinPercent = 1;
constexpr int kMaxPercent = 99;

// One clock serves every estimator, so it has a lock of its own apart from the channels' locks.
std::mutex g_clockLock;
CProgressMgr::Clock g_clock;

bool IsDualLayer(std::uint32_t media)
{
    return media == discproto::kMediaDvdRDL || media == discproto::kMediaDvdRWDL ||
           media == discproto::kMediaDvdPlusRDL || media == discproto::kMediaDvdPlusRWDL;
}

} // namespace

void CProgressMgr::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(g_clockLock);
    g_clock = std::move(clock);
}

std::uint64_t CProgressMgr::Now() const
{
    {
        std::lock_guard<std::mutex> lock(g_clockLock);
        // The replacement clock runs with the lock held, so it must not call SetClock itself.
        if (g_clock) return g_clock();
    }
    auto const since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

CProgressMgr::CProgressMgr(ROZUDERPRGCTX const& context, std::uint64_t const* objectTotal,
                           std::uint64_t const* objectDone)
    : m_objectTotal(objectTotal), m_objectDone(objectDone)
{
    Reset(context);
}

void CProgressMgr::Reset(ROZUDERPRGCTX const& context)
{
    m_accumulated = 0;
    m_currentType = 0;
    m_bytesToBurn = 0;
    m_phaseStart = 0;
    m_percent = 0;
    m_prepareSeconds = 0;
    m_prepareShare = 0;
    m_closeSeconds = 0;
    m_closeShare = 0;
    m_freeAtStart = 0;
    m_freeBytes = context.freeBytes;
    m_media = context.media;
    m_destinationKind = context.destinationKind;
}

// The job's size must be set before this call, because CalcPostTimeSpan weighs it against the free
// space. With the 0 that Reset leaves, an empty dual-layer disc would get the full closing share
// of 90.
void CProgressMgr::BeginPrepareBurn()
{
    m_currentType = kTypePreparing;
    m_phaseStart = Now();
    m_freeAtStart = m_freeBytes;
    bool const rw = m_media == discproto::kMediaDvdRW;
    m_prepareSeconds = rw ? kPrepareSecondsRW : kPrepareSeconds;
    m_prepareShare = rw ? kPrepareShareRW : kPrepareShare;
    CalcPostTimeSpan();
    m_percent = 0;
}

void CProgressMgr::CalcPostTimeSpan()
{
    if (m_media == discproto::kMediaDvdRW) {
        m_closeSeconds = kCloseSecondsRW;
        m_closeShare = kCloseShareRW;
    } else if (IsDualLayer(m_media)) {
        // Set when closing begins, from the time the job has taken so far.
        m_closeSeconds = 0;
        m_closeShare = 0;
        if (m_freeAtStart > 0 && m_freeAtStart >= m_bytesToBurn) {
            // With 8000 bytes free and 6000 to burn, the share is 90 * 2000 / 8000 = 22. A job
            // larger than the free space skips this and keeps 0, so the unsigned subtraction
            // cannot wrap.
            std::uint64_t const share = kMaxCloseShare * (m_freeAtStart - m_bytesToBurn) / m_freeAtStart;
            m_closeShare = static_cast<int>(std::min<std::uint64_t>(share, kMaxCloseShare));
        }
    } else {
        m_closeSeconds = kCloseSeconds;
        m_closeShare = kCloseShare;
    }
}

void CProgressMgr::BeginBurn()
{
    // When OnTimer has already used up the preparing time, it has added the share and cleared the
    // type; returning here keeps the share from being added twice.
    if (m_currentType != kTypePreparing) return;
    m_percent += m_prepareShare;
    m_currentType = 0;
}

void CProgressMgr::BeginPostBurn()
{
    std::uint64_t const now = Now();
    m_currentType = kTypeClosing;
    if (IsDualLayer(m_media)) {
        // m_phaseStart still holds the start of preparing, so elapsed covers preparing and
        // burning. That time stands for the other 100 - share percent: 1200 seconds with a share
        // of 40 predict 1200 * 40 / 60 = 800 seconds for closing. The start may be moved to now
        // only after this.
        std::uint64_t const elapsed = now > m_phaseStart ? now - m_phaseStart : 0;
        m_closeSeconds = static_cast<std::uint32_t>(elapsed * static_cast<std::uint64_t>(m_closeShare) /
                                                    static_cast<std::uint64_t>(100 - m_closeShare));
    }
    m_phaseStart = now;
}

void CProgressMgr::FinishCurrentObject()
{
    m_accumulated += *m_objectTotal;
}

void CProgressMgr::SetCurrentProgressType(std::uint32_t type)
{
    if (m_currentType == kTypeClosing || m_currentType == kTypePreparing) return;
    m_currentType = type;
}

// The phase changes come before the type is stored. BeginBurn ends preparing, so the message's own
// type can then be taken; BeginPostBurn sets kTypeClosing, which SetCurrentProgressType leaves
// alone and OnTimer relies on.
void CProgressMgr::OnInfo(std::uint32_t type)
{
    if (type == discproto::kInfoBurnBegins) BeginBurn();
    if (type == discproto::kInfoCloseBegins) BeginPostBurn();
    SetCurrentProgressType(type);
}

void CProgressMgr::CalcProgress()
{
    if (m_bytesToBurn == 0) return; // nothing to measure against: the stored percent stands
    // A DVD-RW sets aside 2 percent for preparing and 2 for closing, so burning spans 96 and half
    // of the bytes gives 48. Jobs without a preparing phase have both shares at 0.
    std::uint64_t const share = static_cast<std::uint64_t>(100 - m_prepareShare - m_closeShare);
    // 128 bits: counters of a confused engine must not wrap into a small figure.
    unsigned __int128 const done = static_cast<unsigned __int128>(*m_objectDone) + m_accumulated;
    unsigned __int128 const percent = done * share / m_bytesToBurn;
    // The upper limit is tested in 128 bits, so only values up to 99 are narrowed to int.
    m_percent = percent > kMaxPercent ? kMaxPercent : std::max(static_cast<int>(percent), kMinPercent);
}

int CProgressMgr::OnTimer()
{
    bool const preparing = m_currentType == kTypePreparing;
    if (!preparing && m_currentType != kTypeClosing) return m_percent;
    std::uint32_t const seconds = preparing ? m_prepareSeconds : m_closeSeconds;
    int const share = preparing ? m_prepareShare : m_closeShare;
    // Also avoids a division by zero: a dual-layer job with a closing share of 0 has a closing
    // time of 0.
    if (seconds == 0) return m_percent;
    std::uint64_t const now = Now();
    std::uint64_t const elapsed = now > m_phaseStart ? now - m_phaseStart : 0;
    // Whole percents only: a share of 2 over 90 seconds gives 0 up to second 44 and 1 from second
    // 45, and at second 90 it reaches 2 and the phase ends.
    std::uint64_t const e = elapsed * static_cast<std::uint64_t>(share) / seconds;
    if (e < static_cast<std::uint64_t>(share)) {
        // The estimate is returned but not stored, since m_percent is the base for the next read
        // and would otherwise grow with every call.
        int const estimate = m_percent + static_cast<int>(e);
        return preparing ? estimate : std::min(estimate, kMaxPercent);
    }
    // The full share is stored once; clearing the type makes later reads return the stored value.
    m_percent = preparing ? m_percent + share : std::min(m_percent + share, kMaxPercent);
    m_currentType = 0;
    return m_percent;
}

ROZUDERPRGCHANNEL* ROZUderProgressOpen(ROZUDERPRGCTX const* context)
{
    if (!context) {
        std::fputs("\ninvalid parameter.\n", stderr);
        return nullptr;
    }
    if (context->mode != 1) {
        std::fputs("\ninvalid parameter.\n", stderr);
        return nullptr;
    }
    auto* channel = new (std::nothrow) ROZUDERPRGCHANNEL;
    if (!channel) {
        std::fputs("\nmemory alloc failed.\n", stderr);
        return nullptr;
    }
    channel->context = *context;
    channel->estimator =
        std::make_unique<CProgressMgr>(*context, &channel->objectTotal, &channel->objectDone);
    // Has to come before BeginPrepareBurn, which uses the size.
    channel->estimator->SetSizeToBurn(context->bytesToBurn);
    if (context->destinationKind == kDestinationDisc) channel->estimator->BeginPrepareBurn();
    return channel;
}

int ROZUderProgressOnInfo(ROZUDERPRGCHANNEL* channel, ROZUDERSHRMEM const* shared)
{
    if (!channel || !shared) {
        std::fputs("\ninvalid parameter.\n", stderr);
        return -1;
    }
    std::lock_guard<std::mutex> lock(channel->lock);
    // The type is still that of the previous message, so a source file was in progress and this
    // message ends it. Its total must be added before the counters are cleared, and clearing them
    // keeps its bytes from counting twice.
    if (channel->estimator->CurrentType() == discproto::kInfoSourceFile) {
        channel->estimator->FinishCurrentObject();
        channel->objectTotal = 0;
        channel->objectDone = 0;
    }
    channel->estimator->OnInfo(discproto::Get32(shared, discproto::kOffInfoType));
    return 0;
}

int ROZUderProgressOnProg(ROZUDERPRGCHANNEL* channel, ROZUDERSHRMEM const* shared)
{
    if (!channel || !shared) {
        std::fputs("\ninvalid parameter.\n", stderr);
        return -1;
    }
    std::lock_guard<std::mutex> lock(channel->lock);
    channel->objectTotal = discproto::Get64(shared, discproto::kOffObjectTotal);
    channel->objectDone = discproto::Get64(shared, discproto::kOffObjectDone);
    channel->estimator->CalcProgress();
    return 0;
}

int ROZUderProgressGetCurProgress(ROZUDERPRGCHANNEL* channel, int* percent)
{
    if (!channel || !percent) {
        std::fputs("\ninvalid parameter.\n", stderr);
        return -1;
    }
    std::lock_guard<std::mutex> lock(channel->lock);
    *percent = channel->estimator->OnTimer();
    return 0;
}

int ROZUderProgressClose(ROZUDERPRGCHANNEL* channel)
{
    if (!channel) {
        std::fputs("\ninvalid parameter.\n", stderr);
        return -1;
    }
    // The lock is destroyed with the channel, so no other thread may still be using the channel or
    // call in later.
    delete channel;
    return 0;
}
