// Reading a file that comes from outside the game (a save slot, a font): only a regular file is read, and
// opening it never waits, so a FIFO or a device put in its place is refused instead of hanging the game.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace km {

enum class FileRead { Read, Absent, Failed };

// Reads at most `limit + 1` bytes into `bytes` (enough to tell a file that is too large). Absent when
// nothing is there; Failed with the reason in `error` otherwise.
FileRead readRegularFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes,
                         std::string& error);

}  // namespace km
