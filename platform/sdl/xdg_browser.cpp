#include "platform/sdl/xdg_browser.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/display/log.hpp"

namespace km {

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // Everything the child needs is prepared before fork: after it only async-signal-safe calls are made.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The intermediate child starts the program and leaves at once; the program is adopted by init, so
        // neither this process nor the game has to reap it.
        setsid();
        pid_t grandchild = fork();
        if (grandchild == 0) {
            int devnull = open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, STDIN_FILENO);
                if (devnull > STDERR_FILENO) close(devnull);
            }
            execvp(args[0], args.data());
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

XdgBrowser::XdgBrowser(Log& log, Spawner spawner) : log_(log), spawner_(std::move(spawner)) {}

void XdgBrowser::open(const std::string& url) {
    if (!isWebAddress(url)) {
        log_.warning("browser: only http and https addresses are opened");
        return;
    }
    if (!spawner_({"xdg-open", url})) log_.warning("browser: could not start xdg-open for " + url);
}

}  // namespace km
