// The scenario parser on any text: a script or a syntax error naming its line, never a crash.
#include <cstdint>
#include <string>

#include "fuzz/targets/scratch.hpp"
#include "tools/scenario/script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = km::scenario::parseScript(text, "fuzz.scn");
    if (!parsed.script && (parsed.error.line < 1 || parsed.error.message.empty()))
        km::fuzz::fail("a syntax error that names no line");
    return 0;
}
