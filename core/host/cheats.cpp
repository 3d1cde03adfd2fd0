// The host's view of the cheat record.
#include "host/cheats.h"

#include "services/cheats.h"

const std::vector<CheatGroup> &CrvCheatGroups() { return Cheat.Groups; }

CheatSearchState &CrvCheatSearch() { return Cheat.Search; }
