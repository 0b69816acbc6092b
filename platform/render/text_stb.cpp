// Faces through stb_truetype, the browser build's text. The line is laid out as SDL_ttf lays it out on the
// desktop, so a text has the same size and place in both builds: unhinted advances summed with the font's
// kerning, each glyph on the whole pixel at or left of its pen position, the line as wide as its ink and
// its advances, the ascent and descent those FreeType reports (the typographic metrics when the font asks
// for them, else the horizontal header's), rounded up.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/render/text.hpp"

namespace km::render {

namespace {

std::uint16_t u16(const unsigned char* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}
std::int16_t s16(const unsigned char* p) {
    return std::int16_t(u16(p));
}

// The code points of UTF-8 text; a malformed byte stands for itself.
std::vector<int> codePoints(const std::string& s) {
    std::vector<int> out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        int cp = extra == 0 ? c : c & (0x3f >> extra);
        bool ok = i + std::size_t(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto n = static_cast<unsigned char>(s[i + std::size_t(k)]);
            ok = (n & 0xc0) == 0x80;
            cp = cp << 6 | (n & 0x3f);
        }
        if (!ok) cp = c, extra = 0;
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

class StbFace : public Face {
public:
    bool open(const std::string& file);
    bool resize(FontSize size) override;
    int height() const override { return height_; }
    int width(const std::string& s) override { return place(s).width; }
    TextLine render(const std::string& s) override;

private:
    struct Placed {
        int glyph, x;  // x: the pen's whole pixel
    };
    struct Line {
        std::vector<Placed> glyphs;
        int left = 0, width = 0;  // the ink's and advances' extent from the line's origin
    };
    Line place(const std::string& s) const;

    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
    int ascender_ = 0, descender_ = 0;  // font units
    float scaleX_ = 0, scaleY_ = 0;
    int ascent_ = 0, height_ = 0;
};

bool StbFace::open(const std::string& file) {
    std::string bytes;
    if (!readFontFile(file, bytes)) return false;
    data_.assign(bytes.begin(), bytes.end());
    int offset = stbtt_GetFontOffsetForIndex(data_.data(), 0);
    if (data_.size() < 12 || offset < 0 || !stbtt_InitFont(&info_, data_.data(), offset)) return false;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
    ascender_ = ascent, descender_ = descent;
    // OS/2's fsSelection bit 7, USE_TYPO_METRICS: FreeType then takes the typographic ascender and descender.
    std::uint32_t os2 = stbtt__find_table(data_.data(), std::uint32_t(offset), "OS/2");
    if (os2 && os2 + 74 <= data_.size() && (u16(&data_[os2 + 62]) & 0x80)) {
        ascender_ = s16(&data_[os2 + 68]);
        descender_ = s16(&data_[os2 + 70]);
    }
    return true;
}

bool StbFace::resize(FontSize size) {
    if (size.pixelSize <= 0 || size.widthPercent <= 0) return false;
    scaleY_ = stbtt_ScaleForMappingEmToPixels(&info_, float(size.pixelSize));
    scaleX_ = scaleY_ * float(size.widthPercent) / 100.0f;
    // In FreeType's fixed point (a 16.16 scale to 26.6 pixels), as its rounding decides a pixel at times.
    std::int64_t unitsPerEm = std::max<std::int64_t>(1, u16(data_.data() + info_.head + 18));
    std::int64_t scale = (std::int64_t(size.pixelSize) * 64 * 65536 + unitsPerEm / 2) / unitsPerEm;
    auto pixelsUp = [&](std::int64_t units) {
        std::int64_t v = units * scale;
        std::int64_t fixed = (v + (v < 0 ? -32768 : 32768)) / 65536;
        return int((fixed + 63) >> 6);
    };
    ascent_ = pixelsUp(ascender_);
    height_ = pixelsUp(ascender_ - descender_);
    return true;
}

StbFace::Line StbFace::place(const std::string& s) const {
    Line line;
    int right = 0;
    double pen = 0;
    int previous = 0;
    for (int cp : codePoints(s)) {
        int glyph = stbtt_FindGlyphIndex(&info_, cp);
        if (previous) pen += stbtt_GetGlyphKernAdvance(&info_, previous, glyph) * double(scaleX_);
        int x = int(std::floor(pen));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info_, glyph, scaleX_, scaleY_, &x0, &y0, &x1, &y1);
        if (x1 > x0) {
            line.left = std::min(line.left, x + x0);
            right = std::max(right, x + x1);
        }
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info_, glyph, &advance, &bearing);
        pen += advance * double(scaleX_);
        line.glyphs.push_back({glyph, x});
        previous = glyph;
    }
    right = std::max(right, int(std::lround(pen)));
    line.width = right - line.left;
    return line;
}

TextLine StbFace::render(const std::string& s) {
    Line placed = place(s);
    TextLine line;
    line.width = placed.width, line.height = height_;
    line.alpha.assign(std::size_t(line.width) * std::size_t(line.height), 0);
    std::vector<unsigned char> bitmap;
    for (const Placed& g : placed.glyphs) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info_, g.glyph, scaleX_, scaleY_, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) continue;
        bitmap.assign(std::size_t(w) * std::size_t(h), 0);
        stbtt_MakeGlyphBitmap(&info_, bitmap.data(), w, h, w, scaleX_, scaleY_, g.glyph);
        // Overlapping glyphs (kerned pairs) keep the stronger coverage.
        int left = g.x + x0 - placed.left, top = ascent_ + y0;
        for (int y = std::max(0, -top); y < h && top + y < line.height; ++y) {
            for (int x = std::max(0, -left); x < w && left + x < line.width; ++x) {
                auto& to = line.alpha[std::size_t(top + y) * std::size_t(line.width) + std::size_t(left + x)];
                to = std::max(to, bitmap[std::size_t(y) * std::size_t(w) + std::size_t(x)]);
            }
        }
    }
    return line;
}

}  // namespace

std::unique_ptr<Face> openStbFace(const std::string& file, FontSize size) {
    auto face = std::make_unique<StbFace>();
    if (!face->open(file) || !face->resize(size)) return nullptr;
    return face;
}

}  // namespace km::render
