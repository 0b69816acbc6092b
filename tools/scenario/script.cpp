/*
 * Turns scenario text into a Script, or gives the line number and reason of the first line that
 * fails. parseScript takes each line through a UTF-8 check and tokenize, then hands it to
 * parseDevice or, by way of the verb table, to CommandParser, which fills one Command. Both rely
 * on the same small readers for numbers and ad modes, and clip paths end in clipRef whether they
 * stand alone or inside an expression. Tokens carry flags beside their text, so later steps can
 * tell the string "480" from the number 480. Nothing is run here.
 */
#include "tools/scenario/script.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

#include "tools/scenario/words.hpp"

namespace km::scenario {

namespace {

// [SECTION] tokens

struct Token {
    // For a quoted string this is the content alone, without the quotes and with the escapes
    // resolved.
    std::string text;
    bool quoted = false;  // a double-quoted string: always a string value
    bool op = false;      // one of = != < <= > >=
};

bool isOpChar(char c) {
    return c == '=' || c == '!' || c == '<' || c == '>';
}

// Splits a line into tokens: words, double-quoted strings (\" and \\ escapes) and operators, which need no
// spaces around them. A `#` outside a string ends the line.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string* problem) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // A carriage return counts as a space, so files with CRLF line ends parse the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token t{{}, true, false};
            // The loop has no condition of its own: it ends at the closing quote or with an error,
            // and running off the line is tested before the character is read.
            for (++i;; ++i) {
                if (i >= line.size()) {
                    *problem = "the string has no closing quote";
                    return false;
                }
                if (line[i] == '"') break;
                if (line[i] == '\\') {
                    if (i + 1 >= line.size() || (line[i + 1] != '"' && line[i + 1] != '\\')) {
                        *problem = "only \\\" and \\\\ may follow a backslash in a string";
                        return false;
                    }
                    // Steps onto the escaped character, which is then appended below without
                    // passing the closing-quote test; that is how \" stays inside the string.
                    ++i;
                }
                t.text += line[i];
            }
            ++i;
            out.push_back(std::move(t));
        } else if (isOpChar(c)) {
            // Only !, < and > join with a following =, so "a>=5" gives a, >= and 5, while "=="
            // gives two separate = tokens. A lone ! still becomes an operator token, which opOf
            // refuses later.
            size_t len = i + 1 < line.size() && line[i + 1] == '=' && c != '=' ? 2 : 1;
            out.push_back({std::string(line.substr(i, len)), false, true});
            i += len;
        } else {
            // The first character is known to be no separator, so the word has at least one
            // character and the outer loop moves on. A quote also ends a word: ab"cd" is two
            // tokens.
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '"' && line[i] != '#' && !isOpChar(line[i]))
                ++i;
            out.push_back({std::string(line.substr(start, i - start)), false, false});
        }
    }
    return true;
}

std::optional<double> number(std::string_view s) {
    return parseNumber(s);
}

// The whole text must be an int: "3.0", "+3", an empty text and a value too large for int are
// refused. "-3" is accepted, so callers check the range themselves.
std::optional<int> wholeNumber(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// [SECTION] expressions

bool isNameChar(char c) {
    // Spelled out as ASCII ranges, so the answer does not depend on the locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool isName(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!isNameChar(c)) return false;
    return true;
}

// Empty parts are kept, "a..b" giving three, so that callers can report them. Even an empty text
// yields one part, which is why parts[0] may be read without a check.
std::vector<std::string> splitDots(std::string_view s) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = s.find('.', start);
        parts.emplace_back(
            s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Instance names from a root: `main`, `@level`, `@room`, or a child of the main timeline.
std::optional<ClipRef> clipRef(const std::vector<std::string>& parts, std::string text,
                               std::string* problem) {
    ClipRef ref;
    ref.text = std::move(text);
    // Skips the root word. "@room.door" leaves the single name door, and "main" alone leaves no
    // names, which means the root clip itself.
    size_t first = 1;
    if (parts[0] == "main") {
        ref.root = ClipRef::Root::Main;
    } else if (parts[0] == "@level") {
        ref.root = ClipRef::Root::Level;
    } else if (parts[0] == "@room") {
        ref.root = ClipRef::Root::Room;
    } else if (parts[0].starts_with('@')) {
        *problem = "unknown root " + parts[0] + " (there are @level and @room)";
        return std::nullopt;
    } else {
        // There is no root word, so the first part is already a child's name and ref.root keeps
        // its default.
        first = 0;
    }
    for (size_t i = first; i < parts.size(); ++i) {
        // Also catches empty parts, as in "@room.", since isName refuses an empty text.
        if (!isName(parts[i])) {
            *problem = "\"" + parts[i] + "\" in " + ref.text + " is not an instance name";
            return std::nullopt;
        }
        ref.names.push_back(parts[i]);
    }
    return ref;
}

std::optional<ClipRef> parseClipRef(std::string_view text, std::string* problem) {
    return clipRef(splitDots(text), std::string(text), problem);
}

// A new property needs its word here, a case in clipProperty and a mention in the message
// parseExpr gives for unknown expressions.
const std::map<std::string, ClipProperty, std::less<>>& clipProperties() {
    static const std::map<std::string, ClipProperty, std::less<>> props = {
        {"label", ClipProperty::Label},
        {"frame", ClipProperty::Frame},
        {"visible", ClipProperty::Visible},
        {"x", ClipProperty::X},
        {"y", ClipProperty::Y},
        {"alpha", ClipProperty::Alpha},
        {"exists", ClipProperty::Exists},
        {"playing", ClipProperty::Playing},
        {"text", ClipProperty::Text},
        {"glow", ClipProperty::Glow},
        {"hand", ClipProperty::Hand},
    };
    return props;
}

}  // namespace

// The words must match the table in opOf, as messages show an operator through this one.
std::string_view opText(Op op) {
    switch (op) {
        case Op::Eq:
            return "=";
        case Op::Ne:
            return "!=";
        case Op::Lt:
            return "<";
        case Op::Le:
            return "<=";
        case Op::Gt:
            return ">";
        case Op::Ge:
            return ">=";
    }
    return "?";
}

// The first name decides the kind, and what is not a known word is taken as a clip path. A child
// of the main timeline called `shell` or `sound` must therefore be written with its root, as
// main.sound.x.
std::optional<Expr> parseExpr(std::string_view text, std::string* problem) {
    Expr e;
    e.text = std::string(text);
    // Trailing indexes: NAME[1][2].
    std::string_view dotted = text;
    if (size_t open = text.find('['); open != std::string_view::npos) {
        dotted = text.substr(0, open);
        std::string_view rest = text.substr(open);
        // Takes one bracket pair per turn: "[1][2]" yields 1 and leaves "[2]". Text after a
        // bracket, as in "[1]x", fails on the next turn because it does not start with '['. A
        // missing ']' leaves `index` empty, so `close` is valid once the check below has passed.
        while (!rest.empty()) {
            size_t close = rest.find(']');
            auto index = rest[0] == '[' && close != std::string_view::npos
                             ? wholeNumber(rest.substr(1, close - 1))
                             : std::nullopt;
            if (!index || *index < 0) {
                *problem = "bad index in " + e.text + " (indexes are whole numbers in brackets: NAME[1][2])";
                return std::nullopt;
            }
            e.indexes.push_back(*index);
            rest = rest.substr(close + 1);
        }
    }
    auto parts = splitDots(dotted);
    // Checked before any branch, so those below can count parts without asking whether one is
    // blank.
    for (auto& p : parts) {
        if (p.empty()) {
            *problem = "empty name in " + e.text;
            return std::nullopt;
        }
    }
    const std::string& head = parts[0];
    auto wrong = [&](std::string_view usage) {
        *problem = "write " + std::string(usage) + ", not " + e.text;
        return std::nullopt;
    };
    // Only the branches for fields set this; the test for stray indexes waits until the kind is
    // known.
    bool indexable = false;
    if (head == "gate" || head == "exited") {
        if (parts.size() != 1) return wrong(head);
        e.kind = head == "gate" ? Expr::Kind::Gate : Expr::Kind::Exited;
    } else if (head == "shell" || head == "level") {
        if (parts.size() != 2) return wrong(head == "shell" ? "shell.NAME" : "level.NAME[i][j]");
        e.kind = head == "shell" ? Expr::Kind::Shell : Expr::Kind::Level;
        e.name = parts[1];
        indexable = true;
    } else if (head == "store") {
        if (parts.size() != 3) return wrong("store.RECORD.size or store.RECORD.KEY[i]");
        e.name = parts[1];
        if (!isName(e.name)) {
            *problem = "a record name has only letters, digits, '-' and '_': " + e.name;
            return std::nullopt;
        }
        // `size` is a reserved word here: it asks for the record's size, not for a key of that
        // name, and takes no indexes.
        e.kind = parts[2] == "size" ? Expr::Kind::StoreSize : Expr::Kind::StoreKey;
        e.key = parts[2];
        indexable = e.kind == Expr::Kind::StoreKey;
    } else if (head == "browser") {
        if (parts.size() != 2 || (parts[1] != "last" && parts[1] != "count"))
            return wrong("browser.last or browser.count");
        e.kind = parts[1] == "last" ? Expr::Kind::BrowserLast : Expr::Kind::BrowserCount;
    } else if (head == "sound") {
        if (parts.size() != 2 || parts[1] != "count") return wrong("sound.count");
        e.kind = Expr::Kind::SoundCount;
    } else if (head == "ads") {
        bool kind = parts.size() == 3 &&
                    (parts[1] == "banner" || parts[1] == "interstitial" || parts[1] == "rewarded");
        // Only a banner can be asked whether it is visible; `shown` works for all three kinds, the
        // banner included.
        if (kind && parts[1] == "banner" && parts[2] == "visible") {
            e.kind = Expr::Kind::BannerVisible;
        } else if (kind && parts[2] == "shown") {
            e.kind = Expr::Kind::AdsShown;
            e.name = parts[1];
        } else {
            return wrong("ads.banner.visible or ads.KIND.shown (KIND: banner, interstitial, rewarded)");
        }
    } else {
        // The last part must be a property and at least one part must stand before it, so a bare
        // "x" is refused.
        auto prop = clipProperties().find(parts.back());
        if (parts.size() < 2 || prop == clipProperties().end()) {
            *problem =
                "unknown expression " + e.text +
                " (a clip takes PATH.PROPERTY with label, frame, visible, x, y, alpha, exists, playing, "
                "text, glow or hand)";
            return std::nullopt;
        }
        e.kind = Expr::Kind::Clip;
        e.property = prop->second;
        // Without the property, what remains is the path of the clip.
        parts.pop_back();
        // The reference's text drops the dot and the property: "door.lock.x" has 11 characters,
        // and 11 - 1 - 1 leaves the 9 of "door.lock".
        auto ref =
            clipRef(parts, std::string(dotted.substr(0, dotted.size() - prop->first.size() - 1)), problem);
        if (!ref) return std::nullopt;
        e.clip = std::move(*ref);
    }
    // Refuses for example door.x[0] and store.RECORD.size[0].
    if (!e.indexes.empty() && !indexable) {
        *problem = "only fields of shell, level and store take indexes: " + e.text;
        return std::nullopt;
    }
    return e;
}

// [SECTION] commands

namespace {

using Verb = Command::Verb;

struct VerbInfo {
    Verb verb;
    const char* usage;
};

// The verb's word, its enumerator and the usage line shown when the arguments do not fit. A new
// verb also needs a case in CommandParser::parse; without one, each use of it ends in the usage
// message.
const std::map<std::string, VerbInfo, std::less<>>& verbs() {
    static const std::map<std::string, VerbInfo, std::less<>> table = {
        {"wait", {Verb::Wait, "wait MS"}},
        {"until", {Verb::Until, "until EXPR OP VALUE [within MS]"}},
        {"tap", {Verb::Tap, "tap PATH"}},
        {"tapat", {Verb::TapAt, "tapat X Y"}},
        {"press", {Verb::Press, "press PATH"}},
        {"pressat", {Verb::PressAt, "pressat X Y"}},
        {"move", {Verb::Move, "move X Y [FRAMES]"}},
        {"release", {Verb::Release, "release"}},
        {"drag", {Verb::Drag, "drag ITEM PATH"}},
        {"key", {Verb::Key, "key back|menu|search"}},
        {"deactivate", {Verb::Deactivate, "deactivate"}},
        {"activate", {Verb::Activate, "activate"}},
        {"network", {Verb::Network, "network online|offline"}},
        {"ads", {Verb::Ads, "ads fill|nofill|unsupported"}},
        {"close-ad", {Verb::CloseAd, "close-ad"}},
        {"restart", {Verb::Restart, "restart"}},
        {"shot", {Verb::Shot, "shot FILE.png"}},
        {"expect", {Verb::Expect, "expect EXPR OP VALUE"}},
        {"print", {Verb::Print, "print EXPR"}},
    };
    return table;
}

std::optional<Op> opOf(const Token& t) {
    static const std::map<std::string, Op, std::less<>> ops = {
        {"=", Op::Eq}, {"!=", Op::Ne}, {"<", Op::Lt}, {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}};
    // The flag keeps a quoted "=" from passing as an operator. A lone ! has the flag but is not in
    // the table.
    if (!t.op) return std::nullopt;
    auto it = ops.find(t.text);
    if (it == ops.end()) return std::nullopt;
    return it->second;
}

// Quotes force a string, so "true" and "480" in quotes stay text. Without quotes the order is
// boolean, number, then plain word, which lets a label be written bare: `door.label = open`.
Value valueOf(const Token& t) {
    if (t.quoted) return t.text;
    if (t.text == "true") return true;
    if (t.text == "false") return false;
    if (auto n = number(t.text)) return *n;
    return t.text;
}

std::optional<SimulatedAds::Mode> adsMode(const Token& t) {
    return t.quoted ? std::nullopt : valueOfWord(kAdsModeWords, t.text);
}

// A `device` line: `device ads MODE [FILL LOAD_MS]`, `device network online|offline` or
// `device record NAME "DATA"` (the record's data as JSON text in one quoted string).
bool parseDevice(const std::vector<Token>& t, DeviceSetup& device, std::string* problem) {
    auto usage = [&] {
        *problem =
            "usage: device ads fill|nofill|unsupported [FILL LOAD_MS], device network online|offline or "
            "device record NAME \"DATA\"";
        return false;
    };
    // Refuses operators everywhere at once, so the branches below need not look for them; inside a
    // quoted string such characters are ordinary text.
    for (auto& token : t)
        if (token.op) return usage();
    std::string what = t.size() > 1 ? t[1].text : "";
    // The count includes the word `device`: three tokens carry only the mode, five also the share
    // and the delay. With three, the share and delay already in the setup stay as they are.
    if (what == "ads" && (t.size() == 3 || t.size() == 5)) {
        auto mode = adsMode(t[2]);
        if (!mode) return usage();
        device.adsMode = *mode;
        if (t.size() == 3) return true;
        auto fill = t[3].quoted ? std::nullopt : number(t[3].text);
        auto ms = t[4].quoted ? std::nullopt : number(t[4].text);
        if (!fill || *fill < 0 || *fill > 1 || !ms || *ms < 0) {
            *problem = "FILL is a share from 0 to 1 and LOAD_MS a number of milliseconds: " + t[3].text +
                       " " + t[4].text;
            return false;
        }
        device.adFill = *fill, device.adLoadMs = *ms;
        return true;
    }
    if (what == "network" && t.size() == 3 && (t[2].text == "online" || t[2].text == "offline")) {
        device.online = t[2].text == "online";
        return true;
    }
    if (what == "record" && t.size() == 4 && !t[2].quoted && t[3].quoted) {
        // accept() comes first because parse() throws on malformed text. An array or a plain
        // number is valid JSON but is still refused.
        if (!Value::accept(t[3].text) || !Value::parse(t[3].text).is_object()) {
            *problem = "the data of record " + t[2].text + " is not a JSON object";
            return false;
        }
        // The text is stored as written, not the parsed value. Records add up in file order, and a
        // repeated name adds a second entry; a repeated ads or network line replaces the earlier
        // setting.
        device.records.emplace_back(t[2].text, t[3].text);
        return true;
    }
    return usage();
}

// Parses the arguments of one command; false with the reason in `problem`.
class CommandParser {
public:
    // Everything is held by reference, so the tokens, the verb's entry and the command must
    // outlive the parser. The command's verb must be set already, since parse() switches on it.
    CommandParser(const std::vector<Token>& tokens, const VerbInfo& info, Command& cmd, std::string* problem)
        : tokens_(tokens), info_(info), cmd_(cmd), problem_(problem) {}

    bool parse() {
        switch (cmd_.verb) {
            case Verb::Wait:
                // The arity check has to come first, here and in the other cases: the readers
                // index tokens_ without looking at its size.
                return arity(1, 1) && milliseconds(1, cmd_.ms);
            case Verb::Until: {
                if (!arity(3, 5) || !check(1)) return false;
                // Set before the optional part is read, so that `within` only overrides it.
                cmd_.ms = kDefaultUntilMs;
                if (tokens_.size() == 4) return true;
                // tokens_ includes the verb, so a plain `until` has 4 tokens and one with `within
                // MS` has 6. arity(3, 5) also lets 5 through, and this line refuses that.
                if (tokens_.size() != 6 || tokens_[4].text != "within" || tokens_[4].quoted) return usage();
                return milliseconds(5, cmd_.ms);
            }
            case Verb::Tap:
            case Verb::Press:
                return arity(1, 1) && clip(1, cmd_.target);
            case Verb::TapAt:
            case Verb::PressAt:
                return arity(2, 2) && point(1);
            case Verb::Move: {
                if (!arity(2, 3) || !point(1)) return false;
                // Without FRAMES the command keeps the default of its field.
                if (tokens_.size() == 3) return true;
                auto n = tokens_[3].quoted ? std::nullopt : wholeNumber(tokens_[3].text);
                if (!n || *n < 0)
                    return fail("FRAMES is a whole number of frames, at least 0: " + tokens_[3].text);
                cmd_.frames = *n;
                return true;
            }
            case Verb::Drag: {
                if (!arity(2, 2)) return false;
                auto n = tokens_[1].quoted ? std::nullopt : wholeNumber(tokens_[1].text);
                if (!n || *n < 1) return fail("ITEM is an item number, at least 1: " + tokens_[1].text);
                cmd_.item = *n;
                return clip(2, cmd_.target);
            }
            case Verb::Key: {
                if (!arity(1, 1)) return false;
                auto k = tokens_[1].quoted ? std::nullopt : valueOfWord(kKeyWords, tokens_[1].text);
                if (!k) return usage();
                cmd_.key = *k;
                return true;
            }
            case Verb::Network: {
                if (!arity(1, 1)) return false;
                if (tokens_[1].text != "online" && tokens_[1].text != "offline") return usage();
                cmd_.online = tokens_[1].text == "online";
                return true;
            }
            case Verb::Ads: {
                if (!arity(1, 1)) return false;
                auto mode = adsMode(tokens_[1]);
                if (!mode) return usage();
                cmd_.adsMode = *mode;
                return true;
            }
            case Verb::Shot: {
                if (!arity(1, 1)) return false;
                cmd_.file = tokens_[1].text;
                if (!cmd_.file.ends_with(".png")) return fail("a shot is a .png file: " + cmd_.file);
                return true;
            }
            case Verb::Expect:
                return arity(3, 3) && check(1);
            case Verb::Print:
                return arity(1, 1) && expr(1, cmd_.expr);
            case Verb::Release:
            case Verb::Deactivate:
            case Verb::Activate:
            case Verb::CloseAd:
            case Verb::Restart:
                return arity(0, 0);
        }
        return usage();
    }

private:
    bool fail(std::string m) {
        *problem_ = std::move(m);
        return false;
    }
    bool usage() { return fail(std::string("usage: ") + info_.usage); }
    bool arity(size_t least, size_t most) {
        // The verb itself is not counted.
        size_t n = tokens_.size() - 1;
        if (n < least || n > most) return usage();
        // Only a comparison has an operator, at the place check() looks for it.
        bool comparison = cmd_.verb == Verb::Until || cmd_.verb == Verb::Expect;
        // For the two comparisons, operators are let through here and each position is judged by
        // the code that reads it.
        for (size_t i = 1; i < tokens_.size(); ++i)
            if (tokens_[i].op && !comparison) return usage();
        return true;
    }
    bool milliseconds(size_t i, double& out) {
        auto n = tokens_[i].quoted ? std::nullopt : number(tokens_[i].text);
        if (!n || *n < 0) return fail("MS is a number of milliseconds, at least 0: " + tokens_[i].text);
        out = *n;
        return true;
    }
    bool point(size_t i) {
        auto x = tokens_[i].quoted ? std::nullopt : number(tokens_[i].text);
        // Reads the token after i as well, so callers need an arity of at least two.
        auto y = tokens_[i + 1].quoted ? std::nullopt : number(tokens_[i + 1].text);
        if (!x || !y) return fail("X and Y are numbers: " + tokens_[i].text + " " + tokens_[i + 1].text);
        cmd_.at = {*x, *y};
        return true;
    }
    bool clip(size_t i, ClipRef& out) {
        if (tokens_[i].quoted) return usage();
        auto ref = parseClipRef(tokens_[i].text, problem_);
        if (!ref) return false;
        // Assigned only after a successful parse; on failure parseClipRef has already written the
        // reason.
        out = std::move(*ref);
        return true;
    }
    bool expr(size_t i, Expr& out) {
        if (tokens_[i].quoted || tokens_[i].op) return usage();
        auto e = parseExpr(tokens_[i].text, problem_);
        if (!e) return false;
        out = std::move(*e);
        return true;
    }
    // Reads three tokens from i on: the expression, the operator and the value.
    bool check(size_t i) {
        if (!expr(i, cmd_.check.expr)) return false;
        auto op = opOf(tokens_[i + 1]);
        if (!op) return fail("OP is one of = != < <= > >=, not " + tokens_[i + 1].text);
        cmd_.check.op = *op;
        const Token& v = tokens_[i + 2];
        // Catches input such as `expect door.x = =`, where valueOf would otherwise take the second
        // operator for a word.
        if (v.op) return fail("a value is missing after " + tokens_[i + 1].text);
        cmd_.check.value = valueOf(v);
        // Kept for showing the value as the script has it: a quoted string gets its quotes and
        // escapes back through dump(), and a bare word stays as typed, so 480.0 is not shortened
        // to 480.
        cmd_.check.valueText = v.quoted ? Value(v.text).dump() : v.text;
        return true;
    }

    const std::vector<Token>& tokens_;
    const VerbInfo& info_;
    Command& cmd_;
    std::string* problem_;
};

// Values and messages carry the file's words, so every line must be text.
bool utf8(std::string_view line) {
    // dump() throws on a string that is not valid UTF-8, and that serves as the test. Without it,
    // the same exception would come later, when a message formats a value from this line.
    try {
        (void)Value(std::string(line)).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

ParseResult parseScript(std::string_view text, std::string file) {
    Script script;
    script.file = std::move(file);
    int line = 0;
    size_t start = 0;
    // The <= lets an empty text count as one blank line. After a final newline, `start` equals the
    // size, find() returns npos, and one more blank line is read before the break.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view rest =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        ++line;
        std::vector<Token> tokens;
        std::string problem;
        // Captures `line` by reference and so reports the current one. The script is left out of
        // the result, so commands parsed before the error are dropped.
        auto error = [&](std::string m) { return ParseResult{std::nullopt, {line, std::move(m)}}; };
        if (!utf8(rest)) return error("the line is not UTF-8 text");
        if (!tokenize(rest, tokens, &problem)) return error(problem);
        // Blank lines and comments have no tokens and match neither branch, yet they were counted
        // above, so reported numbers match the file.
        if (!tokens.empty() && !tokens[0].quoted && tokens[0].text == "device") {
            // Tests for commands already stored, so comments and blank lines may still stand
            // between device lines.
            if (!script.commands.empty()) return error("device lines come before every command");
            if (!parseDevice(tokens, script.device, &problem)) return error(problem);
        } else if (!tokens.empty()) {
            // A quoted first word is never a command, even if its text matches one.
            auto verb = tokens[0].quoted ? verbs().end() : verbs().find(tokens[0].text);
            if (verb == verbs().end()) return error("unknown command " + tokens[0].text);
            Command cmd;
            cmd.line = line;
            cmd.verb = verb->second.verb;
            if (!CommandParser(tokens, verb->second, cmd, &problem).parse()) return error(problem);
            script.commands.push_back(std::move(cmd));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return {std::move(script), {}};
}

std::optional<double> parseNumber(std::string_view s) {
    // strtod reads it, as not every standard library has a floating-point from_chars; what from_chars would
    // refuse is refused first (a sign '+', spaces, hexadecimal).
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '.'))
        return std::nullopt;
    if (s.find_first_of("xXpP") != std::string_view::npos) return std::nullopt;
    // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
    std::string text(s);
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The whole text must be used up: "1e3" reads as 1000, while "5ms" stops early and "-"
    // converts nothing. isfinite refuses "-inf" and values too large for a double, such as
    // "1e999".
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace km::scenario
