// The fakes are header-only; this unit keeps the library non-empty and checks the header stands alone.
#include "platform/headless/fakes.hpp"
