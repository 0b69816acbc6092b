/*
 * Parses commented JSON into a value tree and reads that tree through checked accessors, so that
 * each mismatch becomes a fault naming its place. The parser drives a handler that builds the tree
 * as the text goes by and notes repeated keys without stopping. A Value then pairs a pointer into
 * the tree with a Where, and each step down to a member or an item extends that Where. Accessors
 * throw a Fault, which Faults::attempt() turns into a kept message. Values only point at the tree
 * and at the file and symbol names, so these must outlive them.
 */
#include "platform/content/loader_reader.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <variant>

namespace km::loader {

// [SECTION] places and messages

Where Where::key(std::string_view k) const {
    // The first key of a path goes without a dot: "x" on an empty field gives "x", on "keys[0]" it
    // gives "keys[0].x".
    return {file, symbol, field.empty() ? std::string(k) : field + "." + std::string(k)};
}

Where Where::index(std::size_t i) const {
    return {file, symbol, field + "[" + std::to_string(i) + "]"};
}

// Empty parts are left out, so a fault of the file as a whole reads "file: what".
std::string Where::message(std::string_view what) const {
    std::string m(file);
    if (!symbol.empty()) m += ": symbol " + std::string(symbol);
    if (!field.empty()) m += ": " + field;
    return m + ": " + std::string(what);
}

// The file name is copied into the Fault, which may outlive the text that `where` only views.
void fail(const Where& where, std::string_view what) {
    throw Fault(std::string(where.file), where.message(what));
}

// Counts are kept per file, so a full file does not use up the allowance of the next one.
void Faults::add(const Fault& f) {
    std::size_t& count = counts_[f.file];
    if (count == kPerFile) return;  // after the limit's note: dropped
    messages_.push_back(f.what());
    // Faults 1 to 19 return here. The 20th is stored as well, then the note, so a full file has 21
    // messages. FileFull is no Fault: attempt() does not catch it, and it ends all nested checks
    // of the file at once.
    if (++count < kPerFile) return;
    messages_.push_back(f.file + ": more faults may follow; the first " + std::to_string(kPerFile) +
                        " are listed");
    throw FileFull{};
}

// [SECTION] parsing

namespace {

// What a value of the wrong type is, for messages: numbers and truth values are shown as they are.
std::string describe(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::string:
            return "a string";
        default:
            return j.dump();
    }
}

// "0.5" rather than "0.500000".
std::string show(double d) {
    // The point stops the erasing, so whole numbers keep their zeros: "100.000000" becomes "100."
    // and then "100".
    std::string s = std::to_string(d);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.ends_with('.')) s.pop_back();
    return s;
}

// An empty `hi` means that there is no upper limit, so the value can only have been too low.
std::string outOfRange(const std::string& value, const std::string& lo, const std::string& hi) {
    return hi.empty() ? value + " is below " + lo : value + " is outside " + lo + ".." + hi;
}

// Builds the value tree in one pass over the text and finds keys given twice in one object on the way (a
// key is looked up in its object as it is put there); it keeps the path to the current value so that a fault
// names its place.
class TreeReader : public nlohmann::json_sax<Json> {
public:
    TreeReader(Json& root, std::string_view text, std::string_view file, Faults& faults)
        : root_(root), text_(text), file_(file), faults_(faults) {}

    // Returning true tells the parser to go on. Reading is stopped by exceptions instead, from
    // parse_error() or from Faults::add().
    bool null() override { return put(nullptr); }
    bool boolean(bool b) override { return put(b); }
    bool number_integer(number_integer_t n) override { return put(n); }
    bool number_unsigned(number_unsigned_t n) override { return put(n); }
    bool number_float(number_float_t n, const string_t&) override { return put(n); }
    bool string(string_t& s) override { return put(std::move(s)); }
    bool binary(binary_t& b) override { return put(std::move(b)); }
    // The object is put in its place while still empty and then filled there, through the pointer
    // kept on open_.
    bool start_object(std::size_t) override {
        Json* object = place(Json::object());
        open_.push_back({object, Object{}});
        return true;
    }
    bool key(string_t& k) override {
        Open& top = open_.back();
        // The member is created at once with a null value, which gives the value that follows a
        // slot to go to. For a repeated key, try_emplace returns the existing member.
        auto [it, fresh] = top.value->get_ref<Json::object_t&>().try_emplace(std::move(k));
        if (!fresh) faults_.add(Fault(std::string(file_), twice(it->first)));
        std::get<Object>(top.at) = {&it->first, &it->second};
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        Json* array = place(Json::array());
        open_.push_back({array, Array{}});
        return true;
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // Line and column counted here: not every parser message carries them (a number overflow does not).
        std::size_t end = std::min(position, text_.size());
        std::size_t lineStart = position > 0 ? text_.rfind('\n', end - 1) : std::string::npos;
        std::size_t line =
            1 + std::size_t(std::count(text_.begin(), text_.begin() + std::ptrdiff_t(end), '\n'));
        std::size_t column = lineStart == std::string::npos ? end : end - lineStart - 1;
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..." -> "syntax
        // error ...".
        std::string what = e.what();
        if (auto close = what.find("] "); what.starts_with("[") && close != std::string::npos) {
            what = what.substr(close + 2);
        }
        // Only a syntax error carries a place of its own to cut off. A number overflow keeps all
        // its text after the bracketed tag.
        if (what.starts_with("parse error")) {
            if (auto colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
        }
        // Thrown, not added: the tree cannot be completed after a syntax error. Repeated keys
        // found before it are already in faults_.
        throw Fault(std::string(file_), std::string(file_) + ": invalid JSON at line " +
                                            std::to_string(line) + ", column " + std::to_string(column) +
                                            ": " + what);
    }

private:
    struct Object {
        const std::string* key = nullptr;  // the current member's, in the tree
        Json* value = nullptr;             // where its value goes
    };
    struct Array {
        // Counts the items placed so far, so it is one past the item being read.
        std::size_t index = 0;
    };
    struct Open {
        // Stays valid while the container is open: a list gets its next item only after the
        // current one has closed, and the members of an object are map nodes, which do not move.
        Json* value;
        std::variant<Object, Array> at;
    };

    // Where the next value goes: the root, the current member of an object or the end of a list.
    Json* place(Json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Open& top = open_.back();
        if (auto* a = std::get_if<Array>(&top.at)) {
            auto& list = top.value->get_ref<Json::array_t&>();
            list.push_back(std::move(v));
            ++a->index;
            return &list.back();
        }
        // key() has set the slot just before, since a value in an object follows its key.
        Json* slot = std::get<Object>(top.at).value;
        *slot = std::move(v);  // a key given twice: the second value replaces the first
        return slot;
    }
    template <class V>
    bool put(V&& v) {
        place(Json(std::forward<V>(v)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    // The fault of key `k` given twice in the innermost object, placed in its symbol when under "symbols".
    std::string twice(const std::string& k) const {
        std::vector<std::variant<std::string, std::size_t>> path;
        // The innermost level is left out because its entry still names the member before; the
        // repeated key is appended below instead.
        for (std::size_t i = 0; i + 1 < open_.size(); ++i) {
            if (auto* o = std::get_if<Object>(&open_[i].at)) {
                path.emplace_back(*o->key);
            } else {
                path.emplace_back(std::get<Array>(open_[i].at).index - 1);  // the list's last value
            }
        }
        path.emplace_back(k);
        Where w{file_, {}, {}};
        std::size_t from = 0;
        auto* top = path.size() >= 2 ? std::get_if<std::string>(&path[0]) : nullptr;
        auto* symbol = path.size() >= 2 ? std::get_if<std::string>(&path[1]) : nullptr;
        // Two entries are needed for a symbol, so a repeated "symbols" at the root is an ordinary
        // field. With "x" twice in symbol A the path is symbols, A, x, which gives symbol A and
        // field "x".
        if (top && symbol && *top == "symbols") {
            w.symbol = *symbol;
            from = 2;
        }
        for (std::size_t i = from; i < path.size(); ++i) {
            if (auto* s = std::get_if<std::string>(&path[i])) {
                w = w.key(*s);
            } else {
                w = w.index(std::get<std::size_t>(path[i]));
            }
        }
        // The field is empty when the symbol's own name is what was repeated.
        return w.message(w.field.empty() ? "defined twice in this file"
                                         : "given twice; the second would replace the first");
    }

    Json& root_;
    std::string_view text_;
    std::string_view file_;
    Faults& faults_;
    std::vector<Open> open_;
};

}  // namespace

Json parseContent(const std::string& text, std::string_view file, Faults& faults) {
    Json root;
    TreeReader reader(root, text, file, faults);
    // The last two arguments refuse text after the top-level value and skip comments. The result
    // can be ignored because the reader throws on an error.
    Json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true, true);
    return root;
}

// [SECTION] values

void Value::wrongType(std::string_view expected) const {
    fail("expected " + std::string(expected) + ", got " + describe(*json_));
}

// Stops at the first unknown key, placed at that key and not at the object, and lists the names
// that would have been accepted.
void Value::allowKeys(std::initializer_list<std::string_view> known) const {
    if (!json_->is_object()) wrongType("an object");
    for (auto& [k, v] : json_->items()) {
        bool ok = false;
        for (auto n : known) ok = ok || n == k;
        if (ok) continue;
        std::string list;
        for (auto n : known) list += (list.empty() ? "" : ", ") + std::string(n);
        loader::fail(where_.key(k), "unknown field (known here: " + list + ")");
    }
}

// Only an absent key gives nullopt. A key with the value null is present, and the typed accessors
// then refuse it.
std::optional<Value> Value::get(std::string_view key) const {
    if (!json_->is_object()) wrongType("an object");
    auto it = json_->find(key);
    if (it == json_->end()) return std::nullopt;
    return Value(*it, where_.key(key));
}

Value Value::need(std::string_view key) const {
    if (auto v = get(key)) return *v;
    loader::fail(where_.key(key), "missing");
}

std::vector<std::pair<std::string, Value>> Value::members() const {
    if (!json_->is_object()) wrongType("an object");
    std::vector<std::pair<std::string, Value>> out;
    for (auto& [k, v] : json_->items()) out.emplace_back(k, Value(v, where_.key(k)));
    return out;
}

std::vector<Value> Value::items(std::size_t minCount) const {
    // The largest size_t stands for no upper limit, and the message below words it that way.
    return items(minCount, std::numeric_limits<std::size_t>::max());
}

std::vector<Value> Value::items(std::size_t minCount, std::size_t maxCount) const {
    if (!json_->is_array()) wrongType("a list");
    std::size_t n = json_->size();
    if (n < minCount || n > maxCount) {
        auto count = [](std::size_t k) { return std::to_string(k) + (k == 1 ? " item" : " items"); };
        // Limits 2 and 2 read "2 items", 1 without an upper limit "at least 1 item", 1 and 3 "1 to
        // 3 items".
        std::string want = minCount == maxCount ? count(minCount)
                           : maxCount == std::numeric_limits<std::size_t>::max()
                               ? "at least " + count(minCount)
                               : std::to_string(minCount) + " to " + count(maxCount);
        fail("expected a list of " + want + ", got " + std::to_string(n));
    }
    std::vector<Value> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.emplace_back((*json_)[i], where_.index(i));
    return out;
}

double Value::number() const {
    if (!json_->is_number()) wrongType("a number");
    double v = json_->get<double>();
    if (!std::isfinite(v)) fail("number out of range");
    return v;
}

double Value::number(double lo, double hi) const {
    double v = number();
    // An infinite `hi` is passed on as empty text, so -0.5 with the lower limit 0 reads "-0.5 is
    // below 0".
    if (v < lo || v > hi) fail(outOfRange(json_->dump(), show(lo), std::isinf(hi) ? "" : show(hi)));
    return v;
}

int Value::integer(int lo, int hi) const {
    // Goes by how the number is written: 2.0 is stored as a floating-point number and refused.
    if (!json_->is_number_integer()) wrongType("a whole number");
    // Large unsigned values are compared unsigned: 9223372036854775808 read as int64_t would come
    // out negative and pass the upper limit. Once the value fits, reading it as int64_t for the
    // lower limit is exact.
    bool fits = json_->is_number_unsigned() ? json_->get<std::uint64_t>() <= std::uint64_t(hi)
                                            : json_->get<std::int64_t>() <= hi;
    if (!fits || json_->get<std::int64_t>() < lo) {
        fail(outOfRange(json_->dump(), std::to_string(lo),
                        hi == std::numeric_limits<int>::max() ? "" : std::to_string(hi)));
    }
    return json_->get<int>();
}

bool Value::boolean() const {
    if (!json_->is_boolean()) wrongType("true or false");
    return json_->get<bool>();
}

// Refers to the text inside the tree and lasts as long as that does.
const std::string& Value::string() const {
    if (!json_->is_string()) wrongType("a string");
    return json_->get_ref<const std::string&>();
}

const std::string& Value::name() const {
    const std::string& s = string();
    if (s.empty()) fail("must not be empty");
    return s;
}

}  // namespace km::loader
