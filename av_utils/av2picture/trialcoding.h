// A trial of the DVD video encoder on a few short stretches of a video, to tell what its pictures
// cost: how many bits per second MPEG-2 spends on them at a quantiser.
#pragma once

#include "av2picture/av2picture.h"

// How the trial codes: as the converter does, into frames of the DVD's size and rate, in groups
// of pictures of gop_frames with b_frames B pictures between the references.
typedef struct av_trial_coding_s {
    int frame_width; // frame size in pixels
    int frame_height;
    int picture_width; // the picture scaled into the frame, centred on black (at most the frame)
    int picture_height;
    int rate_num; // frames per second: rate_num / rate_den
    int rate_den;
    int gop_frames; // pictures of a group, its I picture included
    int b_frames;   // B pictures between two references
    int stretches;  // stretches sampled, evenly across the video
    int field_order; // how the frames are scanned, as the converter codes the video (av_scan_t):
                     // 0 whole pictures; 1 or 2 fields, top or bottom first, each field of the
                     // source scaled on its own and coded as such
} av_trial_coding_t;

// Bits per second the encoder spends on the video of p_v2p when its rate control holds the
// quantiser at quantisers[i] (the finest it is allowed, where the bit rate leaves room): I and P
// pictures at it, B pictures at it but not below 3, as the converter's encoder does. Each
// stretch is a few of the converter's pictures (the latest source picture at each frame time)
// from its time on, or from a few pictures after the key frame before it, coded as the start of
// a group, one thread per quantiser; a whole group's cost is made from its I picture, its first
// P and B pictures and its later ones. The stretches lie evenly across `seconds`; where no seek
// gives a picture, the video's start is taken. Writes bits_per_second[0..count).
// 0; -1 for bad arguments, when no picture could be decoded or the encoder cannot be opened.
// The handle is left at an unknown position.
int v2p_trial_coding(av_to_picture_t* p_v2p, double seconds, const av_trial_coding_t* settings,
                     const int* quantisers, int count, double* bits_per_second);
