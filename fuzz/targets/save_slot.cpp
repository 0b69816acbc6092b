// The save-slot loader of level 1 on any JSON document as its slot. The check of a slot never crashes; a
// slot it accepts is continued in the real game, which must then play on without a fault of any kind.
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/level_engine.hpp"
#include "fuzz/targets/scratch.hpp"
#include "levels/level1/level1.hpp"
#include "levels/levels.hpp"
#include "platform/content/loader.hpp"
#include "platform/display/log.hpp"
#include "platform/services/memory_store.hpp"
#include "tools/play/checks.hpp"
#include "tools/scenario/session.hpp"
#include "tools/scenario/shell_game.hpp"
#include "tools/scenario/ways.hpp"

namespace {

const km::Library& content() {
    static const km::Library* library = [] {
        km::LoadResult loaded = km::loadLibrary(KM_SOURCE_CONTENT_DIR);
        if (!loaded.library) km::fuzz::fail("the game's content does not load: " + loaded.error);
        return new km::Library(std::move(*loaded.library));
    }();
    return *library;
}

// To level 1's play page, continue, and a few seconds of play.
const std::string kContinue = km::scenario::wayToLevel1() + "tap @level.LOADBTN\nwait 3000\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    km::MemoryStore::Device device{
        {"Kestrelmoor-01", std::string(reinterpret_cast<const char*>(data), size)}};
    nlohmann::json slot;
    {
        km::Log log;
        log.setSink([](km::LogLevel, const std::string&) {});  // warnings of broken bytes are expected
        km::MemoryStore store(device, log);
        const km::Record& r = store.record("Kestrelmoor-01");
        if (r.unreadable() || r.size() == 0) return 0;
        slot = r.data();
    }
    static const km::LevelDef def = km::level1::definition();
    if (!km::savedGameProblem(def, slot).empty()) return 0;
    std::ostringstream quiet;
    km::scenario::Session session(content(), km::scenario::shellStarter(km::gameLevels()), std::nullopt,
                                  quiet, false);
    *session.memoryDevice() = device;
    km::play::GameChecks checks;
    session.setWatch(&checks);
    auto script = km::scenario::parseScript(kContinue, "continue");
    if (auto failed = session.start("continue")) km::fuzz::fail("an accepted slot: " + failed->message);
    for (auto& cmd : script.script->commands)
        if (auto failed = session.step(cmd))
            km::fuzz::fail("an accepted slot, line " + std::to_string(failed->line) + ": " + failed->message);
    return 0;
}
