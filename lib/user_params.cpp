#include "user_params.hpp"
