// AVI reading through FFmpeg. The file is opened here with fs_open and handed
// to libavformat as a custom I/O context with the AVI demuxer forced, so no
// name ever reaches a protocol (network, concat, pipe) or a format probe.
// Frames are decoded on one thread; a repeated index returns the cached
// frame, the next index decodes on, any other seeks to the key frame at or
// before it and decodes forward. Frame n is the n-th picture the decoder
// gives out from the start of the stream.
//
// The libraries are opened with the first clip, not with the program: most
// runs and every test process that plays no clip would otherwise map and
// relocate FFmpeg and the ninety libraries it depends on at each start.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "plat/avi_reader.h"
#include "plat/fs.h"

namespace {

// The FFmpeg calls used here, looked up once in the libraries the headers
// belong to.
#define LV_FF_CALLS(X)                                                                                          \
  X(av_log_set_level) X(av_malloc) X(av_free) X(av_freep) X(av_find_input_format) X(avio_alloc_context)        \
  X(avio_context_free) X(avformat_alloc_context) X(avformat_open_input) X(avformat_close_input)                \
  X(avformat_index_get_entries_count) X(avformat_index_get_entry) X(av_read_frame) X(av_seek_frame)            \
  X(avcodec_find_decoder) X(avcodec_alloc_context3) X(avcodec_free_context) X(avcodec_parameters_to_context)   \
  X(avcodec_open2) X(avcodec_send_packet) X(avcodec_receive_frame) X(avcodec_flush_buffers) X(av_packet_alloc) \
  X(av_packet_free) X(av_packet_unref) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref)                    \
  X(sws_getCachedContext) X(sws_scale) X(sws_freeContext)

struct ff_calls {
#define LV_FF_MEMBER(f) decltype(&::f) f = nullptr;
  LV_FF_CALLS(LV_FF_MEMBER)
#undef LV_FF_MEMBER
};

ff_calls ff;
std::once_flag ff_once;
bool ff_loaded = false;

// Opens the libraries of the major versions built against; false when one
// of them or one of the calls is missing (every clip then fails to open).
bool ff_load() {
  std::call_once(ff_once, [] {
    const char* const names[] = {
        "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
        "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    };
    void* libs[std::size(names)];
    for (size_t i = 0; i < std::size(names); i++) {
      libs[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
      if (!libs[i]) return;
    }
    auto find = [&](const char* name) -> void* {
      for (void* lib : libs)
        if (void* sym = dlsym(lib, name)) return sym;
      return nullptr;
    };
#define LV_FF_FIND(f)                                \
  ff.f = reinterpret_cast<decltype(ff.f)>(find(#f)); \
  if (!ff.f) return;
    LV_FF_CALLS(LV_FF_FIND)
#undef LV_FF_FIND
    ff_loaded = true;
  });
  return ff_loaded;
}

constexpr int IO_BUFFER = 32768;

struct ff_clip {
  int fd = -1;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* pic = nullptr;
  int stream = -1;
  avi_stream_info info{};
  int32_t next = 0;     // index of the next picture the decoder gives out
  int32_t cached = -1;  // index held in bitmap
  bool drained = false; // end of stream sent to the decoder
  std::vector<uint8_t> bitmap;
};

int io_read(void* opaque, uint8_t* buf, int size) {
  const int64_t n = fs_read(static_cast<ff_clip*>(opaque)->fd, buf, size);
  if (n < 0) return AVERROR(EIO);
  return n == 0 ? AVERROR_EOF : int(n);
}

int64_t io_seek(void* opaque, int64_t offset, int whence) {
  const int fd = static_cast<ff_clip*>(opaque)->fd;
  if (whence & AVSEEK_SIZE) return fs_length(fd);
  return fs_seek(fd, offset, whence & ~AVSEEK_FORCE);
}

void ff_free(ff_clip* c) {
  ff.sws_freeContext(c->sws);
  ff.av_frame_free(&c->pic);
  ff.av_packet_free(&c->pkt);
  ff.avcodec_free_context(&c->dec);
  ff.avformat_close_input(&c->fmt);
  if (c->io) {
    ff.av_freep(&c->io->buffer);
    ff.avio_context_free(&c->io);
  }
  if (c->fd >= 0) fs_close(c->fd);
  delete c;
}

int fail(ff_clip* c, int step, int err, int* code) {
  ff_free(c);
  *code = err < 0 ? err : -1;
  return step;
}

int ff_open(const char* path, void** handle, avi_stream_info* info, int* code) {
  *handle = nullptr;
  if (!ff_load()) {
    *code = -1;
    return AVI_STEP_FILE;
  }
  ff.av_log_set_level(AV_LOG_QUIET);
  auto* c = new ff_clip;
  c->fd = fs_open(path ? path : "", FS_READ);
  if (c->fd < 0) return fail(c, AVI_STEP_FILE, AVERROR(ENOENT), code);
  auto* buffer = static_cast<uint8_t*>(ff.av_malloc(IO_BUFFER));
  c->io = buffer ? ff.avio_alloc_context(buffer, IO_BUFFER, 0, c, io_read, nullptr, io_seek) : nullptr;
  if (!c->io) {
    ff.av_free(buffer);
    return fail(c, AVI_STEP_FILE, AVERROR(ENOMEM), code);
  }
  c->fmt = ff.avformat_alloc_context();
  if (!c->fmt) return fail(c, AVI_STEP_FILE, AVERROR(ENOMEM), code);
  c->fmt->pb = c->io;
  c->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  int err = ff.avformat_open_input(&c->fmt, nullptr, ff.av_find_input_format("avi"), nullptr);
  if (err < 0) return fail(c, AVI_STEP_FILE, err, code);  // the context is freed on failure

  for (unsigned i = 0; i < c->fmt->nb_streams; i++) {
    if (c->fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      c->stream = int(i);
      break;
    }
  }
  if (c->stream < 0) return fail(c, AVI_STEP_STREAM, AVERROR_STREAM_NOT_FOUND, code);

  AVStream* st = c->fmt->streams[c->stream];
  const AVCodecParameters* par = st->codecpar;
  c->info.rate = uint32_t(st->time_base.den);
  c->info.scale = uint32_t(st->time_base.num);
  c->info.handler = par->codec_tag;
  c->info.start = 0;
  int64_t length = st->nb_frames > 0 ? st->nb_frames : ff.avformat_index_get_entries_count(st);
  c->info.length = length > INT32_MAX ? INT32_MAX : int32_t(length);
  c->info.width = par->width;
  c->info.height = par->height;
  if (par->width < 1 || par->height < 1 || int64_t(par->width) * par->height > (int64_t(1) << 28))
    return fail(c, AVI_STEP_INFO, AVERROR_INVALIDDATA, code);

  const AVCodec* codec = ff.avcodec_find_decoder(par->codec_id);
  if (!codec) return fail(c, AVI_STEP_DECODER, -1, code);
  c->dec = ff.avcodec_alloc_context3(codec);
  if (!c->dec || ff.avcodec_parameters_to_context(c->dec, par) < 0) return fail(c, AVI_STEP_DECODER, -1, code);
  c->dec->thread_count = 1;
  if (ff.avcodec_open2(c->dec, codec, nullptr) < 0) return fail(c, AVI_STEP_DECODER, -1, code);
  c->pkt = ff.av_packet_alloc();
  c->pic = ff.av_frame_alloc();
  if (!c->pkt || !c->pic) return fail(c, AVI_STEP_DECODER, -1, code);
  c->bitmap.assign(AVI_BITMAP_HEADER + size_t(c->info.width) * c->info.height * 4, 0);
  *info = c->info;
  *handle = c;
  return AVI_OK;
}

// The next picture out of the decoder into c->pic; false at the end or on an error.
bool decode_next(ff_clip* c) {
  for (;;) {
    const int r = ff.avcodec_receive_frame(c->dec, c->pic);
    if (r == 0) return true;
    if (r != AVERROR(EAGAIN) || c->drained) return false;
    int err;
    do {
      err = ff.av_read_frame(c->fmt, c->pkt);
      if (err >= 0 && c->pkt->stream_index != c->stream) ff.av_packet_unref(c->pkt);
      else break;
    } while (true);
    if (err < 0) {
      c->drained = true;
      if (ff.avcodec_send_packet(c->dec, nullptr) < 0) return false;
      continue;
    }
    err = ff.avcodec_send_packet(c->dec, c->pkt);
    ff.av_packet_unref(c->pkt);
    if (err < 0 && err != AVERROR(EAGAIN)) return false;
  }
}

// The frame number of the key frame at or before index (0 when the index
// lists none).
int64_t key_before(ff_clip* c, int32_t index) {
  AVStream* st = c->fmt->streams[c->stream];
  int64_t ts = 0;
  const int entries = ff.avformat_index_get_entries_count(st);
  for (int i = 0; i < entries; i++) {
    const AVIndexEntry* e = ff.avformat_index_get_entry(st, i);
    if (e->timestamp > index) break;
    if (e->flags & AVINDEX_KEYFRAME) ts = e->timestamp;
  }
  return ts;
}

// Moves the decoder to the key frame ts.
bool seek_to(ff_clip* c, int64_t ts) {
  if (ff.av_seek_frame(c->fmt, c->stream, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
  ff.avcodec_flush_buffers(c->dec);
  c->drained = false;
  c->next = int32_t(ts);
  return true;
}

bool convert(ff_clip* c) {
  const AVFrame* f = c->pic;
  const int w = c->info.width, h = c->info.height;
  if (f->width != w || f->height != h || f->format < 0) return false;
  c->sws = ff.sws_getCachedContext(c->sws, w, h, AVPixelFormat(f->format), w, h, AV_PIX_FMT_BGR0, SWS_POINT,
                                   nullptr, nullptr, nullptr);
  if (!c->sws) return false;
  uint8_t* pixels = c->bitmap.data() + AVI_BITMAP_HEADER;
  // Bottom-up: start at the last row and step backwards.
  uint8_t* dst[4] = {pixels + size_t(h - 1) * w * 4, nullptr, nullptr, nullptr};
  int stride[4] = {-w * 4, 0, 0, 0};
  if (ff.sws_scale(c->sws, f->data, f->linesize, 0, h, dst, stride) != h) return false;
  // The scaler fills the fourth byte with 255; a 32-bit mask clears it.
  const size_t count = size_t(w) * h;
  for (size_t i = 0; i < count; i++) {
    uint32_t px;
    std::memcpy(&px, pixels + i * 4, 4);
    px &= 0x00FFFFFFu;
    std::memcpy(pixels + i * 4, &px, 4);
  }
  uint8_t* hd = c->bitmap.data();
  std::memset(hd, 0, AVI_BITMAP_HEADER);
  const uint32_t fields[3] = {uint32_t(AVI_BITMAP_HEADER), uint32_t(w), uint32_t(h)};
  std::memcpy(hd, fields, sizeof fields);
  const uint16_t planes_bits[2] = {1, 32};
  std::memcpy(hd + 12, planes_bits, sizeof planes_bits);
  return true;
}

const uint8_t* ff_frame(void* handle, int32_t index) {
  auto* c = static_cast<ff_clip*>(handle);
  if (!c || index < 0 || index >= c->info.length) return nullptr;
  if (index == c->cached) return c->bitmap.data();
  c->cached = -1;
  if (index < c->next || key_before(c, index) > c->next) {
    if (!seek_to(c, key_before(c, index))) {
      c->next = INT32_MAX;  // unknown position: the next request seeks
      return nullptr;
    }
  }
  while (c->next <= index) {
    if (!decode_next(c)) {
      c->next = INT32_MAX;
      return nullptr;
    }
    if (c->next++ == index) break;
    ff.av_frame_unref(c->pic);
  }
  const bool ok = convert(c);
  if (!ok) c->next = INT32_MAX;
  ff.av_frame_unref(c->pic);
  if (!ok) return nullptr;
  c->cached = index;
  return c->bitmap.data();
}

void ff_close(void* handle) {
  if (handle) ff_free(static_cast<ff_clip*>(handle));
}

}  // namespace

const avi_backend avi_ffmpeg = {"ffmpeg", ff_open, ff_frame, ff_close};
const avi_backend* avi_api = &avi_ffmpeg;
