// Level 1's puzzles of the three families, one row per instance. The zoom shots' label scripts find their
// row with puzzle::rowOf and arm it with the close-up.
#pragma once

#include <vector>

#include "engine/puzzles/dial_puzzle.hpp"
#include "engine/puzzles/sequence_puzzle.hpp"
#include "engine/puzzles/swap_puzzle.hpp"

namespace km::level1 {

// clang-format off
inline const std::vector<SequenceRow> SEQUENCE_PUZZLES = {
    // level, zoom shot, variant, k, arming label, order, precondition, flag set, item out, release,
    // delay ms, finish, right glow, wrong glow, press handler, glow clearing
    {1, 3, SequenceVariant::SingleRight, 5, "a3", {5}, {}, 13, 0, false,
     300, "a4", kSingleRightGlow, kSingleWrongGlow, "CLICK_FUNCTION3", "Ans_Check_Fun1"},
    {1, 11, SequenceVariant::RightOrWrong, 10, "a2", {5, 1, 6, 7, 8}, {3}, 5, 1, false,
     300, "a3", kRightGlow, kWrongGlow, "Z11_ORDER_CLICK", "checkfun1"},
    {1, 14, SequenceVariant::SingleRight, 5, "a1", {5}, {9}, 11, 0, false,
     300, "a2", kSingleRightGlow, kSingleWrongGlow, "CLICK_FUNCTION14", "Ans_Check_Fun2"},
    {1, 16, SequenceVariant::Silent, 1, "a1", {1, 1, 1, 1}, {28}, 29, 0, false,
     300, "a2", kPressGlow, kPressGlow, "Z16_ORDER_CLICK", "checkfun2"},
    {1, 18, SequenceVariant::Silent, 2, "a1", {1, 1, 2, 2, 2}, {32}, 33, 0, false,
     300, "a2", kPressGlow, kPressGlow, "Z18_ORDER_CLICK", "checkfun3"},
    // Sets flag 20; the arming label tests flag 22, which the finishing label's script sets.
    {1, 19, SequenceVariant::Silent, 2, "a1", {1, 2, 1, 2}, {21}, 20, 0, false,
     300, "a2", kPressGlow, kPressGlow, "Z19_ORDER_CLICK", "checkfun4"},
    {1, 23, SequenceVariant::Silent, 5, "a2", {1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5}, {35}, 36, 13, false,
     300, "a3", kPressGlow, kPressGlow, "Z23_ORDER_CLICK", "checkfun5"},
};

// The puzzle sets no flag and keeps the nested view: the finishing label's script does both.
inline const std::vector<DialRow> DIAL_PUZZLES = {
    // level, zoom shot, variant, k, arming label, opens gate, W, answer, precondition, flag set, item out,
    // release, delay ms, finish, flag set by the finishing label, click handler, check
    {1, 1, DialVariant::FixedWrap, 4, "a2", false, 6, {5, 1, 4, 2}, {23}, 0, 0,
     false, 140, "a3", 24, "NUM_CHANGE_FUN_1", ""},
    {1, 6, DialVariant::LastFrameWrap, 4, "a3", true, 0, {2, 2, 2, 2}, {}, 0, 0,
     false, 100, "a4", 2, "CLICK_Z_6_CLIP_FUNCTION", "Z_6_CLIP_Function"},
    {1, 15, DialVariant::FixedWrap, 3, "a2", false, 9, {7, 5, 3}, {40}, 0, 0,
     false, 140, "a3", 41, "NUM_CHANGE_FUN_15", ""},
    {1, 22, DialVariant::Latching, 9, "a3", true, 0, {1, 1, 1, 2, 1, 2, 2, 2, 1}, {5}, 0, 0,
     false, 100, "a4", 7, "CLICK_Z_22_CLIP_FUNCTION", "Z_22_CLIP_Function"},
    {1, 26, DialVariant::LastFrameWrap, 6, "a1", false, 0, {1, 2, 1, 2, 1, 2}, {17}, 0, 0,
     false, 100, "a2", 18, "CLICK_Z_26_CLIP_FUNCTION", "Z_26_CLIP_Function"},
    {1, 27, DialVariant::FixedWrap, 3, "a2", false, 6, {3, 2, 4}, {14}, 0, 0,
     false, 140, "a3", 15, "NUM_CHANGE_FUN_27", ""},
    {1, 31, DialVariant::LastFrameWrap, 12, "a2", true, 0, {2, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1}, {42}, 0, 0,
     false, 100, "a3", 43, "CLICK_Z_31_CLIP_FUNCTION", "Z_31_CLIP_Function"},
};

inline const std::vector<SwapRow> SWAP_PUZZLES = {
    // level, zoom shot, k, arming label, opens gate, start faces, adjacency, answer, precondition, flag set,
    // item out, release, delay ms, finish, selection glow, locks at answer, arming, click, move end, check
    {1, 4, 6, "a2", true, {1, 2, 3, 4, 5, 6},
     {{2, 4}, {3, 1, 5}, {2, 6}, {1, 5}, {2, 4, 6}, {3, 5}},  // three by two
     {2, 6, 5, 3, 4, 1}, {45}, 46,
     19, false, 0, "a3", Glow{0x00ff00ff, 5, 8, 8, 7, 5, false, false}, false,
     "Z_4_CLIP_MoveFun1", "Z_4_CLIP_fun1", "Z_4_CLIP_endFun", "Z_4_CLIP_checkFun"},
};
// clang-format on

}  // namespace km::level1
