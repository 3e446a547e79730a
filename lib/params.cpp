#include "params.hpp"
