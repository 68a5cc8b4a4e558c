#pragma once
// Entry functions of the GIF maker, browser, painter and colours tools.
#include "gui/tools/browser.h"
#include "gui/tools/colors.h"
#include "gui/tools/gifmaker.h"
#include "gui/tools/painter.h"
