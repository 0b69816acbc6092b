// Which addresses a host hands to a browser: the game opens only web pages.
#pragma once

#include <string_view>

namespace km {

// An absolute http or https address with a host and no spaces or control characters.
bool isWebAddress(std::string_view url);

}  // namespace km
