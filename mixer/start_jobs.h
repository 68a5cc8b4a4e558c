#pragma once
// The pure work of the mixer's start-up on helpers: decoding its pictures
// ahead of their loads, and fitting the fader maps and the motion-blur mask
// to the frame and sampling the maps' thumbs while the start-up goes on; the
// engine thread joins that helper before the first frame. Everything else a
// load does (its log lines, byte counts, heap requests and the picture's
// record) stays on the calling thread, in its place. The helpers run at the
// engine thread's own priority, since it waits for them.
//
// Off unless mixer_start_early or mixer_start_defer was called: then a
// picture is read and a job runs at once on the calling thread, and
// faders_init and mixer_init leave complete data.
#include <cstdint>
#include <functional>

struct picture;

// At the engine thread's start, well ahead of faders_init and mixer_init:
// a helper decodes the TGA pictures of the data pack they will load (the
// fader-map list's, the motion-blur mask, the test card's), and their
// loads take them (mixer_load_picture) instead of reading them. What the
// helper did not decode is loaded as before, with its messages. The rest
// is released at the end of mixer_init or by mixer_start_wait.
void mixer_start_early();
// The next faders_init and mixer_init leave their jobs running on the helper
// until mixer_start_wait.
void mixer_start_defer();
// Runs the jobs not yet started, joins the helpers, releases the early
// pictures nobody took and ends the deferral. Nothing may read a deferred
// picture's pixels before this returns.
void mixer_start_wait();
// Releases the early pictures nobody took (joining their helper first).
void mixer_start_early_end();

// With the deferral on, queues a job that reads or writes only memory
// nothing else touches before mixer_start_wait; jobs run in the order given.
// Without it, runs the job now.
void mixer_start_job(std::function<void()> job);
// Starts the helper on the jobs queued so far.
void mixer_start_flush();

// load_picture as the calling thread sees it: the same log lines, byte
// count, heap requests, result and picture record. The picture the early
// helper decoded under that name is taken instead of read; with the
// deferral on, the resample to want_w x want_h becomes a job: the pixels
// are there after mixer_start_wait.
int32_t mixer_load_picture(const char* name, picture* pic, int32_t want_w, int32_t want_h);
