#include "helper.hpp"
