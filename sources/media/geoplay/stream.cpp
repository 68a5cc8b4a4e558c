// Reading the geoplay vector-video stream and indexing its frames.
#include "sources/media/geoplay/geoplay.h"

// Walks a video's bytes record by record: the classifier finds the kind from the leading 0xFF
// bytes and the room left, the length function gives the step to the next record, and the indexer
// stores one entry per frame end.
vecvid_record vecvid_classify(const uint8_t* d, int64_t left) {
  if (left < 2) return VECVID_CUT;
  if (d[0] != 0xFF || d[1] != 0xFF) return VECVID_POINT;
  if (left < 7) return VECVID_CUT;
  bool end = true;
  for (int k = 2; k < 7; ++k) end = end && d[k] == 0xFF;
  if (!end) return left < 10 ? VECVID_CUT : VECVID_STROKE;
  // The size bytes d[7] and d[8] are read only once 9 bytes are known to be there.
  if (left < 9 || left < vecvid_length(VECVID_END, d)) return VECVID_CUT;
  return VECVID_END;
}

int32_t vecvid_length(vecvid_record kind, const uint8_t* d) {
  switch (kind) {
    case VECVID_POINT: return 2;
    case VECVID_STROKE: return 10;
    case VECVID_END: return 9 + int32_t(d[7]) * d[8] * 3;
    default: return 0;
  }
}

void vecvid_index_frames(geoplay_video* v) {
  v->frame_count = 0;
  int32_t pos = 0, start = 0, length = 0;
  // A cut record ends the scan: the frame it belongs to has no end.
  while (pos < v->size && v->frame_count < GEOPLAY_MAX_FRAMES) {
    const uint8_t* d = v->data + pos;
    const vecvid_record kind = vecvid_classify(d, v->size - pos);
    if (kind == VECVID_CUT) break;
    const int32_t n = vecvid_length(kind, d);
    if (kind == VECVID_END) {
      v->frames[v->frame_count++] = {start, pos + 9, length};
      // With a = 2 and b = 3 the frame end takes 9 + 18 = 27 bytes.
      start = pos + n, length = 0;
    } else {
      length += n;
    }
    pos += n;
  }
}
