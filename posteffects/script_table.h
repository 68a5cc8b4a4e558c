#pragma once
// The keyword registry of the post-effect script language, shared by the
// line reader and the state writer: one row per keyword with the fields it
// sets, the form of each argument and any action of its own.
#include <cstddef>
#include <cstdint>

#include "posteffects/settings.h"

// A u8 or i32 field of the settings block by its byte offset.
struct pfx_field {
  uint16_t at;
  uint8_t size;  // 0: no field
};

#define PFX_FIELD(name) \
  pfx_field { uint16_t(offsetof(posteffect_settings, name)), uint8_t(sizeof(posteffect_settings::name)) }

int32_t pfx_field_get(const posteffect_settings* s, pfx_field f);
void pfx_field_set(posteffect_settings* s, pfx_field f, int32_t v);

// Argument forms.
enum : uint8_t {
  ARG_NONE,
  ARG_NUMBER,   // decimal, clamped to [lo, hi]
  ARG_BOOL,     // parse_bool
  ARG_WORDS,    // one word of the list; anything else is ignored
  ARG_OPTIONS,  // a word of the list or its index (option_parse)
  ARG_GEN,      // generator mode (parse_off_or_mode)
  ARG_SET,      // no text: stores lo
};

// Upper ends of number ranges that follow the frame size or a loaded count.
// A count of 0 leaves no valid value, and the argument then changes nothing.
enum : int32_t {
  HI_WIDTH_1 = -1000001,   // frame width - 1
  HI_HEIGHT_1 = -1000002,  // frame height - 1
  HI_HEIGHT = -1000003,    // frame height
  HI_FONTS_1 = -1000004,   // fonts loaded - 1
  HI_MAPS_1 = -1000005,    // offset maps loaded - 1
};

struct pfx_arg {
  pfx_field field;
  uint8_t form;
  int32_t lo;
  int32_t hi;
  const char* list;  // names separated by '|'
};

// Switch forms.
enum : uint8_t {
  SW_NONE,            // not a switch: every argument goes to its field
  SW_FLAG_EMPTY_ON,   // on, 1 or empty switch on; off, 0 switch off; else nothing
  SW_FLAG,            // on, 1 switch on; off, 0 switch off; else nothing
  SW_SWITCH,          // off, 0 switch off; anything else switches on
  SW_SWITCH_VALUE,    // as SW_SWITCH, and other text is the value
};

struct pfx_line;

struct pfx_keyword {
  const char* word;
  uint8_t sw;
  pfx_field sw_field;
  pfx_arg arg[3];       // from the first, second and third argument
  uint8_t given_only;   // SW_SWITCH_VALUE: an empty first argument sets no value
  pfx_field also;       // takes the same value as the switch, or as arg[0]
  void (*act)(const pfx_line& l);    // does the whole work of the line
  void (*after)(const pfx_line& l);  // runs after the fields are set
};

// The parsed line and where it applies.
struct pfx_line {
  posteffect_settings* s;
  int32_t deck;
  const char* args[3];
  int32_t switched;  // the switch's new value, -1 when the line set none
};

// Rows in lookup order, ended by a row without a word.
extern const pfx_keyword pfx_keywords[];
const pfx_keyword* pfx_keyword_find(const char* word);

// The field a writer line shows: the switch, else the first argument's.
pfx_field pfx_keyword_main(const pfx_keyword* k);

// A generator record's script fields, in writer order, ended by a null name.
struct pfx_gen_field {
  const char* name;
  uint16_t at;  // offset in param_gen
  uint8_t size;
  int32_t hi;   // range 0..hi
};
extern const pfx_gen_field pfx_gen_fields[];
pfx_field pfx_gen_field_of(int32_t n, const pfx_gen_field& g);  // record n (0..5)

// Fader-map names (the map's label) and the overlay list.
int32_t pfx_grad_map_count();
const char* pfx_grad_map_name(int32_t i);
