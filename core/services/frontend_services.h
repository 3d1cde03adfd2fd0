// What the program's core bridge calls of the movie and cheat services (all
// on the emulation thread), and the services it calls that have their own
// headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/cheats.h"
#include "input/controls.h"
#include "input/input_commands.h"
#include "services/movie.h"
#include "services/rewind.h"
#include "services/movie_and_oops.h"
#include "services/snapshot_files.h"

// Movies. Option bit 0 records from a hard reset with battery RAM.
enum : uint8_t { MovieStartFromReset = kMovieStartsFromReset };
