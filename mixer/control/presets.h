#pragma once
// Preset banks.

// Makes the script of the preset of that name the pending preset.
void preset_command(const char* name);
