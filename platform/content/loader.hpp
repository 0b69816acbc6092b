// The content loader: reads every *.jsonc file under a folder (JSON with comments) into a symbol Library.
// The format is described in content/FORMAT.md. Loading checks what it reads and lists every fault of a file
// (up to 20 a file), each with a message that names the file, the symbol and the field.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/symbol.hpp"

namespace km {

struct LoadResult {
    std::optional<Library> library;   // set when loading found no fault
    std::vector<std::string> faults;  // otherwise each fault, "file: symbol Name: field: what is wrong"
    std::string error;                // the faults one a line
};

// Reads all *.jsonc files below `folder` (sorted by path, subfolders included). Relative file paths in the
// content (sounds, fonts) are resolved against `folder`.
LoadResult loadLibrary(const std::filesystem::path& folder);
// Several folders into one library (the game's content and a test's fixture content, say).
LoadResult loadLibrary(const std::vector<std::filesystem::path>& folders);

// Reads one content text (for tests); `file` names it in messages.
LoadResult loadLibraryText(const std::string& text, const std::string& file = "<text>");

// Where the game's content lives: KM_CONTENT_DIR if set (whether that folder exists or not), else the first
// that exists of beside the executable (content/ or ../share/kestrelmoor/content), the install prefix, the
// source tree.
std::filesystem::path findContentDir(const std::filesystem::path& executable);

}  // namespace km
