/*
 * Answers one scenario line with JSON text about the running game. The line is parsed and its
 * single command picks the kind of reply: a place on the stage, a check's outcome or a value.
 * Checks and prints are first tested for being answerable here, then evaluated. Reasons for
 * failure travel back through a shared string and come out as "problem", while "unsupported" marks
 * what is not handled.
 */
#include "app/web/probe.hpp"

#include <nlohmann/json.hpp>

#include "platform/display/stage.hpp"
#include "platform/services/ads_simulated.hpp"
#include "platform/services/store.hpp"
#include "shell/game.hpp"
#include "tools/scenario/eval.hpp"
#include "tools/scenario/script.hpp"
#include "tools/scenario/shell_view.hpp"

namespace km {

namespace {

using nlohmann::json;
using namespace km::scenario;

json point(Point p) {
    return json::array({p.x, p.y});
}

json problem(const std::string& why) {
    return json{{"problem", why}};
}

}  // namespace

// Store, ad and exit questions are answered from the probe's own references, the rest by
// evaluateInGame. An empty result means the reason is in why.
std::optional<nlohmann::json> Probe::evaluate(scenario::Game& game, const scenario::Expr& e,
                                              std::string* why) {
    using Kind = scenario::Expr::Kind;
    switch (e.kind) {
        case Kind::Exited:
            return lifecycle_.exitRequested();
        case Kind::StoreSize:
            return store_.record(e.name).size();
        case Kind::StoreKey: {
            const Value* v = store_.record(e.name).get(e.key);
            if (!v) {
                *why = "store record " + e.name + " has no key " + e.key;
                return std::nullopt;
            }
            return indexInto(*v, e.indexes, e.text, why);
        }
        case Kind::BannerVisible:
            return ads_.bannerVisible();
        case Kind::AdsShown:
            return ads_.shownCount(e.name);
        default:
            return evaluateInGame(game, e, why);
    }
}

// Must be asked before evaluate, whose default case would pass these three kinds on to the game. A
// new kind counts as answerable unless it is listed here.
bool Probe::answers(const scenario::Expr& e) {
    using Kind = scenario::Expr::Kind;
    return e.kind != Kind::BrowserLast && e.kind != Kind::BrowserCount && e.kind != Kind::SoundCount;
}

std::string Probe::answer(const std::string& line) {
    ParseResult parsed = parseScript(line, "probe");
    if (!parsed.script || parsed.script->commands.size() != 1) {
        return problem(parsed.script ? "one command, please" : parsed.error.message).dump();
    }
    const Command& cmd = parsed.script->commands.front();
    ShellView game(game_);
    std::string why;
    using Verb = Command::Verb;
    switch (cmd.verb) {
        case Verb::Tap:
        case Verb::Press: {
            auto at = centreOfClip(game, cmd.target, &why);
            return (at ? json{{"point", point(*at)}} : problem(why)).dump();
        }
        case Verb::Drag: {
            // The script gives just the item's number, so the icon's path is built here: item 3
            // becomes md3 inside CONT_MC. The path and its text form must stay in step.
            ClipRef icon{ClipRef::Root::Level,
                         {"PAN_MC", "CONT_MC", "md" + std::to_string(cmd.item)},
                         "@level.PAN_MC.CONT_MC.md" + std::to_string(cmd.item)};
            auto from = centreOfClip(game, icon, &why);
            // The target is looked up only once the icon is found, so why keeps the first failure
            // and a set "to" implies a set "from".
            auto to = from ? centreOfClip(game, cmd.target, &why) : std::nullopt;
            return (to ? json{{"from", point(*from)}, {"to", point(*to)}} : problem(why)).dump();
        }
        case Verb::CloseAd: {
            // A missing ad, button or bounds each lead to the same problem reply.
            ClipPtr ad = stage_.root().child("simulatedAd");
            ClipPtr button = ad ? ad->child("closeButton") : nullptr;
            auto box = button ? button->bounds() : std::nullopt;
            if (!box) return problem("no full-screen ad is up").dump();
            return json{{"point", point({box->x + box->w / 2, box->y + box->h / 2})}}.dump();
        }
        case Verb::Until:
        case Verb::Expect: {
            const Check& c = cmd.check;
            if (!answers(c.expr)) return json{{"unsupported", true}}.dump();
            auto actual = evaluate(game, c.expr, &why);
            if (!actual) return problem(why).dump();
            auto holds = compare(*actual, c.op, c.value, &why);
            // Tests whether the comparison could be made, not its outcome: a check that is false
            // still replies, with "holds" false. An until is evaluated once, without waiting.
            if (!holds) return problem(why).dump();
            return json{{"holds", *holds}, {"actual", formatValue(*actual)}}.dump();
        }
        case Verb::Print: {
            if (!answers(cmd.expr)) return json{{"unsupported", true}}.dump();
            auto value = evaluate(game, cmd.expr, &why);
            return (value ? json{{"value", *value}} : problem(why)).dump();
        }
        default:
            return json{{"unsupported", true}}.dump();
    }
}

}  // namespace km
