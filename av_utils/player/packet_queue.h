// A queue of demuxed packets between the read thread (the only writer) and one decoder (the
// video thread or the sound callback). Markers travel in the queue in order with the packets.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

extern "C" {
#include <libavcodec/packet.h>
}

enum class PacketKind {
    Data,  // a demuxed packet
    Flush, // after a seek: the decoder drops what it holds
    Drain, // end of input: the decoder hands out the pictures or samples it still holds
};

class packet_queue
{
  public:
    packet_queue() = default;
    ~packet_queue();
    packet_queue(const packet_queue&) = delete;
    packet_queue& operator=(const packet_queue&) = delete;

    // Empties the queue and clears the abort flag, ready for a newly opened stream.
    void init();

    // Appends pkt, taking over its data (pkt is left blank).
    // Result: 0, or -1 when its data cannot be made the queue's own or no node can be allocated.
    int put(AVPacket* pkt);

    // Appends a marker. Result: 0, or -1 when no node can be allocated.
    int put_marker(PacketKind kind);

    // Waits for the first entry and takes it: a Data entry moves its packet into pkt.
    // Result: -1 when the queue is aborted, 1 when an entry was taken (its kind in *kind).
    int get(AVPacket* pkt, PacketKind* kind);

    // Releases every queued packet.
    void flush();

    // Sets the abort flag and wakes every waiter.
    void abort();

    bool aborted() const;
    bool holds(PacketKind kind) const; // an entry of that kind waits
    int64_t size_bytes() const; // sum of the queued packets' data sizes
    int count() const;

  private:
    struct node {
        AVPacket* pkt; // null for a marker
        PacketKind kind;
    };
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<node> m_nodes;
    int64_t m_size = 0;
    bool m_abort = false;
};
