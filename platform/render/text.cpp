#include "platform/render/text.hpp"

#include <SDL_ttf.h>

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

unsigned horizontalDpi(FontSize size) {
    return unsigned(std::max(1, 72 * size.widthPercent / 100));
}

}  // namespace

// One open face per font name, set to the size of the text being laid out.
struct TextEngine::Font {
    std::string bytes;  // the file's, read once; the face reads from them for as long as it lives
    TTF_Font* ttf = nullptr;
    FontSize size;
    ~Font() {
        if (ttf) TTF_CloseFont(ttf);
    }
};

TextEngine::TextEngine(std::map<std::string, std::string> fonts) : files_(std::move(fonts)) {
    ready_ = TTF_Init() == 0;
}

TextEngine::~TextEngine() {
    fonts_.clear();
    if (ready_) TTF_Quit();
}

TTF_Font* TextEngine::font(const std::string& name, FontSize size) {
    auto it = fonts_.find(name);
    if (it == fonts_.end()) {
        auto f = std::make_unique<Font>();
        // Only a regular file is read (a FIFO in a font's place would stop the game), into memory.
        auto open = [&](const std::string& file) -> TTF_Font* {
            std::string error;
            if (readRegularFile(file, kMostFontBytes, f->bytes, error) != FileRead::Read ||
                f->bytes.size() > kMostFontBytes)
                return nullptr;
            SDL_RWops* rw = SDL_RWFromConstMem(f->bytes.data(), int(f->bytes.size()));
            return rw ? TTF_OpenFontDPIRW(rw, 1, size.pixelSize, horizontalDpi(size), 72) : nullptr;
        };
        auto file = files_.find(name);
        if (file != files_.end()) f->ttf = open(file->second);
        if (!f->ttf) {
            bool bold = name.find("bold") != std::string::npos || name.find("black") != std::string::npos;
            f->ttf = open(bold ? kFallbackBold : kFallbackRegular);
        }
        if (f->ttf) TTF_SetFontHinting(f->ttf, TTF_HINTING_LIGHT);
        f->size = size;
        it = fonts_.emplace(name, std::move(f)).first;
    }
    Font& f = *it->second;
    if (f.ttf && f.size != size && TTF_SetFontSizeDPI(f.ttf, size.pixelSize, horizontalDpi(size), 72) == 0)
        f.size = size;
    return f.size == size ? f.ttf : nullptr;
}

namespace {

int textWidth(TTF_Font* f, const std::string& s) {
    int w = 0, h = 0;
    if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Greedy line breaking: each line takes as many words as fit.
std::vector<std::string> wrap(TTF_Font* f, const std::string& text, int boxWidth) {
    std::vector<std::string> lines;
    std::size_t paraStart = 0;
    while (true) {
        std::size_t paraEnd = text.find('\n', paraStart);
        std::string para =
            text.substr(paraStart, paraEnd == std::string::npos ? std::string::npos : paraEnd - paraStart);
        std::string line;
        std::size_t pos = 0;
        while (pos <= para.size()) {
            std::size_t space = para.find(' ', pos);
            if (space == std::string::npos) space = para.size();
            std::string word = para.substr(pos, space - pos);
            pos = space + 1;
            if (word.empty()) continue;  // runs of spaces count as one
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && textWidth(f, candidate) > boxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
        if (paraEnd == std::string::npos) break;
        paraStart = paraEnd + 1;
    }
    return lines;
}

TextLine renderLine(TTF_Font* f, const std::string& s, int fontHeight) {
    TextLine line;
    line.height = fontHeight;
    if (s.empty()) return line;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return line;
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
        SDL_LockSurface(argb);
        line.width = argb->w, line.height = argb->h;
        line.alpha.resize(std::size_t(argb->w) * std::size_t(argb->h));
        for (int y = 0; y < argb->h; ++y) {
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

const TextBlock* TextEngine::layout(const std::string& fontName, FontSize size, int boxWidth,
                                    const std::string& text) {
    if (!ready_ || size.pixelSize <= 0) return nullptr;
    auto key = std::make_tuple(fontName, size, boxWidth, text);
    auto it = blocks_.find(key);
    if (it == blocks_.end()) {
        TTF_Font* f = font(fontName, size);
        if (!f) return nullptr;
        TextBlock block;
        block.fontHeight = TTF_FontHeight(f);
        for (auto& s : wrap(f, text, boxWidth)) block.lines.push_back(renderLine(f, s, block.fontHeight));
        it = blocks_.emplace(std::move(key), std::move(block)).first;
    }
    it->second.lastUse = frame_;
    return &it->second;
}

void TextEngine::endFrame() {
    ++frame_;
    auto stale = [&](std::uint64_t lastUse) { return lastUse + kKeepFrames < frame_; };
    if (blocks_.size() > kMaxBlocks)
        std::erase_if(blocks_, [&](auto& kv) { return stale(kv.second.lastUse); });
}

}  // namespace km::render
