// The preview player: plays one media file at a time into an off-screen BGR24 picture and its
// sound on the sound output. One player per process; every avp_ function acts on it.
//
// Threads: the host calls avp_init, avp_open and avp_run on its preview thread; any other thread
// may then pause, seek, read position and length, lock the picture and capture; avp_stop and
// avp_deinit come from a thread other than the loop's, never between avp_lock and avp_unlock.
//
// Times are double seconds counted from the start of the file (a file whose first timestamp is
// not 0, such as MPEG-PS or broadcast TS, still begins at 0.0).
#pragma once

#include <cstdint>

struct SDL_Surface;

// Starts the media layer (audio, timers, events; no video) and makes the off-screen picture of
// width x height pixels: 3 bytes per pixel in the order blue, green, red, rows (width x 3 rounded
// up to a multiple of 4) bytes apart, top row first, all black.
// Result: the picture, or null when the media layer cannot start ("Could not initialize SDL - %s\n"
// on standard error) or the picture cannot be made ("CreateRGBSurface failed: %s").
SDL_Surface* avp_init(int width, int height);

// Makes the player for path and starts its read thread, which opens the file afterwards.
// length_us: the file's length in microseconds when the host knows it already (a title's counted
// length); a file whose container states none takes it instead of having its pictures counted
// again. 0: the player counts them itself.
// Result: 1 started (also for a file that then proves unplayable: the loop just ends); 0 without a
// picture from avp_init, while another player exists, or when the player cannot be made.
int avp_open(const char* path, int64_t length_us = 0);

// Runs the player's event loop on the calling thread until avp_stop, until the file proves
// unplayable, or on the media layer's quit request; after every refresh, callback(arg) on this
// thread when both are non-null (the picture then holds that refresh's picture).
// Result: always 1; at once without a player.
int avp_run(void (*callback)(void*), void* arg);

// Ends the loop, waits for it to return, then tears the player down. Result: always 1.
int avp_stop();

// Frees the off-screen picture and shuts the media layer down. Result: always 1.
int avp_deinit();

// Pauses a playing file or resumes a paused one. Result: always 1; nothing without a player.
int avp_toggle_pause();

// The player's master clock in seconds from the start of the file; 0.0 without a player.
double avp_get_cur_pos();

// The time of the picture in the off-screen picture, in seconds from the start of the file as
// avp_get_cur_pos counts them; avp_get_cur_pos() while the player has drawn no picture (a file
// without video, or none decoded yet). Called while holding avp_lock, it is the time of the
// picture that is there. The clock may stand elsewhere: a paused seek's sound lands apart from
// its picture, and past the end of a shorter sound track the clock stands at the sound's end.
double avp_get_shown_pos();

// Asks for a seek to pos seconds from the start of the file; an earlier request that still waits
// to be served takes this target instead; nothing without a player.
void avp_set_cur_pos(double pos);

// Where the player is going: the target of the last seek while it is under way (asked for, and
// its picture not shown yet; for a file without video, its sound not reached yet), else
// avp_get_shown_pos(). A step goes from here, so that steps asked one after the other each move
// on, however far the clock and the picture are behind. 0.0 without a player.
double avp_get_target_pos();

// The file's duration in whole seconds (truncated); 0.0 without a player, while the file is not
// open, or when the file has no known duration.
double avp_get_length();

// Takes the picture lock: the player does not draw until avp_unlock. Result: the first pixel of
// the off-screen picture, or null (without locking) when there is no picture. A second call on
// the thread that holds it gives the picture again (one avp_unlock releases it).
unsigned char* avp_lock();

// Releases the picture lock that this thread took with avp_lock; nothing when it holds none
// (no picture, or the lock is another thread's).
void avp_unlock();

// Writes the last decoded picture, at its decoded size, as a 24-bit BMP file (mode 0600, an
// existing file is replaced). Result: 1 written; 0 no picture decoded yet in this process; -1 null
// path; -2 path of 3 characters or fewer; -3 the file cannot be created; -4 writing it failed
// (the partial file is removed).
int avp_capture(const char* path);

// Stores the sound switch; the sound plays at full volume in any case.
void avp_volumon(int on);
