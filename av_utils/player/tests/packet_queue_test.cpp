/*
 * Checks the packet queue first from one thread, for order, counts, flushing and restarting after
 * an abort, then with readers that may block in get. Packets and markers go through the same
 * queue, and get reports which kind came out. The threaded tests join their readers before
 * checking results, so a reader that is not woken hangs the test instead of failing an
 * expectation.
 */
#include "player/packet_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

AVPacket* make_packet(int size, int64_t pts)
{
    AVPacket* pkt = av_packet_alloc();
    // With size 0 the packet keeps its null data pointer and carries only a pts.
    if (size > 0) av_new_packet(pkt, size);
    pkt->pts = pts;
    return pkt;
}

TEST(PlayerQueue, MarkersKeepTheirPlaceAndAreNotPackets)
{
    packet_queue q;
    q.init();
    AVPacket* pkt = make_packet(100, 1);
    ASSERT_EQ(q.put(pkt), 0);
    EXPECT_EQ(pkt->data, nullptr); // the queue took the data
    ASSERT_EQ(q.put_marker(PacketKind::Flush), 0);
    AVPacket* empty = make_packet(0, 2); // a packet without data is still a packet
    ASSERT_EQ(q.put(empty), 0);
    ASSERT_EQ(q.put_marker(PacketKind::Drain), 0);
    EXPECT_EQ(q.count(), 4);
    // Markers and the empty packet count as entries but add no bytes: 100 + 0 + 0 + 0.
    EXPECT_EQ(q.size_bytes(), 100);

    struct expected {
        PacketKind kind;
        int64_t pts;
    };
    for (expected e : {expected{PacketKind::Data, 1},
                       {PacketKind::Flush, -1},
                       {PacketKind::Data, 2},
                       {PacketKind::Drain, -1}}) {
        PacketKind kind;
        // The same packet receives each entry, so the reference from the previous round is dropped
        // first.
        av_packet_unref(pkt);
        ASSERT_EQ(q.get(pkt, &kind), 1);
        EXPECT_EQ(kind, e.kind);
        if (e.kind == PacketKind::Data) {
            EXPECT_EQ(pkt->pts, e.pts);
        }
    }
    EXPECT_EQ(q.count(), 0);
    EXPECT_EQ(q.size_bytes(), 0);
    av_packet_free(&pkt);
    av_packet_free(&empty);
}

TEST(PlayerQueue, FlushEmptiesAndInitClearsTheAbort)
{
    packet_queue q;
    q.init();
    for (int i = 0; i < 3; ++i) {
        AVPacket* pkt = make_packet(10, i);
        q.put(pkt);
        av_packet_free(&pkt);
    }
    q.flush();
    EXPECT_EQ(q.count(), 0);
    EXPECT_EQ(q.size_bytes(), 0);

    q.abort();
    AVPacket* pkt = av_packet_alloc();
    PacketKind kind;
    // The queue is empty here, so without the abort this get would wait forever.
    EXPECT_EQ(q.get(pkt, &kind), -1);
    q.init();
    EXPECT_FALSE(q.aborted());
    q.put_marker(PacketKind::Flush);
    EXPECT_EQ(q.get(pkt, &kind), 1);
    av_packet_free(&pkt);
}

TEST(PlayerQueue, AbortWakesEveryWaiter)
{
    packet_queue q;
    q.init();
    std::atomic<int> results{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            AVPacket* pkt = av_packet_alloc();
            PacketKind kind;
            results += q.get(pkt, &kind);
            av_packet_free(&pkt);
        });
    // Some threads may not have reached get yet; the abort state persists until init, so they
    // return -1 as well.
    q.abort();
    for (auto& t : waiters)
        t.join();
    // Three readers add -1 each.
    EXPECT_EQ(results, -3);
}

TEST(PlayerQueue, PutWakesAWaiter)
{
    packet_queue q;
    q.init();
    int64_t got = 0;
    std::thread reader([&] {
        AVPacket* pkt = av_packet_alloc();
        PacketKind kind;
        if (q.get(pkt, &kind) == 1) got = pkt->pts;
        av_packet_free(&pkt);
    });
    AVPacket* pkt = make_packet(8, 42);
    // Works in either order: a waiting reader is woken, a late one finds the packet queued.
    q.put(pkt);
    reader.join();
    EXPECT_EQ(got, 42);
    av_packet_free(&pkt);
}

} // namespace
