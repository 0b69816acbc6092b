// Notices from services to the game. Each slot belongs to an Owner and never runs after the owner is gone;
// connecting the same key again replaces the slot (subscribing the same handler twice has no effect).
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/owner.hpp"

namespace km {

template <class... Args>
class Signal {
public:
    void connect(const Owner& owner, std::string key, std::function<void(Args...)> fn) {
        for (auto& s : slots_) {
            if (s.key == key) {
                s.owner = owner;
                s.fn = std::move(fn);
                return;
            }
        }
        slots_.push_back({std::move(key), owner, std::move(fn)});
    }
    void disconnect(std::string_view key) {
        std::erase_if(slots_, [&](const Slot& s) { return s.key == key; });
    }
    bool connected(std::string_view key) const {
        return std::any_of(slots_.begin(), slots_.end(),
                           [&](const Slot& s) { return s.key == key && s.owner.alive(); });
    }
    size_t size() const {
        return size_t(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.owner.alive(); }));
    }
    // Slots connected or removed while emitting take effect from the next emit.
    void emit(Args... args) {
        std::erase_if(slots_, [](const Slot& s) { return !s.owner.alive(); });
        auto snapshot = slots_;
        for (auto& s : snapshot) {
            if (s.owner.alive()) s.fn(args...);
        }
    }

private:
    struct Slot {
        std::string key;
        OwnerRef owner;
        std::function<void(Args...)> fn;
    };
    std::vector<Slot> slots_;
};

}  // namespace km
