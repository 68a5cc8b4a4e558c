#include "gui/windows/upbar.h"

uint8_t menu_open;
uint8_t structure_open;
uint8_t about_open;
