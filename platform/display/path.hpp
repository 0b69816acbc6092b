// SVG-style path data ("M 10 10 L 20 10 Q 25 15 20 20 Z") flattened into polygon contours.
// Commands: M L H V Q T C S A Z, absolute (upper case) and relative (lower case).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/geometry.hpp"

namespace km {

// The largest number path data may hold, in design units: far beyond any drawing, small enough that the
// geometry made from it stays finite and exact enough.
inline constexpr double kMostPathNumber = 1e6;

// The contours of the path, curves cut into segments no longer than `tolerance` pixels off the curve.
// nullopt and a message on bad data.
std::optional<std::vector<Polyline>> flattenPath(std::string_view data, std::string* error,
                                                 double tolerance = 0.2);

}  // namespace km
