// What the fuzz targets share: a scratch folder of their own for the run, and the way to report a broken
// promise (an abort, which libFuzzer and the replay driver both catch).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace km::fuzz {

// Made at the first use, removed at exit (kept alive until then on purpose).
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrelmoor-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        });
        return made;
    }();
    return *folder;
}

inline void emptyFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);
}

[[noreturn]] inline void fail(const std::string& what) {
    std::cerr << "fuzz: " << what << "\n";
    std::abort();
}

}  // namespace km::fuzz
