// Capture on Video4Linux2: the k-th /dev/video node (in numeric order) that
// captures video by streaming is device k. Frames come through ten mapped
// buffers; a thread of the backend's own waits on the device and a stop
// event, hands each frame over and queues its buffer again.
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plat/capture.h"

namespace {

constexpr int BUFFERS = 10;

struct mapped {
  void* start = MAP_FAILED;
  size_t length = 0;
};

struct v4l2_device {
  int fd = -1;
  int stop = -1;
  v4l2_format fmt{};
  capture_format format{};
  mapped buffers[BUFFERS];
  int count = 0;
  int streaming = 0;
  capture_frame_fn fn = nullptr;
  std::vector<uint8_t> tight;  // the frame repacked for the handler
  std::thread thread;
};
v4l2_device dev;

int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ioctl(fd, request, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

// The /dev/video node numbers, ascending.
std::vector<int> video_nodes() {
  std::vector<int> nodes;
  DIR* d = opendir("/dev");
  if (!d) return nodes;
  while (const dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, "video", 5) != 0) continue;
    char* end = nullptr;
    const long n = std::strtol(e->d_name + 5, &end, 10);
    if (end != e->d_name + 5 && *end == 0 && n >= 0 && n < 4096) nodes.push_back(int(n));
  }
  closedir(d);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

bool streams_video(int fd) {
  v4l2_capability cap{};
  if (xioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) return false;
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

void unmap() {
  for (mapped& m : dev.buffers) {
    if (m.start != MAP_FAILED) munmap(m.start, m.length);
    m = mapped{};
  }
  dev.count = 0;
}

int init() { return 0; }

int connect(int index) {
  int k = 0;
  for (int n : video_nodes()) {
    const std::string path = "/dev/video" + std::to_string(n);
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (!streams_video(fd)) {
      ::close(fd);
      continue;
    }
    if (k++ == index) {
      dev.fd = fd;
      return 0;
    }
    ::close(fd);
  }
  return -1;
}

// Buffers can only be asked for here: a format cannot be written while
// buffers exist, so the set-up proves the ten buffers and gives them back,
// and start takes them for good.
int request(int count) {
  v4l2_requestbuffers req{};
  req.count = uint32_t(count);
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (xioctl(dev.fd, VIDIOC_REQBUFS, &req) < 0) return -1;
  return int(req.count);
}

int setup() {
  if (dev.fd < 0) return -1;
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  parm.parm.capture.timeperframe.numerator = 1;
  parm.parm.capture.timeperframe.denominator = 25;
  xioctl(dev.fd, VIDIOC_S_PARM, &parm);  // a device with a fixed rate refuses: not an error
  if (request(BUFFERS) < 1) return -1;
  request(0);
  return 0;
}

int get_format(capture_format* f) {
  if (dev.fd < 0) return -1;
  dev.fmt = v4l2_format{};
  dev.fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(dev.fd, VIDIOC_G_FMT, &dev.fmt) < 0) return -1;
  const v4l2_pix_format& p = dev.fmt.fmt.pix;
  dev.format.width = int32_t(p.width);
  dev.format.height = int32_t(p.height);
  capture_classify(p.pixelformat, int32_t(p.width), int32_t(p.bytesperline), &dev.format);
  *f = dev.format;
  return 0;
}

int set_format() {
  if (dev.fd < 0 || xioctl(dev.fd, VIDIOC_S_FMT, &dev.fmt) < 0) return -1;
  // The driver may have adjusted the row stride; the size stays as read.
  return 0;
}

// Copies rows of row bytes from a stride of pitch, in reverse when asked.
void rows(uint8_t* dst, const uint8_t* src, int32_t n, size_t row, size_t pitch, bool reverse) {
  for (int32_t k = 0; k < n; ++k) std::memcpy(dst + size_t(reverse ? n - 1 - k : k) * row, src + k * pitch, row);
}

// The frame as the handler takes it: rows tight, RGB bottom-up.
void hand_over(const uint8_t* data, size_t used) {
  const capture_format& f = dev.format;
  const size_t pitch = dev.fmt.fmt.pix.bytesperline;
  const int32_t w = f.width, h = f.height;
  size_t row = 0;
  if (f.code == 0) row = size_t(w) * size_t(f.bits / 8);
  if (f.code == 1 || f.code == 3) row = size_t(w) * 2;
  if (f.code == 2) row = size_t(w);
  const size_t chroma_pitch = pitch / 2, chroma_row = size_t(w) / 2;
  const size_t need = f.code == 2 ? pitch * h + chroma_pitch * h : pitch * h;
  if (row == 0 || pitch < row || used < need || w <= 0 || h <= 0) {
    dev.fn(data, uint32_t(used));
    return;
  }
  if (f.code != 0 && pitch == row) {
    dev.fn(data, uint32_t(f.code == 2 ? row * h + chroma_row * h : row * h));
    return;
  }
  const size_t size = f.code == 2 ? row * h + chroma_row * h : row * h;
  dev.tight.resize(size);
  rows(dev.tight.data(), data, h, row, pitch, f.code == 0);
  if (f.code == 2) rows(dev.tight.data() + row * h, data + pitch * h, h, chroma_row, chroma_pitch, false);
  dev.fn(dev.tight.data(), uint32_t(size));
}

void stream() {
  pollfd p[2] = {{dev.fd, POLLIN, 0}, {dev.stop, POLLIN, 0}};
  for (;;) {
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) {
      if (p[0].revents & (POLLERR | POLLHUP)) return;
      continue;
    }
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (xioctl(dev.fd, VIDIOC_DQBUF, &b) < 0) continue;
    if (b.index < uint32_t(dev.count) && !(b.flags & V4L2_BUF_FLAG_ERROR))
      hand_over(static_cast<const uint8_t*>(dev.buffers[b.index].start),
                std::min<size_t>(b.bytesused, dev.buffers[b.index].length));
    xioctl(dev.fd, VIDIOC_QBUF, &b);
  }
}

int start(capture_frame_fn fn) {
  if (dev.fd < 0) return -1;
  const int n = request(BUFFERS);
  if (n < 1) return -1;
  dev.count = std::min(n, BUFFERS);
  for (int i = 0; i < dev.count; ++i) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = uint32_t(i);
    if (xioctl(dev.fd, VIDIOC_QUERYBUF, &b) < 0) return -1;
    dev.buffers[i].length = b.length;
    dev.buffers[i].start = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, dev.fd, b.m.offset);
    if (dev.buffers[i].start == MAP_FAILED || xioctl(dev.fd, VIDIOC_QBUF, &b) < 0) return -1;
  }
  dev.stop = eventfd(0, EFD_CLOEXEC);
  if (dev.stop < 0) return -1;
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(dev.fd, VIDIOC_STREAMON, &type) < 0) return -1;
  dev.streaming = 1;
  dev.fn = fn;
  dev.thread = std::thread(stream);
  return 0;
}

void close() {
  if (dev.thread.joinable()) {
    const uint64_t one = 1;
    if (write(dev.stop, &one, sizeof one) < 0) std::perror("capture stop");
    dev.thread.join();
  }
  if (dev.fd >= 0) {
    if (dev.streaming) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(dev.fd, VIDIOC_STREAMOFF, &type);
    }
    unmap();
    request(0);
    ::close(dev.fd);
  }
  if (dev.stop >= 0) ::close(dev.stop);
  dev.fd = -1;
  dev.stop = -1;
  dev.streaming = 0;
  dev.fn = nullptr;
  dev.tight = {};
}

}  // namespace

const capture_backend capture_v4l2 = {"v4l2", init, connect, setup, get_format, set_format, start, close};
