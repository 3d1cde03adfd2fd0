// The HQ2x/HQ3x/HQ4x rules as data. hq_scalers.cpp turns these tables into
// one specialised block writer per neighbour pattern at compile time, so a
// change here is all it takes to change a rule.
//
// Notation: w1..w9 name the 3 x 3 window in reading order (w5 the source
// pixel). A blend "a:b:c (P, Q, R)" is (a*P + b*Q + c*R) / (a + b + c) per
// channel, truncated; "w5" alone copies a pixel. "X / Y" takes X when the
// test pair differs and Y otherwise.
#pragma once

namespace hq {

// Corner classes, read by row from the bits of w3 w6 w7 w8 w9 (w3 highest)
// and by column from the bits of w1 w2 w4 (w1 highest); a bit is set when
// that neighbour differs from w5.
inline constexpr const char *cornerClassGrid[32] = {
    "ABCDAIKE", "ABCDAIKE", "ABCEAJKE", "ABCFAIKE",  // 00000 - 00011
    "ABCGAIKM", "ABCGAIKM", "ABCHAJKE", "ABCFAIKE",  // 00100 - 00111
    "ABCEAILE", "ABCFAIKE", "ABCFAIKE", "ABCFAIKE",  // 01000 - 01011
    "ABCFAILE", "ABCFAIKM", "ABCFAIKE", "ABCHAIKE",  // 01100 - 01111
    "ABCGAIKM", "ABCGAIKM", "ABCFAJKE", "ABCFAIKM",  // 10000 - 10011
    "ABCFAIKN", "ABCFAIKN", "ABCHAJKN", "ABCHAIKN",  // 10100 - 10111
    "ABCHAILE", "ABCFAIKE", "ABCFAIKE", "ABCHAIKE",  // 11000 - 11011
    "ABCHAILN", "ABCHAIKN", "ABCHAJLN", "ABCHAIKN",  // 11100 - 11111
};

// The top-left rules of each corner class: the whole top-left pixel of HQ2x,
// the corner pixel of HQ3x and the four pixels of HQ4x's top-left quadrant.
// Where the HQ4x pixels (0,1) and (1,0) depend on which of w3 and w7 differs
// (classes G and M), the *W7 field holds the rule for w7; null means the
// same rule either way.
struct CornerClassRules {
    char name;
    const char *test;
    const char *hq2x;
    const char *hq3x;
    const char *hq4x00;
    const char *hq4x01;
    const char *hq4x01W7;
    const char *hq4x10;
    const char *hq4x10W7;
    const char *hq4x11;
};

inline constexpr CornerClassRules cornerClassRules[14] = {
    {'A', "", "2:1:1 (w5, w2, w4)", "2:1:1 (w5, w2, w4)", "2:1:1 (w5, w2, w4)", "5:2:1 (w5, w2, w4)", nullptr,
     "5:2:1 (w5, w4, w2)", nullptr, "6:1:1 (w5, w2, w4)"},
    {'B', "", "2:1:1 (w5, w1, w2)", "3:1 (w5, w1)", "5:3 (w5, w1)", "5:2:1 (w5, w2, w1)", nullptr, "3:1 (w5, w1)",
     nullptr, "7:1 (w5, w1)"},
    {'C', "", "2:1:1 (w5, w1, w4)", "3:1 (w5, w1)", "5:3 (w5, w1)", "3:1 (w5, w1)", nullptr, "5:2:1 (w5, w4, w1)",
     nullptr, "7:1 (w5, w1)"},
    {'D', "w2, w4", "3:1 (w5, w1) / 2:1:1 (w5, w2, w4)", "3:1 (w5, w1) / 2:7:7 (w5, w2, w4)",
     "5:3 (w5, w1) / 1:1 (w2, w4)", "3:1 (w5, w1) / 1:1 (w2, w5)", nullptr, "3:1 (w5, w1) / 1:1 (w4, w5)", nullptr,
     "7:1 (w5, w1) / w5"},
    {'E', "w2, w4", "w5 / 2:1:1 (w5, w2, w4)", "w5 / 2:7:7 (w5, w2, w4)", "w5 / 1:1 (w2, w4)", "w5 / 1:1 (w2, w5)",
     nullptr, "w5 / 1:1 (w4, w5)", nullptr, "w5"},
    {'F', "w2, w4", "3:1 (w5, w1) / 6:1:1 (w5, w2, w4)", "3:1 (w5, w1) / 2:1:1 (w5, w2, w4)",
     "5:3 (w5, w1) / 2:1:1 (w5, w2, w4)", "3:1 (w5, w1) / 3:1 (w5, w2)", nullptr, "3:1 (w5, w1) / 3:1 (w5, w4)",
     nullptr, "7:1 (w5, w1) / w5"},
    {'G', "w2, w4", "3:1 (w5, w1) / 2:3:3 (w5, w2, w4)", "3:1 (w5, w1) / 1:1 (w2, w4)", "5:3 (w5, w1) / 1:1 (w2, w4)",
     "3:1 (w5, w1) / 5:3 (w2, w4)", "3:1 (w5, w1) / 2:1:1 (w2, w4, w5)", "3:1 (w5, w1) / 2:1:1 (w4, w2, w5)",
     "3:1 (w5, w1) / 5:3 (w4, w2)", "7:1 (w5, w1) / 6:1:1 (w5, w2, w4)"},
    {'H', "", "3:1 (w5, w1)", "3:1 (w5, w1)", "5:3 (w5, w1)", "3:1 (w5, w1)", nullptr, "3:1 (w5, w1)", nullptr,
     "7:1 (w5, w1)"},
    {'I', "", "3:1 (w5, w2)", "3:1 (w5, w2)", "5:3 (w5, w2)", "5:3 (w5, w2)", nullptr, "7:1 (w5, w2)", nullptr,
     "7:1 (w5, w2)"},
    {'J', "w4, w8", "3:1 (w5, w2) / 5:2:1 (w5, w4, w2)", "3:1 (w5, w2) / 2:1:1 (w5, w2, w4)",
     "5:3 (w5, w2) / 3:1 (w5, w4)", "5:3 (w5, w2)", nullptr, "7:1 (w5, w2) / 3:1 (w4, w5)", nullptr, "7:1 (w5, w2)"},
    {'K', "", "3:1 (w5, w4)", "3:1 (w5, w4)", "5:3 (w5, w4)", "7:1 (w5, w4)", nullptr, "5:3 (w5, w4)", nullptr,
     "7:1 (w5, w4)"},
    {'L', "w2, w6", "3:1 (w5, w4) / 5:2:1 (w5, w2, w4)", "3:1 (w5, w4) / 2:1:1 (w5, w2, w4)",
     "5:3 (w5, w4) / 3:1 (w5, w2)", "7:1 (w5, w4) / 3:1 (w2, w5)", nullptr, "5:3 (w5, w4)", nullptr, "7:1 (w5, w4)"},
    {'M', "w2, w4", "w5 / 2:3:3 (w5, w2, w4)", "w5 / 1:1 (w2, w4)", "w5 / 1:1 (w2, w4)", "w5 / 5:3 (w2, w4)",
     "w5 / 2:1:1 (w2, w4, w5)", "w5 / 2:1:1 (w4, w2, w5)", "w5 / 5:3 (w4, w2)", "w5 / 6:1:1 (w5, w2, w4)"},
    {'N', "w2, w4", "w5 / 14:1:1 (w5, w2, w4)", "w5 / 2:1:1 (w5, w2, w4)", "w5 / 2:1:1 (w5, w2, w4)", "w5", nullptr,
     "w5", nullptr, "w5"},
};

// The HQ3x edge rule (middle of the top row). Rule P applies while w2 is the
// same as w5; otherwise the grid picks the rule, by row from the bits of
// w1 w3 w7 w8 w9 (w1 highest) and by column from the bits of w4 w6.
struct EdgeRule {
    char name;
    const char *test;
    const char *rule;
};

inline constexpr EdgeRule edgeRules[8] = {
    {'P', "", "3:1 (w5, w2)"},
    {'Q', "", "w5"},
    {'R', "w2, w6", "w5 / 7:1 (w5, w2)"},
    {'S', "w2, w6", "w5 / 3:1 (w5, w2)"},
    {'T', "w2, w6", "w5 / 3:1 (w2, w5)"},
    {'U', "w2, w4", "w5 / 7:1 (w5, w2)"},
    {'V', "w2, w4", "w5 / 3:1 (w5, w2)"},
    {'W', "w2, w4", "w5 / 3:1 (w2, w5)"},
};

inline constexpr const char *edgeGrid[32] = {
    "QRUQ", "QSUQ", "QRUQ", "QQQQ", "QRVQ", "QSVQ", "QQQQ", "QQQQ",  // 00000 - 00111
    "QRWR", "QSWR", "QRQR", "QRQR", "QRQR", "QSQS", "QRQR", "QRQR",  // 01000 - 01111
    "QTUU", "QQUU", "QQUU", "QQUU", "QTVU", "QQVV", "QQUU", "QQUU",  // 10000 - 10111
    "QTWQ", "QQWQ", "QRUQ", "QQWR", "QTQQ", "QQQQ", "QTQU", "QQQQ",  // 11000 - 11111
};

}  // namespace hq
