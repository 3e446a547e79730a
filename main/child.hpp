#pragma once

#include <string>

#include "failure.hpp"

namespace telvo::main {

/// A child's exit status as an s-expression; reported as it stands.
class exit_status_error : public message_error {
public:
    using message_error::message_error;
    std::string sexp() const override { return what(); }
};

/// Runs `/bin/sh -c command_line`, feeds it `input`, returns its whole standard
/// output. Without `tolerate`, a failed exit throws exit_status_error
/// "(Exit_non_zero N)" or "(Signal NAME)"; a shell that cannot start throws sys_error.
std::string exec_slvr(bool tolerate, const std::string& command_line, const std::string& input);

/// User plus system CPU time, in seconds, of the children that have ended and been waited for.
double children_cpu_time();

}  // namespace telvo::main
