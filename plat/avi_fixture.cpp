// Clip fixtures through FFmpeg's muxer and encoders; see avi_fixture.h.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <cstring>
#include <vector>

#include "plat/avi_fixture.h"

namespace {

// Makes small AVI clips with a frame number painted into each picture, reads such a number back
// from pixels, and times nothing itself but offers a plain decoding loop. The writer opens the
// container and hands it to the video or the audio path, which adds its one stream, then writes
// header, packets and trailer in that order. Painter and reader share BITS and the 16-pixel block
// width, so they change together. Numbers repeat from frame 4096, as 12 bits are drawn.
constexpr int BITS = 12;

// Y, U, V planes of frame n.
void fill_yuv(AVFrame* f, int n) {
  for (int y = 0; y < f->height; y++) {
    uint8_t* row = f->data[0] + y * f->linesize[0];
    for (int x = 0; x < f->width; x++) {
      const int b = x / 16;
      // For n = 5, blocks 0 and 2 get 235 and blocks 1 and 3 to 11 get 16; the rest of the picture
      // stays 128.
      row[x] = (y < 16 && b < BITS) ? ((n >> b) & 1 ? 235 : 16) : 128;
    }
  }
  // Chroma planes have half the rows in the 4:2:0 formats; 128 is neutral chroma, so the picture
  // stays grey.
  const int ch = f->format == AV_PIX_FMT_YUVJ420P || f->format == AV_PIX_FMT_YUV420P ? f->height / 2 : f->height;
  for (int p = 1; p < 3; p++)
    for (int y = 0; y < ch; y++) std::memset(f->data[p] + y * f->linesize[p], 128, size_t(f->linesize[p]));
}

bool write_video(AVFormatContext* oc, avi_fixture_codec codec, int width, int height, int frames, int gop) {
  const AVCodec* enc = avcodec_find_encoder(codec == AVI_FIXTURE_MJPEG ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_MPEG4);
  if (!enc) return false;
  AVStream* st = avformat_new_stream(oc, nullptr);
  AVCodecContext* cc = avcodec_alloc_context3(enc);
  AVFrame* f = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  // Failures fall through to the shared cleanup below, whose free functions accept null.
  bool ok = st && cc && f && pkt;
  if (ok) {
    cc->width = width;
    cc->height = height;
    cc->time_base = AVRational{1, 25};
    cc->framerate = AVRational{25, 1};
    cc->pix_fmt = codec == AVI_FIXTURE_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    cc->thread_count = 1;
    if (codec == AVI_FIXTURE_MPEG4) {
      cc->gop_size = gop;
      cc->max_b_frames = 2;
      cc->flags |= AV_CODEC_FLAG_CLOSED_GOP;
      cc->bit_rate = 400000;
    } else {
      cc->flags |= AV_CODEC_FLAG_QSCALE;
      cc->global_quality = FF_QP2LAMBDA * 3;
    }
    // Must be set before the encoder opens, because the codec headers are then produced as
    // extradata, which the stream parameters copy.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) cc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Closed groups (a key frame's number is its place in the stream) need
    // scene-change detection off.
    AVDictionary* opts = nullptr;
    if (codec == AVI_FIXTURE_MPEG4) av_dict_set(&opts, "sc_threshold", "1000000000", 0);
    ok = avcodec_open2(cc, enc, &opts) >= 0 && avcodec_parameters_from_context(st->codecpar, cc) >= 0;
    av_dict_free(&opts);
    st->time_base = cc->time_base;
  }
  if (ok) {
    f->format = cc->pix_fmt;
    f->width = width;
    f->height = height;
    ok = av_frame_get_buffer(f, 0) >= 0 && avformat_write_header(oc, nullptr) >= 0;
  }
  // One pass more than there are frames: the last sends null, which drains packets the encoder
  // held back for B-frames.
  for (int n = 0; ok && n <= frames; n++) {
    int r;
    if (n < frames) {
      // The encoder may still hold a reference to the previous picture, so the buffer is copied if
      // shared before being repainted.
      ok = av_frame_make_writable(f) >= 0;
      fill_yuv(f, n);
      f->pts = n;
      r = avcodec_send_frame(cc, f);
    } else {
      r = avcodec_send_frame(cc, nullptr);
    }
    ok = ok && r >= 0;
    while (ok && avcodec_receive_packet(cc, pkt) == 0) {
      // Writing the header may have replaced the stream's time base, so timestamps are converted
      // from the encoder's.
      av_packet_rescale_ts(pkt, cc->time_base, st->time_base);
      pkt->stream_index = st->index;
      ok = av_interleaved_write_frame(oc, pkt) >= 0;
    }
  }
  ok = ok && av_write_trailer(oc) >= 0;
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&cc);
  return ok;
}

bool write_audio(AVFormatContext* oc) {
  AVStream* st = avformat_new_stream(oc, nullptr);
  if (!st) return false;
  st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
  st->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
  st->codecpar->sample_rate = 8000;
  av_channel_layout_default(&st->codecpar->ch_layout, 1);
  st->codecpar->bits_per_coded_sample = 16;
  st->codecpar->block_align = 2;
  st->time_base = AVRational{1, 8000};
  if (avformat_write_header(oc, nullptr) < 0) return false;
  AVPacket* pkt = av_packet_alloc();
  // 1600 bytes are 800 two-byte samples, a tenth of a second of silence at 8000 Hz.
  bool ok = pkt && av_new_packet(pkt, 1600) >= 0;
  if (ok) {
    std::memset(pkt->data, 0, 1600);
    pkt->pts = pkt->dts = 0;
    pkt->stream_index = st->index;
    ok = av_interleaved_write_frame(oc, pkt) >= 0;
  }
  av_packet_free(&pkt);
  // The trailer is attempted even after a failed packet, and that failure still decides the
  // result.
  return av_write_trailer(oc) >= 0 && ok;
}

}  // namespace

int avi_fixture_write(const char* path, avi_fixture_codec codec, int width, int height, int frames, int gop) {
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, "avi", path) < 0) return 0;
  bool ok = avio_open(&oc->pb, path, AVIO_FLAG_WRITE) >= 0;
  if (ok) ok = codec == AVI_FIXTURE_AUDIO_ONLY ? write_audio(oc) : write_video(oc, codec, width, height, frames, gop);
  avio_closep(&oc->pb);
  avformat_free_context(oc);
  return ok ? 1 : 0;
}

int avi_fixture_number(const uint8_t* pixels, int width, int height) {
  // Twelve blocks need 192 pixels across and one block of 16 rows.
  if (height < 16 || width < 16 * BITS) return -1;
  int n = 0;
  // For height 48 this is row 39 from the bottom, which is row 8 from the top.
  const int row = height - 1 - 8;  // the middle of the top blocks, bottom-up
  for (int b = 0; b < BITS; b++) {
    // Samples the green byte at the block's centre, away from edges blurred by compression. Values
    // 56 to 200 are rejected, so plain mid-grey gives -1.
    const uint8_t g = pixels[(size_t(row) * width + b * 16 + 8) * 4 + 1];
    if (g > 200) n |= 1 << b;
    else if (g > 55) return -1;
  }
  return n;
}

int avi_fixture_decode_all(const char* path) {
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* fc = nullptr;
  if (avformat_open_input(&fc, path, av_find_input_format("avi"), nullptr) < 0) return -1;
  const int si = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec = si >= 0 ? avcodec_find_decoder(fc->streams[si]->codecpar->codec_id) : nullptr;
  AVCodecContext* dc = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  SwsContext* sws = nullptr;
  std::vector<uint8_t> out;
  // Stays -1 until the decoder is open; a clip that then yields no frames returns 0.
  int done = -1;
  if (dc && pkt && f && avcodec_parameters_to_context(dc, fc->streams[si]->codecpar) >= 0) {
    dc->thread_count = 1;
    if (avcodec_open2(dc, codec, nullptr) >= 0) {
      done = 0;
      bool eof = false;
      while (done >= 0) {
        const int r = avcodec_receive_frame(dc, f);
        if (r == 0) {
          sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                     AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
          out.resize(size_t(f->width) * f->height * 4);
          // Starts at the last row and steps backwards, turning the top-down picture bottom-up. At
          // 192 x 16 the start is byte 11520 and the stride -768.
          uint8_t* dst[4] = {out.data() + size_t(f->height - 1) * f->width * 4, nullptr, nullptr, nullptr};
          int stride[4] = {-f->width * 4, 0, 0, 0};
          if (sws) sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
          av_frame_unref(f);
          done++;
          continue;
        }
        // Only a request for more input continues the loop; the drained decoder's end or an error
        // stops it and keeps the count.
        if (r != AVERROR(EAGAIN) || eof) break;
        if (av_read_frame(fc, pkt) < 0) {
          eof = true;
          // A null packet makes the decoder release its delayed frames.
          avcodec_send_packet(dc, nullptr);
          continue;
        }
        if (pkt->stream_index == si) avcodec_send_packet(dc, pkt);
        av_packet_unref(pkt);
      }
    }
  }
  sws_freeContext(sws);
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&dc);
  avformat_close_input(&fc);
  return done;
}
