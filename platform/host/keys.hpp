// The game's keys as every host delivers them.
#pragma once

#include "platform/services/services.hpp"

namespace km {

// Sends a key press to the game; the back key, unless the game prevents it, exits the app.
void pressKey(Lifecycle& lifecycle, Key key);

}  // namespace km
