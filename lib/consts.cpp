#include "consts.hpp"
