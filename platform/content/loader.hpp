// The content loader: reads every *.jsonc file under a folder (JSON with comments) into a symbol Library.
// The format is described in content/FORMAT.md. Loading checks what it reads and lists every fault of a file
// (up to 20 a file), each with a message that names the file, the symbol and the field.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/display/log.hpp"
#include "platform/display/symbol.hpp"
#include "platform/services/services.hpp"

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

// The content of a folder in groups, some loaded at the start and some on demand. The files directly in the
// folder are the group "", each subfolder (with the folders below it) a group named after it. The groups not
// named on demand are loaded together at the start; one on demand joins the library when it is first held
// and leaves it when its last hold goes. A group on demand holds symbols only (fonts and sounds are read as
// the window and the sound device open) that may place their own and those loaded at the start, while a
// symbol loaded at the start may place one of a group on demand. Each load lists every fault of its files
// as loadLibrary() does, and a group with a fault stays out; loading the whole folder at once with
// loadLibrary() checks the content as a whole.
class ContentLibrary : public ContentGroups {
public:
    ContentLibrary(std::filesystem::path folder, std::set<std::string> onDemand);
    // Holds must not outlive the content library.
    ~ContentLibrary() override = default;
    ContentLibrary(const ContentLibrary&) = delete;
    ContentLibrary& operator=(const ContentLibrary&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // Every group loaded, the start's and those held; the library's object stays the same throughout.
    const Library& library() const { return library_; }
    // The faults of the start's load; empty when it loaded.
    const std::vector<std::string>& faults() const { return faults_; }
    bool loaded(const std::string& group) const;
    // Where the faults of a group loaded on demand go, as content errors (null: nowhere).
    void reportTo(Log* log) { log_ = log; }

    Hold hold(const std::string& group) override;

private:
    void release(const std::string& group);

    std::filesystem::path folder_;
    std::set<std::string> onDemand_;
    Library library_;
    std::vector<std::string> faults_;
    std::map<std::string, int> holds_;  // group on demand -> its holds
    Log* log_ = nullptr;
};

// Where the game's content lives: KM_CONTENT_DIR if set (whether that folder exists or not), else the first
// that exists of beside the executable (content/ or ../share/kestrelmoor/content), the install prefix, the
// source tree.
std::filesystem::path findContentDir(const std::filesystem::path& executable);

}  // namespace km
