// The level tables in the game's own shape: arrays indexed from 1 whose element 0 is an empty placeholder,
// rows that name targets as parallel lists. They are JSON values in memory, as they are in the save slot, so
// a level's tables read like the game's and a slot holds exactly what the level holds.
//
// Readers never throw: a cell that is missing or of another kind reads as 0 (or ""), so a malformed row
// misses instead of stopping a handler half way.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace km {

using Table = nlohmann::json;

// The empty first element of every table and list.
inline const Table E = "";

// A list whose element 0 is the empty placeholder: row(16) is ("", 16), row(E, row(1, 0)) is ("", "", ("", 1,
// 0)).
template <class... A>
Table row(A&&... cells) {
    Table t = Table::array();
    t.push_back(E);
    (t.push_back(Table(std::forward<A>(cells))), ...);
    return t;
}

// A list of numbers with the placeholder first.
inline Table rowOf(const std::vector<int>& values) {
    Table t = Table::array();
    t.push_back(E);
    for (int v : values) t.push_back(v);
    return t;
}

// n cells of `value` after the placeholder: zeroed marks, single-piece taken marks (value row(0)).
inline Table repeated(size_t n, const Table& value) {
    Table t = Table::array({E});
    for (size_t i = 0; i < n; ++i) t.push_back(value);
    return t;
}

// An inspection-window release rule: two lists of equal length that start at index 0 (kinds, values).
inline Table rule(const std::vector<int>& kinds, const std::vector<Table>& values) {
    Table k = Table::array(), v = Table::array();
    for (int x : kinds) k.push_back(x);
    for (auto& x : values) v.push_back(x);
    return Table::array({k, v});
}

// Cell readers.
inline const Table& cell(const Table& t, size_t i) {
    static const Table none;
    return t.is_array() && i < t.size() ? t[i] : none;
}
inline int num(const Table& t) {
    return t.is_number() ? t.get<int>() : 0;
}
inline int num(const Table& t, size_t i) {
    return num(cell(t, i));
}
inline std::string str(const Table& t) {
    return t.is_string() ? t.get<std::string>() : std::string();
}
inline std::string str(const Table& t, size_t i) {
    return str(cell(t, i));
}
// Entries after the placeholder (0 for anything that is not a list).
inline size_t entries(const Table& t) {
    return t.is_array() && !t.empty() ? t.size() - 1 : 0;
}

}  // namespace km
