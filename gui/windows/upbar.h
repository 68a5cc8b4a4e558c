#pragma once
// The "UPBAR" strip at the top of the GUI and what it owns: the open flags
// of the three full pages it opens one at a time.
#include <cstdint>

extern uint8_t menu_open;
extern uint8_t structure_open;
extern uint8_t about_open;
