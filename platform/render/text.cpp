/*
 * Turns a string into wrapped lines of glyph coverage and keeps them, so the same font name, size,
 * box width and text costs one map lookup the next time. On a miss, layout() gets a sized face
 * from face(), wraps by that face's own measured widths, then renders line by line. A face is
 * shared by all sizes of its name, so wrapping and rendering must follow the face() call that set
 * the size. endFrame() moves on the frame count by which old blocks are dropped.
 */
#include "platform/render/text.hpp"

#include <algorithm>

#include "platform/display/regular_file.hpp"

namespace km::render {

namespace {

constexpr const char* kFallbackRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFallbackBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Lines unused for this many frames are dropped once there are many: a countdown makes a new string every
// second, a tween of a text's scale a new size every frame.
constexpr std::uint64_t kKeepFrames = 120;
constexpr std::size_t kMaxBlocks = 512;
constexpr std::size_t kMostFontBytes = 64 << 20;

// Greedy line breaking: each line takes as many words as fit.
std::vector<std::string> wrap(Face& face, const std::string& text, int boxWidth) {
    std::vector<std::string> lines;
    std::size_t paraStart = 0;
    while (true) {
        std::size_t paraEnd = text.find('\n', paraStart);
        std::string para =
            text.substr(paraStart, paraEnd == std::string::npos ? std::string::npos : paraEnd - paraStart);
        std::string line;
        std::size_t pos = 0;
        // The bound includes para.size() so that an empty paragraph gets one pass; after the last
        // word pos is size + 1, which ends the loop.
        while (pos <= para.size()) {
            std::size_t space = para.find(' ', pos);
            if (space == std::string::npos) space = para.size();
            std::string word = para.substr(pos, space - pos);
            pos = space + 1;
            if (word.empty()) continue;  // runs of spaces count as one
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && face.width(candidate) > boxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        // Pushed even when empty: "a\n\nb" gives three lines, and an empty text gives one.
        lines.push_back(line);
        if (paraEnd == std::string::npos) break;
        paraStart = paraEnd + 1;
    }
    return lines;
}

}  // namespace

bool readFontFile(const std::string& file, std::string& bytes) {
    std::string error;
    return readRegularFile(file, kMostFontBytes, bytes, error) == FileRead::Read && !bytes.empty() &&
           bytes.size() <= kMostFontBytes;
}

TextEngine::TextEngine(std::map<std::string, std::string> fonts, FaceOpener open)
    : files_(std::move(fonts)), open_(open) {}

TextEngine::~TextEngine() = default;

Face* TextEngine::face(const std::string& name, FontSize size) {
    auto it = faces_.find(name);
    if (it == faces_.end()) {
        std::unique_ptr<Face> f;
        auto file = files_.find(name);
        if (file != files_.end()) f = open_(file->second, size);
        if (!f) {
            bool bold = name.find("bold") != std::string::npos || name.find("black") != std::string::npos;
            f = open_(bold ? kFallbackBold : kFallbackRegular, size);
        }
        // A null face is stored too, so a name that failed to open is not tried again on later
        // calls.
        it = faces_.emplace(name, std::move(f)).first;
    }
    Face* f = it->second.get();
    return f && f->resize(size) ? f : nullptr;
}

const TextBlock* TextEngine::layout(const std::string& fontName, FontSize size, int boxWidth,
                                    const std::string& text) {
    if (size.pixelSize <= 0) return nullptr;
    auto key = std::make_tuple(fontName, size, boxWidth, text);
    auto it = blocks_.find(key);
    if (it == blocks_.end()) {
        Face* f = face(fontName, size);
        if (!f) return nullptr;
        TextBlock block;
        block.fontHeight = f->height();
        for (auto& s : wrap(*f, text, boxWidth)) {
            // An empty line has no coverage but keeps the font's height.
            block.lines.push_back(s.empty() ? TextLine{0, block.fontHeight, {}} : f->render(s));
        }
        it = blocks_.emplace(std::move(key), std::move(block)).first;
    }
    it->second.lastUse = frame_;
    // Map nodes stay put when others are added, so the pointer holds until endFrame() erases the
    // block.
    return &it->second;
}

void TextEngine::endFrame() {
    ++frame_;
    // A block last used in frame 10 becomes stale at frame 131, as 10 + 120 < 131.
    auto stale = [&](std::uint64_t lastUse) { return lastUse + kKeepFrames < frame_; };
    if (blocks_.size() > kMaxBlocks)
        std::erase_if(blocks_, [&](auto& kv) { return stale(kv.second.lastUse); });
}

}  // namespace km::render
