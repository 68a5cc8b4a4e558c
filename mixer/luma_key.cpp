/*
 * Holds the one luma_key_table object; nothing here fills it.
 */
#include "mixer/luma_key.h"

luma_key_tables luma_key_table;
