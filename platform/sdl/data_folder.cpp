/*
 * Builds the save folder's path from the environment or the account database, without creating any
 * directory.
 */
#include "platform/sdl/data_folder.hpp"

#include <pwd.h>
#include <unistd.h>

namespace km {

std::optional<std::filesystem::path> userDataFolder(const char* app, const EnvLookup& env) {
    namespace fs = std::filesystem;
    // Null, empty and relative values all fail alike, so the next source is tried.
    auto absolute = [](const char* v) { return v && *v && fs::path(v).is_absolute(); };
    if (const char* xdg = env("XDG_DATA_HOME"); absolute(xdg)) return fs::path(xdg) / app;
    const char* home = env("HOME");
    if (!absolute(home)) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!absolute(home)) return std::nullopt;
    return fs::path(home) / ".local" / "share" / app;
}

}  // namespace km
