// The words of the scenario language for keys and advertising modes: read by the parser, written by the
// recorder, from one table each.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/services/ads_simulated.hpp"
#include "platform/services/services.hpp"

namespace km::scenario {

template <class T>
using Words = std::pair<std::string_view, T>;

inline constexpr Words<Key> kKeyWords[] = {{"back", Key::Back}, {"menu", Key::Menu}, {"search", Key::Search}};

inline constexpr Words<SimulatedAds::Mode> kAdsModeWords[] = {
    {"fill", SimulatedAds::Mode::Fill},
    {"nofill", SimulatedAds::Mode::NoFill},
    {"unsupported", SimulatedAds::Mode::Unsupported}};

template <class T, std::size_t N>
std::optional<T> valueOfWord(const Words<T> (&words)[N], std::string_view word) {
    for (auto& [w, v] : words)
        if (w == word) return v;
    return std::nullopt;
}

template <class T, std::size_t N>
std::string_view wordOf(const Words<T> (&words)[N], T value) {
    for (auto& [w, v] : words)
        if (v == value) return w;
    return words[0].first;
}

}  // namespace km::scenario
