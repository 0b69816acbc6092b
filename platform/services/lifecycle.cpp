/*
 * Turns each host notice into one stage dispatch that emits the matching signals in a fixed order.
 */
#include "platform/services/services.hpp"

namespace km {

void Lifecycle::notifyStart() {
    stage_.dispatch("invoked", [this] {
        invoked.emit();
        activated.emit();
    });
}

void Lifecycle::notifyKey(Key key) {
    stage_.dispatch("key", [this, key] {
        KeyEvent event{key};
        // Handlers get the event by reference, so a preventDefault made during this emit reaches
        // the check below.
        keyPressed.emit(event);
        // Menu and search have no action of their own.
        if (!event.defaultPrevented && key == Key::Back) exit();
    });
}

void Lifecycle::notifyDeactivate() {
    stage_.dispatch("deactivate", [this] { deactivated.emit(); });
}

void Lifecycle::notifyActivate() {
    stage_.dispatch("activate", [this] {
        stageActivated.emit();
        activated.emit();
    });
}

}  // namespace km
