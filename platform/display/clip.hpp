// Clip: a display object with a timeline, the unit that authored content is made of.
//
// [SECTION] identity and children
// [SECTION] transform
// [SECTION] timeline: frames, labels, goto, play and stop, frame scripts
// [SECTION] pointer: enabling, hand cursor, listeners
// [SECTION] look: glow filters, text, mask
// [SECTION] properties the game attaches (num, ind, count, dx, dy)
// [SECTION] bounds and hit tests
//
// Clips are shared objects: code may keep one after it left the display tree and it stays valid off-stage.
// Children are rebuilt from the symbol's timeline whenever the playhead changes frame: a child whose
// placement spans both frames is kept with its state, one that leaves is detached, one that enters is created
// fresh on its first frame. Timeline keyframes move a child until code sets that property; from then on code
// owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/geometry.hpp"
#include "platform/display/owner.hpp"
#include "platform/display/symbol.hpp"

namespace km {

class Stage;
class Clip;
using ClipPtr = std::shared_ptr<Clip>;

enum class PointerType { Press, Release, Click };

struct PointerEvent {
    PointerType type;
    Point stage;        // design coordinates
    Clip* target;       // the object under the pointer
    Clip* current;      // the object whose listener runs (target or an ancestor)
};

// The platform's glow effect, with the parameters in the order the game gives them.
struct Glow {
    Rgba colour = 0x00ff00ff;  // alpha byte ignored; `alpha` rules
    double alpha = 1;          // values above 1 mean fully opaque
    double blurX = 6, blurY = 6;
    double strength = 2;
    int quality = 1;
    bool inner = false;
    bool knockout = false;
    bool operator==(const Glow&) const = default;
};

class Clip : public std::enable_shared_from_this<Clip> {
public:
    using Listener = std::function<void(const PointerEvent&)>;

    // Use Stage::create; a clip needs its stage for scripts and time. `keep` holds the content its symbol and
    // shapes belong to (Library::lookup).
    Clip(Stage& stage, const Symbol* symbol, std::string name, std::map<std::string, std::string> params,
         std::shared_ptr<const void> keep = {});
    ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    Stage& stage() const { return stage_; }
    const Symbol* symbol() const { return symbol_; }

    // [SECTION] identity and children
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    Clip* parent() const { return parent_; }
    // Dot-separated instance names from below the stage root, for messages and scenarios.
    std::string path() const;
    bool onStage() const;

    const std::vector<ClipPtr>& children() const { return children_; }
    int numChildren() const { return int(children_.size()); }
    // The child of that instance name, or null.
    ClipPtr child(std::string_view name) const;
    // The child of that instance name; a missing one is a content error (ContentError is thrown, the running
    // handler stops and the error is logged with the full path).
    Clip& at(std::string_view name) const;
    ClipPtr ptr(std::string_view name) const;  // like at(), as a shared pointer
    int childIndex(const Clip& c) const;       // -1 when not a child
    void setChildIndex(Clip& c, int index);    // clamped to the valid range
    void addChild(ClipPtr c);
    void addChildAt(ClipPtr c, int index);
    void removeChild(Clip& c);

    // [SECTION] transform (in the parent's coordinates)
    double x() const { return x_; }
    double y() const { return y_; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    double rotation() const { return rotation_; }
    double alpha() const { return alpha_; }
    bool visible() const { return visible_; }
    void setX(double v);
    void setY(double v);
    void setPosition(double x, double y) { setX(x), setY(y); }
    void setScaleX(double v);
    void setScaleY(double v);
    void setRotation(double v);
    void setAlpha(double v);
    void setVisible(bool v);
    Matrix matrix() const { return Matrix::compose(x_, y_, scaleX_, scaleY_, rotation_); }
    Matrix stageMatrix() const;  // local -> stage
    Point localToStage(Point p) const { return stageMatrix().apply(p); }
    Point stageToLocal(Point p) const { return stageMatrix().inverted().apply(p); }

    // [SECTION] timeline
    int currentFrame() const { return frame_; }
    int totalFrames() const;
    // The last label at or before the current frame ("" when there is none).
    std::string currentLabel() const;
    std::optional<int> frameOf(std::string_view label) const;
    bool playing() const { return playing_; }
    void play() { playing_ = totalFrames() > 1; }
    void stop() { playing_ = false; }
    // A goto to another frame rebuilds the children and runs that frame's script before it returns;
    // a goto to the frame already shown changes nothing but the play state.
    void gotoAndStop(int frame);
    void gotoAndStop(std::string_view label);
    void gotoAndPlay(int frame);
    void gotoAndPlay(std::string_view label);
    // The playhead moves one frame as the frame tick does (looping at the end).
    void advance();

    // Frame scripts: one per frame; binding again replaces. A script bound to the frame the clip shows at
    // the moment of binding runs once when the current dispatch has finished (unless the clip left the frame
    // or the stage by then).
    void setFrameScript(int frame, const Owner& owner, std::string name, std::function<void()> fn);
    bool hasFrameScript(int frame) const;
    void clearFrameScripts();

    // [SECTION] pointer
    bool mouseEnabled() const { return mouseEnabled_; }
    bool mouseChildren() const { return mouseChildren_; }
    void setMouseEnabled(bool v) { mouseEnabled_ = v; }
    // false: nothing in the subtree below this clip receives pointer events.
    void setMouseChildren(bool v) { mouseChildren_ = v; }
    bool handCursor() const { return handCursor_; }
    void setHandCursor(bool v) { handCursor_ = v; }
    bool keyboardFocus() const { return keyboardFocus_; }
    void setKeyboardFocus(bool v) { keyboardFocus_ = v; }
    // One listener per (type, key): registering the same key again replaces it.
    void on(PointerType type, std::string key, const Owner& owner, Listener fn);
    void off(PointerType type, std::string_view key);
    void offAll(PointerType type);
    bool hasListener(PointerType type) const;
    bool hasListener(PointerType type, std::string_view key) const;
    // Per-frame listeners, run after the frame advance of every tick.
    void onEnterFrame(std::string key, const Owner& owner, std::function<void()> fn);
    void offEnterFrame(std::string_view key);
    bool hasEnterFrame() const { return !enterFrame_.empty(); }

    // [SECTION] look
    const std::vector<Glow>& filters() const { return filters_; }
    void setFilters(std::vector<Glow> f) { filters_ = std::move(f); }
    void setGlow(const Glow& g) { filters_ = {g}; }
    void clearFilters() { filters_.clear(); }
    bool isTextField() const { return textField_.has_value(); }
    const TextField* textField() const { return textField_ ? &*textField_ : nullptr; }
    std::string text() const { return textField_ ? textField_->text : std::string(); }
    void setText(std::string t);
    const std::optional<Rect>& mask() const { return mask_; }
    void setMask(std::optional<Rect> m) { mask_ = m; }
    const std::vector<Shape>* shapes() const { return shapes_; }
    // Vector content made by code (platform overlays); the clip keeps it alive.
    void setShapes(std::shared_ptr<const std::vector<Shape>> s) {
        ownedShapes_ = std::move(s);
        shapes_ = ownedShapes_.get();
        lookStamp_ = newLookStamp();
    }
    // Turns a plain clip into a text field.
    void makeTextField(TextField f) {
        textField_ = std::move(f);
        lookStamp_ = newLookStamp();
    }
    // A number that changes whenever the shapes or the text change, and that no other clip ever had, so a
    // drawing cache tells a look it has seen from a new one, even of a clip made where a destroyed one lay.
    std::uint64_t lookStamp() const { return lookStamp_; }
    const std::map<std::string, std::string>& params() const { return params_; }
    // The resolved value of a "$name" parameter, looked up in this clip and then its ancestors.
    std::optional<std::string> param(const std::string& name) const;

    // [SECTION] properties the game attaches
    double prop(std::string_view key, double otherwise = 0) const;
    bool hasProp(std::string_view key) const;
    void setProp(std::string_view key, double value);

    // [SECTION] bounds and hit tests
    // The box around everything visible of the clip, in the coordinates of `space` (null: the stage); a
    // masked clip's box ends at its mask.
    std::optional<Rect> bounds(const Clip* space = nullptr) const;
    // The platform's bounding-box test between two clips in stage coordinates.
    bool hitTestObject(const Clip& other) const;
    // The topmost clip that takes the pointer at a stage point, in this subtree.
    Clip* hitTarget(Point stagePoint);

private:
    friend class Stage;
    struct FrameScript {
        OwnerRef owner;
        std::string name;
        std::function<void()> fn;
    };
    struct ListenerEntry {
        PointerType type;
        std::string key;
        OwnerRef owner;
        Listener fn;
    };
    struct EnterFrameEntry {
        std::string key;
        OwnerRef owner;
        std::function<void()> fn;
    };
    enum Owned : unsigned { kX = 1, kY = 2, kSX = 4, kSY = 8, kRot = 16, kAlpha = 32, kVisible = 64 };

    int resolveLabel(std::string_view label) const;  // throws ContentError
    void moveTo(int frame);                          // frame change: rebuild, then the frame's script
    void rebuildChildren();
    void applyKeyframes(Clip& child, const Placement& p, int frame, bool fresh);
    void runFrameScript(int frame);
    void attach(ClipPtr c, int index);
    void detach(Clip& c);
    std::optional<Rect> ownBounds(const Matrix& toSpace) const;
    bool ownContentHit(Point local) const;
    Clip* hitTargetIn(Point stagePoint, const Matrix& parentToStage);

    Stage& stage_;
    const Symbol* symbol_;
    std::shared_ptr<const void> keep_;
    std::string name_;
    Clip* parent_ = nullptr;
    std::vector<ClipPtr> children_;
    std::map<std::string, std::string> params_;

    // Which layer item made each timeline child: parallel to the symbol's layers.
    std::vector<std::weak_ptr<Clip>> timelineChildren_;
    int layerIndex_ = -1;  // this clip's layer item in its parent's symbol, -1 when added by code

    double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
    bool visible_ = true;
    unsigned codeOwned_ = 0;

    int frame_ = 1;
    unsigned long visits_ = 0;  // counts frame changes, so a deferred script knows the clip left and came back
    bool playing_ = false;
    std::map<int, FrameScript> frameScripts_;

    bool mouseEnabled_ = true, mouseChildren_ = true, handCursor_ = false, keyboardFocus_ = true;
    std::vector<ListenerEntry> listeners_;
    std::vector<EnterFrameEntry> enterFrame_;

    std::vector<Glow> filters_;
    static std::uint64_t newLookStamp();
    std::optional<TextField> textField_;
    std::uint64_t lookStamp_ = newLookStamp();
    const std::vector<Shape>* shapes_ = nullptr;
    std::shared_ptr<const std::vector<Shape>> ownedShapes_;
    std::optional<Rect> mask_;
    std::vector<std::pair<std::string, double>> props_;
};

}  // namespace km
