// The local store on a POSIX file system.
//
// [SECTION] names and paths
// [SECTION] file helpers
// [SECTION] FileStore
//
// A record is `<folder>/<name>.json`, the compact JSON encoding of its data. A save writes a temporary file
// of its own, `<name>.json.tmp-XXXXXX` (made new, so a link or anything else already under a name is never
// written through), syncs it, renames it over the record and syncs the folder, so the record on the device
// is always one whole version. Saves to a folder take turns, across processes, under a lock on the folder;
// a save then takes away what saves killed half way left. A broken file is never deleted or overwritten: it
// is renamed aside first.
#include "platform/services/file_store.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/display/log.hpp"
#include "platform/display/regular_file.hpp"

namespace km {

namespace {

namespace fs = std::filesystem;

// [SECTION] names and paths

// The prefix of a record's temporary files; older builds wrote `<name>.json.tmp` itself.
std::string temporaryPrefix(const std::string& name) {
    return name + ".json.tmp";
}

std::string errnoText() {
    return std::strerror(errno);
}

// [SECTION] file helpers

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

// Makes a rename or removal in the folder durable.
bool syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// An exclusive lock on the folder itself for as long as it lives (none where the folder cannot be opened).
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Removes the temporary files of a record that no save is writing (the caller holds the folder's lock).
// Only files and links go; anything else under such a name is left alone.
void removeLeftovers(const fs::path& folder, const std::string& name) {
    std::string prefix = temporaryPrefix(name);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string file = e.path().filename().string();
        if (!file.starts_with(prefix) || (file.size() > prefix.size() && file[prefix.size()] != '-'))
            continue;
        if (!fs::is_directory(e.symlink_status(ec))) ::unlink(e.path().c_str());
    }
}

bool present(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Renames a record's file to the first free `<name>.broken-<n>.json`, so its bytes are kept. True when there
// is no file left under the record's name.
bool renameAside(const fs::path& folder, const std::string& name, Log& log) {
    fs::path file = folder / (name + ".json");
    if (!present(file)) return true;
    fs::path aside;
    for (int n = 1;; ++n) {
        aside = folder / (name + ".broken-" + std::to_string(n) + ".json");
        if (!present(aside)) break;
    }
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        log.warning("store: cannot move " + file.string() + " aside: " + errnoText());
        return false;
    }
    syncFolder(folder);
    log.info("store: moved " + file.string() + " aside to " + aside.filename().string());
    return true;
}

}  // namespace

// [SECTION] FileStore

FileStore::FileStore(fs::path folder, Log& log) : Store(log), folder_(std::move(folder)) {}

fs::path FileStore::fileOf(const std::string& name) const {
    return validName(name) ? folder_ / (name + ".json") : fs::path();
}

std::vector<std::string> FileStore::names() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".json" && validName(p.stem().string())) out.push_back(p.stem().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

Store::Loaded FileStore::load(const std::string& name, size_t limit, std::string& bytes) {
    std::string error;
    switch (readRegularFile(fileOf(name), limit, bytes, error)) {
        case FileRead::Read:
            return Loaded::Bytes;
        case FileRead::Absent:
            return Loaded::Absent;
        case FileRead::Failed:
            break;
    }
    bytes = error;
    return Loaded::Failed;
}

bool FileStore::makeFolder(std::string& error) {
    std::error_code ec;
    if (fs::create_directories(folder_, ec))
        syncFolder(folder_.parent_path().empty() ? "." : folder_.parent_path());
    if (!ec) return true;
    error = "cannot create " + folder_.string() + ": " + ec.message();
    return false;
}

bool FileStore::writeTemporary(const std::string& name, const std::string& text, fs::path& tmp,
                               std::string& error) {
    std::string pattern = (folder_ / (temporaryPrefix(name) + "-XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // a new file: O_CREAT | O_EXCL, mode 0600
    if (fd < 0) {
        error = "cannot create a temporary file in " + folder_.string() + ": " + errnoText();
        return false;
    }
    tmp = pattern;
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    if (!ok) error = "cannot write " + tmp.string() + ": " + errnoText();
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = "cannot write " + tmp.string() + ": " + errnoText();
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool FileStore::save(const std::string& name, const std::string& bytes, bool keepOld, std::string& error) {
    if (!makeFolder(error)) return false;
    FolderLock lock(folder_);
    fs::path tmp;
    if (!writeTemporary(name, bytes, tmp, error)) return false;
    if (keepOld && !renameAside(folder_, name, log())) {
        ::unlink(tmp.c_str());
        error = "the unreadable file could not be kept aside";
        return false;
    }
    fs::path file = fileOf(name);
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        error = "cannot rename " + tmp.string() + ": " + errnoText();
        ::unlink(tmp.c_str());
        return false;
    }
    if (lock.held()) removeLeftovers(folder_, name);
    if (!syncFolder(folder_)) log().warning("store: cannot sync " + folder_.string());
    return true;
}

bool FileStore::erase(const std::string& name, bool keepOld) {
    FolderLock lock(folder_);
    fs::path file = fileOf(name);
    bool gone;
    if (keepOld) {
        gone = renameAside(folder_, name, log());
    } else {
        gone = ::unlink(file.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR;
        if (!gone) log().warning("store: cannot remove " + file.string() + ": " + errnoText());
    }
    if (lock.held()) removeLeftovers(folder_, name);
    syncFolder(folder_);
    return gone;
}

}  // namespace km
