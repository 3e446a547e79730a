#include "driver.hpp"

namespace telvo::main {

int run(int, char**) { return 0; }

}  // namespace telvo::main
