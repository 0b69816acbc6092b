// Opens web addresses in the user's browser with xdg-open. Only http and https addresses are opened; the
// address is handed over as one argument of a program started by fork and exec, never through a shell.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/web_address.hpp"
#include "platform/services/services.hpp"

namespace km {

class Log;

// Starts a program (argv[0] looked up in PATH) and does not wait for it; the child is detached so no zombie
// is left behind. False when the process could not be made; a program that fails to start is not reported.
bool spawnDetached(const std::vector<std::string>& argv);

class XdgBrowser : public Browser {
public:
    using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

    explicit XdgBrowser(Log& log, Spawner spawner = spawnDetached);
    // Failures are logged and otherwise ignored.
    void open(const std::string& url) override;

private:
    Log& log_;
    Spawner spawner_;
};

}  // namespace km
