#include "shell/main_class.hpp"
