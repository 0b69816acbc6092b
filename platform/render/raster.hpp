// Pixel-level building blocks of the renderer: integer boxes, premultiplied canvases, exact-area coverage of
// polygons, paints, blending and box blurs. Everything here works in device pixels.
//
// [SECTION] boxes and canvases
// [SECTION] coverage: polygons with non-zero winding, exact area per pixel
// [SECTION] paints and blending
// [SECTION] alpha masks and blurs
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/display/geometry.hpp"

namespace km::render {

// [SECTION] boxes and canvases

// Half-open pixel box [x0, x1) x [y0, y1).
struct IntRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const IntRect&) const = default;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    IntRect intersected(const IntRect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    IntRect inflated(int dx, int dy) const { return {x0 - dx, y0 - dy, x1 + dx, y1 + dy}; }
    IntRect translated(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
    // The pixels a real rectangle touches.
    static IntRect around(const Rect& r);
    // The pixels whose centres lie inside a real rectangle (a crisp cut, as a mask makes).
    static IntRect rounded(const Rect& r);
};

// Premultiplied 0xAARRGGBB pixels of a device box; `pixels` may point into someone else's image.
struct Canvas {
    IntRect box;
    std::uint32_t* pixels = nullptr;
    std::uint32_t* row(int y) { return pixels + std::ptrdiff_t(y - box.y0) * box.width() - box.x0; }
    const std::uint32_t* row(int y) const {
        return pixels + std::ptrdiff_t(y - box.y0) * box.width() - box.x0;
    }
};

// [SECTION] coverage

// Collects polygon edges over a box and yields, row by row, how much of each pixel lies inside
// (non-zero winding: overlapping parts count once, opposite windings cut holes).
class Coverage {
public:
    // Only the pixels of `limit` are collected and reported; their coverage is the same whatever the limit.
    void reset(const IntRect& box, const IntRect& limit);
    void reset(const IntRect& box) { reset(box, box); }
    void addEdge(Point a, Point b);
    void addPolygon(const Point* points, std::size_t count);

    // row(y, x, count, cov): cov[i] in 0..255 is the coverage of pixel x + i. Rows without edges are skipped;
    // the collected edges are used up. During the call, rowX() and rowCount() give the whole row the part
    // belongs to (the part is less where the limit cuts the row).
    template <class RowFn>
    void sweep(RowFn&& row) {
        const int w = box_.width();
        const int left = std::max(0, limit_.x0 - box_.x0), right = std::min(w, limit_.x1 - box_.x0);
        for (int y = rowsFrom_; y < rowsTo_; ++y) {
            int lo = rowMin_[y], hi = rowMax_[y];
            if (lo > hi) continue;
            std::int32_t* acc = &acc_[std::size_t(y) * stride_];
            std::int32_t sum = 0;
            int from = std::max(lo, left), end = std::min(hi, right - 1);
            // The running sum first, then the conversion in a loop of its own, which the compiler vectorises.
            for (int x = lo; x <= end; ++x) acc[x] = sum += acc[x];
            std::uint8_t* cov = cov_.data() - from;
            for (int x = from; x <= end; ++x)
                cov[x] = std::uint8_t((std::min(std::abs(acc[x]), kOne) * 255 + kOne / 2) >> kOneBits);
            std::fill(acc + lo, acc + hi + 1, 0);
            rowMin_[y] = kNoEdge, rowMax_[y] = -1;
            rowX_ = box_.x0 + lo, rowCount_ = std::min(hi, w - 1) - lo + 1;
            if (end >= from) row(box_.y0 + y, box_.x0 + from, end - from + 1, cov_.data());
        }
    }

    int rowX() const { return rowX_; }
    int rowCount() const { return rowCount_; }

private:
    static constexpr int kNoEdge = 1 << 30;
    static constexpr int kOneBits = 16;
    static constexpr std::int32_t kOne = 1 << kOneBits;  // full coverage in the fixed point of the buffer
    void addLine(Point a, Point b);                      // x already within [0, width]

    IntRect box_, limit_;
    int rowsFrom_ = 0, rowsTo_ = 0;  // the rows of the limit, counted from the top of the box
    int rowX_ = 0, rowCount_ = 0;
    std::size_t stride_ = 0;
    std::vector<std::int32_t> acc_;  // per pixel, the change of the signed coverage from its left neighbour
    std::vector<int> rowMin_, rowMax_;
    std::vector<std::uint8_t> cov_;
};

// [SECTION] paints and blending

// Multiplies the four channels of a pixel by f / 255 (f in 0..255), rounded.
inline std::uint32_t scalePixel(std::uint32_t p, std::uint32_t f) {
    std::uint32_t rb = (p & 0x00ff00ffu) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t ag = ((p >> 8) & 0x00ff00ffu) * f + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// From a to b by f / 255, all four channels rounded once (so a channel never passes the alpha).
inline std::uint32_t lerpPixel(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    auto lanes = [&](std::uint32_t x, std::uint32_t y) {
        std::uint32_t v = x * (255 - f) + y * f + 0x00800080u;
        return (v + ((v >> 8) & 0x00ff00ffu)) >> 8 & 0x00ff00ffu;
    };
    return lanes(a & 0x00ff00ffu, b & 0x00ff00ffu) | lanes(a >> 8 & 0x00ff00ffu, b >> 8 & 0x00ff00ffu) << 8;
}

// Premultiplied source over destination.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    return src + scalePixel(dst, 255 - (src >> 24));
}

// 0xRRGGBBAA (the content's colours) times an alpha, to premultiplied 0xAARRGGBB.
std::uint32_t premultiply(std::uint32_t rgba, double alpha);
// Premultiplied 0xAARRGGBB to straight alpha.
std::uint32_t unpremultiply(std::uint32_t argb);

struct GradientStopRgba {
    double offset;
    std::uint32_t rgba;
};

// What fills the covered pixels: one colour or a gradient looked up along a parameter that is an affine
// function of the device position (linear: the x of `toGradient`; radial: the length of its x and y).
struct Paint {
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    std::uint32_t colour = 0;  // premultiplied
    Matrix toGradient;
    std::array<std::uint32_t, 256> ramp{};  // premultiplied colours along the gradient, 0 to 1
    bool opaque = false;                    // every colour of the ramp is

    static Paint solid(std::uint32_t premultiplied);
    // Stops sorted by offset; alpha multiplies every stop.
    static Paint gradient(Kind kind, const Matrix& deviceToGradient,
                          const std::vector<GradientStopRgba>& stops, double alpha);
};

// Paints a row of coverage values onto a canvas.
void blendRow(Canvas& canvas, const Paint& paint, int y, int x, int count, const std::uint8_t* cov);
// The same for a part of a row of `rowCount` pixels from `rowX`: a gradient steps along from the row's start,
// so that the part has the colours it has when the whole row is painted.
void blendRow(Canvas& canvas, const Paint& paint, int y, int x, int count, const std::uint8_t* cov, int rowX,
              int rowCount);
// Composites a premultiplied layer over a canvas, times `alpha` (0..255), inside `box`.
void blendLayer(Canvas& canvas, const Canvas& layer, std::uint32_t alpha, const IntRect& box);

// [SECTION] alpha masks and blurs

// A float alpha plane over a box; values outside it read as `outside`.
struct AlphaMask {
    IntRect box;
    std::vector<float> a;
    std::vector<float> scratch[3];  // kept for the blurs, which would otherwise allocate every time
    void reset(const IntRect& b) {
        box = b;
        a.assign(std::size_t(std::max(0, b.width())) * std::max(0, b.height()), 0.0f);
    }
    float* row(int y) { return a.data() + std::size_t(y - box.y0) * box.width() - box.x0; }
    // Adds a coverage row as "union": m + c (1 - m).
    void addRow(int y, int x, int count, const std::uint8_t* cov);
};

// Box blurs of width wx by wy pixels (real widths: the end taps weigh their fraction), repeated `passes`
// times. Samples beyond the mask read as `outside`.
void boxBlur(AlphaMask& mask, double wx, double wy, int passes, float outside);

// How far `passes` box blurs of width w reach beyond the blurred shape.
inline int blurReach(double w, int passes) {
    return w <= 1 ? 0 : int(std::ceil(w / 2)) * passes + 1;
}

}  // namespace km::render
