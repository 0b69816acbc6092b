// The store's record reader on any bytes as a record's file. It never crashes; a file it cannot read is
// kept byte for byte; a record it reads whole is written back and read again as the same data.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "fuzz/targets/scratch.hpp"
#include "platform/display/log.hpp"
#include "platform/services/file_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const fs::path& folder = km::fuzz::scratchFolder();
    km::fuzz::emptyFolder(folder);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    fs::path file = folder / "Kestrelmoor-01.json";
    std::ofstream(file, std::ios::binary) << bytes;
    km::Log log;
    log.setSink([](km::LogLevel, const std::string&) {});  // warnings of broken bytes are expected
    km::FileStore store(folder, log);
    km::Record& r = store.record("Kestrelmoor-01");
    if (r.unreadable()) {
        std::ifstream in(file, std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(in), {}) != bytes)
            km::fuzz::fail("an unreadable record lost its bytes");
        return 0;
    }
    if (r.size() == 0) return 0;
    bool written = r.flush();
    if (!written) {
        if (r.data().dump().size() <= km::Record::kMaxBytes)
            km::fuzz::fail("a record read whole does not write back");
        return 0;
    }
    km::Log again;
    again.setSink([](km::LogLevel, const std::string&) {});
    km::FileStore reread(folder, again);
    if (reread.record("Kestrelmoor-01").data() != r.data())
        km::fuzz::fail("a record does not read back as written");
    return 0;
}
