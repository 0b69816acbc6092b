// The local store: what every kind of store shares. A record checks the values put in it and the bytes
// read back, so the file-system store and the in-memory store refuse and report the same things.
//
// [SECTION] checks of values and text
// [SECTION] Record
// [SECTION] Store
#include "platform/services/store.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "platform/display/log.hpp"

namespace km {

namespace {

using nlohmann::json;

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

void Record::forgetProblem() {
    unreadable_ = false;
    problem_.clear();
}

void Record::read() {
    std::string text;
    Store::Loaded loaded = store_.load(name_, kMaxBytes, text);
    if (loaded == Store::Loaded::Absent) return;  // never written: an empty record
    std::string problem;
    if (loaded == Store::Loaded::Failed) {
        problem = "cannot be read: " + text;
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
    store_.log().warning("store: record " + name_ + " (" + store_.placeOf(name_) +
                         ") is unreadable: " + problem);
}

bool Record::flush() {
    if (!Store::validName(name_)) return false;  // a refused name never writes
    std::string text = data_.dump();
    std::string error;
    if (text.size() > kMaxBytes) {
        error = "the data takes " + std::to_string(text.size()) + " bytes, more than " +
                std::to_string(kMaxBytes);
    } else if (store_.save(name_, text, unreadable_, error)) {
        // The unreadable bytes were replaced by the new data, and kept beside it.
        forgetProblem();
        return true;
    }
    store_.log().warning("store: record " + name_ + " not written: " + error);
    return false;
}

void Record::clear() {
    data_ = json::object();
    if (!Store::validName(name_)) return;
    if (store_.erase(name_, unreadable_)) forgetProblem();
}

bool Record::moveAside() {
    if (!Store::validName(name_) || !store_.erase(name_, true)) return false;
    data_ = json::object();
    forgetProblem();
    return true;
}

// [SECTION] Store

Store::~Store() = default;

// Letters, digits, '-' and '_': such a name can only ever mean a file inside the store's folder.
bool Store::validName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_';
        if (!ok) return false;
    }
    return true;
}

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

}  // namespace km
