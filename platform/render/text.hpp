// Text for the renderer: fonts opened with SDL_ttf at the pixel size they are drawn at, lines wrapped to a
// box width, and the lines' glyph coverage kept between frames.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

struct _TTF_Font;  // SDL_ttf's face, kept out of this header

namespace km::render {

struct TextLine {
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;  // width x height coverage
};

struct TextBlock {
    int fontHeight = 0;
    std::vector<TextLine> lines;
    std::uint64_t lastUse = 0;
};

// Glyphs of `pixelSize` device pixels per em, drawn `widthPercent` per cent as wide (a stretched window).
struct FontSize {
    int pixelSize = 16;
    int widthPercent = 100;
    auto operator<=>(const FontSize&) const = default;
};

class TextEngine {
public:
    // fonts: name -> TrueType file; names without a file that opens get DejaVu Sans.
    explicit TextEngine(std::map<std::string, std::string> fonts);
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    // The text's lines, broken at spaces to fit `boxWidth` pixels (a word longer than the box keeps a line of
    // its own) and at line breaks. Null when no font could be opened.
    const TextBlock* layout(const std::string& font, FontSize size, int boxWidth, const std::string& text);

    // Forgets lines that have not been used for a while; called once per drawn frame.
    void endFrame();

private:
    struct Font;
    // The face of that name at that size; null when neither its file nor the fallback opens.
    _TTF_Font* font(const std::string& name, FontSize size);

    std::map<std::string, std::string> files_;
    bool ready_ = false;
    std::uint64_t frame_ = 0;
    std::map<std::string, std::unique_ptr<Font>> fonts_;
    std::map<std::tuple<std::string, FontSize, int, std::string>, TextBlock> blocks_;
};

}  // namespace km::render
