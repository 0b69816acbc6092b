// Level 3's puzzles of the three families, one row per instance. The zoom shots' label scripts find their
// row with puzzle::rowOf and arm it with the close-up.
#pragma once

#include <vector>

#include "engine/puzzles/dial_puzzle.hpp"
#include "engine/puzzles/sequence_puzzle.hpp"
#include "engine/puzzles/swap_puzzle.hpp"

namespace km::level3 {

// clang-format off
inline const std::vector<SequenceRow> SEQUENCE_PUZZLES = {
    // level, zoom shot, variant, k, arming label, order, precondition, flag set, item out, release,
    // delay ms, finish, right glow, wrong glow, press handler, glow clearing
    {3, 3, SequenceVariant::RightOrWrong, 5, "a2", {1, 2, 3, 4}, {36}, 37, 0, true,
     300, "a3", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_3", "Z_3_RemGlowFun"},
    {3, 6, SequenceVariant::RightOrWrong, 9, "a2", {1, 2, 3}, {32}, 33, 0, true,
     300, "a3", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_6", "Z_6_RemGlowFun"},
    {3, 9, SequenceVariant::RightOrWrong, 6, "a2", {1, 2, 3}, {1}, 2, 0, true,
     300, "a3", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_9", "Z_9_RemGlowFun"},
    {3, 12, SequenceVariant::RightOrWrong, 6, "a2", {1, 2, 3}, {6}, 7, 0, true,
     300, "a3", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_12", "Z_12_RemGlowFun"},
    {3, 15, SequenceVariant::RightFlashes, 2, "a1", {1, 2, 1}, {10}, 11, 0, false,
     600, "a2", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_15", "Z_15_RemGlowFun"},
};

inline const std::vector<DialRow> DIAL_PUZZLES = {
    // level, zoom shot, variant, k, arming label, opens gate, W, answer, precondition, flag set, item out,
    // release, delay ms, finish, flag set by the finishing label, click handler, check
    {3, 1, DialVariant::FixedWrap, 15, "a2", false, 3, {2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1},
     {25}, 26, 0, true, 700, "a3", 0, "NUM_CHANGE_FUN_Z_1", ""},
    {3, 13, DialVariant::FixedWrap, 3, "a2", false, 6, {5, 2, 4}, {4}, 5, 0,
     true, 300, "a3", 0, "NUM_CHANGE_FUN_Z_13", ""},
    {3, 16, DialVariant::FixedWrap, 3, "a2", false, 9, {7, 5, 8}, {29, 30}, 31, 0,
     true, 300, "a3", 0, "NUM_CHANGE_FUN_Z_16", ""},
    {3, 30, DialVariant::FixedWrap, 4, "a2", false, 8, {5, 3, 7, 4}, {22}, 23, 14,
     true, 300, "a3", 0, "NUM_CHANGE_FUN_Z_30", ""},
    {3, 32, DialVariant::FixedWrap, 3, "a2", false, 4, {3, 1, 2}, {19}, 20, 0,
     true, 700, "a3", 0, "NUM_CHANGE_FUN_Z_32", ""},
};

inline const std::vector<SwapRow> SWAP_PUZZLES = {
    // level, zoom shot, k, arming label, opens gate, start faces, adjacency, answer, precondition, flag set,
    // item out, release, delay ms, finish, selection glow, locks at answer, arming, click, move end, check
    {3, 21, 6, "a4", true, {6, 5, 4, 2, 3, 1},
     {{2, 3, 4, 5, 6}, {1, 3, 4, 5, 6}, {1, 2, 4, 5, 6}, {1, 2, 3, 5, 6}, {1, 2, 3, 4, 6}, {1, 2, 3, 4, 5}},
     {1, 2, 3, 4, 5, 6}, {}, 35,
     0, true, 900, "a5", Glow{0xff00ffff, 8, 7, 7, 7, 3, false, false}, true,
     "MoveFunZ_21", "funZ_21", "endFunZ_21", "checkFunZ_21"},
    {3, 22, 4, "a2", false, {2, 3, 4, 1},
     {{2}, {1, 3}, {2, 4}, {3}},  // a row
     {1, 2, 3, 4}, {27}, 28,
     17, true, 700, "a3", Glow{0x31ef00ff, 8, 7, 7, 7, 3, false, false}, false,
     "MoveFunZ_22", "funZ_22", "endFun_Z_22", "checkFun_Z_22"},
};
// clang-format on

}  // namespace km::level3
