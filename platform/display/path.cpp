/*
 * Turns SVG-style path data into polylines, replacing curves and arcs with short straight
 * segments. A reader walks the text while one loop takes a command and its numbers per turn,
 * carrying the current point, the subpath start, the last control point and the last command into
 * the next. Points gather in one open polyline, which joins the result at a move, a close or the
 * end of the data. A failure returns nothing at all, so no half-read shape gets out.
 */
#include "platform/display/path.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace km {

namespace {

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    void skip() {
        while (i_ < s_.size() && (std::isspace((unsigned char)s_[i_]) || s_[i_] == ',')) ++i_;
    }
    bool done() {
        skip();
        return i_ >= s_.size();
    }
    bool atCommand() {
        skip();
        return i_ < s_.size() && std::isalpha((unsigned char)s_[i_]);
    }
    // Takes the character unchecked, so call it only after atCommand() returned true, which has
    // also skipped the separators.
    char command() { return s_[i_++]; }
    bool number(double& out) {
        skip();
        if (i_ >= s_.size()) return false;
        // strtod needs a terminated string and the view has none, hence the short copy. It stops
        // where a number ends, so "10-5" reads as 10 and then -5.
        std::string tmp(s_.substr(i_, std::min<size_t>(40, s_.size() - i_)));
        char* end = nullptr;
        out = std::strtod(tmp.c_str(), &end);
        if (end == tmp.c_str()) return false;
        i_ += size_t(end - tmp.c_str());
        // Infinity and NaN are refused too. The flag lets the caller tell a number that is too big
        // from one that is absent.
        if (!std::isfinite(out) || std::abs(out) > kMostPathNumber) {
            outOfRange_ = true;
            return false;
        }
        return true;
    }
    bool outOfRange() const { return outOfRange_; }
    size_t pos() const { return i_; }

private:
    std::string_view s_;
    size_t i_ = 0;
    bool outOfRange_ = false;
};

// The count grows with the square root of length over tolerance and stays within 2 to 64: length
// 100 at tolerance 0.25 gives sqrt(400) = 20 pieces. The floor of 0.01 keeps a zero tolerance from
// dividing by zero.
int segmentsFor(double length, double tolerance) {
    double n = std::ceil(std::sqrt(length / std::max(tolerance, 0.01)));
    // Counted in doubles: a huge length (or one that is not a number) takes the most segments.
    if (!(n < 64)) return 64;
    return std::max(2, int(n));
}

}  // namespace

// Empty data is valid and gives an empty list; only malformed data gives nullopt, with the reason
// in `error` unless that is null.
std::optional<std::vector<Polyline>> flattenPath(std::string_view data, std::string* error,
                                                 double tolerance) {
    std::vector<Polyline> out;
    Polyline cur;
    Point p{0, 0}, start{0, 0}, lastCtrl{0, 0};
    char lastCmd = 0;
    Reader r(data);
    auto fail = [&](const std::string& m) -> std::optional<std::vector<Polyline>> {
        std::string why =
            r.outOfRange() ? "a number is out of range (at most " + std::to_string(int(kMostPathNumber)) + ")"
                           : m;
        if (error) *error = why + " at character " + std::to_string(r.pos());
        return std::nullopt;
    };
    auto flush = [&] {
        // A lone point draws nothing, so a move followed directly by another move leaves no
        // polyline.
        if (cur.size() >= 2) out.push_back(cur);
        cur.clear();
    };
    char cmd = 0;
    while (!r.done()) {
        // Without a new letter the previous command repeats with the next numbers. Only at the
        // start or after Z is there none to repeat, and lastCmd tells these two cases apart.
        if (r.atCommand()) {
            cmd = r.command();
        } else if (!cmd) {
            return fail(lastCmd == 'Z' ? "Z takes no numbers" : "path data must start with a command");
        }
        bool rel = std::islower((unsigned char)cmd);
        char c = char(std::toupper((unsigned char)cmd));
        auto num = [&](double& v) { return r.number(v); };
        // Relative values count from the point before the command, so p must stay unchanged until
        // all coordinates of a command are converted. From (10, 10), "l 5 -2" leads to (15, 8).
        auto rx = [&](double v) { return rel ? p.x + v : v; };
        auto ry = [&](double v) { return rel ? p.y + v : v; };
        switch (c) {
            case 'M': {
                double x, y;
                if (!num(x) || !num(y)) return fail("M needs x y");
                flush();
                p = start = {rx(x), ry(y)};
                cur.push_back(p);
                cmd = rel ? 'l' : 'L';  // further pairs are lines
                break;
            }
            case 'L': {
                double x, y;
                if (!num(x) || !num(y)) return fail("L needs x y");
                // After a Z the open polyline is empty, so drawing resumes from the current point,
                // which is then the start of the closed subpath.
                if (cur.empty()) cur.push_back(p);
                p = {rx(x), ry(y)};
                cur.push_back(p);
                break;
            }
            case 'H': {
                double x;
                if (!num(x)) return fail("H needs x");
                if (cur.empty()) cur.push_back(p);
                p = {rel ? p.x + x : x, p.y};
                cur.push_back(p);
                break;
            }
            case 'V': {
                double y;
                if (!num(y)) return fail("V needs y");
                if (cur.empty()) cur.push_back(p);
                p = {p.x, rel ? p.y + y : y};
                cur.push_back(p);
                break;
            }
            case 'Q':
            case 'T': {
                double x1, y1, x, y;
                Point c1;
                if (c == 'Q') {
                    if (!num(x1) || !num(y1)) return fail("Q needs x1 y1 x y");
                    c1 = {rx(x1), ry(y1)};
                } else {
                    bool prevQ = lastCmd == 'Q' || lastCmd == 'T';
                    // Mirrors the last control point through the current point for a smooth join:
                    // control (5, 5) and point (10, 0) give (15, -5). After any other kind of
                    // command the current point itself serves.
                    c1 = prevQ ? Point{2 * p.x - lastCtrl.x, 2 * p.y - lastCtrl.y} : p;
                }
                if (!num(x) || !num(y)) return fail("curve needs an end point");
                Point e{rx(x), ry(y)};
                if (cur.empty()) cur.push_back(p);
                // The control polygon is never shorter than the curve, so its length is a cheap
                // upper estimate.
                int n = segmentsFor(std::hypot(c1.x - p.x, c1.y - p.y) + std::hypot(e.x - c1.x, e.y - c1.y),
                                    tolerance);
                // Starts at 1 because the curve's first point is already in the polyline; k = n
                // lands on the end point.
                for (int k = 1; k <= n; ++k) {
                    double t = double(k) / n, u = 1 - t;
                    cur.push_back({u * u * p.x + 2 * u * t * c1.x + t * t * e.x,
                                   u * u * p.y + 2 * u * t * c1.y + t * t * e.y});
                }
                lastCtrl = c1;
                p = e;
                break;
            }
            case 'C':
            case 'S': {
                double x1, y1, x2, y2, x, y;
                Point c1;
                if (c == 'C') {
                    if (!num(x1) || !num(y1)) return fail("C needs x1 y1 x2 y2 x y");
                    c1 = {rx(x1), ry(y1)};
                } else {
                    bool prevC = lastCmd == 'C' || lastCmd == 'S';
                    c1 = prevC ? Point{2 * p.x - lastCtrl.x, 2 * p.y - lastCtrl.y} : p;
                }
                if (!num(x2) || !num(y2) || !num(x) || !num(y)) return fail("cubic curve needs x2 y2 x y");
                Point c2{rx(x2), ry(y2)}, e{rx(x), ry(y)};
                if (cur.empty()) cur.push_back(p);
                double len = std::hypot(c1.x - p.x, c1.y - p.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
                             std::hypot(e.x - c2.x, e.y - c2.y);
                int n = segmentsFor(len, tolerance);
                for (int k = 1; k <= n; ++k) {
                    double t = double(k) / n, u = 1 - t;
                    double a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
                    cur.push_back(
                        {a * p.x + b * c1.x + cc * c2.x + d * e.x, a * p.y + b * c1.y + cc * c2.y + d * e.y});
                }
                // Only the second control point matters to a following S.
                lastCtrl = c2;
                p = e;
                break;
            }
            case 'A': {
                double arx, ary, rot, large, sweep, x, y;
                if (!num(arx) || !num(ary) || !num(rot) || !num(large) || !num(sweep) || !num(x) || !num(y))
                    return fail("A needs rx ry rotation large-arc sweep x y");
                Point e{rx(x), ry(y)};
                if (cur.empty()) cur.push_back(p);
                arx = std::abs(arx), ary = std::abs(ary);
                if (arx == 0 || ary == 0) {
                    cur.push_back(e);
                    p = e;
                    break;
                }
                // Endpoint to centre parameterisation (SVG implementation notes, F.6.5).
                double phi = rot * M_PI / 180, cs = std::cos(phi), sn = std::sin(phi);
                // Half the chord, turned into the ellipse's own axes.
                double dx = (p.x - e.x) / 2, dy = (p.y - e.y) / 2;
                double x1p = cs * dx + sn * dy, y1p = -sn * dx + cs * dy;
                double lambda = (x1p * x1p) / (arx * arx) + (y1p * y1p) / (ary * ary);
                // Radii too small to span the end points grow in proportion: radii of 5 for points
                // 20 apart give lambda 4, so both become 10.
                if (lambda > 1) arx *= std::sqrt(lambda), ary *= std::sqrt(lambda);
                double num2 = arx * arx * ary * ary - arx * arx * y1p * y1p - ary * ary * x1p * x1p;
                double den = arx * arx * y1p * y1p + ary * ary * x1p * x1p;
                // Rounding can push the numerator just below zero after such growth, and the
                // denominator is zero when both end points coincide.
                double co = den > 0 ? std::sqrt(std::max(0.0, num2 / den)) : 0;
                // Two centres usually fit; the two flags together choose between them.
                if ((large != 0) == (sweep != 0)) co = -co;
                double cxp = co * arx * y1p / ary, cyp = -co * ary * x1p / arx;
                double cx = cs * cxp - sn * cyp + (p.x + e.x) / 2, cy = sn * cxp + cs * cyp + (p.y + e.y) / 2;
                auto angle = [](double ux, double uy, double vx, double vy) {
                    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
                };
                double t1 = angle(1, 0, (x1p - cxp) / arx, (y1p - cyp) / ary);
                double dt =
                    angle((x1p - cxp) / arx, (y1p - cyp) / ary, (-x1p - cxp) / arx, (-y1p - cyp) / ary);
                // atan2 gives the turn only within half a circle either way, so the sweep flag
                // sets its direction: -90 degrees with sweep set becomes 270.
                if (!sweep && dt > 0) dt -= 2 * M_PI;
                if (sweep && dt < 0) dt += 2 * M_PI;
                int n = segmentsFor(std::abs(dt) * std::max(arx, ary), tolerance);
                for (int k = 1; k <= n; ++k) {
                    double t = t1 + dt * k / n;
                    cur.push_back({cx + arx * std::cos(t) * cs - ary * std::sin(t) * sn,
                                   cy + arx * std::cos(t) * sn + ary * std::sin(t) * cs});
                }
                // The exact end point is kept rather than the last computed one, so rounding does
                // not build up over later commands.
                p = e;
                break;
            }
            case 'Z':
                // Repeating the start closes the outline explicitly; a second Z in a row finds
                // nothing open and adds nothing.
                if (!cur.empty()) cur.push_back(start);
                flush();
                p = start;
                cmd = 0;  // numbers after it need a command of their own
                break;
            default:
                return fail(std::string("unknown path command ") + cmd);
        }
        lastCmd = c;
    }
    flush();
    return out;
}

}  // namespace km
