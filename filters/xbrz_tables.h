// The cells and weights of the xBRZ blend patterns for factors 2 to 6, with
// the corner being blended at the block's bottom-right cell (N-1, N-1).
// The specialised pattern writers are generated from these lists.
#pragma once
#include <cstdint>

// Indexes the second dimension of kBlendPatterns. The order of the enumerators must match the
// order of the five lists inside each factor's block. kBlendPatternCount sizes that dimension.
enum BlendPattern : int {
    ShallowLinePattern,
    SteepLinePattern,
    SteepAndShallowPattern,
    DiagonalPattern,
    CornerPattern,
    kBlendPatternCount
};

// Weight a/b; a == b stores the colour whole.
struct PatternCell {
    // The cell's position inside the N x N block, from 0 to N-1, before rotation. The blended
    // corner is (N-1, N-1).
    int8_t row, col;
    // The share of the blend colour mixed into the cell's current pixel. For example, {1, 1, 21,
    // 100} at factor 2 leaves 79% of the pixel and adds 21% of the colour. Because the mix reads
    // the pixel already in the target, a cell reached by two corners blends twice.
    uint8_t a, b;
};

struct PatternCells {
    // Only the first count entries are written. The unused slots stay zero.
    int count;
    // Sixteen fits the longest list, factor 6's steep-and-shallow pattern.
    PatternCell cells[16];
};

// The first index of kBlendPatterns is factor - kXbrzMinFactor, so the two bounds give its five
// rows. They also bound the factors that xbrzScale and the writers accept.
inline constexpr int kXbrzMinFactor = 2;
inline constexpr int kXbrzMaxFactor = 6;

// [factor - 2][pattern]
inline constexpr PatternCells kBlendPatterns[5][kBlendPatternCount] = {
    // Factor 2.
    {
        {2, {{1, 1, 3, 4}, {1, 0, 1, 4}}},
        {2, {{1, 1, 3, 4}, {0, 1, 1, 4}}},
        {3, {{0, 1, 1, 4}, {1, 0, 1, 4}, {1, 1, 5, 6}}},
        {1, {{1, 1, 1, 2}}},
        {1, {{1, 1, 21, 100}}},
    },
    // Factor 3.
    {
        {4, {{2, 2, 1, 1}, {2, 1, 3, 4}, {1, 2, 1, 4}, {2, 0, 1, 4}}},
        {4, {{2, 2, 1, 1}, {1, 2, 3, 4}, {0, 2, 1, 4}, {2, 1, 1, 4}}},
        {5, {{2, 2, 1, 1}, {1, 2, 3, 4}, {2, 1, 3, 4}, {0, 2, 1, 4}, {2, 0, 1, 4}}},
        {3, {{2, 2, 7, 8}, {1, 2, 1, 8}, {2, 1, 1, 8}}},
        {1, {{2, 2, 45, 100}}},
    },
    // Factor 4.
    {
        {6, {{3, 2, 1, 1}, {3, 3, 1, 1}, {2, 3, 3, 4}, {3, 1, 3, 4}, {2, 2, 1, 4}, {3, 0, 1, 4}}},
        {6, {{2, 3, 1, 1}, {3, 3, 1, 1}, {1, 3, 3, 4}, {3, 2, 3, 4}, {0, 3, 1, 4}, {2, 2, 1, 4}}},
        {8,
         {{2, 3, 1, 1},
          {3, 2, 1, 1},
          {3, 3, 1, 1},
          {1, 3, 3, 4},
          {3, 1, 3, 4},
          {0, 3, 1, 4},
          {3, 0, 1, 4},
          {2, 2, 1, 3}}},
        {3, {{3, 3, 1, 1}, {2, 3, 1, 2}, {3, 2, 1, 2}}},
        {3, {{3, 3, 68, 100}, {2, 3, 9, 100}, {3, 2, 9, 100}}},
    },
    // Factor 5.
    {
        {9,
         {{3, 4, 1, 1},
          {4, 2, 1, 1},
          {4, 3, 1, 1},
          {4, 4, 1, 1},
          {3, 3, 3, 4},
          {4, 1, 3, 4},
          {2, 4, 1, 4},
          {3, 2, 1, 4},
          {4, 0, 1, 4}}},
        {9,
         {{2, 4, 1, 1},
          {3, 4, 1, 1},
          {4, 3, 1, 1},
          {4, 4, 1, 1},
          {1, 4, 3, 4},
          {3, 3, 3, 4},
          {0, 4, 1, 4},
          {2, 3, 1, 4},
          {4, 2, 1, 4}}},
        {12,
         {{2, 4, 1, 1},
          {3, 4, 1, 1},
          {4, 2, 1, 1},
          {4, 3, 1, 1},
          {4, 4, 1, 1},
          {1, 4, 3, 4},
          {4, 1, 3, 4},
          {0, 4, 1, 4},
          {2, 3, 1, 4},
          {3, 2, 1, 4},
          {4, 0, 1, 4},
          {3, 3, 2, 3}}},
        {6, {{4, 4, 1, 1}, {3, 4, 7, 8}, {4, 3, 7, 8}, {2, 4, 1, 8}, {3, 3, 1, 8}, {4, 2, 1, 8}}},
        {3, {{4, 4, 86, 100}, {3, 4, 23, 100}, {4, 3, 23, 100}}},
    },
    // Factor 6.
    {
        {12,
         {{4, 4, 1, 1},
          {4, 5, 1, 1},
          {5, 2, 1, 1},
          {5, 3, 1, 1},
          {5, 4, 1, 1},
          {5, 5, 1, 1},
          {3, 5, 3, 4},
          {4, 3, 3, 4},
          {5, 1, 3, 4},
          {3, 4, 1, 4},
          {4, 2, 1, 4},
          {5, 0, 1, 4}}},
        {12,
         {{2, 5, 1, 1},
          {3, 5, 1, 1},
          {4, 4, 1, 1},
          {4, 5, 1, 1},
          {5, 4, 1, 1},
          {5, 5, 1, 1},
          {1, 5, 3, 4},
          {3, 4, 3, 4},
          {5, 3, 3, 4},
          {0, 5, 1, 4},
          {2, 4, 1, 4},
          {4, 3, 1, 4}}},
        {16,
         {{2, 5, 1, 1},
          {3, 5, 1, 1},
          {4, 4, 1, 1},
          {4, 5, 1, 1},
          {5, 2, 1, 1},
          {5, 3, 1, 1},
          {5, 4, 1, 1},
          {5, 5, 1, 1},
          {1, 5, 3, 4},
          {3, 4, 3, 4},
          {4, 3, 3, 4},
          {5, 1, 3, 4},
          {0, 5, 1, 4},
          {2, 4, 1, 4},
          {4, 2, 1, 4},
          {5, 0, 1, 4}}},
        {6, {{4, 5, 1, 1}, {5, 4, 1, 1}, {5, 5, 1, 1}, {3, 5, 1, 2}, {4, 4, 1, 2}, {5, 3, 1, 2}}},
        {5, {{5, 5, 97, 100}, {4, 5, 42, 100}, {5, 4, 42, 100}, {3, 5, 6, 100}, {5, 3, 6, 100}}},
    },
};

// Where cell (i, j) of the lists lands under BlendRotation r (0 bottom-right,
// 1 top-right, 2 top-left, 3 bottom-left): r quarter turns counter-clockwise.
struct BlockCell {
    int row, col;
};
// This is constexpr so that writeCell can fix each target cell at compile time. For example, with
// n = 3 and r = 1, the corner (2, 2) becomes (0, 2), the top-right cell. A second turn takes it to
// (0, 0), the top-left cell.
constexpr BlockCell rotateCell(int n, int r, int i, int j)
{
    for (int k = 0; k < r; k++) {
        // Both new coordinates are computed before either is stored, because each one reads the
        // old i or j.
        const int ni = n - 1 - j, nj = i;
        i = ni;
        j = nj;
    }
    return {i, j};
}
