#pragma once

namespace telvo::main {

/// Runs the program on the process's argument words; returns the exit status.
int run(int argc, char** argv);

}  // namespace telvo::main
