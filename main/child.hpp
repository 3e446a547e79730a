#pragma once

#include "failure.hpp"

#include <string>

namespace telvo::main {

/// A child's failed exit, reported as it stands.
using exit_status_error = verbatim_error;

/// Runs `/bin/sh -c command_line`, feeds it `input`, returns its whole standard
/// output. Without `tolerate`, a failed exit throws exit_status_error
/// "(Exit_non_zero N)" or "(Signal NAME)"; a shell that cannot start throws sys_error.
std::string exec_slvr(bool tolerate, const std::string& command_line, const std::string& input);

/// User plus system CPU time, in seconds, of the children that have ended and been waited for.
double children_cpu_time();

}  // namespace telvo::main
