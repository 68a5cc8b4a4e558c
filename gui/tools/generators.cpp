// The generators tool: a panel of the inversion and negation switches of
// the mixer's five generators and of the six generators of the effect deck
// the GUI edits, with the common output level. It does no work of its own.
#include <cstdio>

#include "gui/core/state.h"
#include "gui/tools/tools.h"
#include "gui/widgets/panel_frame.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"

namespace {

struct generators_module {
  uint8_t templ;  // read by nothing
  char title[32];
  source_panel panel;
};
generators_module generators;

const char* const INV_OFF = "#03#inv~166~#05#~160~~161~";
const char* const INV_ON = "#03#inv~166~#01#~162~~163~";
const char* const NEG_OFF = "#03#neg~166~#05#~160~~161~";
const char* const NEG_ON = "#03#neg~166~#01#~162~~163~";

wt_bar_def level_bar = panel_bar("lvl", 2051, 0, 127, &mixer.generators_master_level);
wt_label_def mixer_label{"MIXER generators"};
wt_label_def mixer_columns{"CF~1~    CF~2~    CF~3~    GEN    MOUSE"};
wt_text_line_def title_line{{}, generators_title_text, 0, nullptr, "", 24};
wt_label_def pfx_columns{"GEN~1~   GEN~2~   GEN~3~   GEN~4~   GEN~5~   GEN~6~"};

struct gen_switches {
  wt_toggle_def inv, neg;
};
gen_switches gen_pair(param_gen& g) { return {panel_toggle(&g.inv, INV_OFF, INV_ON), panel_toggle(&g.neg, NEG_OFF, NEG_ON)}; }

// The mixer's columns: faders 1..3, then the global generator ("GEN"), then
// the mouse generator ("MOUSE").
gen_switches mixer_gens[5] = {gen_pair(mixer.cross_fade_gen), gen_pair(mixer.cross_fade2_gen),
                              gen_pair(mixer.cross_fade3_gen), gen_pair(mixer.global_gen), gen_pair(mixer.mouse_gen)};
// The effect deck's generators in the GUI's work copy, which the GUI loads
// from its effect deck before every pass.
gen_switches pfx_gens[PFX_GENS] = {gen_pair(pfx.pfx_template.gen[0]), gen_pair(pfx.pfx_template.gen[1]),
                                   gen_pair(pfx.pfx_template.gen[2]), gen_pair(pfx.pfx_template.gen[3]),
                                   gen_pair(pfx.pfx_template.gen[4]), gen_pair(pfx.pfx_template.gen[5])};

#define MIXER_COLUMN(k) {wt_toggle, 1 + 7 * (k), 5, &mixer_gens[k].inv}, {wt_toggle, 1 + 7 * (k), 7, &mixer_gens[k].neg}
#define PFX_ROW(field, y)                                                                                   \
  {wt_toggle, 1, y, &pfx_gens[0].field}, {wt_toggle, 8, y, &pfx_gens[1].field},                             \
      {wt_toggle, 15, y, &pfx_gens[2].field}, {wt_toggle, 22, y, &pfx_gens[3].field},                       \
      {wt_toggle, 29, y, &pfx_gens[4].field}, {wt_toggle, 36, y, &pfx_gens[5].field}
const gui_placement generators_rows[] = {
    {wt_bar, 38, 1, &level_bar},
    {wt_label, 1, 1, &mixer_label},
    {wt_label, 1, 3, &mixer_columns},
    MIXER_COLUMN(0),
    MIXER_COLUMN(1),
    MIXER_COLUMN(2),
    MIXER_COLUMN(3),
    MIXER_COLUMN(4),
    {wt_text_line, 1, 10, &title_line},
    {wt_label, 1, 12, &pfx_columns},
    PFX_ROW(inv, 14),
    PFX_ROW(neg, 16),
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};
#undef MIXER_COLUMN
#undef PFX_ROW

}  // namespace

const char* generators_title_text(uintptr_t, uint8_t*) {
  std::snprintf(generators.title, sizeof generators.title, "POSTEFFECTS %c generators", char('1' + gui_fx_deck));
  return generators.title;
}

void src_generators(uint8_t msg, source_call* rec) {
  if (msg == MSG_BUILD_GUI) panel_pair_build(rec, &generators.panel, "GENERATORS", generators_rows);
  source_report(rec, &generators.templ, 1);
}

void generators_reset() {
  panel_release(&generators.panel);
  generators = generators_module{};
}
