#pragma once
// Preset banks and the launcher's record pages.
#include <cstdint>

struct picture;

// Makes the script of the preset of that name the pending preset.
void preset_command(const char* name);

// The thumbnail of preset (bank, slot).
picture* preset_thumb(int32_t bank, int32_t slot);
// That preset's name text, whether the slot is used or not.
char* preset_name_any(int32_t bank, int32_t slot);
// 0 and the place of the first used preset of that name in the eight banks;
// 1 when there is none.
int32_t preset_find_name(const char* name, int32_t* bank, int32_t* slot);

// Loads a state script from disk with its ".tga" thumbnail into the first
// free place of the preset banks, or with replace set over the preset of
// the same name.
void launcher_add_preset(const char* path, uint8_t replace);
// Reloads from disk the launcher records cell that holds this file.
void launcher_records_reload(const char* path);
// Loads the file from disk into the first empty launcher records cell.
void launcher_records_add(const char* path);
