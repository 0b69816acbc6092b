// The walk over the display tree and what each clip draws.
//
// [SECTION] colours and boxes of the content
// [SECTION] the walk: visibility, alpha, transforms, masks
// [SECTION] shapes: fills, strokes, shadows
// [SECTION] text
// [SECTION] glow filters on offscreen layers
// [SECTION] the frame
#include "platform/render/renderer.hpp"

#include <cmath>
#include <deque>
#include <optional>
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
// only fill the memory. Kept shadows are limited in size (a larger one is cut to the window each time) and
// in all: past the limits, those unused for a while go, and if that is not enough, all not used this frame.
constexpr std::int64_t kMaxKeptShadowPixels = 1 << 20;
constexpr std::size_t kMaxKeptShadows = 4096;
constexpr std::size_t kMaxKeptShadowBytes = 32 << 20;
constexpr std::uint64_t kKeepShadowFrames = 120;

// Outlines are kept per quarter octave of scale: finer steps would only add entries that look the same.
int scaleStep(double pixelsPerUnit) {
    return int(std::ceil(std::log2(std::max(pixelsPerUnit, 1e-4)) * 4));
}

}  // namespace

struct Renderer::Impl {
    explicit Impl(const Library& library);

    void drawClip(const Clip& c, const Matrix& parent, double alpha, const IntRect& clipBox, Canvas& canvas);
    void drawContent(const Clip& c, const Matrix& m, double alpha, const IntRect& box, Canvas& canvas);
    void drawShape(const Clip& c, const Shape& s, const Matrix& m, double alpha, const IntRect& box,
                   Canvas& canvas);
    void drawText(const Clip& c, const Rect& box, const TextStyle& style, const std::string& text,
                  const Shape* shape, const Matrix& m, double alpha, const IntRect& clip, Canvas& canvas);
    template <class Rows>
    void drawShadow(const Clip& c, const Shadow& sh, const Rect& local, const Matrix& m, double alpha,
                    const IntRect& box, Canvas& canvas, const Shape* keep, const std::string& text,
                    Rows&& rows);
    template <class Rows>
    void blurShadow(const Matrix& sm, double bx, double by, const IntRect& maskBox, Rows&& rows,
                    CoverageImage& into);
    template <class RowFn>
    void textRows(const Rect& box, const TextStyle& style, const std::string& text, const Matrix& m,
                  const IntRect& clip, RowFn&& row);
    void drawFiltered(const Clip& c, const Matrix& m, double alpha, const IntRect& clipBox,
                      const IntRect& own, Canvas& canvas);
    void shadePressed(Canvas& layer) const;
    void applyGlow(Canvas& layer, const Glow& g);
    void forgetUnusedShadows();
    std::optional<Rect> deviceBounds(const Clip& c, const Matrix& m) const;
    IntRect filterReach(const Clip& c) const;

    // The shape when what is made of it may be kept between frames (it belongs to the library), else null.
    const Shape* kept(const Clip& c, const Shape& s) const {
        return libraryShapes.count(c.shapes()) ? &s : nullptr;
    }
    const Outline& outlineOf(const Clip& c, const Shape& s, const Matrix& m);
    bool cover(const Contours& contours, const Matrix& m, const IntRect& clip);
    Paint fillPaint(const Clip& c, const Fill& f, const Matrix& m, double alpha) const;

    std::unordered_set<const std::vector<Shape>*> libraryShapes;  // stable for the library's lifetime
    render::TextEngine text;
    std::unordered_map<OutlineKey, Outline, OutlineKeyHash> outlines;
    Outline scratchOutline;
    Coverage coverage;
    std::vector<Point> devicePoints;
    std::vector<std::uint8_t> textRow;
    AlphaMask shadowMask, glowMask;
    std::unordered_map<ShadowKey, CoverageImage, ShadowKeyHash> shadows;  // empty images: seen once
    std::size_t keptShadowBytes = 0;
    CoverageImage scratchShadow;
    std::uint64_t frame = 0;
    std::deque<std::vector<std::uint32_t>> layers;  // one buffer per depth of nested glowing clips
    std::size_t layerDepth = 0;
    double glowScaleX = 1, glowScaleY = 1;  // design pixels to device pixels, for filter sizes
    const Clip* pressed = nullptr;          // the button held down in this frame, drawn a shade darker
};

Renderer::Impl::Impl(const Library& library) : text(library.fonts, kFaceOpener) {
    for (auto& [name, symbol] : library.symbols)
        for (auto& placement : symbol.layers) libraryShapes.insert(&placement.shapes);
}

// [SECTION] the walk

void Renderer::Impl::drawClip(const Clip& c, const Matrix& parent, double parentAlpha, const IntRect& clipBox,
                              Canvas& canvas) {
    if (!c.visible()) return;
    double alpha = parentAlpha * std::clamp(c.alpha(), 0.0, 1.0);
    if (alpha < 0.5 / 255) return;
    Matrix m = parent * c.matrix();
    double det = m.a * m.d - m.b * m.c;
    if (det == 0 || !std::isfinite(det + m.tx + m.ty)) return;  // flattened to nothing, or a broken position
    // Under rotation the mask becomes the axis-aligned box around it.
    IntRect own = c.mask() ? IntRect::rounded(m.mapRect(*c.mask())) : kEverywhere;
    if (!c.filters().empty() || &c == pressed) return drawFiltered(c, m, alpha, clipBox, own, canvas);
    IntRect box = clipBox.intersected(own);
    if (!box.empty()) drawContent(c, m, alpha, box, canvas);
}

void Renderer::Impl::drawContent(const Clip& c, const Matrix& m, double alpha, const IntRect& box,
                                 Canvas& canvas) {
    if (c.shapes())
        for (auto& s : *c.shapes()) drawShape(c, s, m, alpha, box, canvas);
    if (const TextField* f = c.textField())
        drawText(c, f->box, f->style, f->text, nullptr, m, alpha, box, canvas);
    for (auto& child : c.children()) drawClip(*child, m, alpha, box, canvas);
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

// Maps contours to device pixels and collects their edges over the part of their box inside `clip`; false
// when nothing of them is inside.
bool Renderer::Impl::cover(const Contours& contours, const Matrix& m, const IntRect& clip) {
    if (contours.empty()) return false;
    devicePoints.resize(contours.points.size());
    double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
    for (std::size_t i = 0; i < contours.points.size(); ++i) {
        Point p = m.apply(contours.points[i]);
        devicePoints[i] = p;
        l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
    }
    IntRect box = IntRect::around({l, t, r - l, b - t}).intersected(clip);
    if (box.empty()) return false;
    coverage.reset(box);
    for (std::size_t i = 0; i < contours.count(); ++i)
        coverage.addPolygon(&devicePoints[contours.start(i)], contours.end(i) - contours.start(i));
    return true;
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
                               const IntRect& box, Canvas& canvas) {
    alpha *= std::clamp(s.alpha, 0.0, 1.0);
    if (alpha < 0.5 / 255) return;
    if (s.kind == Shape::Kind::Text)
        return drawText(c, s.rect, s.textStyle, resolveText(c, s.text), &s, m, alpha, box, canvas);
    const bool fill = s.fill.kind != Fill::Kind::None, stroke = s.stroke.width > 0;
    if (!fill && !stroke) return;
    const Outline& o = outlineOf(c, s, m);
    if (s.shadow) {
        if (auto local = localBox(s)) {
            drawShadow(c, *s.shadow, *local, m, alpha, box, canvas, kept(c, s), {},
                       [&](const Matrix& sm, const IntRect& b, auto&& row) {
                           if (cover(o.fill, sm, b)) coverage.sweep(row);
                           if (cover(o.stroke, sm, b)) coverage.sweep(row);
                       });
        }
    }
    auto paintWith = [&](const Paint& p) {
        coverage.sweep(
            [&](int y, int x, int n, const std::uint8_t* cov) { render::blendRow(canvas, p, y, x, n, cov); });
    };
    if (fill && cover(o.fill, m, box)) paintWith(fillPaint(c, s.fill, m, alpha));
    if (stroke && cover(o.stroke, m, box))
        paintWith(Paint::solid(render::premultiply(resolve(c, s.stroke.colour), alpha)));
}

// A blurred copy of what `rows` covers, moved by the shadow's offset and painted in its colour. rows(m, box,
// row) calls row(y, x, count, coverage) for the coverage of the shape under transform m inside box. The
// shadows of library shapes are kept between frames: most of a scene stands still.
template <class Rows>
void Renderer::Impl::drawShadow(const Clip& c, const Shadow& sh, const Rect& local, const Matrix& m,
                                double alpha, const IntRect& box, Canvas& canvas, const Shape* keep,
                                const std::string& text, Rows&& rows) {
    Matrix sm = shadowMatrix(sh, m);
    double bx = sh.blur * scaleX(m), by = sh.blur * scaleY(m);
    int rx = render::blurReach(bx, kShadowPasses), ry = render::blurReach(by, kShadowPasses);
    IntRect whole = IntRect::around(sm.mapRect(local)).inflated(rx, ry);
    IntRect out = whole.intersected(box);
    if (out.empty()) return;
    const CoverageImage* image = &scratchShadow;
    int ox = 0, oy = 0;  // where the image's origin lies on the canvas
    if (keep && std::int64_t(whole.width()) * whole.height() <= kMaxKeptShadowPixels) {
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
    for (int y = out.y0; y < out.y1; ++y) {
        std::size_t at = std::size_t(y - oy - image->box.y0) * std::size_t(stride) +
                         std::size_t(out.x0 - ox - image->box.x0);
        render::blendRow(canvas, p, y, out.x0, out.width(), &image->cov[at]);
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

// [SECTION] text

// A text field, or a text shape (`shape`, which may carry a shadow).
void Renderer::Impl::drawText(const Clip& c, const Rect& box, const TextStyle& style, const std::string& s,
                              const Shape* shape, const Matrix& m, double alpha, const IntRect& clip,
                              Canvas& canvas) {
    if (s.empty()) return;
    if (shape && shape->shadow) {
        drawShadow(
            c, *shape->shadow, textBox(box, style), m, alpha, clip, canvas, kept(c, *shape), s,
            [&](const Matrix& sm, const IntRect& b, auto&& row) { textRows(box, style, s, sm, b, row); });
    }
    Paint p = Paint::solid(render::premultiply(resolve(c, style.colour), alpha));
    textRows(box, style, s, m, clip, [&](int y, int x, int n, const std::uint8_t* cov) {
        render::blendRow(canvas, p, y, x, n, cov);
    });
}

// The coverage of a text laid out in its box: lines wrapped to the box width, aligned, the block centred
// vertically. Glyphs are rendered at the size they appear on screen; when the transform is no more than a
// move they are copied pixel for pixel (crisp), otherwise sampled through it.
template <class RowFn>
void Renderer::Impl::textRows(const Rect& box, const TextStyle& style, const std::string& s, const Matrix& m,
                              const IntRect& clip, RowFn&& row) {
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
        const render::TextLine& line = block->lines[i];
        if (line.width == 0) continue;
        Point origin{box.x * kx + (box.w * kx - line.width) * align, top + spacing * double(i)};
        if (upright) {
            Point o = toDevice.apply(origin);
            int ix = int(std::lround(o.x)), iy = int(std::lround(o.y));
            IntRect r = IntRect{ix, iy, ix + line.width, iy + line.height}.intersected(clip);
            for (int y = r.y0; y < r.y1; ++y)
                row(y, r.x0, r.width(),
                    &line.alpha[std::size_t(y - iy) * std::size_t(line.width) + std::size_t(r.x0 - ix)]);
            continue;
        }
        Matrix lineToDevice = toDevice * Matrix::translate(origin.x, origin.y);
        Matrix inverse = lineToDevice.inverted();
        IntRect r = IntRect::around(lineToDevice.mapRect({0, 0, double(line.width), double(line.height)}))
                        .intersected(clip);
        if (r.empty()) continue;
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
    }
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
// the result.
void Renderer::Impl::drawFiltered(const Clip& c, const Matrix& m, double alpha, const IntRect& clipBox,
                                  const IntRect& own, Canvas& canvas) {
    auto bounds = deviceBounds(c, m);
    if (!bounds) return;
    IntRect reach = filterReach(c);
    IntRect reachable = clipBox.intersected(canvas.box).inflated(reach.x1, reach.y1);
    IntRect content = IntRect::around(*bounds).intersected(own).intersected(reachable);
    if (content.empty()) return;
    IntRect layerBox = content.inflated(reach.x1, reach.y1).intersected(reachable);
    if (layers.size() <= layerDepth) layers.emplace_back();
    std::vector<std::uint32_t>& buffer = layers[layerDepth];
    buffer.assign(std::size_t(layerBox.width()) * std::size_t(layerBox.height()), 0);
    Canvas layer{layerBox, buffer.data()};
    ++layerDepth;
    drawContent(c, m, 1.0, content, layer);
    --layerDepth;
    for (auto& g : c.filters()) applyGlow(layer, g);
    if (&c == pressed) shadePressed(layer);
    render::blendLayer(canvas, layer, std::uint32_t(std::lround(alpha * 255)), clipBox);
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
    target.width = std::max(0, target.width), target.height = std::max(0, target.height);
    target.pixels.resize(std::size_t(target.width) * std::size_t(target.height));
    std::uint32_t bg = render::premultiply(background, 1);
    std::fill(target.pixels.begin(), target.pixels.end(), bg);
    if (target.pixels.empty()) return;
    Canvas canvas{{0, 0, target.width, target.height}, target.pixels.data()};
    impl_->glowScaleX = scaleX(designToPixels), impl_->glowScaleY = scaleY(designToPixels);
    impl_->pressed = root.stage().pressedButton();
    impl_->drawClip(root, designToPixels, 1.0, canvas.box, canvas);
    // Over an opaque background every pixel stays opaque, where premultiplied and straight alpha agree.
    if ((bg >> 24) != 255)
        for (auto& p : target.pixels) p = render::unpremultiply(p);
    impl_->text.endFrame();
    impl_->forgetUnusedShadows();
}

}  // namespace km
