// The local store on a POSIX file system.
//
// [SECTION] names and paths
// [SECTION] checks of values and text
// [SECTION] file helpers
// [SECTION] Record
// [SECTION] Store
//
// A record is `<folder>/<name>.json`, the compact JSON encoding of its data. A flush writes
// `<name>.json.tmp`, syncs it, renames it over the record and syncs the folder, so the record on the device
// is always one whole version. A broken file is never deleted or overwritten: it is renamed aside first.
#include "platform/services/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/display/log.hpp"

namespace km {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// [SECTION] names and paths

// Letters, digits, '-' and '_': such a name can only ever mean a file inside the store's folder.
bool validName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_';
        if (!ok) return false;
    }
    return true;
}

fs::path temporaryOf(const fs::path& file) {
    return fs::path(file).concat(".tmp");
}

std::string errnoText() {
    return std::strerror(errno);
}

// [SECTION] checks of values and text

bool validUtf8(const std::string& s) {
    try {
        (void)json(s).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

// Nesting depth of a value, counting each array or object as one level. Stops descending once it passes
// `limit`, and walks with its own stack, so a value built too deep by code cannot exhaust the call stack.
int depthOf(const json& value, int limit) {
    std::vector<std::pair<const json*, int>> todo{{&value, 0}};
    int deepest = 0;
    while (!todo.empty()) {
        auto [j, depth] = todo.back();
        todo.pop_back();
        if (!j->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        if (deepest > limit) return deepest;
        for (auto& e : *j) todo.push_back({&e, depth + 1});
    }
    return deepest;
}

// Why a value cannot be kept in a record; empty when it can. A record holds numbers, booleans, strings and
// arrays of them (null is kept as it is); everything must read back exactly as it was written.
std::string unstorable(const json& value) {
    // The record itself is one level; its values get the rest.
    if (depthOf(value, Record::kMaxDepth - 1) > Record::kMaxDepth - 1)
        return "nested deeper than a record may be";
    std::vector<const json*> todo{&value};
    while (!todo.empty()) {
        const json* j = todo.back();
        todo.pop_back();
        if (j->is_object()) return "an object (values hold numbers, booleans, strings and arrays)";
        if (j->is_binary()) return "binary data";
        if (j->is_number_float() && !std::isfinite(j->get<double>())) return "a number that is not finite";
        if (j->is_string() && !validUtf8(j->get_ref<const std::string&>()))
            return "a string that is not UTF-8";
        if (j->is_array())
            for (auto& e : *j) todo.push_back(&e);
    }
    return {};
}

// The deepest bracket nesting of JSON text (strings skipped), counted before parsing so that a hostile file
// never reaches the parser's recursion. Stops counting once it passes `limit`.
int textDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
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

// [SECTION] Record

Record::Record(Store& store, std::string name) : store_(store), name_(std::move(name)) {}

size_t Record::size() const {
    return data_.empty() ? 0 : data_.dump().size();
}

std::vector<std::string> Record::keys() const {
    std::vector<std::string> out;
    for (auto& [k, v] : data_.items()) out.push_back(k);
    return out;
}

const nlohmann::json* Record::get(const std::string& key) const {
    auto it = data_.find(key);
    return it == data_.end() ? nullptr : &*it;
}

void Record::set(const std::string& key, nlohmann::json value) {
    std::string why = validUtf8(key) ? unstorable(value) : "a key that is not UTF-8";
    if (!why.empty()) {
        store_.log().warning("store: record " + name_ + " refused key \"" + key + "\": " + why);
        return;
    }
    data_[key] = std::move(value);
}

void Record::remove(const std::string& key) {
    data_.erase(key);
}

void Record::read() {
    fs::path file = store_.fileOf(name_);
    std::string text;
    int err = readFile(file, kMaxBytes, text);
    std::string problem;
    if (err == ENOENT || err == ENOTDIR) return;  // never written: an empty record
    if (err != 0) {
        problem = std::string("cannot be read: ") + std::strerror(err);
    } else if (text.size() > kMaxBytes) {
        problem = "larger than " + std::to_string(kMaxBytes) + " bytes";
    } else if (textDepth(text, kMaxDepth) > kMaxDepth) {
        problem = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    } else {
        try {
            json parsed = json::parse(text);
            if (parsed.is_object())
                data_ = std::move(parsed);
            else
                problem = "not a JSON object";
        } catch (const std::exception& e) {
            problem = std::string("not valid JSON (") + e.what() + ")";
        }
    }
    if (problem.empty()) return;
    unreadable_ = true;
    problem_ = problem;
    data_ = json::object();
    store_.log().warning("store: record " + name_ + " (" + file.string() + ") is unreadable: " + problem);
}

bool Record::writeTemporary(fs::path& tmp, std::string* error) {
    std::string text = data_.dump();
    if (text.size() > kMaxBytes) {
        *error = "the data takes " + std::to_string(text.size()) + " bytes, more than " +
                 std::to_string(kMaxBytes);
        return false;
    }
    const fs::path& folder = store_.folder();
    std::error_code ec;
    if (fs::create_directories(folder, ec))
        syncFolder(folder.parent_path().empty() ? "." : folder.parent_path());
    if (ec) {
        *error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    tmp = temporaryOf(store_.fileOf(name_));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot create " + tmp.string() + ": " + errnoText();
        return false;
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    if (!ok) *error = "cannot write " + tmp.string() + ": " + errnoText();
    if (::close(fd) != 0 && ok) {
        ok = false;
        *error = "cannot write " + tmp.string() + ": " + errnoText();
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool Record::flush() {
    if (!validName(name_)) return false;  // a refused name never writes
    fs::path tmp;
    std::string error;
    if (!writeTemporary(tmp, &error)) {
        store_.log().warning("store: record " + name_ + " not written: " + error);
        return false;
    }
    if (store_.failBeforeRename_) {
        store_.failBeforeRename_ = false;
        return false;
    }
    // The unreadable file is replaced by the new data, but its bytes are kept beside it.
    if (unreadable_ && !renameAside(store_.folder(), name_, store_.log())) {
        ::unlink(tmp.c_str());
        return false;
    }
    fs::path file = store_.fileOf(name_);
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        store_.log().warning("store: record " + name_ + " not written: cannot rename " + tmp.string() + ": " +
                             errnoText());
        ::unlink(tmp.c_str());
        return false;
    }
    if (!syncFolder(store_.folder())) store_.log().warning("store: cannot sync " + store_.folder().string());
    unreadable_ = false;
    problem_.clear();
    return true;
}

void Record::clear() {
    data_ = json::object();
    if (!validName(name_)) return;
    fs::path file = store_.fileOf(name_);
    bool gone;
    if (unreadable_) {
        gone = renameAside(store_.folder(), name_, store_.log());
    } else {
        gone = ::unlink(file.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR;
        if (!gone) store_.log().warning("store: cannot remove " + file.string() + ": " + errnoText());
    }
    ::unlink(temporaryOf(file).c_str());
    syncFolder(store_.folder());
    if (gone) {
        unreadable_ = false;
        problem_.clear();
    }
}

bool Record::moveAside() {
    if (!validName(name_) || !renameAside(store_.folder(), name_, store_.log())) return false;
    data_ = json::object();
    unreadable_ = false;
    problem_.clear();
    return true;
}

// [SECTION] Store

Store::Store(fs::path folder, Log& log) : folder_(std::move(folder)), log_(log) {}

Store::~Store() = default;

Record& Store::record(const std::string& name) {
    auto it = records_.find(name);
    if (it != records_.end()) return *it->second;
    std::unique_ptr<Record> r(new Record(*this, name));
    if (validName(name))
        r->read();
    else
        log_.warning("store: refused record name \"" + name +
                     "\" (letters, digits, '-' and '_' only); it is "
                     "kept in memory and never written");
    return *records_.emplace(name, std::move(r)).first->second;
}

void Store::flushAll() {
    for (auto& [name, r] : records_) r->flush();
}

fs::path Store::fileOf(const std::string& name) const {
    return validName(name) ? folder_ / (name + ".json") : fs::path();
}

}  // namespace km
