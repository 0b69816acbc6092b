// The authored content as the display model uses it: symbols with timelines, labels, stops and layers of
// child placements, vector shapes and text fields. The content loader fills a Library from JSON files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/display/geometry.hpp"

namespace km {

// 0xRRGGBBAA.
using Rgba = std::uint32_t;

// A colour, or a reference "$name" to a parameter of the placement that made the clip.
struct Colour {
    Rgba rgba = 0x000000ff;
    std::string param;  // non-empty: look the colour up in the clip's parameters
};

// "#rrggbb" (opaque) or "#rrggbbaa", as the content writes colours and placements give them to "$name"
// references; nullopt for any other text.
std::optional<Rgba> parseColour(std::string_view text);

struct GradientStop {
    double offset = 0;
    Colour colour;
};

struct Fill {
    enum class Kind { None, Solid, Linear, Radial };
    Kind kind = Kind::None;
    Colour colour;                     // Solid
    Point from, to;                    // Linear: the gradient axis
    Point centre;                      // Radial
    double radius = 0;                 // Radial
    std::vector<GradientStop> stops;   // Linear, Radial
};

struct Stroke {
    Colour colour;
    double width = 0;  // 0: no stroke
};

struct Shadow {
    double dx = 0, dy = 0, blur = 0;
    Colour colour{0x00000066, {}};
};

enum class TextAlign { Left, Centre, Right };

struct TextStyle {
    std::string font = "regular";  // "regular" or "bold"
    double size = 16;
    Colour colour{0x000000ff, {}};
    TextAlign align = TextAlign::Left;
    double lineHeight = 1.2;
};

// One vector shape of a graphic. Geometry is in the clip's own coordinates.
struct Shape {
    enum class Kind { Rect, Ellipse, Polygon, Line, Path, Text };
    Kind kind = Kind::Rect;
    Rect rect;                 // Rect (with radius), Ellipse (bounding box), Text (box)
    double radius = 0;         // Rect: corner radius
    std::vector<Point> points; // Polygon (closed), Line (open polyline)
    std::vector<Polyline> contours;  // Path, flattened at load time
    Fill fill;
    Stroke stroke;
    std::optional<Shadow> shadow;
    double alpha = 1;
    std::string text;          // Text: may hold "$name" to take a parameter's text
    TextStyle textStyle;
};

// The box around a shape's geometry and its stroke, in its own coordinates (a text's box as it is); nullopt
// for a shape with no points.
std::optional<Rect> shapeBounds(const Shape& s);

enum class Ease { Linear, In, Out, InOut, Step };

// Transform values a keyframe sets; unset values carry over from the keyframe before.
struct Keyframe {
    int frame = 1;
    std::optional<double> x, y, scaleX, scaleY, rotation, alpha;
    std::optional<bool> visible;
    Ease ease = Ease::Linear;  // easing towards the next keyframe
};

// A text field that code can change (score, countdown, counters).
struct TextField {
    Rect box;
    TextStyle style;
    std::string text;
};

// One item of a symbol's layers: an instance of another symbol, an inline graphic, or a text field,
// present on the frames first..last of the symbol's timeline.
struct Placement {
    std::string name;               // instance name; empty for decoration
    int first = 1, last = 1;
    std::string symbol;             // an instance of this symbol, or
    std::vector<Shape> shapes;      // an inline graphic, or
    std::optional<TextField> textField;  // a text field
    std::vector<Keyframe> keys;     // at least one
    std::map<std::string, std::string> params;  // colours ("#rrggbb") and texts for "$name" references
    std::optional<std::string> start;  // the frame or label a fresh instance starts on (default frame 1)
    bool pointer = true;            // false: the child and its subtree never take the pointer
    std::optional<Rect> mask;       // only this rectangle (child coordinates) is drawn and hit
};

struct Symbol {
    std::string name;
    std::string file;  // where it was read, for messages
    int frames = 1;
    std::map<std::string, int> labels;  // label -> frame (frames count from 1)
    std::set<int> stops;                // frames with an authored stop
    std::vector<Placement> layers;      // bottom first
    std::optional<Rect> mask;           // clips of this symbol show only this rectangle

    std::optional<int> frameOf(const std::string& label) const {
        auto it = labels.find(label);
        if (it == labels.end()) return std::nullopt;
        return it->second;
    }
    // The last label at or before a frame.
    std::string labelAt(int frame) const {
        std::string best;
        int bestFrame = 0;
        for (auto& [l, f] : labels) {
            if (f <= frame && f >= bestFrame) best = l, bestFrame = f;
        }
        return best;
    }
};

// The symbols, sounds and fonts of the content. Besides what is loaded from the start, groups of symbols may
// come and go while the game runs (a level's content while it is played; see ContentLibrary): find() looks
// in them too. A clip keeps the group of its symbol alive (lookup()'s `keep`), so a group let go stays valid
// for what still shows it, while no new clip is made from it.
struct Library {
    std::map<std::string, Symbol> symbols;
    std::map<std::string, std::string> sounds;  // library name -> file path
    std::map<std::string, std::string> fonts;   // "regular"/"bold" -> file path

    using Symbols = std::map<std::string, Symbol>;
    std::map<std::string, std::shared_ptr<const Symbols>> groups;  // loaded on demand, by group name
    // False while some group of the content is not loaded: a symbol not found may be in it.
    bool complete = true;
    // Counts the changes of `groups`, so that what keeps things made of symbols sees them.
    std::uint64_t generation = 0;

    struct Found {
        const Symbol* symbol = nullptr;
        std::shared_ptr<const void> keep;  // what holds the symbol, when it is in a group
    };
    Found lookup(const std::string& name) const {
        if (auto it = symbols.find(name); it != symbols.end()) return {&it->second, nullptr};
        for (auto& [group, held] : groups)
            if (auto it = held->find(name); it != held->end()) return {&it->second, held};
        return {};
    }
    const Symbol* find(const std::string& name) const { return lookup(name).symbol; }
};

}  // namespace km
