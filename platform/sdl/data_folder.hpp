// Where the desktop program keeps its saves: the user's XDG data folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace km {

// Looks up an environment variable; null when unset.
using EnvLookup = std::function<const char*(const char*)>;

// `$XDG_DATA_HOME/<app>` when XDG_DATA_HOME is an absolute path (the base directory rules ignore a relative
// one), else `$HOME/.local/share/<app>`, else the same under the home folder of the user's account; nullopt
// when no home is known.
std::optional<std::filesystem::path> userDataFolder(const char* app, const EnvLookup& env);

}  // namespace km
