#pragma once

#include "failure.hpp"

#include <sys/time.h>

#include <functional>
#include <string>

namespace telvo::main {

/// A child's failed exit, reported as it stands.
using exit_status_error = verbatim_error;

/// Runs `/bin/sh -c command_line`, feeds it `input`, returns its whole standard
/// output. Without `tolerate`, a failed exit throws exit_status_error
/// "(Exit_non_zero N)" or "(Signal NAME)"; a shell that cannot start throws sys_error.
std::string exec_slvr(bool tolerate, const std::string& command_line, const std::string& input);

/// Counts the CPU time of the children reaped from its making on. Children reaped
/// before, such as those of a wrapper that ran them and then exec'd us, are left out.
class children_cpu_timer {
public:
    children_cpu_timer();
    /// User plus system time, in seconds.
    double seconds() const;

private:
    timeval user_{}, sys_{};
};

namespace detail {

/// Called with the answer read so far after each read from the child.
using read_hook = std::function<void(const std::string&)>;

/// exec_slvr with a hook into its exchange, so that tests can make the exchange fail.
std::string exec_slvr(bool tolerate, const std::string& command_line, const std::string& input,
                      const read_hook& after_read);

}  // namespace detail

}  // namespace telvo::main
