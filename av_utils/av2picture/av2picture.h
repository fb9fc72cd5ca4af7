// Media probing, a decoder for a file's first video stream, and first-picture extraction.
//
// Plain functions over FFmpeg. No global state: each handle is used by one thread at a time.
// Errors are results; nothing here writes to standard error (FFmpeg's own log is its business).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

constexpr int AV_MAX_VIDEO_CHANNELS = 32; // video streams recorded in av_info_s
constexpr int AV_MAX_AUDIO_CHANNELS = 32; // audio streams recorded in av_info_s

typedef struct video_info_s {
    int32_t channel;         // index of the stream in the file
    int32_t width;           // coded picture width in pixels (no aspect ratio applied)
    int32_t height;          // coded picture height in pixels
    int32_t frame_rate;      // frames per second is frame_rate / frame_rate_base; 0 when unknown
    int32_t frame_rate_base; // denominator of the frame rate (1 for 25 fps, 1001 for 29.97 fps)
} video_info_t;

typedef struct audio_info_s {
    int32_t channel; // index of the stream in the file
} audio_info_t;

// What is in a media file. A plain value: callers keep copies.
typedef struct av_info_s {
    uint64_t duration;           // length in microseconds; tentative_duration when the container has none
                                 // (a title is given its counted length then: av_counted_duration)
    uint64_t file_size;          // file size in bytes as the container reader reports it
    uint64_t tentative_duration; // microseconds, file_size x 1,000,000 / (v_width x v_height), made only
                                 // when the container gives no duration; otherwise 0
    int32_t video_number;        // video streams recorded in video_channel (at most 32)
    video_info_t video_channel[AV_MAX_VIDEO_CHANNELS]; // in stream order
    int32_t v_width;      // picture width of the first video stream in pixels, 0 without video
    int32_t v_height;     // picture height of the first video stream in pixels, 0 without video
    int32_t audio_number; // audio streams recorded in audio_channel (at most 32)
    audio_info_t audio_channel[AV_MAX_AUDIO_CHANNELS]; // in stream order
    // Shape of a stored pixel of the first video stream: the picture shows v_width x v_sar_num /
    // v_sar_den wide and v_height high. 1:1 when the file tells none; 0:0 without video.
    int32_t v_sar_num;
    int32_t v_sar_den;
    // Degrees (0, 90, 180 or 270) the stored picture of the first video stream is turned clockwise
    // to stand upright, from its display matrix; the decoders' players and ffmpeg turn it so.
    int32_t v_rotation;
} av_info_t;

// Three plane pointers and their line sizes (bytes per row) of a picture; the fourth is unused
// by the planar and packed formats here. Planar YUV 4:2:0 is the working format.
typedef struct av_picture_s {
    uint8_t* data[4];
    int linesize[4];
} av_picture_t;

// An open media file. Owned by its opener, freed by av_close.
typedef struct av_decoder_s {
    AVFormatContext* input_file;        // the opened file
    const AVInputFormat* file_iformat;  // its probed container format
    AVPacket* pkt;                      // the last packet read by av_get_next_pkt
    bool draining;                      // end of file reached, the video decoder is being drained
    int video_number;                   // index of the first video stream, -1 when the file has none
    std::vector<AVCodecContext*> codec; // decoder per stream index, null until opened
    AVFrame* ahead;                     // the picture a seek landed on, given by the next decode;
                                        // null or blank when none waits
    std::deque<AVPacket*> pending;      // video packets read by a seek, decoded before the file's next
} av_decoder_t;

// A file opened for picture extraction: its decoder, what it holds, and where pictures go.
typedef struct av_to_picture_s {
    av_decoder_t* p_av;
    av_info_t v_info;
    SwsContext* is;  // scaler into the output rectangle, null until v2p_decodeframe needs it
    AVFrame* scaled; // the last picture scaled to the rectangle's size, copied into the output
    bool has_target; // v2p_set_position succeeded
    int out_width;   // size of the output picture in pixels
    int out_height;
    int out_left; // output rectangle: columns [out_left, out_right), rows [out_top, out_bottom)
    int out_top;
    int out_right;
    int out_bottom;
} av_to_picture_t;

// Start-up hook for the media libraries. FFmpeg registers its formats and codecs itself, so there
// is nothing left to do; kept so start-up has one place for it. Safe to call any number of times.
void av_register_formats();

// A descriptor (read only, closed on exec) of the file when it is a regular file after its links,
// opened without waiting: a FIFO or a device is neither waited for nor kept. -1 otherwise, with
// errno telling why (EINVAL for a file of another kind). The caller closes it.
int av_open_regular_fd(const char* path);

// Opens a user's file for FFmpeg into a new *ic with options as avformat_open_input takes them:
// only a regular file (av_open_regular_fd), read through the descriptor that was checked, so that
// one swapped in for the path meanwhile is not read either. It is read on its own: whatever other
// file or address it names (a playlist, a concatenation, a stream's segments) is not opened, so
// such a container fails. interrupted (may be null) is asked for opaque before each read, the
// probe's included, as long as the context lives: once it returns nonzero every read fails.
// 0, or a negative error code with *ic null. Closed by av_close_input only.
int av_open_input(AVFormatContext** ic, const char* path, int (*interrupted)(void*), void* opaque,
                  AVDictionary** options = nullptr);
// Closes a context of av_open_input and its file; sets *ic to null. Null is allowed.
void av_close_input(AVFormatContext** ic);

// A new handle with the file opened by av_open_input and its streams probed, or null when it
// cannot be opened (also when it is no regular file) or probed. video_number is the first video
// stream's index (-1 when none); no decoder is open yet.
av_decoder_t* av_open(const char* s_file, int (*interrupted)(void*) = nullptr, void* opaque = nullptr);

// Closes every opened decoder and the file, and frees the handle. Null is allowed.
void av_close(av_decoder_t* p_av);

// Fills the whole record (cleared first). 0 when the file has at least one video stream, 1 when it
// has none or p_av is null.
int av_get_video_info(av_decoder_t* p_av, av_info_t* p_info);

// Opens the decoder of stream number. 0 opened, 1 already open, -1 for an index outside the
// file's streams, a codec without decoder or a decoder that fails to open.
int av_open_decoder(av_decoder_t* p_av, int number);

// Reads packets until one of stream streamid arrives: 0 with it in p_av->pkt, 1 when reading ended
// (end of file or a read error). The previous packet is released first.
int av_get_next_pkt(av_decoder_t* p_av, int streamid);

// Releases the packet's data. Null is allowed.
void av_free_packet(AVPacket* pkt);

// Decodes the first video stream until a picture comes out (with must_key non-zero, until a key
// frame comes out); its decoder must be open. The picture a seek landed on comes out first. At the
// end of the file the decoder is drained, so the pictures it still holds come out too. 0 with the
// picture in p_pic, 1 at the end of the stream, -1 on a decoder error, a closed decoder or a file
// without video.
int av_decode_video_frame(av_decoder_t* p_av, AVFrame* p_pic, int must_key);

// The number of audio streams of the file (all of them, not only the recorded 32); 0 for null.
int av_get_audio_number(av_decoder_t* p_av);

// A new extraction handle with the file probed and its first video stream's decoder open; null
// when the file cannot be opened, has no video stream or its decoder cannot be opened. Its reads
// are interrupted as av_open's.
av_to_picture_t* v2p_open(const char* file_name, int (*interrupted)(void*) = nullptr, void* opaque = nullptr);

// Closes the file and the scaler and frees the handle. Null is allowed.
void v2p_close(av_to_picture_t* p_v2p);

// Makes v2p_decodeframe scale each picture into the rectangle from (left, top) to (right, bottom)
// (exclusive) of a YUV 4:2:0 output picture of b_width x b_height; the rest of the output is left
// as it is. 0, or -1 for a null handle or a rectangle that is empty or not inside the output.
int v2p_set_position(av_to_picture_t* p_v2p, int b_width, int b_height, int left, int top, int right,
                     int bottom);

// Decodes the next picture and scales it into p_out (a YUV 4:2:0 picture of the v2p_set_position
// size; left untouched when no position was set). With must_key, pictures are decoded until a key
// frame comes out, giving up after more than n_max pictures when n_max is above 0. An interlaced
// picture goes in whole, as the field it shows first (av_still_from_fields).
// 0, or -1 at the end of the stream, on a decode or conversion failure, or when giving up.
int v2p_decodeframe(av_to_picture_t* p_v2p, av_picture_t* p_out, int must_key, int n_max);

// The next picture (the first one of a fresh handle) at the video's own size, v_width x v_height,
// as a new packed RGB24 buffer (v_width x v_height x 3 bytes, rows top to bottom, no row padding)
// that the caller frees with free(); an interlaced picture whole, as the field it shows first
// (av_still_from_fields). 0, -1 when no picture could be decoded, -2 for a null handle.
int v2p_getbitmap(av_to_picture_t* p_v2p, uint8_t** s_bmpdata);

// Seeks to t seconds after the file's start time: from the key frame at or before it, decodes
// forward to the first picture at or after it (past the end, to the last picture), which the next
// decode gives. The pictures before it are dropped unconverted. The media library's seek result:
// >= 0 on success, a negative error code otherwise (also -1 for a null handle).
int av_seek_time(av_to_picture_t* p_v2p, double t);

// Seeks as av_seek_time, but the next decode gives the key frame at or before t itself: no
// picture is decoded to get there.
int av_seek_key_time(av_to_picture_t* p_v2p, double t);

// Goes back to the file's first byte (its start time when it cannot seek by bytes), for a file
// that cannot seek by time: the next picture is its first. >= 0, or a negative error code (also
// -1 for a null handle).
int av_rewind(av_to_picture_t* p_v2p);

// Seeks the file so that reading goes on from a key frame of stream `video` at or before target_us
// (microseconds on the file's time line, start time included): the container's seek, read on to
// the next key frame where it lands between key frames (containers without a key-frame index, such
// as MPEG-TS and MPEG-PS), and where that key frame lies after the target, ever earlier seeks,
// down to the file's start. The packets read to find out, the key frame's last and without the
// pictures before it, are appended to *read in their order (the caller frees them); they come
// before the file's next. Without a video stream (video < 0)
// one plain seek. The last seek's result: >= 0 on success, a negative error code otherwise.
int av_seek_key_frame(AVFormatContext* ic, int video, int64_t target_us, std::vector<AVPacket*>* read);

// Tells, for the pictures a decoder gives after a seek (in their output order), which lie before
// the seek's target. A picture's time is its best-effort timestamp; one without is placed a
// picture after the one before it, and when no picture before it had a time it is taken as the
// target's (nothing is known to be earlier).
typedef struct av_landing_s {
    int64_t target; // the earliest time at or after the target, in the stream's time base
    int64_t next;   // where a picture without a time is placed; AV_NOPTS_VALUE when unknown
    int64_t step;   // one picture at the stream's rate, in its time base (at least 1)
} av_landing_t;

// Starts a landing on target_us microseconds on the file's time line (start time included) for
// stream st of ic.
void av_landing_start(av_landing_t* landing, AVFormatContext* ic, AVStream* st, int64_t target_us);

// True when the picture, the next one after the previous call, lies before the target.
bool av_landing_before(av_landing_t* landing, const AVFrame* picture);

// A YUV 4:2:0 picture as a new packed RGB24 buffer of width x height x 3 bytes, rows top to bottom,
// that the caller frees with free(); null on failure.
uint8_t* yuv2bmp(const av_picture_t* origin_pic, int width, int height);

// A YUV 4:2:0 picture as a new buffer holding a complete 24-bit BMP file (bmpfile.h) of
// bmp_file_size(width, height) bytes, that the caller frees with free(); null on failure.
uint8_t* yuv2bmpfile(const av_picture_t* origin_pic, int width, int height);

// Decodes pictures 0 to n_frame of the file's first video stream and returns the last one as a new
// packed RGB24 buffer (free()) with its size, an interlaced one whole (av_still_from_fields).
// 0; -1 when a picture could not be decoded;
// -2 when the file could not be opened (or has no decodable video stream).
int video2bitmap(const char* s_file, int n_frame, uint8_t** s_bmpdata, int* n_bmpwidth, int* n_bmpheight);

// As video2bitmap, with the picture as a BMP file buffer (free()) and its size in bytes.
int video2bitmapfile(const char* s_file, int n_frame, uint8_t** s_bmpdata, int* n_bmpwidth, int* n_bmpheight,
                     int* n_buf_size);

// True when the opened container states no length of its own: its duration is unknown (a raw
// video stream such as H.264, MPEG-4 part 2 or MPEG video) or only guessed from the bit rate (but
// for DV, whose constant rate gives it exactly), so the duration it gives is an estimate.
bool av_container_length_is_guessed(const AVFormatContext* ic);
// av_container_length_is_guessed of the handle's file, as av_get_video_info gives its duration;
// false for a null handle.
bool av_length_is_guessed(const av_decoder_t* p_av);

// The length of the file's first video stream in microseconds, counted from its packets: from the
// earliest picture's time to the end of the last (a packet without a time follows the one before
// it, one picture without a duration lasts one picture at the stream's rate). The packets are read
// from the file's start on a handle of its own and not decoded. 0 when the file cannot be opened,
// has no video or none of its packets could be read, or when interrupted (given) returns nonzero
// for opaque, as it is asked before each packet.
uint64_t av_counted_duration(const char* s_file, int (*interrupted)(void*) = nullptr, void* opaque = nullptr);

// True when every video stream of the file is a picture that FFmpeg draws from text (its text-art
// readers: ANSI and plain text, binary text, XBin, iCEDraw), as a readme or a .nfo opens; false
// without video or for a null handle.
bool av_video_is_text(const av_decoder_t* p_av);

// Opens (av_open_input) and probes the file without keeping it: clears p_info and fills its stream lists and
// first video size (not duration, file size or tentative duration); stores the duration in microseconds,
// truncated to 32 bits (0 when unknown). 0 with at least one video stream, 1 without, or the media
// library's negative error code when the file cannot be opened or probed.
int av_dectet_video_info(const char* s_file, av_info_t* p_info, uint32_t* duration);

// The duration estimate for a container without one: file_size x 1,000,000 / (width x height)
// microseconds; 0 unless both sizes are above 0.
uint64_t av_tentative_duration(uint64_t file_size, int32_t width, int32_t height);

// The first video stream's picture as it is shown: the stored size with its pixel shape applied to
// the width (1:1 when v_sar_num or v_sar_den is not above 0), then turned upright, so width and
// height swap for a rotation of 90 or 270 degrees. In square pixels; 0 x 0 without video.
void av_display_size(const av_info_t* p_info, double* width, double* height);

// The stream's display matrix as a clockwise turn of 0, 90, 180 or 270 degrees (the nearest): how
// far the stored picture is turned to be shown upright.
int32_t av_stream_rotation(const AVStream* st);

// Copies a width x height picture of pixel_bytes a pixel turned clockwise by the degrees (0, 90,
// 180 or 270); the copy is height x width for 90 and 270.
void av_turn_pixels(const uint8_t* src, int src_stride, int width, int height, int pixel_bytes, uint8_t* dst,
                    int dst_stride, int degrees);

// Allocates the planes of a width x height picture of the given format; 0, or -1 on failure.
int av_picture_alloc(av_picture_t* pic, AVPixelFormat pix_fmt, int width, int height);

// Frees planes allocated by av_picture_alloc and clears the description. Null is allowed.
void av_picture_free(av_picture_t* pic);
