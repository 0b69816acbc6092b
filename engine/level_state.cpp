// Level state: construction, the reset, the save slot and the fields the scenario runner reads.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>

#include "engine/level_engine.hpp"

namespace km {

namespace {

using Json = nlohmann::json;

// A clip that is not set becomes JSON null, which field() thereby keeps apart from an unknown
// name.
Json clipJson(const ClipPtr& c) {
    return c ? Json(c->path()) : Json();
}

// The JSON library stores a plain 480 read from text as unsigned but one built from an int as
// signed. Both have to count as whole numbers, or a good save would differ in type from the
// level's own value.
bool isInteger(const Json& j) {
    return j.is_number_integer() || j.is_number_unsigned();
}

// Whether a stored table has the structure of the level's own: the same nesting and lengths, and the same
// kind of value in every cell (a number where the level has a number, a label where it has a label).
bool sameShape(const Json& stored, const Json& mine) {
    // The walk follows the level's table, so its depth is bounded by that table and not by the
    // stored data. Against [0, [0, 0]] a stored [0, [0]] fails on the inner length.
    if (mine.is_array()) {
        if (!stored.is_array() || stored.size() != mine.size()) return false;
        for (size_t i = 0; i < mine.size(); ++i)
            if (!sameShape(stored[i], mine[i])) return false;
        return true;
    }
    // Where the level has a whole number, 1.0 is refused; where it has a fractional type, as for
    // SameCount, a stored 2 is accepted. Whatever is not a number must have the same JSON type.
    if (isInteger(mine)) return isInteger(stored);
    if (mine.is_number()) return stored.is_number();
    return stored.type() == mine.type();
}

}  // namespace

// Members are built in the order the class declares them, so def is filled before slot reads
// def.slot. The parameter d has been moved from by then and must not be read. Both timers are only
// set up here; INIT_FUN starts them.
LevelEngine::LevelEngine(MainClass& sh, ClipPtr levelClip, LevelDef d)
    : shell(sh),
      def(std::move(d)),
      GAME_LEVEL(std::move(levelClip)),
      slot(sh.services().store.record(def.slot)),
      gid(sh.stage(), "gametimer", 1000, 0, [this] { gametimer(); }),
      tInt(sh.stage(), "timerFun", 1000, 0, [this] { timerFun(); }) {
    // Z_CLIP is indexed by zoom shot number, so it needs the highest number plus one: shots {3, 1}
    // and {5} give size 6, with index 0 unused.
    int clips = 0;
    for (auto& r : def.rooms)
        for (int n : r.shots) clips = std::max(clips, n);
    Z_CLIP.resize(size_t(clips) + 1);
    // The plain reset is used because GAME_RESET_FUN would also ask the shell to preload an ad.
    resetState();
    // Has to run before the continue button is set, as a slot moved aside must not count as a
    // saved game.
    openSlot();
    fillArrows(false);
    if (auto load = levelChild("LOADBTN")) {
        load->gotoAndStop(slotHasData() ? 2 : 1);
    } else {
        // A missing button is reported and construction goes on.
        stage().log().contentError("missing clip " + GAME_LEVEL->path() + ".LOADBTN");
    }
    CLIP_PROCESS_FUN();
}

LevelEngine::~LevelEngine() = default;

// [SECTION] reset

void LevelEngine::resetState() {
    // Play changes only these copies; def is const, so each reset starts from the same tables.
    GameComplete = false;
    SAME_HIT_ARR = false;
    SameCount = 0;
    GME_TOPCOUNT = 0;
    GME_TOTAL = def.GME_TOTAL;
    GME_FRAME = 2;
    GME_ID = 0;
    GME_ARRAY.clear();
    GME_STARTED = false;
    GME_FINKEY = false;
    GME_BTNARR = def.GME_BTNARR;
    GME_LBLARR = def.GME_LBLARR;
    GME_IN_WIN_ARR = def.GME_IN_WIN_ARR;
    GME_IN_WIN_OBJ_ARR = def.GME_IN_WIN_OBJ_ARR;
    GME_IN_WIN_NUM = 0;
    COMPLETE_ARR = def.COMPLETE_ARR;
    HIT_ID_ARR = Table::array();
    // The placeholder keeps flag numbers equal to indexes: three flags give the placeholder and 0,
    // 0, 0, and flag 3 is read at index 3.
    HIT_ID_ARR.push_back(E);
    for (int j = 1; j <= def.flags; ++j) HIT_ID_ARR.push_back(0);
    OBJECT_PROC_ARR = def.OBJECT_PROC_ARR;
    OBJECTTAKE_ARR = def.OBJECTTAKE_ARR;
    // Must stay last: the rows are computed from HIT_ID_ARR and OBJECTTAKE_ARR, which would
    // otherwise still hold the previous game's marks.
    ZOOM_COMPLETE_ARR = buildZoomComplete();
}

void LevelEngine::GAME_RESET_FUN() {
    shell.preloadInterstitialAd();
    shell.adIsshowed = false;
    resetState();
}

// Row n lists the present state of each value that finishes zoom shot n. With a row of flag 4 and
// item 3, flag 4 set and item 3 not taken, the result is the placeholder, 1, 0. Items are asked
// for their first piece only, so further pieces do not count here.
Table LevelEngine::buildZoomComplete() const {
    Table t = Table::array();
    t.push_back(E);
    for (size_t n = 1; n < def.finishers.size(); ++n) {
        Table r = Table::array();
        r.push_back(E);
        for (auto& f : def.finishers[n])
            r.push_back(f.kind == Finisher::Flag ? (flag(f.n) ? 1 : 0) : (taken(f.n) ? 1 : 0));
        t.push_back(r);
    }
    return t;
}

void LevelEngine::setFlag(int n) {
    // Numbers outside the table are ignored, and so is 0, which would overwrite the placeholder.
    // Flags are only ever raised here; a reset or a load replaces the whole table.
    if (n >= 1 && size_t(n) < HIT_ID_ARR.size()) HIT_ID_ARR[size_t(n)] = 1;
}

// [SECTION] save slot

namespace {

// The saved fields: how each is written, read back and checked.
struct SlotField {
    // The setters check nothing themselves, and reading a JSON value as the wrong type throws or
    // converts it. They depend on savedGameProblem having accepted the slot first.
    std::function<Json(const LevelEngine&)> get;
    std::function<void(LevelEngine&, const Json&)> set;
};

// One table serves SAVE_FUN, LOAD_FUN and field(). A new saved field needs an entry here, its key
// in the level's saveKeys and its fresh value in savedGameProblem. A key listed without an entry
// here is not written, and the next opening would then reject the slot for lacking it.
const std::map<std::string, SlotField>& slotFields() {
    static const std::map<std::string, SlotField> fields = {
        {"SameCount",
         {[](auto& l) { return Json(l.SameCount); },
          [](auto& l, auto& v) { l.SameCount = v.template get<double>(); }}},
        {"SAME_HIT_ARR",
         {[](auto& l) { return Json(l.SAME_HIT_ARR); },
          [](auto& l, auto& v) { l.SAME_HIT_ARR = v.template get<bool>(); }}},
        {"GME_TOPCOUNT",
         {[](auto& l) { return Json(l.GME_TOPCOUNT); },
          [](auto& l, auto& v) { l.GME_TOPCOUNT = v.template get<int>(); }}},
        {"GME_TOTAL",
         {[](auto& l) { return Json(l.GME_TOTAL); },
          [](auto& l, auto& v) { l.GME_TOTAL = v.template get<int>(); }}},
        {"GME_FRAME",
         {[](auto& l) { return Json(l.GME_FRAME); },
          [](auto& l, auto& v) { l.GME_FRAME = v.template get<int>(); }}},
        {"GME_ID",
         {[](auto& l) { return Json(l.GME_ID); },
          [](auto& l, auto& v) { l.GME_ID = v.template get<int>(); }}},
        {"GME_ARRAY",
         {[](auto& l) { return Json(l.GME_ARRAY); },
          [](auto& l, auto& v) { l.GME_ARRAY = v.template get<std::vector<int>>(); }}},
        {"GME_STARTED",
         {[](auto& l) { return Json(l.GME_STARTED); },
          [](auto& l, auto& v) { l.GME_STARTED = v.template get<bool>(); }}},
        {"GME_FINKEY",
         {[](auto& l) { return Json(l.GME_FINKEY); },
          [](auto& l, auto& v) { l.GME_FINKEY = v.template get<bool>(); }}},
        {"Score",
         {[](auto& l) { return Json(l.Score); }, [](auto& l, auto& v) { l.Score = v.template get<int>(); }}},
        {"TIMECNT",
         {[](auto& l) { return Json(l.TIMECNT); },
          [](auto& l, auto& v) { l.TIMECNT = v.template get<int>(); }}},
        {"GameComplete",
         {[](auto& l) { return Json(l.GameComplete); },
          [](auto& l, auto& v) { l.GameComplete = v.template get<bool>(); }}},
        {"GME_BTNARR", {[](auto& l) { return l.GME_BTNARR; }, [](auto& l, auto& v) { l.GME_BTNARR = v; }}},
        {"COMPLETE_ARR",
         {[](auto& l) { return l.COMPLETE_ARR; }, [](auto& l, auto& v) { l.COMPLETE_ARR = v; }}},
        {"OBJECTTAKE_ARR",
         {[](auto& l) { return l.OBJECTTAKE_ARR; }, [](auto& l, auto& v) { l.OBJECTTAKE_ARR = v; }}},
        {"HIT_ID_ARR", {[](auto& l) { return l.HIT_ID_ARR; }, [](auto& l, auto& v) { l.HIT_ID_ARR = v; }}},
        {"ZOOM_COMPLETE_ARR",
         {[](auto& l) { return l.ZOOM_COMPLETE_ARR; }, [](auto& l, auto& v) { l.ZOOM_COMPLETE_ARR = v; }}},
        {"GME_LBLARR", {[](auto& l) { return l.GME_LBLARR; }, [](auto& l, auto& v) { l.GME_LBLARR = v; }}},
        {"GME_IN_WIN_ARR",
         {[](auto& l) { return l.GME_IN_WIN_ARR; }, [](auto& l, auto& v) { l.GME_IN_WIN_ARR = v; }}},
        {"GME_IN_WIN_OBJ_ARR",
         {[](auto& l) { return l.GME_IN_WIN_OBJ_ARR; }, [](auto& l, auto& v) { l.GME_IN_WIN_OBJ_ARR = v; }}},
        {"OBJECT_PROC_ARR",
         {[](auto& l) { return l.OBJECT_PROC_ARR; }, [](auto& l, auto& v) { l.OBJECT_PROC_ARR = v; }}},
    };
    return fields;
}

}  // namespace

void LevelEngine::SAVE_FUN() {
    // Only the level's own keys are written, all of them before the single flush, so the fields in
    // the slot belong to the same moment.
    for (auto& key : def.saveKeys) {
        auto it = slotFields().find(key);
        if (it != slotFields().end()) slot.set(key, it->second.get(*this));
    }
    // A failed write leaves the previous data on the device; the player is told, and play goes on.
    if (!slot.flush()) shell.showSaveFailure();
}

// Nothing is checked here because openSlot has judged the stored data in the constructor. A field
// whose key is absent keeps its current value; this is how level 1 goes on with the tables it does
// not save.
void LevelEngine::LOAD_FUN() {
    for (auto& key : def.saveKeys) {
        auto it = slotFields().find(key);
        const Json* v = slot.get(key);
        if (it != slotFields().end() && v) it->second.set(*this, *v);
    }
}

namespace {

// A whole number as it is written, never truncated; nullopt for anything else or beyond 64 bits.
std::optional<std::int64_t> wholeOf(const Json& j) {
    // Unsigned is asked first because the library's is_number_integer is also true for unsigned
    // values. Without the limit, 18446744073709551615 would be read as -1.
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return std::int64_t(u);
    }
    if (j.is_number_integer()) return j.get<std::int64_t>();
    return std::nullopt;
}

// Every cell after the placeholder of a list, or of each row of a table, is 0 or 1 (`only0`: 0).
bool marks(const Json& list, bool only0 = false) {
    // Starts at 1 to pass over the placeholder, and does the same in each nested row. A row of 1,
    // 0 passes and a 2 fails, as does a 1.0, since wholeOf takes no fractional type. An empty or
    // null list passes.
    for (size_t i = 1; i < list.size(); ++i) {
        const Json& c = list[i];
        if (c.is_array()) {
            if (!marks(c, only0)) return false;
            continue;
        }
        auto v = wholeOf(c);
        if (!v || *v < 0 || *v > (only0 ? 0 : 1)) return false;
    }
    return true;
}

}  // namespace

// A slot's data as this level writes it: every key in the shape of the level's own tables, and only values
// that play can produce. Anything else (a damaged file, a hand-edited one, another game's) is not a saved
// game: continuing it could put the level where the door can no longer be reached, or overflow a counter.
std::string savedGameProblem(const LevelDef& def, const Json& data) {
    // The checks build on one another: structure first, then single values, then values that must
    // agree. The later steps index and convert without testing again, so a new check belongs after
    // those it depends on.
    if (!data.is_object()) return "not a record";
    // The fresh state's values give the shapes.
    auto fresh = [&](const std::string& key) -> Json {
        // These values are the same for each level, so they can be static; the tables below come
        // from the def passed in. SameCount is written as 0.0 so that any number fits its shape;
        // it is tested for being whole further down.
        static const std::map<std::string, Json> scalars = {
            {"SameCount", 0.0},      {"SAME_HIT_ARR", false},
            {"GME_TOPCOUNT", 0},     {"GME_FRAME", 2},
            {"GME_ID", 0},           {"GME_STARTED", false},
            {"GME_FINKEY", false},   {"Score", 0},
            {"GameComplete", false}, {"TIMECNT", LevelEngine::kCountdown}};
        if (auto it = scalars.find(key); it != scalars.end()) return it->second;
        if (key == "GME_TOTAL") return def.GME_TOTAL;
        if (key == "GME_BTNARR") return def.GME_BTNARR;
        if (key == "GME_LBLARR") return def.GME_LBLARR;
        if (key == "GME_IN_WIN_ARR") return def.GME_IN_WIN_ARR;
        if (key == "GME_IN_WIN_OBJ_ARR") return def.GME_IN_WIN_OBJ_ARR;
        if (key == "OBJECT_PROC_ARR") return def.OBJECT_PROC_ARR;
        if (key == "COMPLETE_ARR") return def.COMPLETE_ARR;
        if (key == "OBJECTTAKE_ARR") return def.OBJECTTAKE_ARR;
        // The last two tables are not in def, so their shape is built as resetState and
        // buildZoomComplete build them. The three places have to change together, or the level
        // would refuse its own saves.
        Json t = Json::array({E});
        if (key == "HIT_ID_ARR") {
            for (int j = 1; j <= def.flags; ++j) t.push_back(0);
        } else if (key == "ZOOM_COMPLETE_ARR") {
            for (size_t n = 1; n < def.finishers.size(); ++n) {
                Json r = Json::array({E});
                for (size_t k = 0; k < def.finishers[n].size(); ++k) r.push_back(0);
                t.push_back(r);
            }
        }
        return t;
    };
    auto has = [&](const std::string& key) {
        return std::find(def.saveKeys.begin(), def.saveKeys.end(), key) != def.saveKeys.end();
    };
    for (auto& key : def.saveKeys) {
        auto it = data.find(key);
        if (it == data.end()) return "no \"" + key + "\"";
        // The list of held items changes length during play, so there is no shape to compare with;
        // its entries are checked one by one at the end.
        bool fits = key == "GME_ARRAY" ? it->is_array() : sameShape(*it, fresh(key));
        if (!fits) return "\"" + key + "\" is not what this level writes";
    }
    // A key the data lacks reads as null, which has size 0, so the loops over it simply do
    // nothing.
    auto at = [&](const std::string& key) -> const Json& {
        static const Json none;
        auto it = data.find(key);
        return it == data.end() ? none : *it;
    };
    // A key this level does not save passes. The comparison is made in 64 bits, before any
    // conversion to int: 4294967298 is refused as a frame, where a cut to 32 bits would have made
    // it 2.
    auto within = [&](const std::string& key, std::int64_t lo, std::int64_t hi) {
        if (!has(key)) return true;
        auto v = wholeOf(at(key));
        return v && *v >= lo && *v <= hi;
    };
    // Counters and places, read as the numbers they are.
    constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
    // Pinned to one value because GME_TOTAL bounds loops over the items, such as the one in
    // REMOVE_LIST.
    if (!within("GME_TOTAL", def.GME_TOTAL, def.GME_TOTAL))
        return "\"GME_TOTAL\" is not this level's item count";
    // Room k is on frame k + 1, so a level with five rooms accepts frames 2 to 6.
    if (!within("GME_FRAME", 2, def.roomCount() + 1)) return "\"GME_FRAME\" is not a room";
    if (!within("Score", 0, kIntMax)) return "\"Score\" is out of range";
    if (!within("TIMECNT", 1, LevelEngine::kCountdown)) return "\"TIMECNT\" is not a countdown value";
    if (!within("GME_ID", 0, kIntMax)) return "\"GME_ID\" is out of range";
    if (has("GME_TOPCOUNT")) {
        auto top = wholeOf(at("GME_TOPCOUNT"));
        if (!top || *top < 0 || *top > kIntMax) return "\"GME_TOPCOUNT\" is out of range";
        // The frame has passed its range check above, so frame - 1 is a valid index into rooms.
        int frame = has("GME_FRAME") ? at("GME_FRAME").get<int>() : 2;
        const RoomDef& r = def.rooms[size_t(frame - 1)];
        // Zero is accepted for any room. Otherwise, a room with first 5, last 7 and widerLast 8
        // takes 5 to 8, whether or not its wider flag is set; a widerLast of 0 leaves last as the
        // end.
        if (*top != 0 && (*top < r.first || *top > std::max(r.last, r.widerLast)))
            return "\"GME_TOPCOUNT\" is not a zoom shot of that room";
    }
    // The largest piece count of any item is the upper limit for SameCount, and it is at least 1.
    int mostPieces = 1;
    for (size_t i = 1; i < def.OBJECTTAKE_ARR.size(); ++i)
        mostPieces = std::max(mostPieces, int(entries(def.OBJECTTAKE_ARR[i])));
    if (has("SameCount")) {
        double held = at("SameCount").get<double>();
        // Written as a negated range so that a value that is not a number fails too. With three
        // pieces at most, 0, 1, 2 and 3 pass and 2.5 does not.
        if (!(held >= 0 && held <= mostPieces) || held != std::floor(held))
            return "\"SameCount\" is out of range";
    }
    // Flags and marks are 0 or 1; the completion table is written as it is built, all 0.
    for (const char* key : {"HIT_ID_ARR", "COMPLETE_ARR", "OBJECTTAKE_ARR"})
        if (has(key) && !marks(at(key)))
            return "\"" + std::string(key) + "\" holds something other than 0 or 1";
    if (has("ZOOM_COMPLETE_ARR") && !marks(at("ZOOM_COMPLETE_ARR"), true))
        return "\"ZOOM_COMPLETE_ARR\" holds a value other than 0";
    // The tables play never changes are the level's own.
    for (const char* key :
         {"GME_BTNARR", "GME_LBLARR", "GME_IN_WIN_ARR", "GME_IN_WIN_OBJ_ARR", "OBJECT_PROC_ARR"})
        if (has(key) && at(key) != fresh(key)) return "\"" + std::string(key) + "\" is not this level's";
    // Marks that must agree: a finished zoom shot has what finishes it (or started finished), and every
    // item in the panel has been taken.
    const Json& flags = at("HIT_ID_ARR");
    const Json& takenMarks = at("OBJECTTAKE_ARR");
    // The bounds test makes a short or missing list read as not set.
    auto isSet = [](const Json& list, size_t i) { return i < list.size() && list[i] == 1; };
    auto finishes = [&](size_t n) {
        // A zoom shot without finishing values must answer false here, since the loop below would
        // find nothing missing and call it finished.
        if (n >= def.finishers.size() || def.finishers[n].empty()) return false;
        for (const Finisher& f : def.finishers[n]) {
            bool holds = f.kind == Finisher::Flag ? isSet(flags, size_t(f.n))
                                                  : isSet(cell(takenMarks, size_t(f.n)), 1);
            if (!holds) return false;
        }
        return true;
    };
    const Json& complete = at("COMPLETE_ARR");
    for (size_t n = 1; n < complete.size(); ++n) {
        // A level script may make a zoom shot that starts finished available; the check finishes the rest.
        if (complete[n] == 1 && !isSet(def.COMPLETE_ARR, n) && !finishes(n))
            return "\"COMPLETE_ARR\" finishes zoom shot " + std::to_string(n) + " before its time";
    }
    std::set<std::int64_t> seen;
    for (auto& item : at("GME_ARRAY")) {
        auto i = wholeOf(item);
        // The order of the tests matters: the range is settled before the number is used as an
        // index below. Insertion fails on a repeat, so 3, 7, 3 is refused at the second 3.
        if (!i || *i < 1 || *i > def.GME_TOTAL || !seen.insert(*i).second)
            return "\"GME_ARRAY\" holds a wrong or repeated item";
        const Json& pieces = cell(takenMarks, size_t(*i));
        bool any = false;
        // Any piece is enough to hold an item in the panel, unlike finishes(), which asks for the
        // first one.
        for (size_t p = 1; p < pieces.size(); ++p) any = any || pieces[p] == 1;
        if (!any) return "\"GME_ARRAY\" holds item " + std::to_string(*i) + ", which was never taken";
    }
    return {};
}

void LevelEngine::openSlot() {
    // An unreadable slot reports its own problem and its data is not examined. An empty slot is no
    // problem: it means that no game was saved, and nothing is moved.
    std::string problem = slot.unreadable() ? slot.problem()
                          : slot.size() > 0 ? savedGameProblem(def, slot.data())
                                            : std::string();
    if (problem.empty()) return;
    // Not a saved game: kept aside for a look later, and the level starts without one.
    stage().log().warning("save slot " + def.slot + " cannot be continued (" + problem + "); moved aside");
    slot.moveAside();
}

// [SECTION] fields for the scenario runner

std::optional<nlohmann::json> LevelEngine::field(std::string_view name) const {
    std::string key(name);
    // Saved fields are given as they stand now in the controller, not as last written to the slot.
    if (auto it = slotFields().find(key); it != slotFields().end()) return it->second.get(*this);
    static const std::map<std::string, std::function<Json(const LevelEngine&)>> others = {
        {"GME_IN_WIN_PRESSED", [](auto& l) { return Json(l.GME_IN_WIN_PRESSED); }},
        {"GME_IN_WIN_NUM", [](auto& l) { return Json(l.GME_IN_WIN_NUM); }},
        {"PAN_PRESSED", [](auto& l) { return Json(l.PAN_PRESSED); }},
        {"hasWifi", [](auto& l) { return Json(l.hasWifi); }},
        {"gid", [](auto& l) { return Json(l.gid.running()); }},
        {"tInt", [](auto& l) { return Json(l.tInt.running()); }},
        {"GME_CLIP", [](auto& l) { return clipJson(l.GME_CLIP); }},
        {"DOWN_CLIP", [](auto& l) { return clipJson(l.DOWN_CLIP); }},
        {"GME_PAN_CLIP", [](auto& l) { return clipJson(l.GME_PAN_CLIP); }},
        {"GME_CAL_CLIP", [](auto& l) { return clipJson(l.GME_CAL_CLIP); }},
        {"GME_IW_CLIP", [](auto& l) { return clipJson(l.GME_IW_CLIP); }},
        {"Z_IN_WIN_CLIP", [](auto& l) { return clipJson(l.Z_IN_WIN_CLIP); }},
        {"GME_DRAG_CLIP", [](auto& l) { return clipJson(l.GME_DRAG_CLIP); }},
        {"GME_VIS_BTNARR",
         [](auto& l) {
             // The placeholder at index 0 keeps the arrow numbers 1 to 4 in place for the reader.
             Json a = Json::array({E});
             for (size_t i = 1; i < l.GME_VIS_BTNARR.size(); ++i) a.push_back(clipJson(l.GME_VIS_BTNARR[i]));
             return a;
         }},
    };
    if (auto it = others.find(key); it != others.end()) return it->second(*this);
    if (key == "GAME_LEVEL_" + std::to_string(def.number)) return clipJson(GAME_LEVEL);
    // Z_{n}_CLIP
    if (key.starts_with("Z_") && key.ends_with("_CLIP")) {
        int n = 0;
        // Seven characters are not digits, two in front and five behind: "Z_12_CLIP" has nine,
        // which leaves "12". For "Z_CLIP" the length wraps round and substr cuts it to the rest,
        // "CLIP", which fails to parse.
        auto digits = std::string_view(key).substr(2, key.size() - 7);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The whole text must be a number, so "Z_1x_CLIP" is refused even though from_chars reads
        // the 1. Index 0 is unused and counts as unknown.
        if (ec == std::errc() && end == digits.data() + digits.size() && n >= 1 && size_t(n) < Z_CLIP.size())
            return clipJson(Z_CLIP[size_t(n)]);
    }
    return std::nullopt;
}

// [SECTION] retirement

void LevelEngine::retire() {
    // Timers and owned callbacks are ended before the puzzles are destroyed, so that none of them
    // can run against a puzzle that is gone.
    gid.stop();
    tInt.stop();
    shotOwner_.cancelAll();
    owner_.cancelAll();
    puzzle_.reset();
    retiredPuzzles_.clear();
}

}  // namespace km
