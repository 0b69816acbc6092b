/*
 * Answers questions about a running game and compares values for a scenario. evaluateInGame
 * chooses by the expression's kind: a clip question runs through resolveClip, findClip and
 * clipProperty, while a shell or level field is fetched by name and narrowed by indexInto. compare
 * judges a value against an expected one, and formatValue words values for messages. No state is
 * kept between calls; a failure is an empty result with the reason written through `problem`, so
 * that pointer must not be null.
 */
#include "tools/scenario/eval.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "tools/scenario/game.hpp"

namespace km::scenario {

namespace {

// JSON booleans are not numbers to is_number(), so true does not pass for 1. With readStrings the
// whole string must read as a number: "480" does, "480px" does not.
std::optional<double> asNumber(const Value& v, bool readStrings) {
    if (v.is_number()) return v.get<double>();
    if (!readStrings || !v.is_string()) return std::nullopt;
    return parseNumber(v.get_ref<const std::string&>());
}

const char* kindName(const Value& v) {
    if (v.is_number()) return "a number";
    if (v.is_boolean()) return "a boolean";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    if (v.is_null()) return "null";
    return "an object";
}

}  // namespace

std::optional<bool> compare(const Value& actual, Op op, const Value& expected, std::string* problem) {
    // A text field against a number reads the text as a number; two strings stay strings.
    bool oneIsNumber = actual.is_number() || expected.is_number();
    // Strings are read as numbers only when the other side is one: "480" equals 480, but "480" and
    // "480.0" both stay empty here and compare as different texts.
    auto a = asNumber(actual, oneIsNumber), b = asNumber(expected, oneIsNumber);
    if (a && b) {
        // Scales with the larger magnitude and is at least 1e-9: at 480 it is 4.8e-7. All six
        // cases share it, so two values within it are equal and neither less nor greater.
        double tolerance = 1e-9 * std::max({1.0, std::abs(*a), std::abs(*b)});
        switch (op) {
            case Op::Eq:
                return std::abs(*a - *b) <= tolerance;
            case Op::Ne:
                return std::abs(*a - *b) > tolerance;
            case Op::Lt:
                return *a < *b - tolerance;
            case Op::Le:
                return *a <= *b + tolerance;
            case Op::Gt:
                return *a > *b + tolerance;
            case Op::Ge:
                return *a >= *b - tolerance;
        }
    }
    // Reached when at least one side is not a number, and other kinds have no order here. The
    // message blames `expected` if `actual` was numeric, otherwise `actual`.
    if (op != Op::Eq && op != Op::Ne) {
        *problem = std::string(opText(op)) + " compares numbers, and " + formatValue(a ? expected : actual) +
                   " is " + kindName(a ? expected : actual);
        return std::nullopt;
    }
    // Different kinds are refused for != as well, so "abc" != 5 yields a reason rather than true.
    if (actual.type() != expected.type() && !(actual.is_number() && expected.is_number())) {
        *problem = formatValue(actual) + " is " + kindName(actual) + ", " + formatValue(expected) + " is " +
                   kindName(expected);
        return std::nullopt;
    }
    return (actual == expected) == (op == Op::Eq);
}

std::string formatValue(const Value& v) {
    if (v.is_number()) {
        double d = v.get<double>();
        char buf[32];
        // Whole values below 1e15 print in full, 3.0 as 3; others keep twelve significant digits,
        // so 0.1 + 0.2 shows as 0.3.
        if (d == std::floor(d) && std::abs(d) < 1e15) {
            std::snprintf(buf, sizeof buf, "%.0f", d);
        } else {
            std::snprintf(buf, sizeof buf, "%.12g", d);
        }
        return buf;
    }
    if (v.is_array()) {
        std::string out = "[";
        for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + formatValue(v[i]);
        return out + "]";
    }
    return v.dump();
}

std::optional<Value> indexInto(const Value& v, const std::vector<int>& indexes, const std::string& text,
                               std::string* problem) {
    const Value* at = &v;
    // Grows by one index per step so that a message names the array that failed: level.grid[1][5]
    // with a row of three gives "index 5 of level.grid[1] is out of range (size 3)".
    std::string where = text.substr(0, text.find('['));
    for (int i : indexes) {
        if (!at->is_array()) {
            *problem = where + " is " + kindName(*at) + ", not an array, in " + text;
            return std::nullopt;
        }
        if (size_t(i) >= at->size()) {
            *problem = "index " + std::to_string(i) + " of " + where + " is out of range (size " +
                       std::to_string(at->size()) + ")";
            return std::nullopt;
        }
        at = &(*at)[size_t(i)];
        where += "[" + std::to_string(i) + "]";
    }
    return *at;
}

ClipPtr findClip(const ClipPtr& root, const std::vector<std::string>& names, const std::string& text,
                 std::string* problem) {
    // With no names the root itself is the answer; with names it must not be null. Children are
    // looked up as they are at this moment, hence the frame number in the message.
    ClipPtr at = root;
    for (auto& n : names) {
        ClipPtr next = at->child(n);
        if (!next) {
            *problem = "no clip " + text + ": " + at->path() + " has no child " + n + " on frame " +
                       std::to_string(at->currentFrame());
            return nullptr;
        }
        at = std::move(next);
    }
    return at;
}

std::optional<Value> clipProperty(const Clip& clip, ClipProperty property, const std::string& text,
                                  std::string* problem) {
    switch (property) {
        case ClipProperty::Label:
            return clip.currentLabel();
        case ClipProperty::Frame:
            return clip.currentFrame();
        case ClipProperty::Visible:
            return clip.visible();
        case ClipProperty::X:
            return clip.x();
        case ClipProperty::Y:
            return clip.y();
        case ClipProperty::Alpha:
            return clip.alpha();
        case ClipProperty::Exists:
            return true;
        case ClipProperty::Playing:
            return clip.playing();
        case ClipProperty::Text:
            if (!clip.isTextField()) {
                *problem = text + " (" + clip.path() + ") is not a text field";
                return std::nullopt;
            }
            return clip.text();
        case ClipProperty::Glow:
            return !clip.filters().empty();
        case ClipProperty::Hand:
            // The cursor flag alone is not enough: the clip must also listen for a click or a
            // press.
            return clip.handCursor() &&
                   (clip.hasListener(PointerType::Click) || clip.hasListener(PointerType::Press));
    }
    return std::nullopt;
}

// [SECTION] a running game

ClipPtr resolveClip(Game& game, const ClipRef& ref, std::string* problem) {
    ClipPtr root;
    switch (ref.root) {
        case ClipRef::Root::Main:
            root = game.mainTimeline();
            break;
        case ClipRef::Root::Level:
            root = game.levelClip();
            break;
        case ClipRef::Root::Room:
            root = game.roomClip();
            break;
    }
    if (!root) {
        // Indexed by the root's enumerator value, so the entries must keep the order of
        // ClipRef::Root.
        static const char* what[] = {"no main timeline", "no running level (@level)",
                                     "no current room (@room)"};
        *problem = "no clip " + ref.text + ": there is " + what[int(ref.root)];
        return nullptr;
    }
    return findClip(root, ref.names, ref.text, problem);
}

std::optional<Point> centreOfClip(Game& game, const ClipRef& ref, std::string* problem) {
    ClipPtr clip = resolveClip(game, ref, problem);
    if (!clip) return std::nullopt;
    auto box = clip->bounds();
    if (!box) {
        *problem = ref.text + " shows nothing to point at";
        return std::nullopt;
    }
    return Point{box->x + box->w / 2, box->y + box->h / 2};
}

std::optional<Value> evaluateInGame(Game& game, const Expr& e, std::string* problem) {
    using Kind = Expr::Kind;
    auto field = [&](std::optional<Value> v, const char* owner) -> std::optional<Value> {
        if (!v) {
            *problem = std::string("no such field ") + owner + "." + e.name;
            return std::nullopt;
        }
        return indexInto(*v, e.indexes, e.text, problem);
    };
    switch (e.kind) {
        case Kind::Clip: {
            ClipPtr clip = resolveClip(game, e.clip, problem);
            // Answered before the null check, so a missing clip is a plain false. resolveClip has
            // filled `problem` by then, so callers must go by the result, not the text.
            if (e.property == ClipProperty::Exists) return clip != nullptr;
            if (!clip) return std::nullopt;
            return clipProperty(*clip, e.property, e.clip.text, problem);
        }
        case Kind::Shell:
            return field(game.shellField(e.name), "shell");
        case Kind::Level:
            return field(game.levelField(e.name), "level");
        case Kind::Gate: {
            ClipPtr main = game.mainTimeline();
            if (!main) {
                *problem = "there is no main timeline";
                return std::nullopt;
            }
            return main->mouseChildren() ? "open" : "closed";
        }
        // Kinds that concern the device, such as the store or the browser, end here; the caller
        // has to answer those itself.
        default:
            *problem = e.text + " is not about the game";
            return std::nullopt;
    }
}

}  // namespace km::scenario
