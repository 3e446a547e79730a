#include "instruction.hpp"
