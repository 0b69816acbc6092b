/*
 * Runs the display tree: clips play the timeline of their symbol, place and move children by
 * frame, and answer for bounds and pointer hits. A frame change goes through moveTo(), which first
 * brings the children in line with the symbol's layers and then runs the frame's script or stop.
 * Properties set by code are marked in codeOwned_, and keyframes leave those alone on a child that
 * already exists. Parents own their children through shared pointers, while children point back
 * with a plain pointer that attach() and detach() keep in step. The timeline remembers what it
 * placed only weakly, so code may move or drop those clips.
 */
#include "platform/display/clip.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

#include "platform/display/stage.hpp"

namespace km {

namespace {

// Maps progress 0..1 to eased progress. At 0.5, In gives 0.25 and Out 0.75, while both halves of
// InOut meet at 0.5. Step stays at 0, which holds the earlier keyframe's values.
double ease(Ease e, double t) {
    switch (e) {
        case Ease::Linear: return t;
        case Ease::In: return t * t;
        case Ease::Out: return t * (2 - t);
        case Ease::InOut: return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::Step: return 0;
    }
    return t;
}

// The transform of a placement at a frame, from its keyframes.
struct KeyState {
    // What a property is when no keyframe up to the frame has set it.
    double x = 0, y = 0, sx = 1, sy = 1, rot = 0, alpha = 1;
    bool visible = true;
    // Copies only the fields the keyframe sets, so the others carry over from the keyframes before
    // it.
    void take(const Keyframe& k) {
        if (k.x) x = *k.x;
        if (k.y) y = *k.y;
        if (k.scaleX) sx = *k.scaleX;
        if (k.scaleY) sy = *k.scaleY;
        if (k.rotation) rot = *k.rotation;
        if (k.alpha) alpha = *k.alpha;
        if (k.visible) visible = *k.visible;
    }
};

// Expects the keyframes in ascending frame order. Frames before the first one take its values, and
// frames after the last hold the state built up by then.
KeyState stateAt(const std::vector<Keyframe>& keys, int frame) {
    KeyState cur;
    if (keys.empty()) return cur;
    cur.take(keys[0]);
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const Keyframe& a = keys[i];
        const Keyframe& b = keys[i + 1];
        if (frame < b.frame) {
            // Past this line a.frame < frame < b.frame holds, so the division below never has a
            // zero divisor, even when two keyframes share a frame.
            if (frame <= a.frame || a.ease == Ease::Step) return cur;
            // `next` starts from the current state, so a field that `b` leaves out mixes between
            // two equal values and stays put.
            KeyState next = cur;
            next.take(b);
            // With linear keyframes x = 0 at frame 1 and x = 100 at frame 11, frame 6 gives t = 5
            // / 10 and x = 50. Visibility is not mixed: it switches when `b` is reached.
            double t = ease(a.ease, double(frame - a.frame) / double(b.frame - a.frame));
            auto mix = [t](double u, double v) { return u + (v - u) * t; };
            return {mix(cur.x, next.x),   mix(cur.y, next.y),   mix(cur.sx, next.sx), mix(cur.sy, next.sy),
                    mix(cur.rot, next.rot), mix(cur.alpha, next.alpha), cur.visible};
        }
        cur.take(b);
    }
    return cur;
}

double distanceToSegment(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    // Projects p onto the line and clamps to the segment's ends. A segment of no length keeps t at
    // 0, so the distance is that to its single point.
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Non-zero winding over all contours.
int winding(Point p, const std::vector<Point>& poly, int acc) {
    // The contour is closed by the modulo, so its last point joins the first. `acc` carries the
    // sum from one contour to the next, and an empty contour returns it unchanged.
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        Point a = poly[i], b = poly[(i + 1) % n];
        // One end of an edge counts as at or below the level of p and the other strictly above it,
        // so a vertex exactly at p.y is not counted twice where the outline passes through. The
        // cross product keeps only crossings at a greater x than p.
        if (a.y <= p.y) {
            if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) ++acc;
        } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
            --acc;
        }
    }
    return acc;
}

bool shapeHit(const Shape& s, Point p) {
    // A stroke is centred on the outline, so half its width reaches outside the shape.
    double half = s.stroke.width / 2;
    switch (s.kind) {
        case Shape::Kind::Rect:
        // Hit over the whole box, whatever the fill is.
        case Shape::Kind::Text: return s.rect.inflated(half).contains(p);
        case Shape::Kind::Ellipse: {
            double rx = s.rect.w / 2 + half, ry = s.rect.h / 2 + half;
            // Guards the divisions below. Scaled by the radii, the ellipse becomes a unit circle.
            if (rx <= 0 || ry <= 0) return false;
            double dx = (p.x - s.rect.x - s.rect.w / 2) / rx, dy = (p.y - s.rect.y - s.rect.h / 2) / ry;
            return dx * dx + dy * dy <= 1;
        }
        case Shape::Kind::Polygon:
            // Inside a filled polygon is a hit at once; otherwise the point may still be near an
            // edge, which the line test decides.
            if (s.fill.kind != Fill::Kind::None && winding(p, s.points, 0) != 0) return true;
            [[fallthrough]];
        case Shape::Kind::Line:
            for (size_t i = 0; i + 1 < s.points.size(); ++i) {
                // A thin line can still be hit from up to 1 unit away, however small its stroke.
                if (distanceToSegment(p, s.points[i], s.points[i + 1]) <= std::max(half, 1.0)) return true;
            }
            return false;
        case Shape::Kind::Path: {
            if (s.fill.kind != Fill::Kind::None) {
                int w = 0;
                // Windings of all contours are summed before the test: a hole drawn against the
                // direction of its outline gives 1 - 1 = 0 and lets the pointer through.
                for (auto& c : s.contours) w = winding(p, c, w);
                if (w != 0) return true;
            }
            // A stroked outline takes the pointer along its stroke.
            if (s.stroke.width <= 0) return false;
            for (auto& c : s.contours) {
                for (size_t i = 0; i + 1 < c.size(); ++i) {
                    if (distanceToSegment(p, c[i], c[i + 1]) <= std::max(half, 1.0)) return true;
                }
            }
            return false;
        }
    }
    return false;
}

}  // namespace

// `keep` is held for the clip's lifetime, because symbol_ and the shapes of children placed from
// it are plain pointers into content that must stay loaded. Without a symbol the clip is a
// container with a single frame.
Clip::Clip(Stage& stage, const Symbol* symbol, std::string name, std::map<std::string, std::string> params,
           std::shared_ptr<const void> keep)
    : stage_(stage),
      symbol_(symbol),
      keep_(std::move(keep)),
      name_(std::move(name)),
      params_(std::move(params)) {
    if (symbol_) {
        mask_ = symbol_->mask;
        // One slot per layer, which must exist before rebuildChildren() looks them up by layer
        // index.
        timelineChildren_.resize(symbol_->layers.size());
        rebuildChildren();
        playing_ = symbol_->frames > 1 && !symbol_->stops.count(1);
    }
}

Clip::~Clip() {
    // Children held elsewhere live on, and must not point back at a destroyed parent.
    for (auto& c : children_) c->parent_ = nullptr;
}

// [SECTION] identity and children

std::string Clip::path() const {
    // The topmost clip is left out, so a child "b" of "a" on the stage is "a.b". A clip without a
    // parent goes by its own name, or "<stage>" if it has none.
    std::vector<const Clip*> chain;
    for (const Clip* c = this; c && c->parent_; c = c->parent_) chain.push_back(c);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '.';
        out += (*it)->name_.empty() ? std::string("<unnamed>") : (*it)->name_;
    }
    return out.empty() ? (name_.empty() ? std::string("<stage>") : name_) : out;
}

bool Clip::onStage() const {
    // A detached subtree ends at its own topmost clip, which is not the stage's root.
    const Clip* c = this;
    while (c->parent_) c = c->parent_;
    return c == &stage_.root();
}

// When names repeat, the lowest in the stacking order is returned.
ClipPtr Clip::child(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// The reference is good only while the tree or some ClipPtr holds the child.
Clip& Clip::at(std::string_view name) const { return *ptr(name); }

ClipPtr Clip::ptr(std::string_view name) const {
    if (auto c = child(name)) return c;
    throw ContentError("missing clip " + path() + "." + std::string(name) + " (frame " + std::to_string(frame_) +
                       ")");
}

int Clip::childIndex(const Clip& c) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == &c) return int(i);
    return -1;
}

// The index is the place after the move: moving a to 2 in [a, b, c] gives [b, c, a]. A clip that
// is not a child here is ignored.
void Clip::setChildIndex(Clip& c, int index) {
    int from = childIndex(c);
    if (from < 0) return;
    index = std::clamp(index, 0, int(children_.size()) - 1);
    ClipPtr keep = children_[from];
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + index, keep);
}

void Clip::addChild(ClipPtr c) { addChildAt(std::move(c), numChildren()); }

void Clip::addChildAt(ClipPtr c, int index) {
    if (!c || c.get() == this) return;
    // Detached before the index is clamped, as the clip may already be a child here. Adding one of
    // three children again asks for index 3, and after the detach that becomes 2, the new end.
    if (c->parent_) c->parent_->detach(*c);
    // Marks the clip as placed by code, outside the layer order that rebuildChildren() stacks by.
    c->layerIndex_ = -1;
    attach(std::move(c), std::clamp(index, 0, numChildren()));
}

void Clip::removeChild(Clip& c) {
    if (c.parent_ == this) detach(c);
}

// Expects a clip without a parent and an index within 0..numChildren(); callers see to both.
void Clip::attach(ClipPtr c, int index) {
    c->parent_ = this;
    children_.insert(children_.begin() + index, std::move(c));
}

void Clip::detach(Clip& c) {
    int i = childIndex(c);
    if (i < 0) return;
    ClipPtr keep = children_[i];  // the caller may hold the last reference elsewhere
    children_.erase(children_.begin() + i);
    keep->parent_ = nullptr;
}

// [SECTION] transform

void Clip::setX(double v) { x_ = v, codeOwned_ |= kX; }
// Like the other setters here, marks the property as set by code, so that applyKeyframes() no
// longer moves it.
void Clip::setY(double v) { y_ = v, codeOwned_ |= kY; }
void Clip::setScaleX(double v) { scaleX_ = v, codeOwned_ |= kSX; }
void Clip::setScaleY(double v) { scaleY_ = v, codeOwned_ |= kSY; }
void Clip::setRotation(double v) { rotation_ = v, codeOwned_ |= kRot; }
void Clip::setAlpha(double v) { alpha_ = v, codeOwned_ |= kAlpha; }
void Clip::setVisible(bool v) { visible_ = v, codeOwned_ |= kVisible; }

Matrix Clip::stageMatrix() const {
    Matrix m = matrix();
    // The parent's matrix goes on the left, so a point passes through the clip's own matrix first
    // and the topmost one last.
    for (const Clip* p = parent_; p; p = p->parent_) m = p->matrix() * m;
    return m;
}

// [SECTION] timeline

int Clip::totalFrames() const { return symbol_ ? symbol_->frames : 1; }

std::string Clip::currentLabel() const { return symbol_ ? symbol_->labelAt(frame_) : std::string(); }

std::optional<int> Clip::frameOf(std::string_view label) const {
    if (!symbol_) return std::nullopt;
    return symbol_->frameOf(std::string(label));
}

// Unlike frameOf(), takes a missing label as an error in the content and throws.
int Clip::resolveLabel(std::string_view label) const {
    if (auto f = frameOf(label)) return *f;
    throw ContentError("missing label \"" + std::string(label) + "\" of " + path());
}

void Clip::gotoAndStop(int frame) {
    // Set before the move, so that the script of the new frame has the last word on whether the
    // clip plays.
    playing_ = false;
    moveTo(frame);
}

void Clip::gotoAndStop(std::string_view label) {
    // An unknown label throws after this, which leaves the clip stopped on the frame it was on.
    playing_ = false;
    moveTo(resolveLabel(label));
}

void Clip::gotoAndPlay(int frame) {
    // A stop on the target frame clears this again in moveTo(). Going to the current frame runs
    // neither stop nor script, so this is how a clip leaves a frame it stopped on.
    playing_ = totalFrames() > 1;
    moveTo(frame);
}

void Clip::gotoAndPlay(std::string_view label) {
    playing_ = totalFrames() > 1;
    moveTo(resolveLabel(label));
}

// Steps one frame and wraps round: of 10 frames, 9 goes to 10 and 10 to 1. It does not look at
// playing_, which is for the caller to check.
void Clip::advance() {
    int total = totalFrames();
    if (total <= 1) {
        playing_ = false;
        return;
    }
    moveTo(frame_ >= total ? 1 : frame_ + 1);
}

void Clip::moveTo(int frame) {
    int total = totalFrames();
    if (frame < 1 || frame > total) {
        stage_.log().contentError("frame " + std::to_string(frame) + " outside 1.." + std::to_string(total) +
                                  " of " + path());
        frame = std::clamp(frame, 1, total);
    }
    // Staying on a frame is not a visit: children are left alone and the script does not run
    // again.
    if (frame == frame_) return;
    frame_ = frame;
    ++visits_;
    // Before the script, which may look up children that only this frame places.
    rebuildChildren();
    runFrameScript(frame);
}

void Clip::runFrameScript(int frame) {
    auto it = frameScripts_.find(frame);
    // A script with a living owner takes the place of the symbol's stop on that frame, so the clip
    // plays on unless the script stops it. Once the owner is gone, the stop applies again.
    if (it != frameScripts_.end() && it->second.owner.alive()) {
        // The script may rebind its own frame: run a copy.
        auto fn = it->second.fn;
        std::string name = it->second.name;
        stage_.traceScript(name);
        stage_.invoke(name, fn);
        return;
    }
    if (symbol_ && symbol_->stops.count(frame)) playing_ = false;
}

void Clip::setFrameScript(int frame, const Owner& owner, std::string name, std::function<void()> fn) {
    frameScripts_[frame] = FrameScript{owner, std::move(name), std::move(fn)};
    // The clip has already entered this frame, so moveTo() will not run the script now; the stage
    // is asked to run it later.
    if (frame == frame_) stage_.deferFrameScript(*this, frame);
}

bool Clip::hasFrameScript(int frame) const {
    auto it = frameScripts_.find(frame);
    return it != frameScripts_.end() && it->second.owner.alive();
}

void Clip::clearFrameScripts() { frameScripts_.clear(); }

void Clip::rebuildChildren() {
    if (!symbol_) return;
    const auto& layers = symbol_->layers;
    for (size_t i = 0; i < layers.size(); ++i) {
        const Placement& p = layers[i];
        // Both ends of the span belong to it.
        bool active = p.first <= frame_ && frame_ <= p.last;
        ClipPtr existing = timelineChildren_[i].lock();
        if (existing && existing->parent_ != this) continue;  // code took it elsewhere
        if (existing) {
            if (active) {
                // The child stays the same object through its span and keeps its own frame and
                // state; only its keyframed properties move.
                applyKeyframes(*existing, p, frame_, false);
            } else {
                detach(*existing);
                // Forgotten as well as detached, so that the layer makes a new child when its span
                // is entered again, even if code still holds the old one.
                timelineChildren_[i].reset();
            }
            continue;
        }
        if (!active) continue;
        ClipPtr c;
        if (!p.symbol.empty()) {
            Library::Found s = stage_.library().lookup(p.symbol);
            if (!s.symbol) {
                // With some group of the content not loaded, it may be there: the whole content's check
                // (the content tests) finds the symbols that are nowhere.
                if (stage_.library().complete)
                    stage_.log().contentError("unknown symbol " + p.symbol + " placed in " + symbol_->name);
                else
                    stage_.log().debug("symbol " + p.symbol + " placed in " + symbol_->name +
                                       " is not loaded");
                continue;
            }
            // The child takes the hold that came with its symbol, or shares its parent's when the
            // lookup gave none.
            c = std::make_shared<Clip>(stage_, s.symbol, p.name, p.params,
                                       s.keep ? std::move(s.keep) : keep_);
        } else {
            c = std::make_shared<Clip>(stage_, nullptr, p.name, p.params, keep_);
            // Points into the placement, which belongs to this clip's symbol; the keep_ passed
            // above covers it.
            if (!p.shapes.empty()) c->shapes_ = &p.shapes;
            if (p.textField) c->textField_ = *p.textField;
        }
        c->layerIndex_ = int(i);
        // The placement's mask replaces the one the constructor took from the symbol.
        if (p.mask) c->mask_ = p.mask;
        if (!p.pointer) c->mouseEnabled_ = c->mouseChildren_ = false;
        if (p.start && c->symbol_) {
            int f = 1;
            const std::string& st = *p.start;
            auto [end, ec] = std::from_chars(st.data(), st.data() + st.size(), f);
            // Only a text that is a number throughout counts as a frame: "12" is frame 12, while
            // "12a" is looked up as a label. An unknown label starts at frame 1.
            if (ec != std::errc() || end != st.data() + st.size()) f = c->symbol_->frameOf(st).value_or(1);
            if (f != 1 && f >= 1 && f <= c->totalFrames()) {
                // Set directly and not through moveTo(), so the start does not count as a visit;
                // the children of the start frame then have to be built here.
                c->frame_ = f;
                c->rebuildChildren();
            }
            // The constructor judged by frame 1, so this is worked out again for the actual start
            // frame.
            c->playing_ = c->symbol_->frames > 1 && !c->symbol_->stops.count(c->frame_);
        }
        applyKeyframes(*c, p, frame_, true);
        timelineChildren_[i] = c;
        // Stack it among the timeline children by layer order.
        int at = numChildren();
        // Goes in front of the first child of a higher layer. With layers 0, -1 and 3 present, a
        // child of layer 2 goes in at index 2; clips added by code have -1 and are passed over.
        for (int k = 0; k < numChildren(); ++k) {
            if (children_[k]->layerIndex_ > int(i)) {
                at = k;
                break;
            }
        }
        attach(std::move(c), at);
    }
}

void Clip::applyKeyframes(Clip& c, const Placement& p, int frame, bool fresh) {
    // A child keyframes are relative to its own placement span: frame numbers are the parent's.
    KeyState s = stateAt(p.keys, frame);
    // A new child takes every keyframed value; one that was there before keeps what code has set.
    unsigned own = fresh ? 0 : c.codeOwned_;
    if (!(own & kX)) c.x_ = s.x;
    if (!(own & kY)) c.y_ = s.y;
    if (!(own & kSX)) c.scaleX_ = s.sx;
    if (!(own & kSY)) c.scaleY_ = s.sy;
    if (!(own & kRot)) c.rotation_ = s.rot;
    if (!(own & kAlpha)) c.alpha_ = s.alpha;
    if (!(own & kVisible)) c.visible_ = s.visible;
}

// [SECTION] pointer

void Clip::on(PointerType type, std::string key, const Owner& owner, Listener fn) {
    // A type and key name one listener: adding it again replaces owner and function and keeps its
    // place in the order.
    for (auto& l : listeners_) {
        if (l.type == type && l.key == key) {
            l.owner = owner;
            l.fn = std::move(fn);
            return;
        }
    }
    listeners_.push_back({type, std::move(key), owner, std::move(fn)});
}

void Clip::off(PointerType type, std::string_view key) {
    std::erase_if(listeners_, [&](const ListenerEntry& l) { return l.type == type && l.key == key; });
}

void Clip::offAll(PointerType type) {
    std::erase_if(listeners_, [&](const ListenerEntry& l) { return l.type == type; });
}

// Entries whose owner is gone may still be in the list but do not count.
bool Clip::hasListener(PointerType type) const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const ListenerEntry& l) { return l.type == type && l.owner.alive(); });
}

bool Clip::hasListener(PointerType type, std::string_view key) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const ListenerEntry& l) {
        return l.type == type && l.key == key && l.owner.alive();
    });
}

void Clip::onEnterFrame(std::string key, const Owner& owner, std::function<void()> fn) {
    // The key alone identifies an entry, and a second call with it replaces the first in place.
    for (auto& e : enterFrame_) {
        if (e.key == key) {
            e.owner = owner;
            e.fn = std::move(fn);
            return;
        }
    }
    enterFrame_.push_back({std::move(key), owner, std::move(fn)});
}

void Clip::offEnterFrame(std::string_view key) {
    std::erase_if(enterFrame_, [&](const EnterFrameEntry& e) { return e.key == key; });
}

// [SECTION] look

void Clip::setText(std::string t) {
    // Text set on any other clip is logged and dropped, with the look left unchanged.
    if (!textField_) {
        stage_.log().contentError(path() + " is not a text field");
        return;
    }
    textField_->text = std::move(t);
    lookStamp_ = newLookStamp();
}

// The counter is shared by all clips and starts at 1, so two clips, or two looks of one clip, do
// not get the same stamp. Being atomic, it also holds across threads.
std::uint64_t Clip::newLookStamp() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

std::optional<std::string> Clip::param(const std::string& name) const {
    // The clip's own parameters come first, then those of the nearest ancestor that has the name.
    for (const Clip* c = this; c; c = c->parent_) {
        auto it = c->params_.find(name);
        if (it != c->params_.end()) return it->second;
    }
    return std::nullopt;
}

// [SECTION] properties

double Clip::prop(std::string_view key, double otherwise) const {
    // A missing property gives `otherwise`; hasProp() tells that apart from a stored value that
    // happens to be equal.
    for (auto& [k, v] : props_)
        if (k == key) return v;
    return otherwise;
}

bool Clip::hasProp(std::string_view key) const {
    return std::any_of(props_.begin(), props_.end(), [&](auto& kv) { return kv.first == key; });
}

void Clip::setProp(std::string_view key, double value) {
    for (auto& [k, v] : props_) {
        if (k == key) {
            v = value;
            return;
        }
    }
    props_.emplace_back(std::string(key), value);
}

// [SECTION] bounds and hit tests

std::optional<Rect> Clip::ownBounds(const Matrix& toSpace) const {
    // Stays unset until some content has a box, so an empty clip has no bounds instead of a box at
    // the origin.
    std::optional<Rect> box;
    auto add = [&](const Rect& local) {
        Rect r = toSpace.mapRect(local);
        box = box ? box->united(r) : r;
    };
    if (shapes_)
        for (auto& s : *shapes_)
            if (auto b = shapeBounds(s)) add(*b);
    if (textField_) add(textField_->box);
    for (auto& c : children_) {
        // Hidden children are skipped with all below them. The clip's own visibility is not looked
        // at, so a hidden clip can still be measured.
        if (!c->visible_) continue;
        if (auto b = c->ownBounds(toSpace * c->matrix())) box = box ? box->united(*b) : *b;
    }
    // What the mask hides is neither drawn nor hit, so it is no part of the box either.
    if (mask_ && box) {
        // The mask is in the clip's own coordinates and has to be mapped like the content before
        // the two are compared.
        Rect window = toSpace.mapRect(*mask_);
        if (!box->intersects(window)) return std::nullopt;
        box = box->intersected(window);
    }
    return box;
}

std::optional<Rect> Clip::bounds(const Clip* space) const {
    Matrix toStage = stageMatrix();
    // Goes from the clip to the stage and from there back into `space`. With no space given, the
    // box is in stage coordinates.
    Matrix toSpace = space ? space->stageMatrix().inverted() * toStage : toStage;
    return ownBounds(toSpace);
}

// Compares the two boxes in stage coordinates, not the shapes, so clips may count as touching
// where only their corners overlap. A clip without content touches nothing.
bool Clip::hitTestObject(const Clip& other) const {
    auto a = bounds(), b = other.bounds();
    return a && b && a->intersects(*b);
}

bool Clip::ownContentHit(Point local) const {
    if (shapes_)
        for (auto& s : *shapes_)
            if (shapeHit(s, local)) return true;
    return textField_ && textField_->box.contains(local);
}

Clip* Clip::hitTarget(Point stagePoint) {
    // The search starts at this clip with the transform of its ancestors, whose visibility and
    // masks are not checked.
    Matrix parentToStage = parent_ ? parent_->stageMatrix() : Matrix{};
    return hitTargetIn(stagePoint, parentToStage);
}

Clip* Clip::hitTargetIn(Point p, const Matrix& parentToStage) {
    if (!visible_) return nullptr;
    Matrix m = parentToStage * matrix();
    Point local = m.inverted().apply(p);
    // Outside the mask neither the clip nor any child can be hit.
    if (mask_ && !mask_->contains(local)) return nullptr;
    if (mouseChildren_) {
        // Walk a copy: nothing changes during a hit test, but stay safe against re-entry.
        for (int i = numChildren() - 1; i >= 0; --i) {
            // From the last child down, as later children lie on top; the first to answer is the
            // topmost target.
            if (Clip* t = children_[i]->hitTargetIn(p, m)) return t;
        }
    }
    // Own content lies beneath the children, so it is tried after them. With mouseEnabled_ off the
    // children can still be hit, and the point otherwise passes through to what lies below.
    if (mouseEnabled_ && ownContentHit(local)) return this;
    return nullptr;
}

}  // namespace km
