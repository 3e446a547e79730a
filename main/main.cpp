/*
 * Hands the process's arguments to telvo::main::run and exits with its status.
 */
#include "driver.hpp"

int main(int argc, char** argv) { return telvo::main::run(argc, argv); }
