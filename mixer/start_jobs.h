#pragma once
// The pure work of the mixer's start-up (fitting the fader maps and the
// motion-blur mask to the frame, the maps' thumbs) on a helper: the engine
// thread goes on with its start-up and joins the helper before the first
// frame. Everything else a load does (its log lines, byte counts, heap
// requests and the picture's record) stays on the calling thread, in its
// place.
//
// Off unless mixer_start_defer was called: then a job runs at once on the
// calling thread, and faders_init and mixer_init leave complete data.
#include <cstdint>
#include <functional>

struct picture;

// The next faders_init and mixer_init leave their jobs running on the helper
// until mixer_start_wait.
void mixer_start_defer();
// Runs the jobs not yet started, joins the helper and ends the deferral.
// Nothing may read a deferred picture's pixels before this returns.
void mixer_start_wait();

// With the deferral on, queues a job that reads or writes only memory
// nothing else touches before mixer_start_wait; jobs run in the order given.
// Without it, runs the job now.
void mixer_start_job(std::function<void()> job);
// Starts the helper on the jobs queued so far.
void mixer_start_flush();

// load_picture as the calling thread sees it: the same log lines, byte
// count, heap requests, result and picture record. With the deferral on,
// the resample to want_w x want_h becomes a job: the pixels are there after
// mixer_start_wait. A JPEG stays whole on this thread: load_picture may
// decode it reduced, and the pixels then differ.
int32_t mixer_load_picture(const char* name, picture* pic, int32_t want_w, int32_t want_h);
