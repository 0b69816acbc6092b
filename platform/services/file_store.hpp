// The file-system store: one record is one JSON file in the store's folder, written atomically
// (temporary file, fsync, rename, fsync of the folder), so a crash at any moment leaves either the previous
// record or the new one, whole.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/store.hpp"

namespace km {

class FileStore : public Store {
public:
    // The folder is made when the first record is written.
    FileStore(std::filesystem::path folder, Log& log);

    const std::filesystem::path& folder() const { return folder_; }
    // The file of a record (empty for a refused name).
    std::filesystem::path fileOf(const std::string& name) const;
    // The names of the records in the folder, sorted.
    std::vector<std::string> names() const;

protected:
    Loaded load(const std::string& name, size_t limit, std::string& bytes) override;
    bool save(const std::string& name, const std::string& bytes, bool keepOld, std::string& error) override;
    bool erase(const std::string& name, bool keepOld) override;
    std::string placeOf(const std::string& name) const override { return fileOf(name).string(); }

private:
    bool makeFolder(std::string& error);
    // The half of save before the rename: the bytes in a new temporary file of the save's own, synced.
    bool writeTemporary(const std::string& name, const std::string& text, std::filesystem::path& tmp,
                        std::string& error);

    std::filesystem::path folder_;
};

}  // namespace km
