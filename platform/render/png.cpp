// PNG files through libpng's simplified interface (no setjmp error handling to get wrong).
#include <png.h>

#include <cstring>

#include "platform/render/renderer.hpp"

namespace km {

bool Renderer::savePng(const Image& image, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return fail("the image has no pixels or the wrong number of them");
    std::vector<png_byte> rgba(image.pixels.size() * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        std::uint32_t p = image.pixels[i];
        rgba[i * 4 + 0] = png_byte(p >> 16), rgba[i * 4 + 1] = png_byte(p >> 8);
        rgba[i * 4 + 2] = png_byte(p), rgba[i * 4 + 3] = png_byte(p >> 24);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr)) return fail(png.message);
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
