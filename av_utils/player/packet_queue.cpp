/*
 * Passes packets and markers between threads in arrival order, with one mutex over the list, the
 * byte total and the abort flag. put and put_marker append and wake a waiter; get blocks until an
 * entry or an abort arrives. A queued packet belongs to the queue until get moves its data out or
 * flush frees it. After abort, get fails until init is called.
 */
#include "player/packet_queue.h"

#include <new>

packet_queue::~packet_queue()
{
    flush();
}

void packet_queue::init()
{
    flush();
    std::lock_guard lock(m_mutex);
    m_abort = false;
}

int packet_queue::put(AVPacket* pkt)
{
    AVPacket* own = av_packet_alloc();
    if (!own) return -1;
    // The packet may only borrow its bytes, so it gets a counted buffer before it is queued beyond
    // this call.
    if (av_packet_make_refcounted(pkt) < 0) {
        av_packet_free(&own);
        return -1;
    }
    av_packet_move_ref(own, pkt);
    try {
        std::lock_guard lock(m_mutex);
        m_nodes.push_back({own, PacketKind::Data});
        m_size += own->size;
    } catch (const std::bad_alloc&) {
        av_packet_free(&own);
        return -1;
    }
    m_cond.notify_one();
    return 0;
}

int packet_queue::put_marker(PacketKind kind)
{
    try {
        std::lock_guard lock(m_mutex);
        m_nodes.push_back({nullptr, kind});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    m_cond.notify_one();
    return 0;
}

int packet_queue::get(AVPacket* pkt, PacketKind* kind)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Tested before the entries, so an abort wins even while packets are queued.
        if (m_abort) return -1;
        if (!m_nodes.empty()) {
            node n = m_nodes.front();
            m_nodes.pop_front();
            *kind = n.kind;
            if (n.pkt) {
                // Subtracted before the move, which resets the source packet's size to 0.
                m_size -= n.pkt->size;
                av_packet_move_ref(pkt, n.pkt);
                av_packet_free(&n.pkt);
            }
            return 1;
        }
        m_cond.wait(lock);
    }
}

void packet_queue::flush()
{
    std::lock_guard lock(m_mutex);
    for (node& n : m_nodes)
        av_packet_free(&n.pkt);
    m_nodes.clear();
    m_size = 0;
}

void packet_queue::abort()
{
    {
        // Under the mutex, a getter between its test and its wait cannot miss the wake-up.
        std::lock_guard lock(m_mutex);
        m_abort = true;
    }
    m_cond.notify_all();
}

bool packet_queue::aborted() const
{
    std::lock_guard lock(m_mutex);
    return m_abort;
}

bool packet_queue::holds(PacketKind kind) const
{
    std::lock_guard lock(m_mutex);
    for (const node& n : m_nodes)
        if (n.kind == kind) return true;
    return false;
}

int64_t packet_queue::size_bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

int packet_queue::count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_nodes.size());
}
