// The 800x480 design area stretched over the whole window on both axes (exact fit: the aspect ratio is not
// kept), top-left aligned. Drawing uses the same stretch (designToImage of the renderer).
#pragma once

#include "platform/display/geometry.hpp"

namespace km {

// A point in window coordinates (the units of mouse events) to design coordinates.
Point windowToDesign(Point window, int windowWidth, int windowHeight);

}  // namespace km
