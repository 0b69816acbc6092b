// The walk over the display tree and what each clip draws.
//
// A frame is first a list of items (each shape, text field and filtered clip with its transform, alpha, clip
// box and a digest of its look); what differs from the last frame's list is the damage, and only the damaged
// boxes are drawn again, each item only where no opaque rectangle above it hides it.
//
// [SECTION] colours and boxes of the content
// [SECTION] the frame's items: visibility, alpha, transforms, masks; damage and drawing by boxes
// [SECTION] shapes: fills, strokes, shadows
// [SECTION] text
// [SECTION] glow filters on offscreen layers
// [SECTION] the frame
#include "platform/render/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "platform/render/outline.hpp"
#include "platform/render/raster.hpp"
#include "platform/render/text.hpp"

namespace km {

using render::AlphaMask;
using render::Canvas;
using render::Contours;
using render::Coverage;
using render::IntRect;
using render::Outline;
using render::Paint;

namespace {

// [SECTION] colours and boxes of the content

constexpr IntRect kEverywhere{-(1 << 29), -(1 << 29), 1 << 29, 1 << 29};

// The parts of the canvas drawn this time (disjoint boxes).
using Limits = std::span<const IntRect>;

bool touches(const IntRect& box, Limits limits) {
    return std::any_of(limits.begin(), limits.end(),
                       [&](const IntRect& l) { return !box.intersected(l).empty(); });
}
constexpr int kShadowPasses = 2;

// The browser build has no FreeType: its text comes from stb_truetype.
#ifdef __EMSCRIPTEN__
constexpr render::FaceOpener kFaceOpener = render::openStbFace;
#else
constexpr render::FaceOpener kFaceOpener = render::openTtfFace;
#endif

// A parameter the clip lacks leaves the colour the content gave beside the reference.
Rgba resolve(const Clip& clip, const Colour& c) {
    if (c.param.empty()) return c.rgba;
    if (auto value = clip.param(c.param))
        if (auto rgba = parseColour(*value)) return *rgba;
    return c.rgba;
}

std::string resolveText(const Clip& clip, const std::string& text) {
    if (text.size() > 1 && text[0] == '$')
        if (auto value = clip.param(text.substr(1))) return *value;
    return text;
}

double scaleX(const Matrix& m) {
    return std::hypot(m.a, m.b);
}
double scaleY(const Matrix& m) {
    return std::hypot(m.c, m.d);
}

// Where a text may put ink: its box, and a line's height beyond it for a word too long for the box or more
// lines than it holds.
Rect textBox(const Rect& box, const TextStyle& style) {
    return box.inflated(style.size * style.lineHeight);
}

// Where a shape may put ink, in its own coordinates: its box, or a text's reach beyond its box.
std::optional<Rect> localBox(const Shape& s) {
    return s.kind == Shape::Kind::Text ? textBox(s.rect, s.textStyle) : shapeBounds(s);
}

Matrix shadowMatrix(const Shadow& sh, const Matrix& m) {
    return Matrix::translate(m.a * sh.dx + m.c * sh.dy, m.b * sh.dx + m.d * sh.dy) * m;
}

struct OutlineKey {
    const Shape* shape;
    int scaleStep;
    bool operator==(const OutlineKey&) const = default;
};

struct OutlineKeyHash {
    std::size_t operator()(const OutlineKey& k) const {
        return std::hash<const void*>()(k.shape) ^ (std::size_t(k.scaleStep) * 0x9e3779b97f4a7c15ull);
    }
};

// A blurred shadow depends on the shape, the linear part of its transform and where it falls within a pixel.
struct ShadowKey {
    const Shape* shape;
    double a, b, c, d, fx, fy;
    std::string text;  // what a text shape shows, which may come from a parameter
    bool operator==(const ShadowKey&) const = default;
};

struct ShadowKeyHash {
    std::size_t operator()(const ShadowKey& k) const {
        std::size_t h = std::hash<const void*>()(k.shape);
        for (double v : {k.a, k.b, k.c, k.d, k.fx, k.fy}) h = h * 0x100000001b3ull ^ std::hash<double>()(v);
        return h * 0x100000001b3ull ^ std::hash<std::string>()(k.text);
    }
};

// Coverage values over a box, as a shadow leaves them after its blur.
struct CoverageImage {
    IntRect box;
    std::vector<std::uint8_t> cov;
    std::uint64_t lastUse = 0;
};

// Box blurs of a glow; more than 15 look no different.
int glowPasses(const Glow& g) {
    return std::clamp(g.quality, 1, 15);
}

// A shadow is kept from the second frame it is drawn at the same place: one that moves every frame would
// only fill the memory. Kept shadows are limited in size (twice the window's pixels, at least this; a larger
// one is cut to the window each time) and in all: past the limits, those unused for a while go, and if that
// is not enough, all not used this frame.
constexpr std::int64_t kMinKeptShadowPixels = 1 << 20;
constexpr std::size_t kMaxKeptShadows = 4096;
constexpr std::size_t kMaxKeptShadowBytes = 32 << 20;
constexpr std::uint64_t kKeepShadowFrames = 120;

// Outlines are kept per quarter octave of scale: finer steps would only add entries that look the same.
int scaleStep(double pixelsPerUnit) {
    return int(std::ceil(std::log2(std::max(pixelsPerUnit, 1e-4)) * 4));
}

// One thing a frame draws, in drawing order: a shape or the text field of a clip, or a clip with filters
// (drawn whole onto a layer of its own). Two frames are compared item by item to find what changed.
struct Item {
    enum class Kind : std::uint8_t { Shape, TextField, Filtered };
    Kind kind = Kind::Shape;
    const Clip* clip = nullptr;
    const Shape* shape = nullptr;
    Matrix m;
    double alpha = 1;
    IntRect clipBox;                  // what the masks above it and the canvas leave
    IntRect own;                      // Filtered: the clip's own mask
    IntRect bounds;                   // every pixel it may change
    std::array<IntRect, 2> opaque{};  // pixels it paints opaque, whatever lies below
    std::uint64_t id = 0;             // the same thing from frame to frame
    std::uint64_t look = 0;           // everything its pixels depend on
};

// A 64-bit digest fed value by value.
struct Digest {
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    void add(std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    void add(double v) {
        std::uint64_t bits;  // std::bit_cast is not in every standard library the game is built with
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    void add(const void* p) { add(std::uint64_t(reinterpret_cast<std::uintptr_t>(p))); }
    void add(const IntRect& r) {
        add(std::uint64_t(std::uint32_t(r.x0)) << 32 | std::uint32_t(r.y0));
        add(std::uint64_t(std::uint32_t(r.x1)) << 32 | std::uint32_t(r.y1));
    }
    void add(const Matrix& m) {
        for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) add(v);
    }
    void add(const std::string& s) { add(std::uint64_t(std::hash<std::string>()(s))); }
};

bool contains(const IntRect& outer, const IntRect& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

std::int64_t area(const IntRect& r) {
    return r.empty() ? 0 : std::int64_t(r.width()) * r.height();
}

IntRect united(const IntRect& a, const IntRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// What is left of `box` beside the opaque boxes above it, as a few boxes (appended to `out`): a cover takes
// its part out, leaving up to four around it; one that would leave too many pieces is passed over.
void uncovered(const IntRect& box, const std::vector<IntRect>& covers, std::vector<IntRect>& out) {
    constexpr std::size_t kMaxPieces = 8;
    constexpr std::int64_t kMinSplitArea = 64 * 64;
    const std::size_t first = out.size();
    if (box.empty()) return;
    out.push_back(box);
    for (const IntRect& c : covers) {
        for (std::size_t i = first; i < out.size();) {
            IntRect p = out[i], cut = p.intersected(c);
            if (cut.empty()) {
                ++i;
                continue;
            }
            const IntRect around[4] = {{p.x0, p.y0, p.x1, cut.y0},
                                       {p.x0, cut.y1, p.x1, p.y1},
                                       {p.x0, cut.y0, cut.x0, cut.y1},
                                       {cut.x1, cut.y0, p.x1, cut.y1}};
            std::size_t left = 0;
            for (const IntRect& r : around) left += !r.empty();
            // Each piece costs a pass over the item's edges: a small cut that splits is not worth it.
            if (out.size() - first - 1 + left > kMaxPieces || (left > 1 && area(cut) < kMinSplitArea)) {
                ++i;
                continue;
            }
            out[i] = out.back();  // the pieces left over are disjoint from this cover: not cut again
            out.pop_back();
            for (const IntRect& r : around)
                if (!r.empty()) out.push_back(r);
        }
    }
}

// Changed boxes that lie close together are drawn as one: a few larger boxes cost less than many small
// ones, each of which walks the frame's items.
void mergeDamage(std::vector<IntRect>& boxes) {
    constexpr std::int64_t kSlack = 64 * 64;  // pixels drawn needlessly to save a box
    constexpr std::size_t kMaxBoxes = 8;
    std::vector<IntRect> merged;
    for (const IntRect& b : boxes) {
        if (b.empty()) continue;
        merged.push_back(b);
        // A box that joins another may now join a third.
        for (bool joined = true; joined;) {
            joined = false;
            IntRect& last = merged.back();
            for (std::size_t i = 0; i + 1 < merged.size(); ++i) {
                IntRect u = united(merged[i], last);
                if (area(u) - area(merged[i]) - area(last) > kSlack) continue;
                last = u;
                merged.erase(merged.begin() + std::ptrdiff_t(i));
                joined = true;
                break;
            }
        }
    }
    while (merged.size() > kMaxBoxes) {
        std::size_t bi = 0, bj = 1;
        std::int64_t best = INT64_MAX;
        for (std::size_t i = 0; i < merged.size(); ++i)
            for (std::size_t j = i + 1; j < merged.size(); ++j) {
                std::int64_t cost = area(united(merged[i], merged[j])) - area(merged[i]) - area(merged[j]);
                if (cost < best) best = cost, bi = i, bj = j;
            }
        merged[bi] = united(merged[bi], merged[bj]);
        merged.erase(merged.begin() + std::ptrdiff_t(bj));
    }
    boxes.swap(merged);
}

// The items that keep their look and their order from one frame to the next: the longest run of matched
// items whose places in the last frame increase. `last[i]` is the place of item i in the last frame, or -1;
// the result marks the items that stay.
std::vector<bool> keptInOrder(const std::vector<int>& last) {
    std::vector<int> tails, tailAt, before(last.size(), -1);  // patience sorting
    for (std::size_t i = 0; i < last.size(); ++i) {
        if (last[i] < 0) continue;
        auto pos = std::lower_bound(tails.begin(), tails.end(), last[i]) - tails.begin();
        if (pos > 0) before[i] = tailAt[std::size_t(pos - 1)];
        if (std::size_t(pos) == tails.size()) {
            tails.push_back(last[i]), tailAt.push_back(int(i));
        } else {
            tails[std::size_t(pos)] = last[i], tailAt[std::size_t(pos)] = int(i);
        }
    }
    std::vector<bool> kept(last.size(), false);
    for (int i = tailAt.empty() ? -1 : tailAt.back(); i >= 0; i = before[std::size_t(i)])
        kept[std::size_t(i)] = true;
    return kept;
}

}  // namespace

struct Renderer::Impl {
    explicit Impl(const Library& library);

    // [SECTION] the frame's items
    void collect(const Clip& c, const Matrix& parent, double alpha, const IntRect& clipBox,
                 std::vector<Item>& out);
    void collectContent(const Clip& c, const Matrix& m, double alpha, const IntRect& box,
                        std::vector<Item>& out);
    void addShape(const Clip& c, const Shape& s, const Matrix& m, double alpha, const IntRect& box,
                  std::vector<Item>& out);
    void addFiltered(const Clip& c, const Matrix& m, double alpha, const IntRect& clipBox, const IntRect& own,
                     std::vector<Item>& out);
    std::optional<IntRect> layerBoxes(const Clip& c, const Matrix& m, const IntRect& clipBox,
                                      const IntRect& own, IntRect* content) const;
    std::vector<IntRect> damage(const std::vector<Item>& now) const;
    void drawBox(const std::vector<Item>& list, const IntRect& box, std::uint32_t background, Canvas& canvas);
    void drawItem(const Item& it, Limits limits, Canvas& canvas);

    // [SECTION] what the items draw; `limits` are the parts of the canvas drawn this time
    void drawShape(const Clip& c, const Shape& s, const Matrix& m, double alpha, const IntRect& box,
                   Limits limits, Canvas& canvas);
    void drawText(const Clip& c, const Rect& box, const TextStyle& style, const std::string& text,
                  const Shape* shape, const Matrix& m, double alpha, const IntRect& clip, Limits limits,
                  Canvas& canvas);
    template <class Rows>
    void drawShadow(const Clip& c, const Shadow& sh, const Rect& local, const Matrix& m, double alpha,
                    const IntRect& box, Limits limits, Canvas& canvas, const Shape* keep,
                    const std::string& text, Rows&& rows);
    template <class Rows>
    void blurShadow(const Matrix& sm, double bx, double by, const IntRect& maskBox, Rows&& rows,
                    CoverageImage& into);
    // Calls line(i, box, toDevice, upright, origin) for each line of a laid-out text with ink.
    template <class LineFn>
    void textLines(const Rect& box, const TextStyle& style, const std::string& text, const Matrix& m,
                   LineFn&& line);
    template <class RowFn>
    void textRows(const Rect& box, const TextStyle& style, const std::string& text, const Matrix& m,
                  const IntRect& clip, RowFn&& row);
    IntRect textInk(const Rect& box, const TextStyle& style, const std::string& text, const Matrix& m);
    IntRect shapeInk(const Clip& c, const Shape& s, const Matrix& m);
    void drawFiltered(const Clip& c, const Matrix& m, double alpha, const IntRect& clipBox,
                      const IntRect& own, Limits limits, Canvas& canvas);
    void shadePressed(Canvas& layer) const;
    void applyGlow(Canvas& layer, const Glow& g);
    void forgetUnusedShadows();
    void releaseScratch();
    std::optional<Rect> deviceBounds(const Clip& c, const Matrix& m) const;
    IntRect filterReach(const Clip& c) const;

    // The shape when what is made of it may be kept between frames (it belongs to the library), else null.
    const Shape* kept(const Clip& c, const Shape& s) const {
        return libraryShapes.count(c.shapes()) ? &s : nullptr;
    }
    const Outline& outlineOf(const Clip& c, const Shape& s, const Matrix& m);
    template <class RowFn>
    void coverRows(const Contours& contours, const Matrix& m, const IntRect& clip, Limits limits,
                   RowFn&& row);
    Paint fillPaint(const Clip& c, const Fill& f, const Matrix& m, double alpha) const;

    bool noteLibrary();  // true when the library changed since the last frame

    const Library& library;
    std::uint64_t libraryGeneration = ~std::uint64_t(0);          // none seen yet
    std::unordered_set<const std::vector<Shape>*> libraryShapes;  // stable while the library is the same
    render::TextEngine text;
    std::unordered_map<OutlineKey, Outline, OutlineKeyHash> outlines;
    Outline scratchOutline;
    Coverage coverage;
    std::vector<Point> devicePoints;
    std::vector<std::uint8_t> textRow;
    AlphaMask shadowMask, glowMask;
    std::unordered_map<ShadowKey, CoverageImage, ShadowKeyHash> shadows;  // empty images: seen once
    std::size_t keptShadowBytes = 0;
    std::int64_t maxKeptShadowPixels = kMinKeptShadowPixels;
    CoverageImage scratchShadow;
    std::uint64_t frame = 0;
    std::deque<std::vector<std::uint32_t>> layers;  // one buffer per depth of nested glowing clips
    std::size_t layerDepth = 0;
    double glowScaleX = 1, glowScaleY = 1;  // design pixels to device pixels, for filter sizes
    const Clip* pressed = nullptr;          // the button held down in this frame, drawn a shade darker

    // The last frame drawn by `update`, to compare the next one with.
    std::vector<Item> items, lastItems;
    std::vector<IntRect> covers, parts;
    std::vector<IntRect> pieces;  // the parts of items that are drawn, an item's together
    struct Drawn {
        std::size_t item, first, count;  // the item and its pieces
    };
    std::vector<Drawn> drawn;  // from the top down
    const std::uint32_t* lastPixels = nullptr;
    int lastWidth = -1, lastHeight = -1;
    std::uint32_t lastBackground = 0;
};

Renderer::Impl::Impl(const Library& library) : library(library), text(library.fonts, kFaceOpener) {
    noteLibrary();
}

// Groups of the library come and go (a level's content): what was made of the shapes of one that went must
// go too, before the memory they held can hold others.
bool Renderer::Impl::noteLibrary() {
    if (libraryGeneration == library.generation) return false;
    libraryGeneration = library.generation;
    libraryShapes.clear();
    auto note = [&](const Library::Symbols& symbols) {
        for (auto& [name, symbol] : symbols)
            for (auto& placement : symbol.layers) libraryShapes.insert(&placement.shapes);
    };
    note(library.symbols);
    for (auto& [name, group] : library.groups) note(*group);
    outlines.clear();
    shadows.clear();
    keptShadowBytes = 0;
    return true;
}

// [SECTION] the frame's items

void Renderer::Impl::collect(const Clip& c, const Matrix& parent, double parentAlpha, const IntRect& clipBox,
                             std::vector<Item>& out) {
    if (!c.visible()) return;
    double alpha = parentAlpha * std::clamp(c.alpha(), 0.0, 1.0);
    if (alpha < 0.5 / 255) return;
    Matrix m = parent * c.matrix();
    double det = m.a * m.d - m.b * m.c;
    if (det == 0 || !std::isfinite(det + m.tx + m.ty)) return;  // flattened to nothing, or a broken position
    // Under rotation the mask becomes the axis-aligned box around it.
    IntRect own = c.mask() ? IntRect::rounded(m.mapRect(*c.mask())) : kEverywhere;
    if (!c.filters().empty() || &c == pressed) return addFiltered(c, m, alpha, clipBox, own, out);
    IntRect box = clipBox.intersected(own);
    if (!box.empty()) collectContent(c, m, alpha, box, out);
}

void Renderer::Impl::collectContent(const Clip& c, const Matrix& m, double alpha, const IntRect& box,
                                    std::vector<Item>& out) {
    if (c.shapes())
        for (auto& s : *c.shapes()) addShape(c, s, m, alpha, box, out);
    if (const TextField* f = c.textField()) {
        Item it;
        it.kind = Item::Kind::TextField;
        it.clip = &c, it.m = m, it.alpha = alpha, it.clipBox = box;
        it.bounds = f->text.empty() ? IntRect{} : textInk(f->box, f->style, f->text, m).intersected(box);
        Digest d;
        d.add(c.lookStamp()), d.add(m), d.add(alpha), d.add(box),
            d.add(std::uint64_t(resolve(c, f->style.colour)));
        it.look = d.h;
        Digest id;
        id.add(&c), id.add(std::uint64_t(1));
        it.id = id.h;
        if (!it.bounds.empty()) out.push_back(it);
    }
    for (auto& child : c.children()) collect(*child, m, alpha, box, out);
}

// The pixels a shape can touch: its box, its stroke and its shadow (a text shape: its lines' ink).
IntRect Renderer::Impl::shapeInk(const Clip& c, const Shape& s, const Matrix& m) {
    IntRect ink;
    std::optional<Rect> local;
    if (s.kind == Shape::Kind::Text) {
        std::string t = resolveText(c, s.text);
        if (t.empty()) return {};
        ink = textInk(s.rect, s.textStyle, t, m);
        local = textBox(s.rect, s.textStyle);
    } else {
        local = localBox(s);
        if (!local) return {};
        // A pixel more all round: curves are cut with vertices a little outside them.
        ink = IntRect::around(m.mapRect(*local)).inflated(1, 1);
    }
    if (s.shadow && local) {
        double bx = s.shadow->blur * scaleX(m), by = s.shadow->blur * scaleY(m);
        int rx = render::blurReach(bx, kShadowPasses), ry = render::blurReach(by, kShadowPasses);
        ink =
            united(ink, IntRect::around(shadowMatrix(*s.shadow, m).mapRect(*local)).inflated(rx + 1, ry + 1));
    }
    return ink;
}

void Renderer::Impl::addShape(const Clip& c, const Shape& s, const Matrix& m, double alpha,
                              const IntRect& box, std::vector<Item>& out) {
    double shapeAlpha = alpha * std::clamp(s.alpha, 0.0, 1.0);
    if (shapeAlpha < 0.5 / 255) return;
    if (s.kind != Shape::Kind::Text && s.fill.kind == Fill::Kind::None && s.stroke.width <= 0) return;
    Item it;
    it.clip = &c, it.shape = &s, it.m = m, it.alpha = alpha, it.clipBox = box;
    it.bounds = shapeInk(c, s, m).intersected(box);
    if (it.bounds.empty()) return;
    Digest d;
    d.add(c.lookStamp()), d.add(&s), d.add(m), d.add(alpha), d.add(box);
    // Colours and texts that come from parameters.
    auto colour = [&](const Colour& col) {
        if (!col.param.empty()) d.add(std::uint64_t(resolve(c, col)));
    };
    colour(s.fill.colour), colour(s.stroke.colour), colour(s.textStyle.colour);
    for (auto& stop : s.fill.stops) colour(stop.colour);
    if (s.shadow) colour(s.shadow->colour);
    if (s.kind == Shape::Kind::Text && s.text.size() > 1 && s.text[0] == '$') d.add(resolveText(c, s.text));
    it.look = d.h;
    Digest id;
    id.add(&c), id.add(&s);
    it.id = id.h;
    // An upright rectangle of opaque colour hides what lies below the pixels it covers whole; with round
    // corners, the two bands between the corners.
    bool opaqueFill = false;
    if (s.kind == Shape::Kind::Rect && m.b == 0 && m.c == 0 && s.rect.w > 0 && s.rect.h > 0) {
        auto opaque = [&](const Colour& col) {
            return render::premultiply(resolve(c, col), shapeAlpha) >> 24 == 255;
        };
        if (s.fill.kind == Fill::Kind::Solid) opaqueFill = opaque(s.fill.colour);
        if (s.fill.kind == Fill::Kind::Linear || s.fill.kind == Fill::Kind::Radial)
            opaqueFill = !s.fill.stops.empty() && std::all_of(s.fill.stops.begin(), s.fill.stops.end(),
                                                              [&](auto& st) { return opaque(st.colour); });
    }
    if (opaqueFill) {
        Rect r = m.mapRect(s.rect);
        double radius = std::clamp(s.radius, 0.0, std::min(s.rect.w, s.rect.h) / 2);
        double rx = radius * std::abs(m.a), ry = radius * std::abs(m.d);
        auto inner = [&](double l, double t, double rr, double b) {
            return IntRect::inside({l, t, rr - l, b - t}).intersected(box);
        };
        it.opaque[0] = inner(r.x, r.y + ry, r.right(), r.bottom() - ry);
        if (radius > 0) it.opaque[1] = inner(r.x + rx, r.y, r.right() - rx, r.bottom());
    }
    out.push_back(it);
}

// The layer of a clip with filters: the box of its content and the layer's box with the filters' reach.
std::optional<IntRect> Renderer::Impl::layerBoxes(const Clip& c, const Matrix& m, const IntRect& clipBox,
                                                  const IntRect& own, IntRect* content) const {
    auto bounds = deviceBounds(c, m);
    if (!bounds) return std::nullopt;
    IntRect reach = filterReach(c);
    IntRect reachable = clipBox.inflated(reach.x1, reach.y1);
    *content = IntRect::around(*bounds).intersected(own).intersected(reachable);
    if (content->empty()) return std::nullopt;
    return content->inflated(reach.x1, reach.y1).intersected(reachable);
}

void Renderer::Impl::addFiltered(const Clip& c, const Matrix& m, double alpha, const IntRect& clipBox,
                                 const IntRect& own, std::vector<Item>& out) {
    IntRect content;
    auto layerBox = layerBoxes(c, m, clipBox, own, &content);
    if (!layerBox) return;
    Item it;
    it.kind = Item::Kind::Filtered;
    it.clip = &c, it.m = m, it.alpha = alpha, it.clipBox = clipBox, it.own = own;
    it.bounds = layerBox->intersected(clipBox);
    if (it.bounds.empty()) return;
    // The layer's look is that of everything on it.
    std::vector<Item> inside;
    collectContent(c, m, 1.0, content, inside);
    Digest d;
    d.add(m), d.add(alpha), d.add(clipBox), d.add(own), d.add(*layerBox);
    for (const Glow& g : c.filters()) {
        d.add(std::uint64_t(g.colour)), d.add(g.alpha), d.add(g.blurX), d.add(g.blurY), d.add(g.strength);
        d.add(std::uint64_t(g.quality) << 2 | std::uint64_t(g.inner) << 1 | std::uint64_t(g.knockout));
    }
    for (const Item& i : inside) d.add(i.id), d.add(i.look), d.add(i.bounds);
    d.add(std::uint64_t(&c == pressed));
    it.look = d.h;
    Digest id;
    id.add(&c), id.add(std::uint64_t(2));
    it.id = id.h;
    out.push_back(it);
}

// What changed since the last frame: the boxes of items that appeared, went, changed their look or their
// place in the drawing order, before and after.
std::vector<IntRect> Renderer::Impl::damage(const std::vector<Item>& now) const {
    std::unordered_map<std::uint64_t, int> lastPlace;
    lastPlace.reserve(lastItems.size());
    for (std::size_t i = 0; i < lastItems.size(); ++i) lastPlace.emplace(lastItems[i].id, int(i));
    std::vector<IntRect> boxes;
    std::vector<int> place(now.size(), -1);
    std::vector<bool> seen(lastItems.size(), false);
    for (std::size_t i = 0; i < now.size(); ++i) {
        auto found = lastPlace.find(now[i].id);
        if (found == lastPlace.end()) {
            boxes.push_back(now[i].bounds);
            continue;
        }
        const Item& before = lastItems[std::size_t(found->second)];
        seen[std::size_t(found->second)] = true;
        if (before.look == now[i].look && before.bounds == now[i].bounds) {
            place[i] = found->second;
        } else {
            boxes.push_back(before.bounds), boxes.push_back(now[i].bounds);
        }
    }
    std::vector<bool> kept = keptInOrder(place);
    for (std::size_t i = 0; i < now.size(); ++i)
        if (place[i] >= 0 && !kept[i]) boxes.push_back(now[i].bounds);
    for (std::size_t i = 0; i < lastItems.size(); ++i)
        if (!seen[i]) boxes.push_back(lastItems[i].bounds);
    return boxes;
}

// Draws the items over the background inside `box` only. Each item is drawn where no opaque box of an item
// above it hides it, so nothing is drawn under an opaque full-screen backdrop.
void Renderer::Impl::drawBox(const std::vector<Item>& list, const IntRect& box, std::uint32_t background,
                             Canvas& canvas) {
    constexpr std::size_t kMaxCovers = 32;
    constexpr std::int64_t kMinCoverArea = 32 * 32;
    pieces.clear(), drawn.clear();
    covers.clear();
    bool hidden = false;  // everything below the current item is hidden
    for (std::size_t i = list.size(); i-- > 0 && !hidden;) {
        const Item& it = list[i];
        parts.clear();
        uncovered(it.bounds.intersected(box), covers, parts);
        if (parts.empty()) continue;
        drawn.push_back({i, pieces.size(), parts.size()});
        pieces.insert(pieces.end(), parts.begin(), parts.end());
        for (const IntRect& o : it.opaque) {
            IntRect part = o.intersected(box);
            if (area(part) < kMinCoverArea) continue;
            if (contains(part, box)) hidden = true;
            // Largest first, which hide the most and cut first; when there are too many, the smallest goes.
            auto at =
                std::find_if(covers.begin(), covers.end(), [&](auto& c) { return area(c) < area(part); });
            if (covers.size() == kMaxCovers && at == covers.end()) continue;
            covers.insert(at, part);
            if (covers.size() > kMaxCovers) covers.pop_back();
        }
    }
    if (!hidden) {
        parts.clear();
        uncovered(box, covers, parts);
        for (const IntRect& bare : parts)
            for (int y = bare.y0; y < bare.y1; ++y)
                std::fill(canvas.row(y) + bare.x0, canvas.row(y) + bare.x1, background);
    }
    for (auto d = drawn.rbegin(); d != drawn.rend(); ++d)
        drawItem(list[d->item], Limits(pieces.data() + d->first, d->count), canvas);
}

void Renderer::Impl::drawItem(const Item& it, Limits limits, Canvas& canvas) {
    switch (it.kind) {
        case Item::Kind::Shape:
            return drawShape(*it.clip, *it.shape, it.m, it.alpha, it.clipBox, limits, canvas);
        case Item::Kind::TextField: {
            const TextField* f = it.clip->textField();
            return drawText(*it.clip, f->box, f->style, f->text, nullptr, it.m, it.alpha, it.clipBox, limits,
                            canvas);
        }
        case Item::Kind::Filtered:
            return drawFiltered(*it.clip, it.m, it.alpha, it.clipBox, it.own, limits, canvas);
    }
}

// [SECTION] shapes

const Outline& Renderer::Impl::outlineOf(const Clip& c, const Shape& s, const Matrix& m) {
    double ppu = std::max(scaleX(m), scaleY(m));
    if (!kept(c, s)) {
        // Shapes made by code may change or go away between frames: nothing of them is kept.
        render::buildOutline(s, ppu, scratchOutline);
        return scratchOutline;
    }
    int step = scaleStep(ppu);
    auto [it, fresh] = outlines.try_emplace(OutlineKey{&s, step});
    if (fresh) render::buildOutline(s, std::exp2(step / 4.0), it->second);
    return it->second;
}

// Maps contours to device pixels and sweeps the coverage of the part of their box inside `clip`, for the
// pixels of `limits`, a band of rows at a time (so the buffer of the sweep stays small whatever the shape's
// size); row(y, x, count, coverage) gets each row.
template <class RowFn>
void Renderer::Impl::coverRows(const Contours& contours, const Matrix& m, const IntRect& clip, Limits limits,
                               RowFn&& row) {
    constexpr int kBandRows = 128;
    if (contours.empty()) return;
    devicePoints.resize(contours.points.size());
    double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
    for (std::size_t i = 0; i < contours.points.size(); ++i) {
        Point p = m.apply(contours.points[i]);
        devicePoints[i] = p;
        l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
    }
    IntRect box = IntRect::around({l, t, r - l, b - t}).intersected(clip);
    if (!touches(box, limits)) return;
    std::array<IntRect, Coverage::kMaxLimits> band;
    for (int y = box.y0; y < box.y1; y += kBandRows) {
        std::size_t n = 0;
        for (const IntRect& limit : limits) {
            IntRect part = limit.intersected({box.x0, y, box.x1, y + kBandRows});
            if (!part.empty() && n < band.size()) band[n++] = part;
        }
        if (n == 0) continue;
        coverage.reset(box, Limits(band.data(), n));
        for (std::size_t i = 0; i < contours.count(); ++i)
            coverage.addPolygon(&devicePoints[contours.start(i)], contours.end(i) - contours.start(i));
        coverage.sweep(row);
    }
}

Paint Renderer::Impl::fillPaint(const Clip& c, const Fill& f, const Matrix& m, double alpha) const {
    if (f.kind == Fill::Kind::Solid) return Paint::solid(render::premultiply(resolve(c, f.colour), alpha));
    if (f.stops.empty()) return Paint::solid(0);
    std::vector<render::GradientStopRgba> stops;
    for (auto& s : f.stops) stops.push_back({std::clamp(s.offset, 0.0, 1.0), resolve(c, s.colour)});
    std::stable_sort(stops.begin(), stops.end(), [](auto& a, auto& b) { return a.offset < b.offset; });
    // The gradient's parameter as an affine function of the shape's coordinates: along the axis from 0 at
    // `from` to 1 at `to`, or the distance from the centre in radii.
    Matrix g;
    if (f.kind == Fill::Kind::Linear) {
        double vx = f.to.x - f.from.x, vy = f.to.y - f.from.y, len2 = vx * vx + vy * vy;
        if (len2 <= 0) return Paint::solid(render::premultiply(stops.back().rgba, alpha));
        g = {vx / len2, 0, vy / len2, 0, -(f.from.x * vx + f.from.y * vy) / len2, 0};
    } else {
        if (f.radius <= 0) return Paint::solid(render::premultiply(stops.back().rgba, alpha));
        double k = 1 / f.radius;
        g = {k, 0, 0, k, -f.centre.x * k, -f.centre.y * k};
    }
    auto kind = f.kind == Fill::Kind::Linear ? Paint::Kind::Linear : Paint::Kind::Radial;
    return Paint::gradient(kind, g * m.inverted(), stops, alpha);
}

void Renderer::Impl::drawShape(const Clip& c, const Shape& s, const Matrix& m, double alpha,
                               const IntRect& box, Limits limits, Canvas& canvas) {
    alpha *= std::clamp(s.alpha, 0.0, 1.0);
    if (alpha < 0.5 / 255) return;
    if (s.kind == Shape::Kind::Text)
        return drawText(c, s.rect, s.textStyle, resolveText(c, s.text), &s, m, alpha, box, limits, canvas);
    const bool fill = s.fill.kind != Fill::Kind::None, stroke = s.stroke.width > 0;
    if (!fill && !stroke) return;
    const Outline& o = outlineOf(c, s, m);
    if (s.shadow) {
        if (auto local = localBox(s)) {
            drawShadow(c, *s.shadow, *local, m, alpha, box, limits, canvas, kept(c, s), {},
                       [&](const Matrix& sm, const IntRect& b, auto&& row) {
                           coverRows(o.fill, sm, b, Limits(&b, 1), row);
                           coverRows(o.stroke, sm, b, Limits(&b, 1), row);
                       });
        }
    }
    // The paint is made at the first row that is drawn: a gradient's colours take a while.
    auto paint = [&](const Contours& contours, auto&& makePaint) {
        std::optional<Paint> p;
        render::GradientCursor cursor;
        coverRows(contours, m, box, limits, [&](int y, int x, int n, const std::uint8_t* cov) {
            if (!p) p = makePaint();
            render::blendRow(canvas, *p, y, x, n, cov, coverage.rowX(), coverage.rowCount(), &cursor);
        });
    };
    if (fill) paint(o.fill, [&] { return fillPaint(c, s.fill, m, alpha); });
    if (stroke)
        paint(o.stroke,
              [&] { return Paint::solid(render::premultiply(resolve(c, s.stroke.colour), alpha)); });
}

// A blurred copy of what `rows` covers, moved by the shadow's offset and painted in its colour. rows(m, box,
// row) calls row(y, x, count, coverage) for the coverage of the shape under transform m inside box. The
// shadows of library shapes are kept between frames: most of a scene stands still.
template <class Rows>
void Renderer::Impl::drawShadow(const Clip& c, const Shadow& sh, const Rect& local, const Matrix& m,
                                double alpha, const IntRect& box, Limits limits, Canvas& canvas,
                                const Shape* keep, const std::string& text, Rows&& rows) {
    Matrix sm = shadowMatrix(sh, m);
    double bx = sh.blur * scaleX(m), by = sh.blur * scaleY(m);
    int rx = render::blurReach(bx, kShadowPasses), ry = render::blurReach(by, kShadowPasses);
    IntRect whole = IntRect::around(sm.mapRect(local)).inflated(rx, ry);
    IntRect out = whole.intersected(box);
    if (!touches(out, limits)) return;
    const CoverageImage* image = &scratchShadow;
    int ox = 0, oy = 0;  // where the image's origin lies on the canvas
    if (keep && std::int64_t(whole.width()) * whole.height() <= maxKeptShadowPixels) {
        // Blurred relative to a whole pixel, so that the result is the same kept or not.
        ox = int(std::floor(sm.tx)), oy = int(std::floor(sm.ty));
        auto [it, firstTime] =
            shadows.try_emplace(ShadowKey{keep, sm.a, sm.b, sm.c, sm.d, sm.tx - ox, sm.ty - oy, text});
        CoverageImage& slot = it->second;
        slot.lastUse = frame;
        if (slot.cov.empty()) {
            CoverageImage& into = firstTime ? scratchShadow : slot;
            blurShadow(Matrix::translate(-ox, -oy) * sm, bx, by, whole.translated(-ox, -oy), rows, into);
            if (!firstTime) keptShadowBytes += slot.cov.size();
        }
        image = firstTime ? &scratchShadow : &slot;
    } else {
        // What lies just outside the box still blurs into it.
        blurShadow(sm, bx, by, whole.intersected(box.inflated(rx, ry)), rows, scratchShadow);
    }
    Paint p = Paint::solid(render::premultiply(resolve(c, sh.colour), alpha));
    const int stride = image->box.width();
    for (const IntRect& limit : limits) {
        IntRect part = out.intersected(limit);
        for (int y = part.y0; y < part.y1; ++y) {
            std::size_t at = std::size_t(y - oy - image->box.y0) * std::size_t(stride) +
                             std::size_t(part.x0 - ox - image->box.x0);
            render::blendRow(canvas, p, y, part.x0, part.width(), &image->cov[at]);
        }
    }
}

template <class Rows>
void Renderer::Impl::blurShadow(const Matrix& sm, double bx, double by, const IntRect& maskBox, Rows&& rows,
                                CoverageImage& into) {
    shadowMask.reset(maskBox);
    rows(sm, maskBox, [&](int y, int x, int n, const std::uint8_t* cov) { shadowMask.addRow(y, x, n, cov); });
    render::boxBlur(shadowMask, bx, by, kShadowPasses, 0);
    into.box = maskBox;
    into.cov.resize(shadowMask.a.size());
    for (std::size_t i = 0; i < into.cov.size(); ++i)
        into.cov[i] = std::uint8_t(std::clamp(shadowMask.a[i], 0.0f, 1.0f) * 255 + 0.5f);
}

void Renderer::Impl::forgetUnusedShadows() {
    ++frame;
    auto forget = [&](std::uint64_t unusedFor) {
        std::erase_if(shadows, [&](auto& kv) {
            if (kv.second.lastUse + unusedFor >= frame) return false;
            keptShadowBytes -= kv.second.cov.size();
            return true;
        });
    };
    auto tooMany = [&] { return shadows.size() > kMaxKeptShadows || keptShadowBytes > kMaxKeptShadowBytes; };
    if (tooMany()) forget(kKeepShadowFrames);
    if (tooMany()) forget(1);
}

// Buffers for blurs and layers grow to the largest shadow or glow drawn; a large one goes back after the
// frame (such blurs are rare: a shadow is blurred once, then kept), so that the memory is not held for good.
void Renderer::Impl::releaseScratch() {
    constexpr std::size_t kKeepBytes = 1 << 20;
    auto release = [&](auto& v) {
        if (v.capacity() * sizeof(v[0]) > kKeepBytes) std::decay_t<decltype(v)>().swap(v);
    };
    for (AlphaMask* mask : {&shadowMask, &glowMask}) {
        release(mask->a);
        for (auto& s : mask->scratch) release(s);
    }
    release(scratchShadow.cov);
    for (auto& layer : layers) release(layer);
}

// [SECTION] text

// A text field, or a text shape (`shape`, which may carry a shadow).
void Renderer::Impl::drawText(const Clip& c, const Rect& box, const TextStyle& style, const std::string& s,
                              const Shape* shape, const Matrix& m, double alpha, const IntRect& clip,
                              Limits limits, Canvas& canvas) {
    if (s.empty()) return;
    if (shape && shape->shadow) {
        drawShadow(
            c, *shape->shadow, textBox(box, style), m, alpha, clip, limits, canvas, kept(c, *shape), s,
            [&](const Matrix& sm, const IntRect& b, auto&& row) { textRows(box, style, s, sm, b, row); });
    }
    Paint p = Paint::solid(render::premultiply(resolve(c, style.colour), alpha));
    for (const IntRect& limit : limits)
        textRows(
            box, style, s, m, clip.intersected(limit),
            [&](int y, int x, int n, const std::uint8_t* cov) { render::blendRow(canvas, p, y, x, n, cov); });
}

// The lines of a text laid out in its box: wrapped to the box width, aligned, the block centred vertically.
// Glyphs are rendered at the size they appear on screen. line(line, toDevice, upright) gets each line with
// ink and the map from its pixels to the device; upright: no more than a move, so copied pixel for pixel.
template <class LineFn>
void Renderer::Impl::textLines(const Rect& box, const TextStyle& style, const std::string& s, const Matrix& m,
                               LineFn&& line) {
    double sx = scaleX(m), sy = scaleY(m);
    if (style.size <= 0 || sx < 1e-6 || sy < 1e-6) return;
    render::FontSize size{int(std::lround(std::min(style.size * sy, 2000.0))),
                          int(std::lround(std::clamp(100 * sx / sy, 10.0, 1000.0)))};
    if (size.pixelSize < 1) return;
    // Text pixels: the shape's coordinates scaled to the font's pixel size.
    double ky = size.pixelSize / style.size, kx = ky * size.widthPercent / 100;
    const render::TextBlock* block = text.layout(style.font, size, int(std::lround(box.w * kx)), s);
    if (!block || block->lines.empty()) return;
    Matrix toDevice = m * Matrix::scale(1 / kx, 1 / ky);
    auto near = [](double v, double to) { return std::abs(v - to) < 0.1; };
    bool upright = near(toDevice.a, 1) && near(toDevice.d, 1) && std::abs(toDevice.b) < 1e-6 &&
                   std::abs(toDevice.c) < 1e-6;
    double spacing = style.size * style.lineHeight * ky;
    double total = block->fontHeight + spacing * double(block->lines.size() - 1);
    double top = box.y * ky + (box.h * ky - total) / 2;
    double align = style.align == TextAlign::Left ? 0 : style.align == TextAlign::Centre ? 0.5 : 1;
    for (std::size_t i = 0; i < block->lines.size(); ++i) {
        const render::TextLine& l = block->lines[i];
        if (l.width == 0) continue;
        Point origin{box.x * kx + (box.w * kx - l.width) * align, top + spacing * double(i)};
        if (upright) {
            Point o = toDevice.apply(origin);
            line(l, Matrix::translate(double(std::lround(o.x)), double(std::lround(o.y))), true);
        } else {
            line(l, toDevice * Matrix::translate(origin.x, origin.y), false);
        }
    }
}

// The pixels a text's lines cover.
IntRect Renderer::Impl::textInk(const Rect& box, const TextStyle& style, const std::string& s,
                                const Matrix& m) {
    IntRect ink;
    textLines(box, style, s, m, [&](const render::TextLine& l, const Matrix& toDevice, bool) {
        ink = united(ink, IntRect::around(toDevice.mapRect({0, 0, double(l.width), double(l.height)})));
    });
    return ink;
}

// The coverage of a text's lines inside `clip`: copied, or sampled through the transform.
template <class RowFn>
void Renderer::Impl::textRows(const Rect& box, const TextStyle& style, const std::string& s, const Matrix& m,
                              const IntRect& clip, RowFn&& row) {
    textLines(box, style, s, m, [&](const render::TextLine& line, const Matrix& lineToDevice, bool upright) {
        if (upright) {
            int ix = int(lineToDevice.tx), iy = int(lineToDevice.ty);
            IntRect r = IntRect{ix, iy, ix + line.width, iy + line.height}.intersected(clip);
            for (int y = r.y0; y < r.y1; ++y)
                row(y, r.x0, r.width(),
                    &line.alpha[std::size_t(y - iy) * std::size_t(line.width) + std::size_t(r.x0 - ix)]);
            return;
        }
        Matrix inverse = lineToDevice.inverted();
        IntRect r = IntRect::around(lineToDevice.mapRect({0, 0, double(line.width), double(line.height)}))
                        .intersected(clip);
        if (r.empty()) return;
        textRow.resize(std::size_t(r.width()));
        auto at = [&](int x, int y) -> float {
            if (x < 0 || y < 0 || x >= line.width || y >= line.height) return 0;
            return line.alpha[std::size_t(y) * std::size_t(line.width) + std::size_t(x)];
        };
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                Point p = inverse.apply({x + 0.5, y + 0.5});
                double u = p.x - 0.5, v = p.y - 0.5;
                int iu = int(std::floor(u)), iv = int(std::floor(v));
                float fu = float(u - iu), fv = float(v - iv);
                float top2 = at(iu, iv) * (1 - fu) + at(iu + 1, iv) * fu;
                float bottom2 = at(iu, iv + 1) * (1 - fu) + at(iu + 1, iv + 1) * fu;
                textRow[std::size_t(x - r.x0)] = std::uint8_t(top2 * (1 - fv) + bottom2 * fv + 0.5f);
            }
            row(y, r.x0, r.width(), textRow.data());
        }
    });
}

// [SECTION] glow filters

// How far the filters of a clip reach beyond its content, in device pixels (as a box around zero).
IntRect Renderer::Impl::filterReach(const Clip& c) const {
    int rx = 0, ry = 0;
    for (auto& g : c.filters()) {
        rx += render::blurReach(g.blurX * glowScaleX, glowPasses(g));
        ry += render::blurReach(g.blurY * glowScaleY, glowPasses(g));
    }
    return {-rx, -ry, rx, ry};
}

std::optional<Rect> Renderer::Impl::deviceBounds(const Clip& c, const Matrix& m) const {
    std::optional<Rect> box;
    auto add = [&](const Rect& r) { box = box ? box->united(r) : r; };
    if (c.shapes()) {
        for (auto& s : *c.shapes()) {
            auto local = localBox(s);
            if (!local) continue;
            add(m.mapRect(*local));
            if (s.shadow)
                add(shadowMatrix(*s.shadow, m).mapRect(local->inflated(s.shadow->blur * kShadowPasses)));
        }
    }
    if (const TextField* f = c.textField()) add(m.mapRect(textBox(f->box, f->style)));
    for (auto& child : c.children()) {
        if (!child->visible()) continue;
        Matrix cm = m * child->matrix();
        auto b = deviceBounds(*child, cm);
        if (!b) continue;
        if (child->mask()) *b = b->intersected(cm.mapRect(*child->mask()));
        IntRect reach = filterReach(*child);
        add({b->x - reach.x1, b->y - reach.y1, b->w + 2 * reach.x1, b->h + 2 * reach.y1});
    }
    return box;
}

// The clip is drawn alone onto a transparent layer, the filters work on the layer in their order, and the
// result is composited with the clip's alpha. The clip's own mask cuts its content, the masks above it cut
// the result. The layer is always made whole, so that the glow is the same however little of it is drawn.
void Renderer::Impl::drawFiltered(const Clip& c, const Matrix& m, double alpha, const IntRect& clipBox,
                                  const IntRect& own, Limits limits, Canvas& canvas) {
    IntRect content;
    auto layerBox = layerBoxes(c, m, clipBox, own, &content);
    if (!layerBox) return;
    if (layers.size() <= layerDepth) layers.emplace_back();
    std::vector<std::uint32_t>& buffer = layers[layerDepth];
    buffer.assign(std::size_t(layerBox->width()) * std::size_t(layerBox->height()), 0);
    Canvas layer{*layerBox, buffer.data()};
    std::vector<Item> inside;
    collectContent(c, m, 1.0, content, inside);
    ++layerDepth;
    for (const Item& it : inside) drawItem(it, Limits(&*layerBox, 1), layer);
    --layerDepth;
    for (auto& g : c.filters()) applyGlow(layer, g);
    if (&c == pressed) shadePressed(layer);
    for (const IntRect& limit : limits)
        render::blendLayer(canvas, layer, std::uint32_t(std::lround(alpha * 255)),
                           clipBox.intersected(limit));
}

// A held button darkens as a whole, glow included, and keeps its shape and place: the finger sees the press
// land without anything of the clip changing.
void Renderer::Impl::shadePressed(Canvas& layer) const {
    constexpr std::uint32_t kKeep = 200;  // of 256: the share of each colour channel left
    const std::size_t n = std::size_t(layer.box.width()) * std::size_t(layer.box.height());
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t p = layer.pixels[i];
        std::uint32_t rb = ((p & 0x00ff00ffu) * kKeep >> 8) & 0x00ff00ffu;
        std::uint32_t g = ((p & 0x0000ff00u) * kKeep >> 8) & 0x0000ff00u;
        layer.pixels[i] = (p & 0xff000000u) | rb | g;
    }
}

// The glow of a player of such content: the layer's alpha (inverted for an inner glow) blurred `quality`
// times with a box of blurX by blurY, multiplied by the strength and clamped, in the glow's colour and alpha.
// An outer glow lies behind the content, an inner one on top of it inside its shape; knockout leaves only
// the glow.
void Renderer::Impl::applyGlow(Canvas& layer, const Glow& g) {
    glowMask.reset(layer.box);
    const std::size_t n = glowMask.a.size();
    for (std::size_t i = 0; i < n; ++i) {
        float a = float(layer.pixels[i] >> 24) / 255.0f;
        glowMask.a[i] = g.inner ? 1 - a : a;
    }
    render::boxBlur(glowMask, g.blurX * glowScaleX, g.blurY * glowScaleY, glowPasses(g),
                    g.inner ? 1.0f : 0.0f);
    const float strength = float(std::max(0.0, g.strength)), glowAlpha = float(std::clamp(g.alpha, 0.0, 1.0));
    const float colour[3] = {float((g.colour >> 24) & 0xff), float((g.colour >> 16) & 0xff),
                             float((g.colour >> 8) & 0xff)};
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t s = layer.pixels[i];
        float sa = float(s >> 24) / 255.0f;
        float k = std::min(glowMask.a[i] * strength, 1.0f) * glowAlpha;
        float shown = g.inner ? k * sa : k * (1 - sa);        // the glow's alpha where it shows
        float keep = g.knockout ? 0 : (g.inner ? 1 - k : 1);  // how much of the content stays
        auto channel = [&](float src, float glow) {
            return std::uint32_t(std::clamp(src * keep + glow * shown, 0.0f, 255.0f) + 0.5f);
        };
        layer.pixels[i] =
            channel(float(s >> 24), 255) << 24 | channel(float((s >> 16) & 0xff), colour[0]) << 16 |
            channel(float((s >> 8) & 0xff), colour[1]) << 8 | channel(float(s & 0xff), colour[2]);
    }
}

// [SECTION] the frame

Renderer::Renderer(const Library& library) : impl_(std::make_unique<Impl>(library)) {}
Renderer::~Renderer() = default;

void Renderer::draw(const Clip& root, Image& target, const Matrix& designToPixels, Rgba background) {
    invalidate();
    update(root, target, designToPixels, background);
}

void Renderer::invalidate() {
    impl_->lastWidth = -1;
}

void Renderer::moved(const std::uint32_t* pixels) {
    impl_->lastPixels = pixels;
}

std::vector<render::IntRect> Renderer::update(const Clip& root, Image& target, const Matrix& designToPixels,
                                              Rgba background) {
    target.width = std::max(0, target.width), target.height = std::max(0, target.height);
    std::size_t size = std::size_t(target.width) * std::size_t(target.height);
    if (target.pixels.size() != size) invalidate();  // what it held is gone
    target.pixels.resize(size);
    std::vector<IntRect> boxes =
        update(root, target.pixels.data(), target.width, target.height, designToPixels, background);
    // Over an opaque background every pixel stays opaque, where premultiplied and straight alpha agree.
    if ((render::premultiply(background, 1) >> 24) != 255)
        for (auto& p : target.pixels) p = render::unpremultiply(p);
    return boxes;
}

std::vector<render::IntRect> Renderer::update(const Clip& root, std::uint32_t* pixels, int width, int height,
                                              const Matrix& designToPixels, Rgba background) {
    Impl& r = *impl_;
    std::size_t size = std::size_t(std::max(0, width)) * std::size_t(std::max(0, height));
    std::uint32_t bg = render::premultiply(background, 1);
    // Over a translucent background the picture is turned into straight alpha at the end, which the next
    // frame could not draw over: every frame is drawn whole. So is the first after the library changed,
    // since the last frame's items may name shapes that are gone.
    bool whole = r.noteLibrary() || pixels != r.lastPixels || width != r.lastWidth ||
                 height != r.lastHeight || bg != r.lastBackground || (bg >> 24) != 255;
    r.lastPixels = pixels, r.lastWidth = width, r.lastHeight = height, r.lastBackground = bg;
    if (size == 0) return {};
    Canvas canvas{{0, 0, width, height}, pixels};
    r.glowScaleX = scaleX(designToPixels), r.glowScaleY = scaleY(designToPixels);
    r.pressed = root.stage().pressedButton();
    // The largest shadow kept between frames grows with the window, so that a big one is not blurred again
    // every frame on a large screen.
    r.maxKeptShadowPixels = std::max(kMinKeptShadowPixels, 2 * std::int64_t(size));
    r.items.clear();
    r.collect(root, designToPixels, 1.0, canvas.box, r.items);
    std::vector<IntRect> boxes = whole ? std::vector<IntRect>{canvas.box} : r.damage(r.items);
    for (IntRect& b : boxes) b = b.intersected(canvas.box);
    mergeDamage(boxes);
    for (const IntRect& b : boxes) r.drawBox(r.items, b, bg, canvas);
    std::swap(r.items, r.lastItems);
    r.text.endFrame();
    r.forgetUnusedShadows();
    r.releaseScratch();
    return boxes;
}

}  // namespace km
