// Level 2's puzzles of the three families, one row per instance. The zoom shots' label scripts find their
// row with puzzle::rowOf and arm it with the close-up.
#pragma once

#include <vector>

#include "engine/puzzles/dial_puzzle.hpp"
#include "engine/puzzles/sequence_puzzle.hpp"
#include "engine/puzzles/swap_puzzle.hpp"

namespace km::level2 {

// clang-format off
inline const std::vector<SequenceRow> SEQUENCE_PUZZLES = {
    // level, zoom shot, variant, k, arming label, order, precondition, flag set, item out, release,
    // delay ms, finish, right glow, wrong glow, press handler, glow clearing
    {2, 1, SequenceVariant::RightOrWrong, 6, "a2", {1, 2, 3}, {34}, 35, 0, true,
     300, "a3", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_1", "Z_1_RemGlowFun"},
    {2, 9, SequenceVariant::RightOrWrong, 5, "a2", {1, 2, 3}, {19}, 20, 0, true,
     300, "a3", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_9", "Z_9_RemGlowFun"},
    {2, 12, SequenceVariant::RightOrWrong, 6, "a2", {1, 2, 3}, {30}, 31, 0, true,
     300, "a3", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_12", "Z_12_RemGlowFun"},
    {2, 14, SequenceVariant::RightOrWrong, 4, "a2", {1, 2, 3}, {22, 23}, 24, 0, true,
     300, "a3", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_14", "Z_14_RemGlowFun"},
    {2, 15, SequenceVariant::RightOrWrong, 6, "a2", {1, 2, 3}, {3}, 4, 2, true,
     300, "a3", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_15", "Z_15_RemGlowFun"},
    {2, 16, SequenceVariant::RightOrWrong, 3, "a1", {1, 2, 3}, {27}, 28, 0, true,
     300, "a2", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_16", "Z_16_RemGlowFun"},
    {2, 17, SequenceVariant::RightOrWrong, 4, "a1", {1, 2, 3}, {4}, 5, 0, false,
     300, "a2", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_17", "Z_17_RemGlowFun"},
    {2, 19, SequenceVariant::RightFlashes, 2, "a1", {1, 1, 1, 1, 1, 1, 2, 2, 2}, {24}, 25, 0, false,
     600, "a2", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_19", "Z_19_RemGlowFun"},
    {2, 22, SequenceVariant::RightOrWrong, 4, "a1", {1, 2, 3}, {12}, 13, 0, false,
     600, "a2", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_22", "Z_22_RemGlowFun"},
    {2, 23, SequenceVariant::RightOrWrong, 4, "a2", {1, 2, 3, 4}, {40}, 41, 0, true,
     300, "a3", kStrongRightGlow, kStrongWrongGlow, "NUM_CHANGE_FUN_Z_23", "Z_23_RemGlowFun"},
    {2, 24, SequenceVariant::RightOrWrong, 4, "a2", {1, 2, 3}, {14}, 15, 0, true,
     300, "a3", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_24", "Z_24_RemGlowFun"},
    {2, 33, SequenceVariant::RightOrWrong, 8, "a2", {1, 2, 3, 4, 5}, {7}, 8, 22, true,
     300, "a3", kRightGlow, kWrongGlow, "NUM_CHANGE_FUN_Z_33", "Z_33_RemGlowFun"},
};

inline const std::vector<DialRow> DIAL_PUZZLES = {
    // level, zoom shot, variant, k, arming label, opens gate, W, answer, precondition, flag set, item out,
    // release, delay ms, finish, flag set by the finishing label, click handler, check
    {2, 5, DialVariant::FixedWrap, 2, "a2", false, 11, {6, 3}, {25}, 26, 0,
     true, 300, "a3", 0, "NUM_CHANGE_FUN_Z_5", ""},
};

inline const std::vector<SwapRow> SWAP_PUZZLES = {
    // level, zoom shot, k, arming label, opens gate, start faces, adjacency, answer, precondition, flag set,
    // item out, release, delay ms, finish, selection glow, locks at answer, arming, click, move end, check
    {2, 32, 6, "a4", true, {4, 2, 6, 3, 1, 5},
     {{2, 3}, {1, 4}, {1, 4, 5}, {2, 3, 6}, {3, 6}, {4, 5}},  // two by three
     {1, 2, 3, 4, 5, 6}, {}, 39,
     0, true, 600, "a5", Glow{0x99ff00ff, 8, 7, 7, 7, 2, false, false}, false,
     "MoveFunZ_32", "funZ_32", "endFunZ_32", "checkFunZ_32"},
};
// clang-format on

}  // namespace km::level2
