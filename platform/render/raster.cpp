#include "platform/render/raster.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace km::render {

// [SECTION] boxes and canvases

IntRect IntRect::around(const Rect& r) {
    if (std::isnan(r.x + r.y + r.w + r.h)) return {};
    auto lo = [](double v) { return int(std::floor(std::clamp(v, -1e8, 1e8))); };
    auto hi = [](double v) { return int(std::ceil(std::clamp(v, -1e8, 1e8))); };
    return {lo(r.x), lo(r.y), hi(r.right()), hi(r.bottom())};
}

IntRect IntRect::rounded(const Rect& r) {
    if (std::isnan(r.x + r.y + r.w + r.h)) return {};
    auto near = [](double v) { return int(std::lround(std::clamp(v, -1e8, 1e8))); };
    return {near(r.x), near(r.y), near(r.right()), near(r.bottom())};
}

IntRect IntRect::inside(const Rect& r) {
    if (std::isnan(r.x + r.y + r.w + r.h)) return {};
    auto lo = [](double v) { return int(std::ceil(std::clamp(v, -1e8, 1e8))); };
    auto hi = [](double v) { return int(std::floor(std::clamp(v, -1e8, 1e8))); };
    return {lo(r.x), lo(r.y), hi(r.right()), hi(r.bottom())};
}

// [SECTION] coverage

void Coverage::reset(const IntRect& box, std::span<const IntRect> limits) {
    box_ = box;
    limitCount_ = 0;
    IntRect around{0, 0, 0, 0};
    for (const IntRect& l : limits) {
        IntRect part = l.intersected(box);
        if (part.empty()) continue;
        around = around.empty() ? part
                                : IntRect{std::min(around.x0, part.x0), std::min(around.y0, part.y0),
                                          std::max(around.x1, part.x1), std::max(around.y1, part.y1)};
        if (limitCount_ < kMaxLimits) limits_[limitCount_++] = part;
    }
    if (limitCount_ == kMaxLimits && limits.size() > kMaxLimits) limits_[0] = around, limitCount_ = 1;
    rowsFrom_ = std::clamp(around.y0 - box.y0, 0, std::max(0, box.height()));
    rowsTo_ = std::clamp(around.y1 - box.y0, rowsFrom_, std::max(0, box.height()));
    stride_ = std::size_t(box.width()) + 2;  // edges clamped to the right border write two cells past it
    std::size_t cells = stride_ * std::size_t(rowsTo_ - rowsFrom_);
    // The sweep leaves every cell it read at zero, so only growth needs clearing.
    if (acc_.size() < cells) acc_.assign(cells, 0);
    // The sweep leaves the rows it visited without edges, so only growth needs clearing here too.
    if (rows_.size() < std::size_t(box.height())) rows_.resize(std::size_t(box.height()));
    if (cov_.size() < stride_) cov_.resize(stride_);
}

void Coverage::addPolygon(const Point* p, std::size_t n) {
    if (n < 3) return;
    for (std::size_t i = 0; i < n; ++i) addEdge(p[i], p[(i + 1) % n]);
}

void Coverage::addEdge(Point a, Point b) {
    const double w = box_.width(), h = box_.height();
    a.x -= box_.x0, a.y -= box_.y0, b.x -= box_.x0, b.y -= box_.y0;
    if (a.y == b.y || (a.y <= 0 && b.y <= 0) || (a.y >= h && b.y >= h)) return;
    if (!std::isfinite(a.x + a.y + b.x + b.y)) return;
    // Parts left of the box still count for the pixels to their right: they run along its left border. Parts
    // right of it cannot reach a pixel of the box: they run along the right border, where the sweep ignores
    // them. Split the edge where it crosses either border.
    double cuts[4] = {0, 1, 1, 1};
    int n = 1;
    for (double border : {0.0, w}) {
        double t = (border - a.x) / (b.x - a.x);
        if (b.x != a.x && t > 0 && t < 1) cuts[n++] = t;
    }
    if (n == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
    cuts[n] = 1;
    auto at = [&](double t) { return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
    for (int i = 0; i < n; ++i) {
        Point p = at(cuts[i]), q = at(cuts[i + 1]);
        double mid = (p.x + q.x) / 2;
        double clampTo = mid < 0 ? 0 : (mid > w ? w : -1);
        if (clampTo >= 0) {
            p.x = q.x = clampTo;
        } else {
            p.x = std::clamp(p.x, 0.0, w), q.x = std::clamp(q.x, 0.0, w);
        }
        addLine(p, q);
    }
}

// The coverage of pixel c from one edge is d times the part of the pixel right of the edge, where d is the
// height of the edge within the row (signed by its direction). The buffer holds differences between
// neighbours in fixed point, so every pixel right of the edge receives d through the running sum of the
// sweep; each edge adds exactly d to a row, whatever the rounding of the pixels in between.
void Coverage::addLine(Point p0, Point p1) {
    if (p0.y == p1.y) return;
    float dir = 1;
    if (p0.y > p1.y) std::swap(p0, p1), dir = -1;
    const double w = box_.width();
    double top = std::max(p0.y, 0.0), bottom = std::min(p1.y, double(box_.height()));
    if (top >= bottom) return;
    double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    double x = std::clamp(p0.x + (top - p0.y) * dxdy, 0.0, w);
    int yEnd = int(std::ceil(bottom));
    for (int y = int(std::floor(top)); y < yEnd; ++y) {
        double dy = std::min(double(y + 1), bottom) - std::max(double(y), top);
        double xNext = std::clamp(x + dxdy * dy, 0.0, w);
        if (y < rowsFrom_ || y >= rowsTo_) {  // stepped through all the same, so that x is the same below
            x = xNext;
            continue;
        }
        const float d = float(dy) * dir * float(kOne);
        std::int32_t* row = &acc_[std::size_t(y - rowsFrom_) * stride_];
        std::int32_t before = 0;  // the fixed-point coverage written up to the previous pixel
        auto cover = [&](int k, float c) {
            auto v = std::int32_t(std::lrint(c * d));
            row[k] += v - before;
            before = v;
        };
        double xa = std::min(x, xNext), xb = std::max(x, xNext);
        int ia = int(std::floor(xa)), ib = int(std::ceil(xb));
        if (ib <= ia + 1) {
            // Within one pixel: the covered part is what lies right of the edge's mean position.
            cover(ia, 1 - float(0.5 * (x + xNext) - ia));
            ib = ia + 1;
        } else {
            float s = float(1 / (xb - xa));
            float fa = float(xa - ia), fb = float(xb - (ib - 1));
            cover(ia, 0.5f * s * (1 - fa) * (1 - fa));  // the corner of the first pixel right of the edge
            float c = s * (1.5f - fa);
            for (int k = ia + 1; k < ib - 1; ++k, c += s) cover(k, c);
            cover(ib - 1, 1 - 0.5f * s * fb * fb);  // all of the last pixel but its corner left of the edge
        }
        cover(ib, 1);
        Row& r = rows_[std::size_t(y)];
        r.lo = std::min(r.lo, ia), r.hi = std::max(r.hi, ib);
        if (r.spans < kSpans) r.from[std::size_t(r.spans)] = ia, r.to[std::size_t(r.spans)] = ib;
        r.spans = std::min(r.spans + 1, kSpans + 1);
        x = xNext;
    }
}

// [SECTION] paints and blending

std::uint32_t premultiply(std::uint32_t rgba, double alpha) {
    double a = std::clamp(double(rgba & 0xff) / 255.0 * alpha, 0.0, 1.0);
    auto ch = [&](int shift) { return std::uint32_t(double((rgba >> shift) & 0xff) * a + 0.5); };
    return std::uint32_t(a * 255.0 + 0.5) << 24 | ch(24) << 16 | ch(16) << 8 | ch(8);
}

std::uint32_t unpremultiply(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 255 || a == 0) return a == 0 ? 0 : p;
    auto ch = [&](int shift) { return std::min(255u, (((p >> shift) & 0xff) * 255 + a / 2) / a); };
    return a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
}

Paint Paint::solid(std::uint32_t premultiplied) {
    Paint p;
    p.colour = premultiplied;
    return p;
}

Paint Paint::gradient(Kind kind, const Matrix& deviceToGradient, const std::vector<GradientStopRgba>& stops,
                      double alpha) {
    Paint p;
    p.kind = kind;
    p.toGradient = deviceToGradient;
    // Premultiplied colours are interpolated, so a stop fading to transparent does not darken on the way.
    std::size_t next = 0;
    std::uint32_t from = premultiply(stops.front().rgba, alpha), to = from;
    for (int i = 0; i < 256; ++i) {
        double t = i / 255.0;
        while (next < stops.size() && stops[next].offset < t) {
            from = premultiply(stops[next].rgba, alpha);
            if (++next < stops.size()) to = premultiply(stops[next].rgba, alpha);
        }
        if (next == 0 || next == stops.size()) {
            p.ramp[std::size_t(i)] = from;
            continue;
        }
        double start = stops[next - 1].offset, span = stops[next].offset - start;
        auto f = std::uint32_t((span > 0 ? (t - start) / span : 1) * 255 + 0.5);
        p.ramp[std::size_t(i)] = lerpPixel(from, to, f);
    }
    p.opaque = std::all_of(p.ramp.begin(), p.ramp.end(), [](std::uint32_t c) { return c >> 24 == 255; });
    return p;
}

namespace {

// Few branches, so that the compiler can blend several pixels at once: no coverage leaves the pixel as it
// was through the arithmetic alone.
template <bool Opaque>
inline void blendPixel(std::uint32_t& dst, std::uint32_t src, std::uint8_t c) {
    dst = Opaque && c == 255 ? src : over(scalePixel(src, c), dst);
}

// The end of the run of full coverage that starts at i, looking at eight pixels at a time.
int fullRunEnd(const std::uint8_t* cov, int i, int count) {
    for (std::uint64_t eight; i + 8 <= count; i += 8) {
        std::memcpy(&eight, cov + i, 8);
        if (eight != ~std::uint64_t(0)) break;
    }
    while (i < count && cov[i] == 255) ++i;
    return i;
}

// An opaque colour: runs of full coverage are plain fills.
void blendOpaque(std::uint32_t* dst, std::uint32_t colour, int count, const std::uint8_t* cov) {
    for (int i = 0; i < count;) {
        if (cov[i] == 255) {
            int run = fullRunEnd(cov, i, count);
            std::fill(dst + i, dst + run, colour);
            i = run;
        } else {
            if (cov[i]) blendPixel<false>(dst[i], colour, cov[i]);  // between the two sides of a ring
            ++i;
        }
    }
}

using Ramp = std::array<std::uint32_t, 256>;

inline std::size_t rampIndex(float t) {
    return std::size_t(std::clamp(t, 0.0f, 255.0f) + 0.5f);
}

#if defined(__SSE2__)
// Four pixels at a time, with the very arithmetic of scalePixel and over (every channel in a 16-bit lane, the
// same rounding), so that the picture is the same pixel for pixel.

// Eight channels (two pixels) times their factors / 255, rounded as scalePixel rounds.
inline __m128i scaleChannels(__m128i x, __m128i f) {
    __m128i v = _mm_add_epi16(_mm_mullo_epi16(x, f), _mm_set1_epi16(0x80));
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}

// Four pixels, each times its own factor (0..255 in its 32-bit lane).
inline __m128i scale4(__m128i p, __m128i f) {
    f = _mm_or_si128(f, _mm_slli_epi32(f, 16));  // the factor in both 16-bit halves of its lane
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = scaleChannels(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi32(f, f));
    __m128i hi = scaleChannels(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi32(f, f));
    return _mm_packus_epi16(lo, hi);
}

// Whole 32-bit additions, as over adds, so that even a channel above its alpha carries the same way.
inline __m128i over4(__m128i src, __m128i dst) {
    return _mm_add_epi32(src, scale4(dst, _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(src, 24))));
}

// Four colours of a paint over four pixels by their coverage: the same as blendPixel on each.
inline void blend4(std::uint32_t* dst, __m128i src, const std::uint8_t* cov, bool opaque) {
    std::uint32_t c;
    std::memcpy(&c, cov, 4);
    if (c == 0) return;
    auto* at = reinterpret_cast<__m128i*>(dst);
    if (c == ~0u && opaque) return _mm_storeu_si128(at, src);
    if (c != ~0u) {  // full coverage leaves the colours as they are
        const __m128i zero = _mm_setzero_si128();
        src = scale4(src, _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c)), zero), zero));
    }
    _mm_storeu_si128(at, over4(src, _mm_loadu_si128(at)));
}

// Four ramp colours at the parameters t, indexed as rampIndex does (min before max, so that not even a NaN
// leaves the ramp).
inline __m128i ramp4(const Ramp& ramp, __m128 t) {
    t = _mm_max_ps(_mm_min_ps(t, _mm_set1_ps(255.0f)), _mm_setzero_ps());
    alignas(16) std::int32_t k[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(k), _mm_cvttps_epi32(_mm_add_ps(t, _mm_set1_ps(0.5f))));
    return _mm_setr_epi32(int(ramp[std::size_t(k[0])]), int(ramp[std::size_t(k[1])]),
                          int(ramp[std::size_t(k[2])]), int(ramp[std::size_t(k[3])]));
}

// The next four values of a parameter stepped pixel by pixel: the additions one after the other, as the
// pixels one at a time make them (u + 2 du is not u + du + du in floats).
// Put together in registers: four stores read back as one would wait for the stores to reach the cache.
inline __m128 step4(float& u, float du) {
    float u0 = u, u1 = u0 + du, u2 = u1 + du, u3 = u2 + du;
    u = u3 + du;
    return _mm_setr_ps(u0, u1, u2, u3);
}

// The rows four pixels at a time, as far as whole groups of four go: they return where the pixels one at a
// time go on.
int translucentRow4(std::uint32_t* dst, std::uint32_t colour, int count, const std::uint8_t* cov) {
    int i = 0;
    for (const __m128i src = _mm_set1_epi32(int(colour)); i + 4 <= count; i += 4)
        blend4(dst + i, src, cov + i, false);
    return i;
}

int linearRow4(std::uint32_t* dst, const Ramp& ramp, float& u, float du, int count, const std::uint8_t* cov,
               bool opaque) {
    int i = 0;
    for (; i + 4 <= count; i += 4) blend4(dst + i, ramp4(ramp, step4(u, du)), cov + i, opaque);
    return i;
}

int radialRow4(std::uint32_t* dst, const Ramp& ramp, float& u, float du, float& v, float dv, int count,
               const std::uint8_t* cov, bool opaque) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128 u4 = step4(u, du), v4 = step4(v, dv);
        __m128 t = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(u4, u4), _mm_mul_ps(v4, v4)));
        blend4(dst + i, ramp4(ramp, t), cov + i, opaque);
    }
    return i;
}
#else
// Without SSE2 every pixel is blended one at a time.
int translucentRow4(auto&&...) {
    return 0;
}
int linearRow4(auto&&...) {
    return 0;
}
int radialRow4(auto&&...) {
    return 0;
}
#endif

void blendTranslucent(std::uint32_t* dst, std::uint32_t colour, int count, const std::uint8_t* cov,
                      bool fourAtATime) {
    for (int i = fourAtATime ? translucentRow4(dst, colour, count, cov) : 0; i < count; ++i)
        blendPixel<false>(dst[i], colour, cov[i]);
}

template <bool Opaque>
void linearRow(std::uint32_t* dst, const Ramp& ramp, float& u, float du, int count, const std::uint8_t* cov,
               bool fourAtATime) {
    int i = fourAtATime ? linearRow4(dst, ramp, u, du, count, cov, Opaque) : 0;
    for (; i < count; ++i, u += du) blendPixel<Opaque>(dst[i], ramp[rampIndex(u)], cov[i]);
}

template <bool Opaque>
void radialRow(std::uint32_t* dst, const Ramp& ramp, float& u, float du, float& v, float dv, int count,
               const std::uint8_t* cov, bool fourAtATime) {
    int i = fourAtATime ? radialRow4(dst, ramp, u, du, v, dv, count, cov, Opaque) : 0;
    for (; i < count; ++i, u += du, v += dv) {
        std::uint8_t c = cov[i];
        if (!c) continue;
        std::uint32_t src = ramp[rampIndex(std::sqrt(u * u + v * v))];
        // Most of a glow or a vignette is inside the shape: full coverage leaves the colour as it is.
        if (c == 255) {
            dst[i] = Opaque ? src : over(src, dst[i]);
        } else {
            dst[i] = over(scalePixel(src, c), dst[i]);
        }
    }
}

void paintRow(Canvas& canvas, const Paint& paint, int y, int x, int count, const std::uint8_t* cov, int rowX,
              int rowCount, GradientCursor* cursor, bool fourAtATime) {
    std::uint32_t* dst = canvas.row(y) + x;
    auto solid = [&](std::uint32_t colour) {
        if (colour >> 24 == 255) return blendOpaque(dst, colour, count, cov);
        if (colour) blendTranslucent(dst, colour, count, cov, fourAtATime);
    };
    if (paint.kind == Paint::Kind::Solid) return solid(paint.colour);
    // The gradient parameter in ramp steps, stepping along the row.
    const Matrix& g = paint.toGradient;
    double px = rowX + 0.5, py = y + 0.5;
    float u = float((g.a * px + g.c * py + g.tx) * 255), du = float(g.a * 255);
    float v = float((g.b * px + g.d * py + g.ty) * 255), dv = float(g.b * 255);
    if (paint.kind == Paint::Kind::Linear && rampIndex(u) == rampIndex(u + du * float(rowCount)))
        return solid(paint.ramp[rampIndex(u)]);  // across the axis of the gradient a row has one colour
    int from = rowX;
    if (cursor && cursor->y == y && cursor->x >= rowX && cursor->x <= x)
        from = cursor->x, u = cursor->u, v = cursor->v;
    if (paint.kind == Paint::Kind::Linear) {
        for (int i = from; i < x; ++i) u += du;
        if (paint.opaque) {
            linearRow<true>(dst, paint.ramp, u, du, count, cov, fourAtATime);
        } else {
            linearRow<false>(dst, paint.ramp, u, du, count, cov, fourAtATime);
        }
    } else {
        for (int i = from; i < x; ++i) u += du, v += dv;
        if (paint.opaque) {
            radialRow<true>(dst, paint.ramp, u, du, v, dv, count, cov, fourAtATime);
        } else {
            radialRow<false>(dst, paint.ramp, u, du, v, dv, count, cov, fourAtATime);
        }
    }
    if (cursor) *cursor = {y, x + count, u, v};
}

}  // namespace

void blendRow(Canvas& canvas, const Paint& paint, int y, int x, int count, const std::uint8_t* cov) {
    blendRow(canvas, paint, y, x, count, cov, x, count);
}

void blendRow(Canvas& canvas, const Paint& paint, int y, int x, int count, const std::uint8_t* cov, int rowX,
              int rowCount, GradientCursor* cursor) {
    paintRow(canvas, paint, y, x, count, cov, rowX, rowCount, cursor, true);
}

void blendRowOneAtATime(Canvas& canvas, const Paint& paint, int y, int x, int count, const std::uint8_t* cov,
                        int rowX, int rowCount, GradientCursor* cursor) {
    paintRow(canvas, paint, y, x, count, cov, rowX, rowCount, cursor, false);
}

void blendLayer(Canvas& canvas, const Canvas& layer, std::uint32_t alpha, const IntRect& box) {
    IntRect b = box.intersected(layer.box).intersected(canvas.box);
    for (int y = b.y0; y < b.y1; ++y) {
        std::uint32_t* dst = canvas.row(y);
        const std::uint32_t* src = layer.row(y);
        for (int x = b.x0; x < b.x1; ++x) {
            std::uint32_t s = alpha >= 255 ? src[x] : scalePixel(src[x], alpha);
            if (s) dst[x] = over(s, dst[x]);
        }
    }
}

// [SECTION] alpha masks and blurs

void AlphaMask::addRow(int y, int x, int count, const std::uint8_t* cov) {
    float* m = row(y) + x;
    for (int i = 0; i < count; ++i) {
        float c = cov[i] * (1.0f / 255.0f);
        m[i] += c * (1 - m[i]);
    }
}

namespace {

// A box of real width w: the 2r + 1 samples around the centre weigh 1, the two beyond them the fraction f
// left over, so that widths between whole numbers blur in between too.
struct Box {
    int r;
    float f, scale;
    explicit Box(double w) : r(int((w - 1) / 2)), f(float((w - 1 - 2 * r) / 2)), scale(float(1 / w)) {}
};

// One pass along a row, through a padded copy (the running sum needs the unblurred samples).
void blurRow(float* v, int n, const Box& box, float outside, std::vector<float>& t) {
    const int pad = box.r + 1;
    t.assign(std::size_t(n + 2 * pad), outside);
    std::copy(v, v + n, t.begin() + pad);
    float sum = 0;
    for (int k = pad - box.r; k <= pad + box.r; ++k) sum += t[std::size_t(k)];
    for (int i = 0; i < n; ++i) {
        std::size_t j = std::size_t(i + pad);
        v[i] = (sum + box.f * (t[j - box.r - 1] + t[j + box.r + 1])) * box.scale;
        sum += t[j + box.r + 1] - t[j - box.r];
    }
}

// One pass down the columns, a whole row at a time so that memory is read in order.
void blurColumns(std::vector<float>& a, int w, int h, const Box& box, float outside, std::vector<float>& out,
                 std::vector<float>& sum) {
    out.resize(a.size());
    sum.assign(std::size_t(w), 0);
    auto row = [&](int y) -> const float* { return y < 0 || y >= h ? nullptr : &a[std::size_t(y) * w]; };
    auto add = [&](std::vector<float>& into, int y, float k) {
        const float* r = row(y);
        for (int x = 0; x < w; ++x) into[std::size_t(x)] += k * (r ? r[x] : outside);
    };
    for (int y = -box.r; y <= box.r; ++y) add(sum, y, 1);
    for (int y = 0; y < h; ++y) {
        const float *above = row(y - box.r - 1), *below = row(y + box.r + 1), *leaving = row(y - box.r);
        float* o = &out[std::size_t(y) * w];
        for (int x = 0; x < w; ++x) {
            float up = above ? above[x] : outside, down = below ? below[x] : outside;
            o[x] = (sum[std::size_t(x)] + box.f * (up + down)) * box.scale;
            sum[std::size_t(x)] += down - (leaving ? leaving[x] : outside);
        }
    }
    a.swap(out);
}

}  // namespace

void boxBlur(AlphaMask& mask, double wx, double wy, int passes, float outside) {
    const int w = mask.box.width(), h = mask.box.height();
    if (w <= 0 || h <= 0) return;
    const Box bx(std::max(wx, 1.0)), by(std::max(wy, 1.0));
    for (int pass = 0; pass < passes; ++pass) {
        if (wx > 1)
            for (int y = 0; y < h; ++y) blurRow(&mask.a[std::size_t(y) * w], w, bx, outside, mask.scratch[0]);
        if (wy > 1) blurColumns(mask.a, w, h, by, outside, mask.scratch[1], mask.scratch[2]);
    }
}

}  // namespace km::render
