#pragma once
// Window-title sink. The log shows its spinner in the output window's title
// while the engine starts and stops; the display layer installs the sink once
// its window exists. Until then titles go nowhere.
using title_sink_fn = void (*)(const char* title);

void title_set_sink(title_sink_fn sink);  // nullptr removes it
void title_set(const char* title);
