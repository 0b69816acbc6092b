// The local store on a POSIX file system.
//
// [SECTION] names and paths
// [SECTION] file helpers
// [SECTION] FileStore
//
// A record is `<folder>/<name>.json`, the compact JSON encoding of its data. A save writes
// `<name>.json.tmp`, syncs it, renames it over the record and syncs the folder, so the record on the device
// is always one whole version. A broken file is never deleted or overwritten: it is renamed aside first.
#include "platform/services/file_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/display/log.hpp"

namespace km {

namespace {

namespace fs = std::filesystem;

// [SECTION] names and paths

fs::path temporaryOf(const fs::path& file) {
    return fs::path(file).concat(".tmp");
}

std::string errnoText() {
    return std::strerror(errno);
}

// [SECTION] file helpers

// Reads at most `limit + 1` bytes, enough to tell a file that is too large. Returns an errno value, 0 on
// success.
int readFile(const fs::path& path, size_t limit, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    out.clear();
    char buffer[1 << 16];
    while (out.size() <= limit) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            return e;
        }
        if (n == 0) break;
        out.append(buffer, size_t(n));
    }
    ::close(fd);
    return 0;
}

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

Store::Loaded FileStore::load(const std::string& name, size_t limit, std::string& bytes) {
    int err = readFile(fileOf(name), limit, bytes);
    if (err == ENOENT || err == ENOTDIR) return Loaded::Absent;
    if (err != 0) {
        bytes = std::strerror(err);
        return Loaded::Failed;
    }
    return Loaded::Bytes;
}

bool FileStore::writeTemporary(const std::string& name, const std::string& text, fs::path& tmp,
                               std::string& error) {
    std::error_code ec;
    if (fs::create_directories(folder_, ec))
        syncFolder(folder_.parent_path().empty() ? "." : folder_.parent_path());
    if (ec) {
        error = "cannot create " + folder_.string() + ": " + ec.message();
        return false;
    }
    tmp = temporaryOf(fileOf(name));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + tmp.string() + ": " + errnoText();
        return false;
    }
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
    if (!syncFolder(folder_)) log().warning("store: cannot sync " + folder_.string());
    return true;
}

bool FileStore::erase(const std::string& name, bool keepOld) {
    fs::path file = fileOf(name);
    bool gone;
    if (keepOld) {
        gone = renameAside(folder_, name, log());
    } else {
        gone = ::unlink(file.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR;
        if (!gone) log().warning("store: cannot remove " + file.string() + ": " + errnoText());
    }
    ::unlink(temporaryOf(file).c_str());
    syncFolder(folder_);
    return gone;
}

}  // namespace km
