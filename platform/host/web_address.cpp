/*
 * Tests an address in order: scheme, forbidden bytes anywhere, then a non-empty authority.
 */
#include "platform/host/web_address.hpp"

#include <cctype>
#include <cstddef>

namespace km {

bool isWebAddress(std::string_view url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            // Only the address is lowered, so prefixes must be lower case.
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    size_t rest = startsWithNoCase("https://") ? 8 : startsWithNoCase("http://") ? 7 : 0;
    if (rest == 0) return false;
    for (unsigned char ch : url) {
        if (ch <= 0x20 || ch == 0x7f) return false;
    }
    // The authority (host and optional user or port) must not be empty.
    size_t end = url.find_first_of("/?#", rest);
    return (end == std::string_view::npos ? url.size() : end) > rest;
}

}  // namespace km
