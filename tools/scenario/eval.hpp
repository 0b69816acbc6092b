// The evaluator's pure parts: comparing values, showing them, finding clips by path and reading their
// properties, and what a running game answers by itself (its clips and fields). What the session adds is
// the device: the store, the browser, the sounds, the ads and whether the app exited.
#pragma once

#include <optional>
#include <string>

#include "platform/display/clip.hpp"
#include "platform/display/geometry.hpp"
#include "tools/scenario/script.hpp"

namespace km::scenario {

// Whether `actual OP expected` holds. Numbers compare as numbers (with a tolerance far below a pixel, so a
// tween's end compares equal to its target); a string that reads as a number counts as one against a
// number, so a text field "480" equals 480. Booleans, strings and arrays compare only with = and != and
// only with their own kind. nullopt, with the reason in `problem`, when the two cannot be compared.
std::optional<bool> compare(const Value& actual, Op op, const Value& expected, std::string* problem);

// A value as messages show it: numbers without a needless ".0", strings quoted, arrays as JSON.
std::string formatValue(const Value& v);

// The element of a field at the indexes ([i][j]...); nullopt with the reason when one is out of range.
std::optional<Value> indexInto(const Value& v, const std::vector<int>& indexes, const std::string& text,
                               std::string* problem);

// The clip at the names below `root`; null with the reason (which name is missing where) otherwise.
ClipPtr findClip(const ClipPtr& root, const std::vector<std::string>& names, const std::string& text,
                 std::string* problem);

// A property of a found clip (Exists is true here); nullopt with the reason when it has none (text of a
// clip that is not a text field).
std::optional<Value> clipProperty(const Clip& clip, ClipProperty property, const std::string& text,
                                  std::string* problem);

class Game;

// The clip a reference names in the running game (from `main`, `@level` or `@room`); null with the reason.
ClipPtr resolveClip(Game& game, const ClipRef& ref, std::string* problem);
// The centre of the clip's bounds, where a tap at it lands.
std::optional<Point> centreOfClip(Game& game, const ClipRef& ref, std::string* problem);
// An expression about the game itself: a clip's property, a shell or level field, the gate. nullopt with
// the reason for any other (the device's) and when the game has no answer.
std::optional<Value> evaluateInGame(Game& game, const Expr& e, std::string* problem);

}  // namespace km::scenario
