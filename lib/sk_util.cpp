#include "sk_util.hpp"
