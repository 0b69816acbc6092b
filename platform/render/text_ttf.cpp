// Faces through SDL_ttf (FreeType and HarfBuzz), the desktop build's text.
#include <SDL_ttf.h>

#include <algorithm>

#include "platform/render/text.hpp"

namespace km::render {

namespace {

// Stretches text sideways only: the vertical resolution stays at 72, where a point is one pixel. A
// widthPercent of 90 gives 72 * 90 / 100 = 64, rounded down. The floor of 1 matters because
// FreeType takes a zero resolution to mean the same as the other axis.
unsigned horizontalDpi(FontSize size) {
    return unsigned(std::max(1, 72 * size.widthPercent / 100));
}

class TtfFace : public Face {
public:
    explicit TtfFace(FontSize size) : size_(size) {}
    ~TtfFace() override {
        // The font goes before the library that owns its FreeType state, and before bytes_, which
        // is destroyed after this body.
        if (font_) TTF_CloseFont(font_);
        if (ready_) TTF_Quit();  // SDL_ttf counts its users
    }
    bool open(const std::string& file) {
        ready_ = TTF_Init() == 0;
        if (!ready_ || !readFontFile(file, bytes_)) return false;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes_.data(), int(bytes_.size()));
        // The 1 hands rw over to SDL_ttf, which frees it even when opening fails.
        if (rw) font_ = TTF_OpenFontDPIRW(rw, 1, size_.pixelSize, horizontalDpi(size_), 72);
        if (font_) TTF_SetFontHinting(font_, TTF_HINTING_LIGHT);
        return font_ != nullptr;
    }

    bool resize(FontSize size) override {
        if (size == size_) return true;
        if (TTF_SetFontSizeDPI(font_, size.pixelSize, horizontalDpi(size), 72) != 0) return false;
        // Set only on success, so a failed resize is tried again instead of matching the early
        // return.
        size_ = size;
        return true;
    }
    int height() const override { return TTF_FontHeight(font_); }
    int width(const std::string& s) override {
        int w = 0, h = 0;
        if (s.empty() || TTF_SizeUTF8(font_, s.c_str(), &w, &h) != 0) return 0;
        return w;
    }
    TextLine render(const std::string& s) override;

private:
    bool ready_ = false;
    std::string bytes_;  // the file's: the font reads from them for as long as it lives
    TTF_Font* font_ = nullptr;
    FontSize size_;
};

// Draws in white and keeps only the alpha as coverage, leaving colour to the caller. Without a
// surface the line still carries the face's height.
TextLine TtfFace::render(const std::string& s) {
    TextLine line;
    line.height = height();
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font_, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return line;
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
        SDL_LockSurface(argb);
        line.width = argb->w, line.height = argb->h;
        line.alpha.resize(std::size_t(argb->w) * std::size_t(argb->h));
        for (int y = 0; y < argb->h; ++y) {
            // Rows are stepped in bytes because pitch may exceed w * 4, while alpha is packed: at
            // width 5, pixel x 2, y 3 lands at 17.
            auto* px = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                              std::ptrdiff_t(y) * argb->pitch);
            for (int x = 0; x < argb->w; ++x)
                line.alpha[std::size_t(y) * argb->w + x] = std::uint8_t(px[x] >> 24);
        }
        SDL_UnlockSurface(argb);
        if (argb != surface) SDL_FreeSurface(argb);
    }
    SDL_FreeSurface(surface);
    return line;
}

}  // namespace

std::unique_ptr<Face> openTtfFace(const std::string& file, FontSize size) {
    auto face = std::make_unique<TtfFace>(size);
    if (!face->open(file)) return nullptr;
    return face;
}

}  // namespace km::render
