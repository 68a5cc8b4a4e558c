// Stand-in until the clip thumbnails land: no thumbnails are made.
#include "sources/media/aviplay/list.h"

void aviplay_thumbnails(const char*) {}
