// The rows that name every source: the program's built-in registry, which
// the start-up hands to the deck slots before anything walks it.
#include "core/startup/registry.h"

#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "gfx/gl/glgpu.h"
#include "gui/core/cells.h"
#include "gui/tools/picture_tools.h"
#include "gui/tools/tools.h"
#include "gui/windows/presets.h"
#include "gui/windows/upbar.h"
#include "mixer/control/launcher.h"
#include "mixer/control/midi_map.h"
#include "mixer/frame.h"
#include "posteffects/combos/combos.h"
#include "posteffects/kernels/blend.h"
#include "posteffects/posteffects.h"
#include "sources/3d/sources.h"
#include "sources/media/aviplay/aviplay.h"
#include "sources/media/capture/capture.h"
#include "sources/media/geoplay/geoplay.h"
#include "sources/media/pcemu/msdos.h"
#include "sources/media/spectrum/spectrum.h"
#include "sources/media/vectvid/vectvid.h"
#include "sources/picture/sources.h"
#include "sources/production/sources.h"

// Panels, template and size start empty; only row 1 starts init-only.
source_row source_registry[SOURCE_ROWS + 1] = {
    {src_black, "black", "black", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 0
    {src_tavrel, "tavrel", "tavrel", SOURCE_KIND_SOURCE, SOURCE_INIT_ONLY, nullptr, nullptr, nullptr, 0},  // 1
    {src_rotozoom, "rotozoom", "rotozum", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 2
    {src_alfapic, "alfapic", "alfapic", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 3
    {src_qd_3d, "qd-3d", "qd-3d", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 4
    {src_shaders, "shaders", "shaders", SOURCE_KIND_TOOL, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 5
    {src_colors, "colors", "colors", SOURCE_KIND_TOOL, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 6
    {src_launchpad, "launchpad", "launchp", SOURCE_KIND_TOOL, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 7
    {src_painter, "painter", "painter", SOURCE_KIND_TOOL, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 8
    {src_painter, "painter", "painter", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 9
    {src_gifmaker, "gifmaker", "gifmake", SOURCE_KIND_TOOL, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 10
    {src_browser, "browser", "browser", SOURCE_KIND_TOOL, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 11
    {src_clipboard, "clipboard", "clipbrd", SOURCE_KIND_TOOL, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 12
    {src_generators, "generators", "generat", SOURCE_KIND_TOOL, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 13
    {src_shifter, "shifter", "shifter", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 14
    {src_render, "render", "render", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 15
    {src_capture, "capture", "capture", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 16
    {src_picblur, "picblur", "picblur", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 17
    {src_aviplay, "aviplay", "aviplay", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 18
    {src_picliner, "picliner", "picline", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 19
    {src_picblock, "picblock", "picblck", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 20
    {src_picslicer, "picslicer", "picslic", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 21
    {src_picwave, "picwave", "picwave", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 22
    {src_picmaze, "picmaze", "picmaze", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 23
    {src_picplasma, "picplasma", "picplsm", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 24
    {src_qd_schm, "qd-schm", "qd-schm", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 25
    {src_copper, "copper", "copper", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 26
    {src_banner, "banner", "banner", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 27
    {src_slider, "slider", "slider", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 28
    {src_mtadist, "mtadist", "mtadist", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 29
    {src_spectrum, "spectrum", "spectrm", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 30
    {src_ms_dos, "ms-dos", "ms-dos", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 31
    {src_typer, "typer", "typer", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 32
    {src_plasma, "plasma", "plasma", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 33
    {src_curves, "curves", "curves", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 34
    {src_poemviz, "poemviz", "poemviz", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 35
    {src_pastelor, "pastelor", "pastelor", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 36
    {src_quorlin, "quorlin", "quorlin", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 37
    {src_strings, "strings", "strings", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 38
    {src_vectvid, "vectvid", "vectvid", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 39
    {src_extra3d, "extra3d", "extra3d", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 40
    {src_scratch, "scratch", "scratch", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 41
    {src_kelmlogo, "kelmlogo", "kelmlog", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 42
    {src_particles, "particles", "particl", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 43
    {src_lumatron, "lumatron", "lumatrn", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 44
    {src_genetron, "genetron", "genetrn", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 45
    {src_crypto, "crypto", "crypto", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 46
    {src_geoplay, "geoplay", "geoplay", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 47
    {src_btcriver, "btcriver", "btcriver", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 48
    {src_vuxel, "vuxel", "vuxel", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 49
    {src_izocube, "izocube", "izocube", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 50
    {src_noise, "noise", "noise", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 51
    {src_gridconnect, "gridconnect", "gridcon", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 52
    {src_m42, "m42", "m42", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 53
    {src_m42intro, "m42intro", "m42intro", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},  // 54
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
};

namespace {
// Handed over while the program starts (every program that links the
// registry links this file, see CMakeLists.txt), before main and any test:
// the table, the post-effects module the loader and the slots call, the
// GUI's services the deck animation and the mixer's live control call, and
// the post-effects' blend and the engine's pointer the GL stage takes.
bool hand_over() {
  // The table is defined above handed_over in this same file, so it is complete by the time this
  // call reads it, whatever the order in which other files initialise. It counts SOURCE_ROWS rows
  // and then one whose handler and names are null, which marks the end for a walk that carries no
  // count. A name alone does not single out a row: src_painter stands at row 8 as a tool and at
  // row 9 as a source, both called "painter", so a lookup has to compare the kind as well.
  sources_builtin_set(source_registry);
  // Both arguments are plain functions whose addresses are fixed before the program runs, so it
  // does not matter whether the files that define them have initialised their own variables yet.
  // Nothing may call through them until those variables are ready, though.
  deck_services_bind(posteffects_handler, combo_load_all);
  // This and the other field assignments below write into objects that belong to other files,
  // while C++ leaves the order of dynamic initialisation between files open. The objects therefore
  // need constant initialisers: if mixer_svc had one that ran at start-up, it could run after this
  // line and wipe the pointer just stored.
  mixer_svc.preset_activate = preset_activate;
  // The lambda reads gui_redraw_frames at the time of each call, so the mixer gets the current
  // value. Storing the value here would freeze it at what it was before main. It captures nothing,
  // so it stays valid for the whole run.
  mixer_svc.gui_redraw_frames = [] { return gui_redraw_frames; };
  // The conditional picks the variable itself, not its value, so the assignment lands in one of
  // the two flags: snap_notice(0) sets gui_snap_notice to 1 and leaves gui_state_snap_notice
  // alone, and a nonzero state does the reverse. It only raises a flag and never clears one. Both
  // variables must keep the same type, or the conditional can no longer be assigned to. The
  // command interpreter is given the address of gui_snap_notice too, in interp_bind.
  mixer_svc.snap_notice = [](uint8_t state) { (state ? gui_state_snap_notice : gui_snap_notice) = 1; };
  // engine_services_reset restores engine_svc alone, so a test that replaces this pointer, or
  // another one bound in this function, has to put it back itself.
  launcher_svc.timeline_rec_note = timeline_rec_note;
  // The MIDI mapper takes preset_activate_note, whereas the mixer above takes preset_activate; the
  // two are separate functions and are not interchangeable here.
  midi_map_services_bind(preset_activate_note);
  // The braces fill the service structure by position, the blend first and the pointer second, so
  // a member added or moved in that structure has to be matched here.
  glgpu_services_bind({pfx_blend, input_tool_pointer});
  // The result carries no information. It exists because a bare call cannot stand at namespace
  // scope, while the initialiser of a variable can make one.
  return true;
}
// Initialising this constant is what runs hand_over; nothing reads it afterwards, hence the
// attribute. It has to stay below the table and in an object file that is really linked in: a
// linker takes a member of a static library only when something refers to it, and without this
// file every binding above would be missing with no error at build time.
[[maybe_unused]] const bool handed_over = hand_over();
}  // namespace
