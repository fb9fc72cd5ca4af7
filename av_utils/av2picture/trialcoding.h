// A trial of the DVD video encoder on a few short stretches of a video, to tell what its pictures
// cost: how many bits per second MPEG-2 spends on them at a quantiser.
#pragma once

#include "av2picture/av2picture.h"

#include <vector>

// How the trial codes: as the converter does, into frames of the DVD's size and rate, in groups
// of pictures of gop_frames with b_frames B pictures between the references.
typedef struct av_trial_coding_s {
    int frame_width; // frame size in pixels
    int frame_height;
    // The picture scaled to this size, centred in the frame: on black where it is smaller, its
    // middle kept where it is larger (each side at most kTrialMostPictureSide).
    int picture_width;
    int picture_height;
    int rate_num; // frames per second: rate_num / rate_den
    int rate_den;
    int gop_frames; // pictures of a group, its I picture included
    int b_frames;   // B pictures between two references
    int stretches;  // stretches sampled across the video, one in each of as many equal parts
    int field_order; // how the frames are scanned, as the converter codes the video (av_scan_t):
                     // 0 whole pictures; 1 or 2 fields, top or bottom first, each field of the
                     // source scaled on its own and coded as such
} av_trial_coding_t;

constexpr int kTrialMostPictureSide = 4096; // pixels

// What the pictures of each stretch of a trial cost, and which stretch stands for each part of
// the video, in time order.
struct av_trial_stretches_t {
    std::vector<std::vector<double>> bits_per_second; // each stretch's, at each of the quantisers
    struct span_t {
        double share;   // fraction of the video's seconds; a trial's add up to 1
        size_t stretch; // index into bits_per_second
    };
    std::vector<span_t> spans;
};

// Bits per second the encoder spends on the video of p_v2p when its rate control holds the
// quantiser at quantisers[i] (the finest it is allowed, where the bit rate leaves room): I and P
// pictures at it, B pictures at it but not below 3, as the converter's encoder does. Each
// stretch is a few of the converter's pictures (the latest source picture at each frame time)
// from its place on, or from a few pictures after the key frame before it, coded as the start of
// a group, one thread per quantiser; a whole group's cost is made from its I picture, its first
// P and B pictures and its later ones. Each stretch lies in its own of `stretches` equal parts of
// `seconds`, at a place in it that differs from part to part (so that scenes which come and go
// at a steady pace are not all missed), after the part's own key frame where the one before the
// place lies in an earlier part; where no seek gives a picture, the video's start is taken. A
// few stretches are decoded at the same time, on handles of the file of their own. Each stretch
// counts for the time nearest it, split between two neighbours where the source's bit rate
// changes, when the container's index tells it. Writes bits_per_second[0..count), what the
// whole video costs, and on 0, where stretch_costs is not null, each coded stretch's own costs
// (a kind of picture a stretch lacks costs as in the whole video) and the parts of the video
// each stands for, in place of what it held.
// interrupted (may be null) is asked for opaque between pictures and stretches, and by the reads
// of the trial's own handles: once it returns nonzero the trial ends. The reads of p_v2p are
// interrupted only when it was opened with it.
// 0; -1 for bad arguments, when no picture could be decoded or the encoder cannot be opened;
// -2 when interrupted. The handle is left at an unknown position.
int v2p_trial_coding(av_to_picture_t* p_v2p, double seconds, const av_trial_coding_t* settings,
                     const int* quantisers, int count, double* bits_per_second,
                     int (*interrupted)(void*) = nullptr, void* opaque = nullptr,
                     av_trial_stretches_t* stretch_costs = nullptr);
