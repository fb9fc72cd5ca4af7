// Interlaced video: how a stream's pictures are scanned (the one detection that the converter and
// the size estimate's trial share), and a whole still made from an interlaced picture.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

// How a video's pictures are scanned. The numbers cross into the trial's settings and the
// converter's plan.
enum av_scan_t {
    AV_SCAN_PROGRESSIVE = 0,  // whole pictures (film too, even where its frames say fields)
    AV_SCAN_TOP_FIRST = 1,    // two fields a frame, the top one shown first
    AV_SCAN_BOTTOM_FIRST = 2, // two fields a frame, the bottom one shown first
};

// The scan of video stream `stream` of ic, which is open with its streams probed: progressive for
// film (23.976 or 24 frames a second, or soft telecine: the first pictures repeat fields); else
// fields where the stream's parameters state them, in the order most of the first pictures flagged
// as fields give, or the stated one; where they state nothing, what the first pictures say of
// themselves (interlaced when most of them are, in the order most of them give). The first
// pictures are decoded on a decoder of its own; that reads packets of ic: the caller seeks before
// it reads on. Progressive when nothing says otherwise or the stream is no video.
// With filmRate given, the first pictures are decoded whatever the parameters state, and
// *filmRate is the rate of the film that the stream carries by soft telecine (its first pictures
// repeat fields, so their times follow the 3:2 display, not the film): its frame rate where that is
// film's, else four fifths of it (23.976 of 29.97); 0/1 for any other stream.
// With ownOrder given, *ownOrder tells whether the pictures flag their own field order (some of
// the first pictures decoded are flagged as fields), so that a frame's order may differ from the
// scan's (a recording whose order turns) and a frame flagged whole is whole; false where only the
// parameters state an order, or nothing was decoded.
av_scan_t av_stream_scan(AVFormatContext* ic, int stream, AVRational* filmRate = nullptr,
                         bool* ownOrder = nullptr);

// The frames per second of stream `stream` of ic as a frame rate of whole frames (two fields each
// for an interlaced stream): its average rate where known, else the rate its timestamps give.
// 0/1 when neither is known.
AVRational av_stream_frame_rate(const AVFormatContext* ic, int stream);

// Makes an interlaced picture (its interlaced_frame set) one whole picture of the field it shows
// first: that field's rows are kept and the other field's are made from the rows above and below,
// so a still of a moving scene shows one moment, not the comb of two. A progressive picture is
// left as it is, and so is one whose rows are not whole bytes or samples (a bit stream, a
// palette, hardware). 0, or a negative error code when the picture could not be made writable.
int av_still_from_fields(AVFrame* picture);
