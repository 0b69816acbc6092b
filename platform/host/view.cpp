/*
 * Scales each axis by its own ratio; a window side below 1 divides as 1.
 */
#include "platform/host/view.hpp"

#include <algorithm>

#include "platform/display/stage.hpp"

namespace km {

Point windowToDesign(Point window, int windowWidth, int windowHeight) {
    return {window.x * Stage::kWidth / std::max(1, windowWidth),
            window.y * Stage::kHeight / std::max(1, windowHeight)};
}

}  // namespace km
