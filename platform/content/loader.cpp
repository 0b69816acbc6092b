// The content loader.
//
// [SECTION] geometry, colours and fills
// [SECTION] shapes and text
// [SECTION] placements and keyframes
// [SECTION] symbols
// [SECTION] files: fonts, sounds, symbols
// [SECTION] checks across files: symbol references, start frames, symbols that contain themselves
// [SECTION] entry points
// [SECTION] groups loaded on demand
//
// Each file is read in one pass that checks every value as it goes; what needs the whole library (a placed
// symbol defined in another file) is checked once all files are in. A fault ends only the part of the
// content it is in (a font, a sound, a symbol's field, a layer, a shape), so one load lists every fault of
// a file, up to a limit; any fault fails the load.
#include "platform/content/loader.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/content/loader_reader.hpp"
#include "platform/display/path.hpp"

namespace km {

namespace {

namespace fs = std::filesystem;
using loader::Fault;
using loader::Faults;
using loader::Value;
using loader::Where;

// Symbols placed in symbols placed in symbols: far more levels than any drawing needs, few enough to build.
constexpr int kMostNesting = 64;
// A shadow's blur, in design units: far softer than any drawing needs.
constexpr double kMostBlur = 1000;

// [SECTION] geometry, colours and fills

Point readPoint(const Value& v) {
    auto xy = v.items(2, 2);
    return {xy[0].number(), xy[1].number()};
}

std::vector<Point> readPoints(const Value& v, std::size_t minCount) {
    std::vector<Point> out;
    for (auto& p : v.items(minCount)) out.push_back(readPoint(p));
    return out;
}

// [x, y, w, h]
Rect readRect(const Value& v) {
    auto r = v.items(4, 4);
    return {r[0].number(), r[1].number(), r[2].number(0), r[3].number(0)};
}

// "#rrggbb", "#rrggbbaa" or "$param".
Colour readColour(const Value& v) {
    const std::string& s = v.string();
    Colour c;
    if (s.size() > 1 && s[0] == '$') {
        c.param = s.substr(1);
        return c;
    }
    auto rgba = parseColour(s);
    if (!rgba) v.fail("\"" + s + "\" is not a colour (#rrggbb, #rrggbbaa or $param)");
    c.rgba = *rgba;
    return c;
}

// A colour, or a linear or radial gradient.
Fill readFill(const Value& v) {
    Fill f;
    if (v.isString()) {
        f.kind = Fill::Kind::Solid;
        f.colour = readColour(v);
        return f;
    }
    if (!v.isObject()) v.wrongType("a colour or a gradient");
    v.allowKeys({"linear", "radial", "stops"});
    auto linear = v.get("linear"), radial = v.get("radial");
    if (linear.has_value() == radial.has_value()) v.fail("a gradient is one of linear or radial");
    if (linear) {
        auto a = linear->items(4, 4);
        f.kind = Fill::Kind::Linear;
        f.from = {a[0].number(), a[1].number()};
        f.to = {a[2].number(), a[3].number()};
    } else {
        auto a = radial->items(3, 3);
        f.kind = Fill::Kind::Radial;
        f.centre = {a[0].number(), a[1].number()};
        f.radius = a[2].number(0, kMostPathNumber);
    }
    double previous = 0;
    for (auto& stop : v.need("stops").items(1)) {
        auto pair = stop.items(2, 2);
        double offset = pair[0].number(0, 1);
        if (offset < previous) pair[0].fail("the stops must be in order of offset");
        previous = offset;
        f.stops.push_back({offset, readColour(pair[1])});
    }
    return f;
}

Stroke readStroke(const Value& v) {
    v.allowKeys({"colour", "width"});
    Stroke s;
    s.colour = readColour(v.need("colour"));
    s.width = 1;
    if (auto w = v.get("width")) s.width = w->number(0);
    return s;
}

Shadow readShadow(const Value& v) {
    v.allowKeys({"dx", "dy", "blur", "colour"});
    Shadow s;
    if (auto dx = v.get("dx")) s.dx = dx->number();
    if (auto dy = v.get("dy")) s.dy = dy->number();
    // A shadow's blur becomes the width of the renderer's blur boxes: a sane number of pixels.
    if (auto blur = v.get("blur")) s.blur = blur->number(0, kMostBlur);
    if (auto colour = v.get("colour")) s.colour = readColour(*colour);
    return s;
}

// [SECTION] shapes and text

TextAlign readAlign(const Value& v) {
    const std::string& s = v.string();
    if (s == "left") return TextAlign::Left;
    if (s == "center") return TextAlign::Centre;
    if (s == "right") return TextAlign::Right;
    v.fail("\"" + s + "\" is not an alignment (left, center or right)");
}

// The keys a text shape and a text field share.
void readTextStyle(const Value& v, TextStyle& style) {
    if (auto font = v.get("font")) style.font = font->name();
    if (auto size = v.get("size")) style.size = size->number(1);
    if (auto colour = v.get("colour")) style.colour = readColour(*colour);
    if (auto align = v.get("align")) style.align = readAlign(*align);
    if (auto lineHeight = v.get("lineHeight")) style.lineHeight = lineHeight->number(0);
}

std::vector<Polyline> readPath(const Value& v) {
    std::string error;
    auto contours = flattenPath(v.string(), &error);
    if (!contours) v.fail("bad path data: " + error);
    if (contours->empty()) v.fail("bad path data: it draws nothing");
    for (auto& contour : *contours) {
        for (auto& p : contour) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) v.fail("bad path data: a number is out of range");
        }
    }
    return *contours;
}

Shape readShape(const Value& v) {
    if (!v.isObject()) v.wrongType("a shape");
    static constexpr std::string_view kKinds[] = {"rect", "ellipse", "circle", "polygon",
                                                  "line", "path",    "text"};
    std::string_view kind;
    for (auto k : kKinds) {
        if (!v.has(k)) continue;
        if (!kind.empty()) {
            v.fail("has both " + std::string(kind) + " and " + std::string(k) + "; a shape is one of them");
        }
        kind = k;
    }
    if (kind.empty()) v.fail("a shape needs one of rect, ellipse, circle, polygon, line, path or text");

    Shape s;
    Value geometry = v.need(kind);
    if (kind == "text") {
        v.allowKeys({"text", "box", "size", "font", "colour", "align", "lineHeight", "alpha", "shadow"});
        s.kind = Shape::Kind::Text;
        s.text = geometry.string();
        s.rect = readRect(v.need("box"));
        readTextStyle(v, s.textStyle);
    } else {
        if (kind == "rect") {
            v.allowKeys({"rect", "radius", "fill", "stroke", "alpha", "shadow"});
        } else {
            v.allowKeys({kind, "fill", "stroke", "alpha", "shadow"});
        }
        if (kind == "rect") {
            s.kind = Shape::Kind::Rect;
            s.rect = readRect(geometry);
            if (auto radius = v.get("radius")) s.radius = radius->number(0, kMostPathNumber);
        } else if (kind == "ellipse" || kind == "circle") {
            // [cx, cy, rx, ry] or [cx, cy, r]: kept as the bounding box.
            auto a = kind == "ellipse" ? geometry.items(4, 4) : geometry.items(3, 3);
            double cx = a[0].number(), cy = a[1].number(), rx = a[2].number(0, kMostPathNumber);
            double ry = kind == "ellipse" ? a[3].number(0, kMostPathNumber) : rx;
            s.kind = Shape::Kind::Ellipse;
            s.rect = {cx - rx, cy - ry, 2 * rx, 2 * ry};
        } else if (kind == "polygon") {
            s.kind = Shape::Kind::Polygon;
            s.points = readPoints(geometry, 3);
        } else if (kind == "line") {
            s.kind = Shape::Kind::Line;
            s.points = readPoints(geometry, 2);
        } else {
            s.kind = Shape::Kind::Path;
            s.contours = readPath(geometry);
        }
        if (auto fill = v.get("fill")) s.fill = readFill(*fill);
        if (auto stroke = v.get("stroke")) s.stroke = readStroke(*stroke);
    }
    if (auto alpha = v.get("alpha")) s.alpha = alpha->number(0, 1);
    if (auto shadow = v.get("shadow")) s.shadow = readShadow(*shadow);
    return s;
}

TextField readTextField(const Value& v) {
    v.allowKeys({"box", "text", "size", "font", "colour", "align", "lineHeight"});
    TextField t;
    t.box = readRect(v.need("box"));
    if (auto text = v.get("text")) t.text = text->string();
    readTextStyle(v, t.style);
    return t;
}

// [SECTION] placements and keyframes

Ease readEase(const Value& v) {
    static const std::map<std::string, Ease, std::less<>> kEases = {{"linear", Ease::Linear},
                                                                    {"in", Ease::In},
                                                                    {"out", Ease::Out},
                                                                    {"inout", Ease::InOut},
                                                                    {"step", Ease::Step}};
    auto it = kEases.find(v.string());
    if (it == kEases.end()) v.fail("\"" + v.string() + "\" is not an ease (linear, in, out, inout or step)");
    return it->second;
}

// The values a placement's shorthand and its keyframes share: scale (one number or [sx, sy]), rotation,
// alpha, visible.
void readLook(const Value& v, Keyframe& k) {
    if (auto scale = v.get("scale")) {
        if (scale->isArray()) {
            auto a = scale->items(2, 2);
            k.scaleX = a[0].number(), k.scaleY = a[1].number();
        } else {
            k.scaleX = k.scaleY = scale->number();
        }
    }
    if (auto rotation = v.get("rotation")) k.rotation = rotation->number();
    if (auto alpha = v.get("alpha")) k.alpha = alpha->number(0, 1);
    if (auto visible = v.get("visible")) k.visible = visible->boolean();
}

Keyframe readKey(const Value& v, int first, int last, int previous) {
    v.allowKeys({"frame", "x", "y", "scale", "rotation", "alpha", "visible", "ease"});
    Keyframe k;
    Value frame = v.need("frame");
    k.frame = frame.integer(1);
    if (k.frame < first || k.frame > last) {
        frame.fail(std::to_string(k.frame) + " is outside the placement's frames " + std::to_string(first) +
                   ".." + std::to_string(last));
    }
    if (k.frame <= previous) {
        frame.fail("keyframes must be in order: frame " + std::to_string(k.frame) + " comes after frame " +
                   std::to_string(previous));
    }
    if (auto x = v.get("x")) k.x = x->number();
    if (auto y = v.get("y")) k.y = y->number();
    readLook(v, k);
    if (auto ease = v.get("ease")) k.ease = readEase(*ease);
    return k;
}

// A value of the placement's shorthand goes into its first keyframe; setting it in both places is a fault,
// since one of the two would be lost.
template <class T>
void fillFromShorthand(std::optional<T>& key, const std::optional<T>& shorthand, const Value& keyValue,
                       std::string_view keyField, std::string_view shorthandField) {
    if (!shorthand) return;
    if (key) {
        loader::fail(keyValue.where().key(keyField),
                     "also given by \"" + std::string(shorthandField) + "\" of the placement");
    }
    key = shorthand;
}

void readKeys(const Value& v, Placement& p) {
    Keyframe shorthand;
    shorthand.frame = p.first;
    if (auto at = v.get("at")) {
        Point xy = readPoint(*at);
        shorthand.x = xy.x, shorthand.y = xy.y;
    }
    readLook(v, shorthand);
    bool hasShorthand =
        shorthand.x || shorthand.scaleX || shorthand.rotation || shorthand.alpha || shorthand.visible;

    std::optional<Value> firstKey;
    if (auto keys = v.get("keys")) {
        int previous = 0;
        for (auto& key : keys->items(1)) {
            p.keys.push_back(readKey(key, p.first, p.last, previous));
            previous = p.keys.back().frame;
            if (!firstKey) firstKey = key;
        }
    }
    if (!p.keys.empty() && p.keys[0].frame == p.first) {
        Keyframe& k = p.keys[0];
        fillFromShorthand(k.x, shorthand.x, *firstKey, "x", "at");
        fillFromShorthand(k.y, shorthand.y, *firstKey, "y", "at");
        fillFromShorthand(k.scaleX, shorthand.scaleX, *firstKey, "scale", "scale");
        fillFromShorthand(k.scaleY, shorthand.scaleY, *firstKey, "scale", "scale");
        fillFromShorthand(k.rotation, shorthand.rotation, *firstKey, "rotation", "rotation");
        fillFromShorthand(k.alpha, shorthand.alpha, *firstKey, "alpha", "alpha");
        fillFromShorthand(k.visible, shorthand.visible, *firstKey, "visible", "visible");
    } else if (hasShorthand || p.keys.empty()) {
        // Keys that start later hold their first values until then unless the shorthand says otherwise.
        p.keys.insert(p.keys.begin(), shorthand);
    }
}

// `owner` is the symbol whose layers hold the placement: its frames bound the placement's. Each shape is
// checked on its own.
Placement readPlacement(const Value& v, const Symbol& owner, Faults& faults) {
    v.allowKeys({"name", "symbol", "shapes", "textField", "frames", "at", "scale", "rotation", "alpha",
                 "visible", "keys", "params", "start", "pointer", "mask"});
    Placement p;
    std::vector<std::string> kinds;
    for (auto k : {"symbol", "shapes", "textField"})
        if (v.has(k)) kinds.emplace_back(k);
    if (kinds.empty()) v.fail("a placement needs one of symbol, shapes or textField");
    if (kinds.size() > 1)
        v.fail("has both " + kinds[0] + " and " + kinds[1] + "; a placement is one of them");

    if (auto name = v.get("name")) p.name = name->string();
    if (auto symbol = v.get("symbol")) p.symbol = symbol->name();
    if (auto shapes = v.get("shapes"))
        for (auto& s : shapes->items(1)) faults.attempt([&] { p.shapes.push_back(readShape(s)); });
    if (auto field = v.get("textField")) p.textField = readTextField(*field);

    p.first = 1, p.last = owner.frames;
    if (auto frames = v.get("frames")) {
        if (frames->isArray()) {
            auto span = frames->items(2, 2);
            p.first = span[0].integer(1, owner.frames);
            p.last = span[1].integer(1, owner.frames);
            if (p.first > p.last) frames->fail("reversed: the first frame comes after the last");
        } else {
            p.first = p.last = frames->integer(1, owner.frames);
        }
    }
    readKeys(v, p);

    if (auto params = v.get("params"))
        for (auto& [name, value] : params->members()) p.params[name] = value.string();
    if (auto start = v.get("start")) {
        if (p.symbol.empty()) start->fail("only an instance of a symbol has a start frame");
        p.start = start->isString() ? start->name() : std::to_string(start->integer(1));
    }
    if (auto pointer = v.get("pointer")) p.pointer = pointer->boolean();
    if (auto mask = v.get("mask")) p.mask = readRect(*mask);
    return p;
}

// [SECTION] symbols

// Two placements of one instance name on a common frame would leave the code two children of that name.
void checkInstanceNames(const Symbol& s, const Value& layers) {
    std::map<std::string_view, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        if (!s.layers[i].name.empty()) byName[s.layers[i].name].push_back(i);
    }
    for (auto& [name, indices] : byName) {
        std::sort(indices.begin(), indices.end(),
                  [&](std::size_t a, std::size_t b) { return s.layers[a].first < s.layers[b].first; });
        std::size_t widest = indices[0];  // of those seen so far, the one that reaches furthest
        for (std::size_t k = 1; k < indices.size(); ++k) {
            const Placement& p = s.layers[indices[k]];
            const Placement& q = s.layers[widest];
            if (p.first <= q.last) {
                loader::fail(layers.where().index(indices[k]).key("name"),
                             "\"" + std::string(name) + "\" is also placed on frames " +
                                 std::to_string(q.first) + ".." + std::to_string(q.last) + " by layers[" +
                                 std::to_string(widest) + "]; one name may be on a frame only once");
            }
            if (p.last > q.last) widest = indices[k];
        }
    }
}

// Each label, stop and layer, and each other field, is checked on its own, except that the frame count,
// which the rest is checked against, must stand first. False when anything faulted.
bool readSymbol(const Value& v, Symbol& s, Faults& faults) {
    std::size_t before = faults.messages().size();
    if (!faults.attempt([&] {
            v.allowKeys({"frames", "labels", "stops", "mask", "layers"});
            if (auto frames = v.get("frames")) s.frames = frames->integer(1);
        }))
        return false;
    if (auto labels = v.get("labels")) {
        faults.attempt([&] {
            // Named references, not a structured binding: Clang before 16 (the web build's) cannot capture
            // one.
            for (auto& member : labels->members()) {
                const std::string& label = member.first;
                const Value& frame = member.second;
                faults.attempt([&] {
                    if (label.empty()) frame.fail("a label needs a name");
                    s.labels[label] = frame.integer(1, s.frames);
                });
            }
        });
    }
    if (auto stops = v.get("stops")) {
        faults.attempt([&] {
            if (stops->isString()) {
                if (stops->string() != "labels") stops->fail("expected a list of frames or \"labels\"");
                for (auto& [label, frame] : s.labels) s.stops.insert(frame);
            } else {
                for (auto& frame : stops->items())
                    faults.attempt([&] { s.stops.insert(frame.integer(1, s.frames)); });
            }
        });
    }
    if (auto mask = v.get("mask")) faults.attempt([&] { s.mask = readRect(*mask); });
    if (auto layers = v.get("layers")) {
        faults.attempt([&] {
            std::size_t beforeLayers = faults.messages().size();
            for (auto& item : layers->items()) {
                // A layer that faulted keeps its place, empty, so later messages name the right layer and
                // nothing follows from its fault.
                s.layers.emplace_back();
                faults.attempt([&] { s.layers.back() = readPlacement(item, s, faults); });
            }
            // Names are compared when every layer was read whole.
            if (faults.messages().size() == beforeLayers) checkInstanceNames(s, *layers);
        });
    }
    return faults.messages().size() == before;
}

// [SECTION] files: fonts, sounds, symbols

class Loading {
public:
    // What a load may take for granted: the symbols loaded before it (which its own may place, and whose
    // names it may not take again), whether some content is left out of it (then a placed symbol that is
    // nowhere in sight may be there, and is not reported), and whether it may define fonts and sounds.
    struct Context {
        const Library::Symbols* before = nullptr;
        bool othersLeftOut = false;
        bool symbolsOnly = false;
    };
    Loading() = default;
    explicit Loading(Context context) : context_(context) {}

    // `folder` resolves the relative file paths in the content; empty: they stay relative.
    void readFile(const std::string& text, const std::string& file, const fs::path& folder) {
        parsed_ = false;
        try {
            faults_.attempt([&] { readParts(text, file, folder); });
        } catch (const Faults::FileFull&) {
        }
        if (!parsed_) unparsed_ = true;
    }
    // A fault outside any file's text (a file or folder that cannot be read).
    void fault(const Fault& f) {
        faults_.attempt([&] { throw f; });
        unparsed_ = true;
    }

    // The library and every fault; the library only when there was none.
    LoadResult finish() {
        try {
            checkReferences();
            checkNoRecursion();
        } catch (const Faults::FileFull&) {
        }
        LoadResult r;
        r.faults = faults_.messages();
        for (auto& f : r.faults) r.error += (r.error.empty() ? "" : "\n") + f;
        if (r.faults.empty()) r.library = std::move(lib_);
        return r;
    }

private:
    void readParts(const std::string& text, const std::string& file, const fs::path& folder) {
        loader::Json json = loader::parseContent(text, file, faults_);
        parsed_ = true;  // its names are known, whatever faults follow
        Value root(json, Where{file, {}, {}});
        if (!root.isObject()) root.wrongType("an object of fonts, sounds and symbols");
        root.allowKeys({"fonts", "sounds", "symbols"});
        if (context_.symbolsOnly) {
            for (auto key : {"fonts", "sounds"}) {
                if (auto v = root.get(key))
                    faults_.attempt([&] {
                        v->fail(
                            "a group loaded on demand holds symbols only: fonts and sounds are read at "
                            "the start");
                    });
            }
        } else {
            readFontsAndSounds(root, file, folder);
        }
        if (auto symbols = root.get("symbols")) {
            for (auto& member : symbols->members()) {
                const std::string& name = member.first;
                const Value& body = member.second;
                faults_.attempt([&] {
                    if (name.empty()) body.fail("a symbol needs a name");
                    Value value(body.json(), Where{file, name, {}});
                    if (const Symbol* other = find(name)) value.fail("already defined in " + other->file);
                    Symbol s;
                    s.name = name;
                    s.file = file;
                    if (!readSymbol(value, s, faults_)) incomplete_.insert(name);
                    // Kept even when it faulted, so what places it is not reported again.
                    lib_.symbols.emplace(name, std::move(s));
                });
            }
        }
    }

    void readFontsAndSounds(const Value& root, const std::string& file, const fs::path& folder) {
        if (auto fonts = root.get("fonts")) {
            // A missing font file is no fault: the renderer falls back to its own.
            for (auto& member : fonts->members()) {
                const std::string& name = member.first;
                const Value& path = member.second;
                faults_.attempt([&] {
                    claim(fontFiles_, name, file, path);
                    lib_.fonts[name] = resolve(folder, path.name());
                });
            }
        }
        if (auto sounds = root.get("sounds")) {
            for (auto& member : sounds->members()) {
                const std::string& name = member.first;
                const Value& path = member.second;
                faults_.attempt([&] {
                    claim(soundFiles_, name, file, path);
                    std::string resolved = resolve(folder, path.name());
                    std::error_code ec;
                    if (!fs::is_regular_file(resolved, ec))
                        path.fail("the sound file " + path.string() + " does not exist");
                    lib_.sounds[name] = resolved;
                });
            }
        }
    }

    // A font or sound name may be defined in one file only.
    static void claim(std::map<std::string, std::string>& owners, const std::string& name,
                      const std::string& file, const Value& at) {
        auto [it, fresh] = owners.emplace(name, file);
        if (!fresh) at.fail("already defined in " + it->second);
    }

    static std::string resolve(const fs::path& folder, const std::string& path) {
        fs::path p(path);
        return (p.is_absolute() || folder.empty() ? p : folder / p).lexically_normal().string();
    }

    // A symbol of this load or of those before it.
    const Symbol* find(const std::string& name) const {
        if (const Symbol* s = lib_.find(name)) return s;
        if (!context_.before) return nullptr;
        auto it = context_.before->find(name);
        return it == context_.before->end() ? nullptr : &it->second;
    }

    static Where placeOf(const Symbol& s, std::size_t layer, std::string_view field) {
        return Where{s.file, s.name, "layers[" + std::to_string(layer) + "]"}.key(field);
    }

    // [SECTION] checks across files

    // While a file could not be read at all, or some content is left out, a symbol no file read defines may
    // be there: not reported. Starts are not checked against a symbol that faulted.
    void checkReferences() {
        for (auto& entry : lib_.symbols) {
            const Symbol& s = entry.second;  // a plain name: the check below captures it
            for (std::size_t i = 0; i < s.layers.size(); ++i) {
                const Placement& p = s.layers[i];
                if (p.symbol.empty()) continue;
                const Symbol* placed = find(p.symbol);
                faults_.attempt([&] {
                    if (!placed && !unparsed_ && !context_.othersLeftOut)
                        loader::fail(placeOf(s, i, "symbol"),
                                     "no file defines a symbol \"" + p.symbol + "\"");
                    if (placed && p.start && !incomplete_.count(placed->name))
                        checkStart(*p.start, *placed, placeOf(s, i, "start"));
                });
            }
        }
    }

    // The start of an instance is a frame of the placed symbol or one of its labels.
    static void checkStart(const std::string& start, const Symbol& placed, const Where& at) {
        int frame = 0;
        auto [end, ec] = std::from_chars(start.data(), start.data() + start.size(), frame);
        if (ec == std::errc() && end == start.data() + start.size()) {
            if (frame > placed.frames) {
                loader::fail(at, "frame " + start + " is outside 1.." + std::to_string(placed.frames) +
                                     " of " + placed.name);
            }
        } else if (!placed.frameOf(start)) {
            loader::fail(at, "\"" + start + "\" is not a label of " + placed.name);
        }
    }

    // A symbol that holds itself, directly or through others, would be built without end, and one that holds
    // a chain of symbols too deep could not be built either. A depth-first walk over the placed symbols, with
    // its own stack so that long chains need no deep recursion.
    void checkNoRecursion() {
        enum class Mark { Open, Done };
        struct Step {
            const Symbol* symbol;
            std::size_t layer;
        };
        std::map<const Symbol*, Mark> marks;
        std::map<const Symbol*, int> depth;  // of the symbols done: levels of symbols below and itself
        for (auto& [name, root] : lib_.symbols) {
            if (marks.count(&root)) continue;
            marks[&root] = Mark::Open;
            std::vector<Step> path{{&root, 0}};
            while (!path.empty()) {
                Step& top = path.back();
                if (top.layer == top.symbol->layers.size()) {
                    int below = 0;
                    for (auto& layer : top.symbol->layers)
                        if (const Symbol* child = layer.symbol.empty() ? nullptr : lib_.find(layer.symbol))
                            below = std::max(below, depth[child]);
                    depth[top.symbol] = below + 1;
                    // Each level is built inside the one above it: a chain too deep would exhaust the stack.
                    // Reported where it first goes too deep, not again for each symbol above.
                    if (below + 1 == kMostNesting + 1)
                        faults_.attempt([&] {
                            loader::fail(placeOf(*top.symbol, 0, "symbol"),
                                         "symbols are nested more than " + std::to_string(kMostNesting) +
                                             " deep below " + top.symbol->name);
                        });
                    marks[top.symbol] = Mark::Done;
                    path.pop_back();
                    if (!path.empty()) ++path.back().layer;
                    continue;
                }
                const std::string& placed = top.symbol->layers[top.layer].symbol;
                const Symbol* child = placed.empty() ? nullptr : find(placed);
                auto mark = child ? marks.find(child) : marks.end();
                if (!child || (mark != marks.end() && mark->second == Mark::Done)) {
                    ++top.layer;
                    continue;
                }
                if (mark != marks.end()) {
                    // Reported once; the walk goes on past it.
                    faults_.attempt([&] { reportCycle(path, child); });
                    ++top.layer;
                    continue;
                }
                marks[child] = Mark::Open;
                path.push_back({child, 0});
            }
        }
    }

    template <class Steps>
    [[noreturn]] static void reportCycle(const Steps& path, const Symbol* again) {
        auto from = std::find_if(path.begin(), path.end(), [&](auto& step) { return step.symbol == again; });
        std::string chain;
        for (auto it = from; it != path.end(); ++it) chain += it->symbol->name + " -> ";
        loader::fail(placeOf(*from->symbol, from->layer, "symbol"),
                     again->name + " contains itself (" + chain + again->name + ")");
    }

    Context context_;
    Library lib_;
    std::map<std::string, std::string> fontFiles_, soundFiles_;  // name -> the file that defines it
    Faults faults_;
    std::set<std::string> incomplete_;  // symbols that faulted
    bool parsed_ = false;               // the file being read parsed as JSON
    bool unparsed_ = false;             // some file did not: its names are unknown
};

std::optional<std::string> readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

// The *.jsonc files below a folder, sorted by path.
std::vector<fs::path> contentFiles(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw Fault(folder.string(), folder.string() + ": no such content folder");
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".jsonc") files.push_back(it->path());
    }
    if (ec) throw Fault(folder.string(), folder.string() + ": cannot be read: " + ec.message());
    std::sort(files.begin(), files.end());
    return files;
}

// The group of a content file, by its path below the content folder: "" for a file directly in it, else the
// name of the first folder.
std::string groupOf(const fs::path& relative) {
    auto first = relative.begin();
    return std::next(first) == relative.end() ? std::string() : first->string();
}

// Reads the files below `folder` of the groups `wanted` takes; the number of files read.
template <class Wanted>
std::size_t readFolder(Loading& loading, const fs::path& folder, Wanted&& wanted) {
    std::size_t count = 0;
    try {
        for (auto& path : contentFiles(folder)) {
            fs::path relative = path.lexically_relative(folder);
            if (!wanted(groupOf(relative))) continue;
            ++count;
            std::string file = relative.generic_string();
            if (auto text = readText(path))
                loading.readFile(*text, file, folder);
            else
                loading.fault(Fault(file, file + ": cannot be read"));
        }
    } catch (const Fault& f) {
        loading.fault(f);
    }
    return count;
}

}  // namespace

// [SECTION] entry points

LoadResult loadLibrary(const std::filesystem::path& folder) {
    return loadLibrary(std::vector{folder});
}

LoadResult loadLibrary(const std::vector<std::filesystem::path>& folders) {
    Loading loading;
    for (auto& folder : folders) readFolder(loading, folder, [](const std::string&) { return true; });
    return loading.finish();
}

LoadResult loadLibraryText(const std::string& text, const std::string& file) {
    Loading loading;
    loading.readFile(text, file, {});
    return loading.finish();
}

// [SECTION] groups loaded on demand

ContentLibrary::ContentLibrary(std::filesystem::path folder, std::set<std::string> onDemand)
    : folder_(std::move(folder)), onDemand_(std::move(onDemand)) {
    Loading loading({nullptr, !onDemand_.empty(), false});
    readFolder(loading, folder_, [&](const std::string& group) { return !onDemand_.count(group); });
    LoadResult r = loading.finish();
    if (r.library)
        library_ = std::move(*r.library);
    else
        faults_ = std::move(r.faults);
    library_.complete = onDemand_.empty();
}

bool ContentLibrary::loaded(const std::string& group) const {
    if (onDemand_.count(group)) return library_.groups.count(group) > 0;
    std::error_code ec;
    return faults_.empty() && (group.empty() || fs::is_directory(folder_ / group, ec));
}

ContentGroups::Hold ContentLibrary::hold(const std::string& group) {
    auto fail = [&](const std::vector<std::string>& faults) -> Hold {
        if (log_)
            for (auto& f : faults) log_->contentError(f);
        return nullptr;
    };
    if (!onDemand_.count(group)) {
        // A group of the start's is in for as long as the library.
        if (!loaded(group)) return fail({"no content group \"" + group + "\" in " + folder_.string()});
        return Hold(&library_, [](const void*) {});
    }
    if (!holds_.count(group)) {
        Loading loading({&library_.symbols, false, true});
        std::size_t files = readFolder(loading, folder_, [&](const std::string& g) { return g == group; });
        LoadResult r = loading.finish();
        if (files == 0) return fail({"no content group \"" + group + "\" in " + folder_.string()});
        if (!r.library) return fail(r.faults);
        library_.groups[group] = std::make_shared<const Library::Symbols>(std::move(r.library->symbols));
        ++library_.generation;
        library_.complete = std::all_of(onDemand_.begin(), onDemand_.end(),
                                        [&](const std::string& g) { return library_.groups.count(g) > 0; });
    }
    ++holds_[group];
    return Hold(&library_, [this, group](const void*) { release(group); });
}

void ContentLibrary::release(const std::string& group) {
    auto it = holds_.find(group);
    if (--it->second > 0) return;
    holds_.erase(it);
    // What still shows its symbols keeps them (Library::lookup); no new clip is made of them.
    library_.groups.erase(group);
    ++library_.generation;
    library_.complete = false;
}

std::filesystem::path findContentDir(const std::filesystem::path& executable) {
    // A folder named outright is the one to use, there or not: falling back would hide the mistake.
    if (const char* env = std::getenv("KM_CONTENT_DIR"); env && *env) return fs::path(env).lexically_normal();
    std::vector<fs::path> candidates;
    // A bare program name was found on the PATH: its folder is unknown, and the working folder is not it.
    if (fs::path dir = executable.parent_path(); !dir.empty()) {
        candidates.push_back(dir / "content");
        candidates.push_back(dir / ".." / "share" / "kestrelmoor" / "content");
    }
    candidates.emplace_back(KM_INSTALL_CONTENT_DIR);
    candidates.emplace_back(KM_SOURCE_CONTENT_DIR);
    for (auto& c : candidates) {
        std::error_code ec;
        if (fs::is_directory(c, ec)) return c.lexically_normal();
    }
    return candidates.back();
}

}  // namespace km
