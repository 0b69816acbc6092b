#include "platform/host/keys.hpp"

namespace km {

void pressKey(Lifecycle& lifecycle, Key key) {
    KeyEvent event{key};
    lifecycle.keyPressed.emit(event);
    // Menu and search have no default action.
    if (!event.defaultPrevented && key == Key::Back) lifecycle.exit();
}

}  // namespace km
