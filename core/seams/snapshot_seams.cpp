// Stand-in for save states: no oops state is written.
#include "services/services_hooks.h"

void CrvAutoSaveOops(bool) {}
