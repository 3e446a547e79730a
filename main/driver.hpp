#pragma once

#include "cmdline.hpp"
#include "outpt.hpp"
#include "user_params.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace telvo::main {

/// The command's values as the body receives them; absent flags hold their defaults.
struct command_values {
    bool write_only = false;
    std::optional<outpt::slvr> solver;
    std::string path = "z3";
    std::int64_t timeout = 0;
    bool omit_csv_header = false;
    bool print_solver_output = false;
    std::int64_t scale_progr_len = 100;
    std::int64_t scale_sk_sz = 100;
    bool rm_tgt_instr = false;
    bool add_tgt_instr = false;
    std::string user_params;  ///< USER_PARAMS, exactly as written
};

struct options {
    bool write_only = false;
    std::optional<outpt::slvr> solver;
    bool omit_csv_header = false;
};

/// The command: its flags store their values into `v`, which must outlive it.
cmdline::command make_command(command_values& v);

/// The options of the run; (false, absent, false) until the body sets them.
const options& current_options();
void set_options(bool write_only, std::optional<outpt::slvr> solver, bool omit_csv_header);

/// Once-per-process work before the command line is read; a failure here ends
/// the process with status 2.
void startup();

/// The directory of the block file, where every output file goes: "." for a
/// bare file name, "/" for a file in the root directory.
std::string output_dir(const std::string& path);

/// The shell command line that starts the solver.
std::string solver_command(outpt::slvr s, const std::string& path, std::int64_t timeout);

/// The body after the block description has been read: encoding and one of the roads.
void run_block(const command_values& v, const user_params::user_params& up);

/// The whole command body; failures leave it as telvo::error.
void body(const command_values& v);

/// Runs the program on the process's argument words; returns the exit status.
int run(int argc, char** argv);

}  // namespace telvo::main
