// The clipboard tool: one click copies the four decks' sources, states and
// effect settings and the mixer block; "paste" puts chosen parts back in the
// next frame tick.
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/decks/slots.h"
#include "gui/tools/tools.h"
#include "gui/widgets/panel_frame.h"
#include "mixer/mixer.h"

clipboard_store clipboard;
clipboard_state clipboard_template;
uint8_t clipboard_paste_pending;

namespace {

source_panel clipboard_panel;

constexpr clipboard_state clipboard_start = {0, {0, 1, 2, 3}, {0, 1, 2, 3}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}};

void clipboard_free() {
  for (int d = 0; d < 4; ++d) {
    std::free(clipboard.clip_state[d]);
    std::free(clipboard.clip_pfx[d]);
  }
  std::free(clipboard.clip_mixer);
  clipboard = clipboard_store{};
}

// The buffers of the first copy; 0 when one could not be had (no copy is
// then taken).
int clipboard_alloc() {
  const int32_t state_size = max_state_size > 0 ? max_state_size : 1;
  const int32_t pfx_size = fx_chain_size > 0 ? int32_t(fx_chain_size) : 1;
  for (int d = 0; d < 4; ++d) {
    if (!ALLOC_MEM(&clipboard.clip_pfx[d], pfx_size, 1)) return 0;
    if (!ALLOC_MEM(&clipboard.clip_state[d], state_size, 1)) return 0;
  }
  return ALLOC_MEM(&clipboard.clip_mixer, int32_t(sizeof(mixer_state)), 1);
}

// The state bytes of a deck's source: its row's size, never more than a
// slot block holds.
uint32_t source_state_bytes(int32_t row) {
  const uint32_t size = source_rows[row].state_size;
  const uint32_t block = max_state_size > 0 ? uint32_t(max_state_size) : 0;
  return size < block ? size : block;
}

void clipboard_copy() {
  if (!clipboard.clip_has_data && !clipboard_alloc()) {
    clipboard_free();
    return;
  }
  std::memcpy(clipboard.clip_mixer, &mixer, sizeof(mixer_state));
  for (int d = 0; d < 4; ++d) {
    const deck_slot& s = deck_slots[d];
    clipboard.clip_source[d] = s.source;
    if (s.source != -1 && s.state) std::memcpy(clipboard.clip_state[d], s.state, source_state_bytes(s.source));
  }
  for (int d = 0; d < 4; ++d)
    if (fx_chain[d]) std::memcpy(clipboard.clip_pfx[d], fx_chain[d], fx_chain_size);
  clipboard.clip_has_data = 1;
}

// The source and state of copied deck f into deck d. The module that held
// d leaves first (message 7), as with a deck copy, so whatever it holds per
// deck is given back; the pasted state then hears message 16.
void paste_source(int d, int f) {
  slot_clear(d);
  const int32_t row = clipboard.clip_source[f];
  deck_slot& s = deck_slots[d];
  if (row == -1 || !s.state) return;
  s.source = row;
  std::memcpy(s.state, clipboard.clip_state[f], source_state_bytes(row));
  source_call rec;
  slot_call(d, MSG_PASTED, &rec);
}

void paste_pfx(int d, int f) {
  if (!fx_chain[d]) return;
  std::memcpy(fx_chain[d], clipboard.clip_pfx[f], fx_chain_size);
  source_call rec;
  pfx_deck_call(d, MSG_PASTED, &rec);
}

// ---- panel ---------------------------------------------------------------------
clipboard_state& ct = clipboard_template;

wt_text_menu_of<2> copy_paste_menu{
    {2, clipboard_menu}, {{0, 0, "#09#~133~copy~134~", ""}, {10, 0, "#09#~133~paste~134~", ""}}};
wt_toggle_def mixer_toggle = panel_toggle(&ct.paste_mixer, "mixer~166~#05#~160~~161~", "mixer~166~#01#~162~~163~");
wt_label_def paste_label{"paste src"};

wt_cycle_of<4> from_cycle(uint8_t* field, const char* (&names)[4]) {
  return {{4, field, -1}, {{names[0], ""}, {names[1], ""}, {names[2], ""}, {names[3], ""}}};
}
const char* src_names[4] = {"#00#src1", "#00#src2", "#00#src3", "#00#src4"};
const char* pfx_names[4] = {"#00#pfx1", "#00#pfx2", "#00#pfx3", "#00#pfx4"};

// The four widgets of target deck d.
struct deck_choice {
  wt_cycle_of<4> src_from;
  wt_toggle_def paste_src;
  wt_cycle_of<4> pfx_from;
  wt_toggle_def paste_pfx;
};
deck_choice deck_choices[4] = {
    {from_cycle(&ct.src_from[0], src_names), panel_toggle(&ct.paste_src[0], "src1~166~#05#~160~~161~", "src1~166~#01#~162~~163~"),
     from_cycle(&ct.pfx_from[0], pfx_names), panel_toggle(&ct.paste_pfx[0], "pfx1~166~#05#~160~~161~", "pfx1~166~#01#~162~~163~")},
    {from_cycle(&ct.src_from[1], src_names), panel_toggle(&ct.paste_src[1], "src2~166~#05#~160~~161~", "src2~166~#01#~162~~163~"),
     from_cycle(&ct.pfx_from[1], pfx_names), panel_toggle(&ct.paste_pfx[1], "pfx2~166~#05#~160~~161~", "pfx2~166~#01#~162~~163~")},
    {from_cycle(&ct.src_from[2], src_names), panel_toggle(&ct.paste_src[2], "src3~166~#05#~160~~161~", "src3~166~#01#~162~~163~"),
     from_cycle(&ct.pfx_from[2], pfx_names), panel_toggle(&ct.paste_pfx[2], "pfx3~166~#05#~160~~161~", "pfx3~166~#01#~162~~163~")},
    {from_cycle(&ct.src_from[3], src_names), panel_toggle(&ct.paste_src[3], "src4~166~#05#~160~~161~", "src4~166~#01#~162~~163~"),
     from_cycle(&ct.pfx_from[3], pfx_names), panel_toggle(&ct.paste_pfx[3], "pfx4~166~#05#~160~~161~", "pfx4~166~#01#~162~~163~")},
};

#define DECK_ROWS(d, y)                                                                            \
  {wt_cycle, 1, y, &deck_choices[d].src_from}, {wt_toggle, 13, y, &deck_choices[d].paste_src},     \
      {wt_cycle, 1, y + 1, &deck_choices[d].pfx_from}, {wt_toggle, 13, y + 1, &deck_choices[d].paste_pfx}
const gui_placement clipboard_rows[] = {
    {wt_text_menu, 1, 1, &copy_paste_menu},
    {wt_toggle, 11, 3, &mixer_toggle},
    {wt_label, 1, 3, &paste_label},
    DECK_ROWS(0, 5),
    DECK_ROWS(1, 8),
    DECK_ROWS(2, 11),
    DECK_ROWS(3, 14),
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};
#undef DECK_ROWS

}  // namespace

void clipboard_menu(int32_t item) {
  if (item == 0) clipboard_copy();
  if (item == 1 && clipboard.clip_has_data) clipboard_paste_pending = 1;
}

void clipboard_frame() {
  if (!clipboard.clip_has_data) return;
  const clipboard_state& t = clipboard_template;
  if (t.paste_mixer) std::memcpy(&mixer, clipboard.clip_mixer, sizeof(mixer_state));
  for (int d = 0; d < 4; ++d) {
    // A choice outside the four copied decks names nothing.
    if (t.paste_src[d] && t.src_from[d] < 4) paste_source(d, t.src_from[d]);
    if (t.paste_pfx[d] && t.pfx_from[d] < 4) paste_pfx(d, t.pfx_from[d]);
  }
}

void src_clipboard(uint8_t msg, source_call* rec) {
  switch (msg) {
    case MSG_LOAD:
      clipboard_free();
      break;
    case MSG_ATTACH:
      clipboard_template = clipboard_start;
      break;
    case MSG_BUILD_GUI:
      panel_pair_build(rec, &clipboard_panel, "CLIPBOARD", clipboard_rows);
      break;
    default:
      break;
  }
  source_report(rec, &clipboard_template, sizeof(clipboard_state));
}

void clipboard_reset() {
  panel_release(&clipboard_panel);
  clipboard_free();
  clipboard_template = clipboard_state{};
  clipboard_paste_pending = 0;
}
