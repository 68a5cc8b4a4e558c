// Stand-in for the TrueType engine. It does the least its callers rely
// on; the owning module replaces it by deleting it here.
#include "core/startup/neighbours.h"

void ft_init() {}
