#include "enc.hpp"
