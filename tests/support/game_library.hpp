// The game's own content, loaded once per test program.
#pragma once

#include <gtest/gtest.h>

#include "platform/content/loader.hpp"

namespace km::test {

inline const Library& gameLibrary() {
    static const LoadResult loaded = loadLibrary(KM_SOURCE_CONTENT_DIR);
    if (!loaded.library) ADD_FAILURE() << loaded.error;
    static const Library empty;
    return loaded.library ? *loaded.library : empty;
}

}  // namespace km::test
