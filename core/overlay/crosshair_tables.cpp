// The built-in crosshair images: 15 rows of 15 characters, '#' foreground,
// '.' background, anything else transparent.
#include "overlay/crosshairs.h"

namespace {

// A single foreground pixel at row 7, column 7, the centre of the 15 by 15 grid, with one
// background pixel to its right; each image is 15 literals of 15 characters joined into one string
// of 225 characters.
const char kCrosshair1[] =
    "`              "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "       #.      "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               ";

// A short plus sign spanning rows and columns 4 to 10, with a background border along the arms.
const char kCrosshair2[] =
    "`              "
    "               "
    "               "
    "               "
    "      .#.      "
    "      .#.      "
    "    ...#...    "
    "    #######    "
    "    ...#...    "
    "      .#.      "
    "      .#.      "
    "               "
    "               "
    "               "
    "               ";

// A plus sign whose arms reach all four edges, each arm with a background border.
const char kCrosshair3[] =
    "`     .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    ".......#......."
    "###############"
    ".......#......."
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      ";

// A small diagonal cross from row 4 to row 10, centred on pixel 7,7.
const char kCrosshair4[] =
    "`              "
    "               "
    "               "
    "    .     .    "
    "   .#.   .#.   "
    "    .#. .#.    "
    "     .#.#.     "
    "      .#.      "
    "     .#.#.     "
    "    .#. .#.    "
    "   .#.   .#.   "
    "    .     .    "
    "               "
    "               "
    "               ";

// A diagonal cross whose arms run from corner to corner, each with a background border.
const char kCrosshair5[] =
    "`.           . "
    ".#.         .#."
    " .#.       .#. "
    "  .#.     .#.  "
    "   .#.   .#.   "
    "    .#. .#.    "
    "     .#.#.     "
    "      .#.      "
    "     .#.#.     "
    "    .#. .#.    "
    "   .#.   .#.   "
    "  .#.     .#.  "
    " .#.       .#. "
    ".#.         .#."
    " .           . ";

// A small diagonal cross drawn in the foreground over a short plus sign drawn in the background
// colour.
const char kCrosshair6[] =
    "`              "
    "               "
    "               "
    "               "
    "    #  .  #    "
    "     # . #     "
    "      #.#      "
    "    ...#...    "
    "      #.#      "
    "     # . #     "
    "    #  .  #    "
    "               "
    "               "
    "               "
    "               ";

// A large diagonal cross in the foreground over a full-size background plus sign, with the centre
// pixel in the foreground.
const char kCrosshair7[] =
    "`      .       "
    " #     .     # "
    "  #    .    #  "
    "   #   .   #   "
    "    #  .  #    "
    "     # . #     "
    "      #.#      "
    ".......#......."
    "      #.#      "
    "     # . #     "
    "    #  .  #    "
    "   #   .   #   "
    "  #    .    #  "
    " #     .     # "
    "       .       ";

// A diamond outline whose points touch the middle of each edge, filled with a background plus
// sign.
const char kCrosshair8[] =
    "`      #       "
    "      #.#      "
    "     # . #     "
    "    #  .  #    "
    "   #   .   #   "
    "  #    .    #  "
    " #     .     # "
    "#......#......#"
    " #     .     # "
    "  #    .    #  "
    "   #   .   #   "
    "    #  .  #    "
    "     # . #     "
    "      #.#      "
    "       #       ";

// A rounded ring in the foreground with a background plus sign inside and a foreground centre
// pixel.
const char kCrosshair9[] =
    "`     ###      "
    "    ## . ##    "
    "   #   .   #   "
    "  #    .    #  "
    " #     .     # "
    " #     .     # "
    "#      .      #"
    "#......#......#"
    "#      .      #"
    " #     .     # "
    " #     .     # "
    "  #    .    #  "
    "   #   .   #   "
    "    ## . ##    "
    "      ###      ";

// A square ring from row 4 to row 10 with bordered arms reaching out to each edge; the centre is
// transparent.
const char kCrosshair10[] =
    "`     .#.      "
    "      .#.      "
    "      .#.      "
    "   ....#....   "
    "   .#######.   "
    "   .#     #.   "
    "....#     #...."
    "#####     #####"
    "....#     #...."
    "   .#     #.   "
    "   .#######.   "
    "   ....#....   "
    "      .#.      "
    "      .#.      "
    "      .#.      ";

// A plus sign with a transparent gap in the middle, rows and columns 5 to 9.
const char kCrosshair11[] =
    "`     .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "               "
    ".....     ....."
    "#####     #####"
    ".....     ....."
    "               "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      "
    "      .#.      ";

// The corner-to-corner diagonal cross of kCrosshair5 with rows 5 to 9 left transparent.
const char kCrosshair12[] =
    "`.           . "
    ".#.         .#."
    " .#.       .#. "
    "  .#.     .#.  "
    "   .#.   .#.   "
    "               "
    "               "
    "               "
    "               "
    "               "
    "   .#.   .#.   "
    "  .#.     .#.  "
    " .#.       .#. "
    ".#.         .#."
    " .           . ";

// The diagonal cross of kCrosshair7 with its middle rows left out except for a background bar on
// row 7.
const char kCrosshair13[] =
    "`      .       "
    " #     .     # "
    "  #    .    #  "
    "   #   .   #   "
    "    #  .  #    "
    "               "
    "               "
    ".....     ....."
    "               "
    "               "
    "    #  .  #    "
    "   #   .   #   "
    "  #    .    #  "
    " #     .     # "
    "       .       ";

// Four corner brackets around a small foreground plus sign in the middle.
const char kCrosshair14[] =
    "`####     #### "
    "#....     ....#"
    "#.           .#"
    "#.           .#"
    "#.           .#"
    "       #       "
    "       #       "
    "     #####     "
    "       #       "
    "       #       "
    "#.           .#"
    "#.           .#"
    "#.           .#"
    "#....     ....#"
    " ####     #### ";

// Four L-shaped corner marks around a transparent centre, rows 5 to 9.
const char kCrosshair15[] =
    "`  .#     #.   "
    "   .#     #.   "
    "   .#     #.   "
    "....#     #...."
    "#####     #####"
    "               "
    "               "
    "               "
    "               "
    "               "
    "#####     #####"
    "....#     #...."
    "   .#     #.   "
    "   .#     #.   "
    "   .#     #.   ";

// A full-size foreground plus sign with a background square ring from row 3 to row 11.
const char kCrosshair16[] =
    "`      #       "
    "       #       "
    "       #       "
    "   ....#....   "
    "   .   #   .   "
    "   .   #   .   "
    "   .   #   .   "
    "###############"
    "   .   #   .   "
    "   .   #   .   "
    "   .   #   .   "
    "   ....#....   "
    "       #       "
    "       #       "
    "       #       ";

// All transparent; it fills slot 0 of CrosshairImages.
const char kEmptyCrosshair[] =
    "`              "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               "
    "               ";

}  // namespace

// Only the first 17 of the 32 slots are listed, so slots 17 to 31 are null pointers and must be
// checked before use.
const char *const CrosshairImages[32] = {
    kEmptyCrosshair, kCrosshair1,  kCrosshair2,  kCrosshair3,  kCrosshair4,  kCrosshair5,
    kCrosshair6,     kCrosshair7,  kCrosshair8,  kCrosshair9,  kCrosshair10, kCrosshair11,
    kCrosshair12,    kCrosshair13, kCrosshair14, kCrosshair15, kCrosshair16,
};

// The first two entries hold the same value, 0x0000.
const uint16_t CrosshairColours[16] = {
    0x0000, 0x0000, 0x4208, 0x8430, 0xBDF7, 0xFFFF, 0xF800, 0xFC20,
    0xFFE0, 0x07E0, 0x07FF, 0x05FF, 0x001F, 0xB81F, 0xF81F, 0xF810,
};
