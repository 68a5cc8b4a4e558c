// Stand-ins for the services the set-up screen calls that are not built
// yet. Each does the least its callers rely on; the owning module replaces
// it by deleting it here.
#include "core/base/log.h"
#include "gui/setup/setup.h"

// The configuration writer.
int config_save() {
  log_line("> setup < configuration not saved: no writer");
  return -1;
}
