// The hardware keys of the game on a desktop keyboard (and an Android device, where SDL reports its keys).
#pragma once

#include <SDL_keycode.h>

#include <optional>

#include "platform/services/services.hpp"

namespace km {

// Escape, Backspace and Android's back key are the back key; the Menu (Application) key is the menu key;
// AC Search is the search key. Other keys are not the game's.
std::optional<Key> gameKeyFor(SDL_Keycode key);

}  // namespace km
