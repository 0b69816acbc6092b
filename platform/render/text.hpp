// Text for the renderer: lines wrapped to a box width, and the lines' glyph coverage kept between frames.
// Glyphs come from a Face, a font file opened at the pixel size it is drawn at: SDL_ttf (FreeType) in the
// desktop build, stb_truetype in the browser build, where there is no FreeType. Both lay a line out alike
// (unhinted advances, glyphs on whole pixels, the line as wide as its ink and advances, the ascent and
// descent of the font's typographic metrics), so a text takes the same room in either.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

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

// One font file at one size at a time.
class Face {
public:
    virtual ~Face() = default;
    // False when the face cannot take that size (it keeps the one it had).
    virtual bool resize(FontSize size) = 0;
    // The line's height in pixels: ascent plus descent.
    virtual int height() const = 0;
    // The width of a line of UTF-8 text, as render() would make it.
    virtual int width(const std::string& text) = 0;
    // The line's coverage, height() rows with the baseline at the ascent.
    virtual TextLine render(const std::string& text) = 0;
};

// Opens a font file at a size; null when the file cannot be read as a font.
using FaceOpener = std::unique_ptr<Face> (*)(const std::string& file, FontSize size);
std::unique_ptr<Face> openTtfFace(const std::string& file, FontSize size);  // text_ttf.cpp
// A font file's bytes, read only when it is a regular file (a FIFO in a font's place would stop the game);
// false when there is none to read.
bool readFontFile(const std::string& file, std::string& bytes);
std::unique_ptr<Face> openStbFace(const std::string& file, FontSize size);  // text_stb.cpp

class TextEngine {
public:
    // fonts: name -> TrueType file; names without a file that opens get DejaVu Sans.
    TextEngine(std::map<std::string, std::string> fonts, FaceOpener open);
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    // The text's lines, broken at spaces to fit `boxWidth` pixels (a word longer than the box keeps a line of
    // its own) and at line breaks. Null when no font could be opened.
    const TextBlock* layout(const std::string& font, FontSize size, int boxWidth, const std::string& text);

    // Forgets lines that have not been used for a while; called once per drawn frame.
    void endFrame();

private:
    // The face of that name at that size; null when neither its file nor the fallback opens.
    Face* face(const std::string& name, FontSize size);

    std::map<std::string, std::string> files_;
    FaceOpener open_;
    std::uint64_t frame_ = 0;
    std::map<std::string, std::unique_ptr<Face>> faces_;  // null: the name has no font
    std::map<std::tuple<std::string, FontSize, int, std::string>, TextBlock> blocks_;
};

}  // namespace km::render
