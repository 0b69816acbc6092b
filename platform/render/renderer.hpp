// The shared renderer: draws a display tree (a Clip and everything below it) into a pixel image on the CPU,
// without a display. The desktop program brings its image up to date each frame, drawing only what changed,
// and shows the changed boxes; the headless runner saves a picture as a PNG screenshot.
//
// Everything is drawn at the image's resolution: anti-aliased vector shapes with solid and gradient fills,
// strokes and soft shadows, text with the library's fonts, glow filters, masks and alpha.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/clip.hpp"
#include "platform/display/geometry.hpp"
#include "platform/display/stage.hpp"
#include "platform/display/symbol.hpp"
#include "platform/render/raster.hpp"

namespace km {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, straight alpha, row by row from the top
    std::uint32_t at(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// The 800x480 design stretched onto an image of that size.
inline Matrix designToImage(int width, int height) {
    return Matrix::scale(width / Stage::kWidth, height / Stage::kHeight);
}

class Renderer {
public:
    // Fonts come from library.fonts ("regular", "bold", ...); a name without a file that opens falls back to
    // DejaVu Sans. Shapes of the library keep their flattened outlines between frames.
    explicit Renderer(const Library& library);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws `root` (with its own transform, alpha and visibility) and its subtree over a background colour
    // (0xRRGGBBAA), mapping design coordinates to pixels with `designToPixels`. The target keeps its width
    // and height; its pixels are resized to match them.
    void draw(const Clip& root, Image& target, const Matrix& designToPixels, Rgba background = 0x000000ff);
    // The same picture, drawn again only where it changed since the last draw or update of this renderer,
    // which `target` must still hold (else, or when its size or the background changed, it is drawn whole).
    // Returns the boxes of pixels that changed.
    std::vector<render::IntRect> update(const Clip& root, Image& target, const Matrix& designToPixels,
                                        Rgba background = 0x000000ff);
    // What the target holds no longer counts: the next update draws everything.
    void invalidate();
    // The last frame, whole, was copied to `pixels` (of the same size): the next update there draws only
    // what changed.
    void moved(const std::uint32_t* pixels);
    // The same into pixels someone else holds (a window's own), width x height rows of premultiplied
    // 0xAARRGGBB without gaps; the background must be opaque.
    std::vector<render::IntRect> update(const Clip& root, std::uint32_t* pixels, int width, int height,
                                        const Matrix& designToPixels, Rgba background);

    static bool savePng(const Image& image, const std::string& path, std::string* error);
    static bool loadPng(const std::string& path, Image& image, std::string* error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace km
