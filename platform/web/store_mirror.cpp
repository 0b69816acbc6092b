#include "platform/web/store_mirror.hpp"

#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/display/log.hpp"

namespace km {
namespace {

namespace fs = std::filesystem;

// A record's file and its key: "Kestrelmoor-01.json" is "kestrelmoor:Kestrelmoor-01" (and a record kept
// aside, "Kestrelmoor-01.broken-1.json", "kestrelmoor:Kestrelmoor-01.broken-1"). Names are the store's
// letters, digits, '-', '_' and the dot of a kept-aside record, so no key makes a path outside the folder.
bool isRecordName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) return false;
    return name.find("..") == std::string::npos;
}

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

StoreMirror::StoreMirror(fs::path folder, KeyValueStorage& storage, Log& log)
    : folder_(std::move(folder)), storage_(storage), log_(log) {}

void StoreMirror::restore() {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    const std::string prefix = kPrefix;
    for (const std::string& key : storage_.keys()) {
        if (key.rfind(prefix, 0) != 0) continue;
        std::string name = key.substr(prefix.size());
        auto bytes = storage_.get(key);
        if (!isRecordName(name) || !bytes) continue;
        std::ofstream out(folder_ / (name + ".json"), std::ios::binary | std::ios::trunc);
        out << *bytes;
        if (!out) {
            log_.warning("store: saved game " + name + " could not be read back from the browser");
            continue;
        }
        kept_[key] = *bytes;
    }
}

void StoreMirror::sync() {
    std::map<std::string, std::string> now;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        if (file.extension() != ".json") continue;  // a record being written is "name.json.tmp"
        std::string name = file.stem().string();
        if (!isRecordName(name)) continue;
        if (auto bytes = readFile(file)) now[kPrefix + name] = std::move(*bytes);
    }
    for (auto& [key, bytes] : now) {
        auto kept = kept_.find(key);
        if (kept != kept_.end() && kept->second == bytes) continue;
        auto refused = refused_.find(key);
        if (refused != refused_.end() && refused->second == bytes) continue;
        std::string error;
        if (storage_.set(key, bytes, &error)) {
            kept_[key] = bytes;
            refused_.erase(key);
        } else {
            // Tried again when the record changes; what the browser held before stays whole.
            refused_[key] = bytes;
            log_.warning("store: the browser did not keep saved game " +
                         key.substr(std::string(kPrefix).size()) + ": " + error);
        }
    }
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (now.count(it->first)) {
            ++it;
            continue;
        }
        storage_.remove(it->first);
        it = kept_.erase(it);
    }
}

}  // namespace km
