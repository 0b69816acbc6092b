// The checked JSON reading under the content loader: values that know where they sit in the content, so
// that every fault is reported as "FILE: symbol NAME: FIELD: what is wrong" ("FILE: FIELD: what is wrong"
// outside symbols), and a parser that refuses what plain JSON parsing would let through silently.
#pragma once

#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace km::loader {

using Json = nlohmann::json;

// A fault found in the content; its text is the whole message, `file` the file it is in.
class Fault : public std::runtime_error {
  public:
      Fault(std::string file, const std::string& message)
          : std::runtime_error(message), file(std::move(file)) {}
      std::string file;
};

// The faults of one load. A part of the content that can be checked on its own (a font, a sound, a symbol,
// one of its fields, a layer, a shape) is checked in attempt(): its fault is kept and ends only that part,
// so a load reports every fault of a file, up to kPerFile of them.
class Faults {
public:
    static constexpr std::size_t kPerFile = 20;
    // Thrown by add() when a file reaches kPerFile faults: the rest of that file is left unread.
    struct FileFull {};

    // Runs `check`; false when it faulted.
    template <class Check>
    bool attempt(Check&& check) {
        try {
            check();
            return true;
        } catch (const Fault& f) {
            add(f);
            return false;
        }
    }
    void add(const Fault& f);
    bool any() const { return !messages_.empty(); }
    bool anyIn(const std::string& file) const { return counts_.count(file) > 0; }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    std::vector<std::string> messages_;
    std::map<std::string, std::size_t> counts_;
};

// The place of a value: its file, the symbol it belongs to (empty outside symbols) and its field path below
// the symbol or the file ("layers[2].keys[0].x").
struct Where {
    std::string_view file;
    std::string_view symbol;
    std::string field;

    Where key(std::string_view k) const;
    Where index(std::size_t i) const;
    std::string message(std::string_view what) const;
};

[[noreturn]] void fail(const Where& where, std::string_view what);

// JSON with // and /* */ comments. A syntax error is thrown with its line and column; a key given twice in
// one object is a fault too (added to `faults`; the text reads on), since the parser would silently keep
// only the last one.
Json parseContent(const std::string& text, std::string_view file, Faults& faults);

// A JSON value and its place. Accessors check the type and range they expect and fail with the place.
class Value {
  public:
    Value(const Json& json, Where where) : json_(&json), where_(std::move(where)) {}

    const Json& json() const { return *json_; }
    const Where& where() const { return where_; }
    [[noreturn]] void fail(std::string_view what) const { loader::fail(where_, what); }

    // Objects. `allowKeys` makes the value an object whose keys are all among `known`: a misspelt key is a
    // fault, never ignored.
    void allowKeys(std::initializer_list<std::string_view> known) const;
    std::optional<Value> get(std::string_view key) const;
    Value need(std::string_view key) const;  // a missing key is a fault
    bool has(std::string_view key) const { return json_->is_object() && json_->contains(key); }
    // The members of an object, in the order of the text's keys sorted by name.
    std::vector<std::pair<std::string, Value>> members() const;

    // Arrays.
    std::vector<Value> items(std::size_t minCount = 0) const;
    std::vector<Value> items(std::size_t minCount, std::size_t maxCount) const;

    // Scalars.
    double number() const;  // finite
    double number(double lo, double hi = std::numeric_limits<double>::infinity()) const;
    int integer(int lo, int hi = std::numeric_limits<int>::max()) const;
    bool boolean() const;
    const std::string& string() const;
    const std::string& name() const;  // a non-empty string

    bool isObject() const { return json_->is_object(); }
    bool isString() const { return json_->is_string(); }
    bool isArray() const { return json_->is_array(); }
    // "expected X, got a string".
    [[noreturn]] void wrongType(std::string_view expected) const;

  private:
    const Json* json_;
    Where where_;
};

}  // namespace km::loader
