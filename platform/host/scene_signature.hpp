// A digest of everything the renderer draws of a display tree, so the window is drawn again only when the
// picture can have changed: a dialog that waits for the player costs a walk of the tree per frame tick, not
// a frame of pixels.
#pragma once

#include <cstdint>

#include "platform/display/clip.hpp"

namespace km {

std::uint64_t sceneSignature(const Clip& root);

}  // namespace km
