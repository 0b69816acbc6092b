/*
 * Translates SDL key codes into game keys; DesktopHost asks after filtering out repeats and F11,
 * and ignores a nullopt.
 */
#include "platform/sdl/keys.hpp"

namespace km {

std::optional<Key> gameKeyFor(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_APPLICATION:
        case SDLK_MENU:
            return Key::Menu;
        case SDLK_AC_SEARCH:
            return Key::Search;
        default:
            return std::nullopt;
    }
}

}  // namespace km
