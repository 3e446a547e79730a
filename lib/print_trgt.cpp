#include "print_trgt.hpp"
