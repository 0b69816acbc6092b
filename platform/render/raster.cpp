#include "platform/render/raster.hpp"

namespace km::render {

// [SECTION] boxes and canvases

IntRect IntRect::around(const Rect& r) {
    auto lo = [](double v) { return int(std::floor(std::clamp(v, -1e8, 1e8))); };
    auto hi = [](double v) { return int(std::ceil(std::clamp(v, -1e8, 1e8))); };
    return {lo(r.x), lo(r.y), hi(r.right()), hi(r.bottom())};
}

IntRect IntRect::rounded(const Rect& r) {
    auto near = [](double v) { return int(std::lround(std::clamp(v, -1e8, 1e8))); };
    return {near(r.x), near(r.y), near(r.right()), near(r.bottom())};
}

// [SECTION] coverage

void Coverage::reset(const IntRect& box) {
    box_ = box;
    stride_ = std::size_t(box.width()) + 2;  // edges clamped to the right border write two cells past it
    std::size_t cells = stride_ * std::size_t(box.height());
    // The sweep leaves every cell it read at zero, so only growth needs clearing.
    if (acc_.size() < cells) acc_.assign(cells, 0.0f);
    rowMin_.assign(std::size_t(box.height()), kNoEdge);
    rowMax_.assign(std::size_t(box.height()), -1);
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
    std::sort(cuts + 1, cuts + n);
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
// neighbours, so every pixel right of the edge receives d through the running sum of the sweep.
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
        float d = float(dy) * dir;
        float* row = &acc_[std::size_t(y) * stride_];
        double xa = std::min(x, xNext), xb = std::max(x, xNext);
        int ia = int(std::floor(xa)), ib = int(std::ceil(xb));
        if (ib <= ia + 1) {
            // Within one pixel: the covered part is what lies right of the edge's mean position.
            float xm = float(0.5 * (x + xNext) - ia);
            row[ia] += d * (1 - xm);
            row[ia + 1] += d * xm;
            ib = ia + 1;
        } else {
            float s = float(1 / (xb - xa));
            float fa = float(xa - ia), fb = float(xb - (ib - 1));
            float first = 0.5f * s * (1 - fa) * (1 - fa);  // covered part of the first pixel
            float lastGap = 0.5f * s * fb * fb;            // uncovered part of the last pixel
            row[ia] += d * first;
            if (ib == ia + 2) {
                row[ia + 1] += d * (1 - first - lastGap);
            } else {
                float second = s * (1.5f - fa);
                row[ia + 1] += d * (second - first);
                for (int xi = ia + 2; xi < ib - 1; ++xi) row[xi] += d * s;
                float beforeLast = second + float(ib - ia - 3) * s;
                row[ib - 1] += d * (1 - beforeLast - lastGap);
            }
            row[ib] += d * lastGap;
        }
        rowMin_[y] = std::min(rowMin_[y], ia);
        rowMax_[y] = std::max(rowMax_[y], ib);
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
    for (int i = 0; i < 256; ++i) {
        double t = i / 255.0;
        auto next = std::find_if(stops.begin(), stops.end(), [&](auto& s) { return s.offset >= t; });
        std::uint32_t c;
        if (next == stops.begin()) {
            c = stops.front().rgba;
        } else if (next == stops.end()) {
            c = stops.back().rgba;
        } else {
            auto prev = next - 1;
            double span = next->offset - prev->offset;
            double f = span > 0 ? (t - prev->offset) / span : 1;
            c = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                double u = (prev->rgba >> shift) & 0xff, v = (next->rgba >> shift) & 0xff;
                c |= std::uint32_t(u + (v - u) * f + 0.5) << shift;
            }
        }
        p.ramp[std::size_t(i)] = premultiply(c, alpha);
    }
    return p;
}

namespace {

inline void blendPixel(std::uint32_t& dst, std::uint32_t src, std::uint8_t c) {
    if (c == 255) {
        dst = (src >> 24) == 255 ? src : over(src, dst);
    } else if (c) {
        dst = over(scalePixel(src, c), dst);
    }
}

}  // namespace

void blendRow(Canvas& canvas, const Paint& paint, int y, int x, int count, const std::uint8_t* cov) {
    std::uint32_t* dst = canvas.row(y) + x;
    if (paint.kind == Paint::Kind::Solid) {
        for (int i = 0; i < count; ++i) blendPixel(dst[i], paint.colour, cov[i]);
        return;
    }
    const Matrix& g = paint.toGradient;
    double px = x + 0.5, py = y + 0.5;
    double u = g.a * px + g.c * py + g.tx, v = g.b * px + g.d * py + g.ty;
    for (int i = 0; i < count; ++i, u += g.a, v += g.b) {
        if (!cov[i]) continue;
        double t = paint.kind == Paint::Kind::Linear ? u : std::sqrt(u * u + v * v);
        int index = int(std::clamp(t, 0.0, 1.0) * 255.0 + 0.5);
        blendPixel(dst[i], paint.ramp[std::size_t(index)], cov[i]);
    }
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

// One box blur of real width w over n samples spaced `step` apart. The signal is taken as constant over each
// sample's cell, so the result is its integral over [i + 0.5 - w/2, i + 0.5 + w/2], divided by w.
void blurLine(float* v, int n, std::ptrdiff_t step, double w, float outside, std::vector<double>& prefix) {
    int pad = int(std::ceil(w / 2)) + 1;
    prefix.resize(std::size_t(n + 2 * pad + 1));
    auto sample = [&](int i) { return i < 0 || i >= n ? outside : v[i * step]; };
    prefix[0] = 0;
    for (int i = -pad; i < n + pad; ++i)
        prefix[std::size_t(i + pad + 1)] = prefix[std::size_t(i + pad)] + sample(i);
    // Integral of the signal from the start of the padding to position x (from the prefix only: v is
    // overwritten as the results come).
    auto integral = [&](double x) {
        double at = x + pad;
        int cell = std::clamp(int(std::floor(at)), 0, n + 2 * pad - 1);
        double cellValue = prefix[std::size_t(cell + 1)] - prefix[std::size_t(cell)];
        return prefix[std::size_t(cell)] + (at - cell) * cellValue;
    };
    double half = w / 2;
    for (int i = 0; i < n; ++i) {
        double c = i + 0.5;
        v[i * step] = float((integral(c + half) - integral(c - half)) / w);
    }
}

}  // namespace

void boxBlur(AlphaMask& mask, double wx, double wy, int passes, float outside) {
    const int w = mask.box.width(), h = mask.box.height();
    if (w <= 0 || h <= 0) return;
    std::vector<double> prefix;
    for (int pass = 0; pass < passes; ++pass) {
        if (wx > 1)
            for (int y = 0; y < h; ++y) blurLine(&mask.a[std::size_t(y) * w], w, 1, wx, outside, prefix);
        if (wy > 1)
            for (int x = 0; x < w; ++x) blurLine(&mask.a[std::size_t(x)], h, w, wy, outside, prefix);
    }
}

}  // namespace km::render
