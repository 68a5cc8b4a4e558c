#pragma once
// The configuration of this build. It never reads its configuration file:
// config_builtin adds a fixed list of rows to the INI store instead, ending
// with the display rows chosen by the command line's mode switches. The
// start-up then adds "%config=" and the file's name.

inline constexpr char config_file_name[] = "lumenvortex.ini";

// Adds the built-in rows, the display rows last (from cmd_windowed and
// cmd_display), and returns 0. The file name is not used. A non-zero result
// would mean the configuration file cannot be opened; this loader never
// reports that.
int config_builtin(const char* file_name);

// Adds the first-run default set (regardless of the mode switches).
void config_defaults();

// Tests only: rows that config_builtin adds after the built-in rows and the
// display rows (a fixed-step clock, another frame size). Null, the start
// value, adds none; the shipped program never sets them.
void config_test_rows(const char* const* rows);
