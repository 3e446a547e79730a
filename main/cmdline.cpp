#include "cmdline.hpp"
