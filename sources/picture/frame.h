#pragma once
// The frame every picture source is built on: the picture list a source
// keeps (its own pictures, then other owners' 32-bit pictures, then those
// announced later), picture selectors and how they resolve to a picture or
// another deck's frame, the picture value of a state line, state-line
// writing and splitting, list files, the deck's bank of relative encoders
// and the panels' live previews. The protocol's reply and key helpers are
// core/decks/source.h's, the panel builders gui/widgets/panel_frame.h's.
//
// A source is one entry function over its template state (the defaults and
// the GUI's edit buffer) and the decks' slot states of the same layout.
// After every message, known or not, it reports the template and its size
// with source_report. Message 4 may run for several decks at once on the
// render workers: everything here that message 4 calls only reads shared
// data and writes the caller's locals.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "gfx/picture_shares.h"
#include "gui/widgets/panel_frame.h"

constexpr int32_t PICTURE_LIST_MAX = 1024;
constexpr int32_t LIST_LINE_MAX = 512;     // list-file lines: 511 characters
constexpr int32_t STATE_LINE_MAX = 1024;   // a written state line is cut here
constexpr int32_t STATE_FIELD_MAX = 1024;  // a state-line field is cut here

// load_picture at the picture's own size for a line of a load: a file the
// ceiling refused before (r) is refused again without being read while the
// cause holds (ceiling_load), and one it refuses now is kept in r. 0 on
// success, 1 on failure.
int32_t load_line_picture(ceiling_refusals* r, const char* name, picture* pic);

// A source's pictures. Entries are borrowed: the list never owns a picture
// (a source's own pictures are owned by the source itself).
struct picture_list {
  picture* entries[PICTURE_LIST_MAX];
  int32_t count;
  int32_t own;  // entries 0 .. own - 1 are the source's own records
  // Their names as the pack finds them (lower-cased), beside them: lines
  // naming one file share one record, which is at each of their entries.
  std::vector<std::string> own_names;
  // The files the ceiling refused to the list's lines.
  ceiling_refusals refused;
};

// Selector values -1..-4 name the frames of decks down, up, right and
// master; 0 .. count - 1 name list entries; anything below -4 names nothing.
constexpr int32_t SELECTOR_MIN = -4;

// ---- message protocol ------------------------------------------------------
// source_report and source_key: core/decks/source.h.

// 1 when encoder k (0..7) of the deck's own bank moved with this event
// (a MIDI controller event); its signed step goes to *delta.
int source_encoder(const source_call* rec, int k, int32_t* delta);

// ---- picture list --------------------------------------------------------
// 1 when appended; 0 when the list is full or pic is null.
int picture_list_add(picture_list* list, picture* pic);
// First index holding pic, or -1.
int32_t picture_list_index(const picture_list* list, const picture* pic);
// The entry at index, or null outside 0 .. count - 1.
picture* picture_list_at(const picture_list* list, int32_t index);

// One of the source's own pictures: a copy of the loaded record in a new
// ALLOC_MEM record, registered in the picture cache under name and owner and
// appended to the list. The new record, or null when the list is full or an
// allocation failed (the loaded pixels are then the caller's to release).
picture* picture_list_own(picture_list* list, const picture* loaded, const char* name, const char* owner);

// The source's own record of the file name names (compared as the pack
// finds it), when a line named it before; null otherwise.
picture* picture_list_named(const picture_list* list, const char* name);
// A further line naming an own record's file: appended as an own entry that
// shares the record (it stays one picture in the cache, freed once). 1 when
// appended, 0 when the list is full.
int picture_list_share(picture_list* list, picture* own);

// One line of a list file: folder, a backslash and line, loaded at its own
// size as one of the source's own pictures (picture_list_own), or taken from
// early's pictures where its helper decoded it; a file a line named before
// shares that line's picture. A picture that does not load logs error (one
// %s, the path); one the ceiling refused before is not read again. 0 once
// the list is full, else 1.
struct early_pictures;
int picture_list_load(picture_list* list, const char* folder, const char* line, const char* owner,
                      const char* error, early_pictures* early = nullptr);

// A source's further condition on a borrowed picture (null: none).
using picture_fits = int (*)(const picture* pic);

// Message 13: appends, in cache order, the 32-bit pictures of every other
// owner that fit, while the list has room.
void picture_list_collect(picture_list* list, const char* owner, picture_fits fits);
// Message 14: a picture added to the cache (notify code 0) is appended under
// the same conditions.
void picture_list_notify(picture_list* list, const source_call* rec, picture_fits fits);

// Releases the source's own records with their pixels, each once, and
// empties the list (tests: the engine keeps every picture until the process
// ends). The picture cache must be emptied first, as it refers to them.
void picture_list_reset(picture_list* list);

// ---- selectors -------------------------------------------------------------
// Fills out with the deck frame or list entry the selector names and returns
// 1; 0 (out untouched) for the deck's own frame, a deck without a frame, a
// selector below -4 or at or above the list count.
int picture_resolve(uint8_t slot, int32_t selector, const picture_list* list, picture* out);

// One step inside -4 .. count - 1, wrapping at both ends.
int32_t selector_step(int32_t selector, int32_t delta, int32_t count);
// One step inside 0 .. count - 1, wrapping at both ends (0 with count 0).
int32_t list_step(int32_t index, int32_t delta, int32_t count);

// ---- state lines -----------------------------------------------------------
// A state line split into its first three comma fields, trimmed and
// lower-cased. A name too long for its field is left empty, so it matches
// no parameter.
struct state_fields {
  char name[STATE_FIELD_MAX];
  char value[STATE_FIELD_MAX];
  char third[STATE_FIELD_MAX];
};
void state_split(const char* line, state_fields* out);

// Formats one line (cut at STATE_LINE_MAX - 1 characters) and hands it to
// the record's line writer.
void state_write(const source_call* rec, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// A picture selector as a state line: "name,<cache name>" for a list entry
// ("unknown" for a selector past the list or a picture not in the cache),
// "name,<number>" for a negative selector.
void picture_value_write(const source_call* rec, const char* name, int32_t selector, const picture_list* list);

// A picture value applied to a selector: a number clamped to -4 .. count - 1,
// or a cache name whose picture is in the list. A name that resolves to no
// entry logs not_found (a format with one %s, such as
// "Noise: image %s not found") and leaves the selector.
void picture_value_apply(int32_t* selector, const char* value, const picture_list* list, const char* not_found);

// A list index applied from a cache name, else from a number: a cached
// picture in the list selects its first index (one not in the list changes
// nothing); a name the cache lacks logs not_found (one %s) and is then read
// as a number, taken when it lies in 0 .. count - 1.
void picture_index_apply(int32_t* index, const char* value, const picture_list* list, const char* not_found);

// ---- layer blends ------------------------------------------------------------
// One of the ten blends of two frame-sized layers at level 1..254: frame
// (d) takes work (s); work is only read. 0 cross-fade, 1 luma-keyed
// cross-fade, 2 luma shade, 3 multiply, 4 fold-over add, 5 add, 6 fold-over
// subtract, 7 frame displaced by work as the map (through the slot's aux
// frame; from level 128 on the displacement weakens again while the result
// fades toward work), 8 luma cut, 9 inverse luma cut; any other number does
// nothing. Slots 4 and 5 take blends 1 and 2 as 0: their luma table slots
// are the faders', which only the engine thread rebuilds.
void layer_blend(int32_t blend, uint32_t* frame, const uint32_t* work, int32_t level, uint8_t slot);

// ---- list files ------------------------------------------------------------
// Reads the data-pack text entry name and hands each line (at most 511
// characters, trimmed and lower-cased) to fn until the text ends or fn
// returns 0. The number of lines handed over, or -1 when the entry cannot be
// read.
int32_t list_file_read(const char* name, int (*fn)(const char* line, void* user), void* user);
// The same with a callable; false when the entry cannot be read.
bool list_file_lines(const char* name, const std::function<bool(const char* line)>& each);

// ---- small numeric helpers ---------------------------------------------------
// A double truncated toward zero into the i32 range (NaN gives 0). Inline:
// the 3D sources take it for every curve sample.
inline int32_t trunc_i32(double v) {
  if (!(v > -2147483649.0)) return v < 0 ? INT32_MIN : 0;  // NaN gives 0
  if (v >= 2147483648.0) return INT32_MAX;
  return int32_t(v);
}

// ---- panels (message 11) -----------------------------------------------------
// The panel builders and the widget definitions the panels fill:
// gui/widgets/panel_frame.h.

// The live previews of the render and picblur panels: an 80 x 60 picture
// per deck 0..3, allocated by message 11, and a flag per deck that skips
// the deck's next render into it (cleared after each update; nothing in
// this build sets it).
constexpr int32_t PANEL_PREVIEW_W = 80, PANEL_PREVIEW_H = 60;
struct panel_previews {
  picture pic[4];
  uint8_t done[4];
};
void panel_previews_alloc(panel_previews* p);
void panel_previews_release(panel_previews* p);
// A panel's update hook for the deck the panel shows: points the picture
// widget at that deck's preview and, unless the deck's flag is set, renders
// the deck without effects into deck 0's work buffer and scales that frame
// into the preview. It runs in the GUI pass between frames, never while
// workers render. A deck outside 0..3 shows no preview.
void panel_preview_update(panel_previews* p, wt_picture_def* shown, int32_t deck);
// The deck the panel being handled shows (the GUI side's deck).
int32_t panel_shown_deck();
