#include "z3util.hpp"
