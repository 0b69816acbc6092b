// A watch checks a run as it goes: the session tells it of every frame that passes and asks it after every
// command, so a fault is caught at the command that caused it (the monkey's checks, or `--check`).
#pragma once

#include <optional>
#include <string>

namespace km::scenario {

class Session;

class Watch {
public:
    virtual ~Watch() = default;
    // The app has started (again, after a `restart`).
    virtual void started(Session&) {}
    virtual void frame(Session&) {}
    // What is wrong now, or nullopt.
    virtual std::optional<std::string> check(Session&) = 0;
};

}  // namespace km::scenario
