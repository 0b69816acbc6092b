// PNG files: written by a small encoder of our own (with zlib's checksums), read through libpng's simplified
// interface (no setjmp error handling to get wrong).
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/render/renderer.hpp"

namespace km {

namespace {

// A zlib stream of one block of deflate's fixed codes that knows only what screenshots are made of: runs of a
// pixel repeated (a copy from 4 bytes back) and pixels as in the row above (a copy from a row back); every
// other byte is a literal. Much quicker than a general compressor, and flat vector pictures still shrink to
// a fraction.
class FlatDeflate {
public:
    explicit FlatDeflate(std::vector<std::uint8_t>& out) : out_(out) {
        for (int v = 0; v < 288; ++v) {
            int length = v < 144 ? 8 : v < 256 ? 9 : v < 280 ? 7 : 8;
            int code = v < 144 ? 0x30 + v : v < 256 ? 0x190 + v - 144 : v < 280 ? v - 256 : 0xc0 + v - 280;
            literal_[std::size_t(v)] = {reversed(code, length), length};
        }
        out_.push_back(0x78), out_.push_back(0x01);  // deflate, 32 KiB window, no dictionary
        bits(1, 1), bits(1, 2);                      // the last block, of fixed codes
    }

    // rows: each row's filter byte and its pixels of 4 bytes; same(i, back) tells how many pixels from
    // pixel i of the row are those `back` bytes before them.
    void rows(const Image& image, const std::vector<std::uint8_t>& data, std::size_t rowBytes) {
        const std::size_t width = std::size_t(image.width);
        const bool above = rowBytes <= 32768;  // a copy reaches 32 KiB back at most
        out_.reserve(out_.size() + data.size() * 9 / 8 + 64);
        for (std::size_t y = 0; y < std::size_t(image.height); ++y) {
            const std::uint8_t* row = &data[y * rowBytes];
            const std::uint32_t* pixels = &image.pixels[y * width];
            symbol(row[0]);
            for (std::size_t i = 0; i < width;) {
                auto same = [&](const std::uint32_t* from) {
                    std::size_t k = 0;
                    while (i + k < width && pixels[i + k] == from[i + k]) ++k;
                    return k;
                };
                std::size_t run = i > 0 ? same(pixels - 1) : 0, back = 4;
                if (run < 2 && above && y > 0) {
                    std::size_t up = same(pixels - width);
                    if (up >= 2) run = up, back = rowBytes;
                }
                if (run >= 1) {
                    copy(4 * run, back);
                    i += run;
                } else {
                    const std::uint8_t* p = row + 1 + 4 * i;
                    symbol(p[0]), symbol(p[1]), symbol(p[2]), symbol(p[3]);
                    ++i;
                }
            }
        }
    }

    void finish(std::uint32_t adler) {
        symbol(256);  // end of block
        for (; filled_ > 0; filled_ -= 8) out_.push_back(std::uint8_t(acc_)), acc_ >>= 8;
        for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(std::uint8_t(adler >> shift));
    }

private:
    struct Code {
        std::uint32_t bits;
        int length;
    };
    static std::uint32_t reversed(int code, int length) {
        std::uint32_t r = 0;
        for (int i = 0; i < length; ++i) r |= std::uint32_t((code >> i) & 1) << (length - 1 - i);
        return r;
    }
    void bits(std::uint32_t value, int count) {
        acc_ |= std::uint64_t(value) << filled_;
        filled_ += count;
        if (filled_ < 32) return;
        for (int i = 0; i < 4; ++i) out_.push_back(std::uint8_t(acc_ >> (8 * i)));
        acc_ >>= 32, filled_ -= 32;
    }
    void symbol(int v) { bits(literal_[std::size_t(v)].bits, literal_[std::size_t(v)].length); }
    // Copies of whole pixels, up to 256 bytes each (a copy takes 3 to 258).
    void copy(std::size_t length, std::size_t back) {
        static constexpr int kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int kDistanceBase[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        int d = 29;
        while (kDistanceBase[d] > int(back)) --d;
        const int distanceExtra = d < 4 ? 0 : d / 2 - 1;
        for (; length > 0;) {
            int part = int(std::min<std::size_t>(length, 256));
            length -= std::size_t(part);
            int l = 28;
            while (kLengthBase[l] > part) --l;
            const int lengthExtra = l < 8 || l == 28 ? 0 : l / 4 - 1;
            symbol(257 + l);
            bits(std::uint32_t(part - kLengthBase[l]), lengthExtra);
            bits(reversed(d, 5), 5);
            bits(std::uint32_t(int(back) - kDistanceBase[d]), distanceExtra);
        }
    }

    std::vector<std::uint8_t>& out_;
    std::array<Code, 288> literal_{};
    std::uint64_t acc_ = 0;
    int filled_ = 0;
};

}  // namespace

// Screenshots are written often (every shot of a walkthrough) and read rarely: quickly, not smallest.
bool Renderer::savePng(const Image& image, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return fail("the image has no pixels or the wrong number of them");
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto u32 = [&](std::vector<std::uint8_t>& to, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) to.push_back(std::uint8_t(v >> shift));
    };
    // A chunk: its length, then its type and data with their checksum.
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        u32(png, std::uint32_t(data.size()));
        std::size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        u32(png, std::uint32_t(crc32(0, &png[start], uInt(png.size() - start))));
    };
    std::vector<std::uint8_t> header;
    u32(header, std::uint32_t(image.width)), u32(header, std::uint32_t(image.height));
    header.insert(header.end(),
                  {8, 6, 0, 0, 0});  // 8 bits per channel, RGBA, deflate, no filter, no interlace
    chunk("IHDR", header);
    // Rows of straight RGBA, each after its filter byte (0: none).
    const std::size_t rowBytes = std::size_t(image.width) * 4 + 1;
    std::vector<std::uint8_t> rows(rowBytes * std::size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* out = &rows[std::size_t(y) * rowBytes];
        *out++ = 0;
        for (int x = 0; x < image.width; ++x, out += 4) {
            std::uint32_t p = image.at(x, y);
            out[0] = std::uint8_t(p >> 16), out[1] = std::uint8_t(p >> 8), out[2] = std::uint8_t(p),
            out[3] = std::uint8_t(p >> 24);
        }
    }
    std::vector<std::uint8_t> packed;
    FlatDeflate deflate(packed);
    deflate.rows(image, rows, rowBytes);
    deflate.finish(std::uint32_t(adler32(adler32(0, nullptr, 0), rows.data(), uInt(rows.size()))));
    chunk("IDAT", packed);
    chunk("IEND", {});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail(std::strerror(errno));
    bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (std::fclose(file) != 0) written = false;
    if (!written) return fail("cannot write the file");
    return true;
}

bool Renderer::loadPng(const std::string& path, Image& image, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    auto fail = [&] {
        if (error) *error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    };
    if (!png_image_begin_read_from_file(&png, path.c_str())) return fail();
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return fail();
    image.width = int(png.width), image.height = int(png.height);
    image.pixels.resize(std::size_t(png.width) * png.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const png_byte* p = &rgba[i * 4];
        image.pixels[i] =
            std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
    return true;
}

}  // namespace km
