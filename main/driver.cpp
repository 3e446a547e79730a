/*
 * Runs the program end to end. run does process-wide startup, builds the flag table over a
 * command_values, parses the words, then calls body, which reads the USER_PARAMS JSON and passes
 * it to run_block. run_block encodes the block as hard and soft Z3 constraints and takes one of
 * three roads: solve in-process and write the model and result.json; write the script and mapping
 * files; or run an external solver and print a CSV line. Every output file goes next to
 * USER_PARAMS, as output_dir computes. Exit status is 2 for a startup failure, 1 for a parse error
 * or failed run, and 0 otherwise, help included.
 */
#include "driver.hpp"

#include "child.hpp"
#include "cmdline.hpp"
#include "enc.hpp"
#include "failure.hpp"
#include "instruction.hpp"
#include "json.hpp"
#include "params.hpp"
#include "print_trgt.hpp"
#include "quoting.hpp"
#include "z3util.hpp"

#include <z3.h>

#include <cstdio>
#include <iostream>
#include <new>

namespace telvo::main {

namespace {

// Written by body through set_options and read through current_options; it holds the defaults
// until body runs.
options the_options;

std::string build_info() {
    unsigned major = 0, minor = 0, build = 0, rev = 0;
    // The Z3 version comes from the linked library at run time; the revision is not shown.
    Z3_get_version(&major, &minor, &build, &rev);
    return "telvo-backend " TELVO_VERSION ", compiler " __VERSION__ ", Z3 " + std::to_string(major) + "." +
           std::to_string(minor) + "." + std::to_string(build);
}

void report_uncaught(const std::string& sexp) {
    // Both the C++ stream and C stdio are flushed first, so output already written comes out
    // before the error text.
    std::cout.flush();
    std::fflush(stdout);
    std::cerr << "Uncaught exception:\n  \n  " << sexp << "\n\n" << std::flush;
}

}  // namespace

const options& current_options() { return the_options; }

void set_options(bool write_only, std::optional<outpt::slvr> solver, bool omit_csv_header) {
    the_options = options{write_only, solver, omit_csv_header};
}

void startup() {
    // The process-wide contexts are made here, before the command line is read.
    z3util::init();
    instruction::push();
}

// Trailing slashes are stripped first, then everything from the last slash on, then the slashes
// before it. Examples: "" gives ".", "///" gives "/", "a.json" gives ".", "/x.json" gives "/", and
// "d//f.json/" gives "d".
std::string output_dir(const std::string& path) {
    if (path.empty()) return ".";
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return "/";
    const std::string q = path.substr(0, end + 1);
    const std::size_t slash = q.rfind('/');
    if (slash == std::string::npos) return ".";
    const std::size_t dir_end = q.find_last_not_of('/', slash);
    return dir_end == std::string::npos ? "/" : q.substr(0, dir_end + 1);
}

std::string solver_command(outpt::slvr s, const std::string& path, std::int64_t timeout) {
    switch (s) {
    case outpt::slvr::Z3: return path + " -in ";
    // Only BCLT gets the timeout on its command line; Z3 reads the script from standard input
    // through -in.
    case outpt::slvr::BCLT: return path + " -tlimit " + std::to_string(timeout) + " -success false ";
    case outpt::slvr::OMS: return path;
    }
    // Reached only for a value outside the enumeration.
    return path;
}

void run_block(const command_values& v, const user_params::user_params& up) {
    const params::t p = params::mk(v.scale_progr_len, v.scale_sk_sz, instruction::predef, up);
    const z3util::term hard = enc::enc_block(v.rm_tgt_instr, v.add_tgt_instr, p);
    const z3util::soft_constraints soft = enc::enc_weight(p);
    const z3util::term objective = z3util::get_objectives(hard, soft);
    const std::string dir = output_dir(v.user_params);

    // Without -solver the model comes from Z3 in this process; the solver text is never built.
    if (!v.solver) {
        const z3util::model m = z3util::solve_max_model_exn(hard, soft);
        outpt::write_model(dir + "/model", m);
        const print_trgt::trgt_prgrm tp = print_trgt::show_trgt_prgrm(m, objective, p);
        outpt::write_file(dir + "/result.json", json::to_string(print_trgt::trgt_prgrm_to_json(tp)));
        return;
    }

    const std::string script = outpt::show_smt(*v.solver, hard, soft, v.timeout);
    if (v.write_only) {
        outpt::write_all(dir, *v.solver, script, objective, p);
        return;
    }
    // Made just before the solver starts, so children reaped before it are not counted.
    const children_cpu_timer solver_time;
    // Tolerant, so a solver that exits non-zero still has its answer parsed instead of ending the
    // run.
    const std::string answer = exec_slvr(true, solver_command(*v.solver, v.path, v.timeout), script);
    const outpt::rslt r = outpt::parse_slvr_outpt(answer, *v.solver, v.user_params, p);
    const double time = solver_time.seconds();
    std::cout << outpt::show_csv(r, v.omit_csv_header, time) << '\n' << std::flush;
    if (v.print_solver_output) std::cout << answer << '\n' << std::flush;
}

void body(const command_values& v) {
    // Set first, so everything body calls sees this run's options.
    set_options(v.write_only, v.solver, v.omit_csv_header);
    json::value j = json::read_file(v.user_params);
    user_params::user_params up = user_params::user_params_of_json_exn(j);
    run_block(v, up);
}

// The takes capture v by reference; run declares v before the command, so v lives as long as the
// command.
cmdline::command make_command(command_values& v) {
    using cmdline::arity;
    // Columns: name, argument name, description, kind, how the value is kept.
    return cmdline::command{
        "telvo backend: the backend of the telvo toolchain",
        TELVO_VERSION,
        build_info(),
        "USER_PARAMS",
        {
            {"write-only", "",
             "print smt constraint in SMT-LIB format, a mapping to instructions, and objectives", arity::none,
             [&](const std::string&) { v.write_only = true; }},
            {"solver", "S", "choose solver: Z3 | BCLT | OMS", arity::one,
             [&](const std::string& a) { v.solver = outpt::slvr_of_string(a); }},
            {"path", "P", "give path to binary of corresponding solver", arity::one,
             [&](const std::string& a) { v.path = a; }},
            {"timeout", "TO", "set timeout in seconds", arity::one,
             [&](const std::string& a) { v.timeout = cmdline::int_of_string(a); }},
            {"omit-csv-header", "", "omit writing the csv header of the output", arity::none,
             [&](const std::string&) { v.omit_csv_header = true; }},
            {"print-solver-output", "", "print the output of the solver", arity::none,
             [&](const std::string&) { v.print_solver_output = true; }},
            {"scale-progr-len", "give",
             "scale of program length in percent, e.g., 50 for half, 200 for double", arity::one,
             [&](const std::string& a) { v.scale_progr_len = cmdline::int_of_string(a); }},
            {"scale-sk-sz", "give", "scale of stack size in percent, e.g., 200 for double", arity::one,
             [&](const std::string& a) { v.scale_sk_sz = cmdline::int_of_string(a); }},
            {"rm-tgt-instr", "", "remove constraint to force instruction in target program", arity::none,
             [&](const std::string&) { v.rm_tgt_instr = true; }},
            {"add-tgt-instr", "", "add constraint to force at instruction at most once in target program",
             arity::none, [&](const std::string&) { v.add_tgt_instr = true; }},
        },
    };
}

int run(int argc, char** argv) {
    try {
        startup();
    } catch (const telvo::error& e) {
        std::cerr << "Fatal error: exception " << e.text() << "\n" << std::flush;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "Fatal error: exception " << e.what() << "\n" << std::flush;
        return 2;
    }

    command_values v;
    const cmdline::command cmd = make_command(v);
    const std::string prog = cmdline::program_name(argc > 0 ? argv[0] : nullptr);
    // argv[0] is skipped when present; with argc zero the word list is empty.
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    cmdline::outcome parsed = cmdline::parse(cmd, words, prog, std::cout, std::cerr);
    // Status 0 after help, version or build-info, 1 after a parse error.
    if (!parsed.run) return parsed.exit_status;
    // Filled in after parsing because the anonymous argument has no take of its own.
    v.user_params = parsed.anon;

    // The one place where a failure of the run is reported.
    try {
        body(v);
    } catch (const telvo::error& e) {
        report_uncaught(e.sexp());
        return 1;
    } catch (const std::bad_alloc&) {
        report_uncaught("Out_of_memory");
        return 1;
    } catch (const std::exception& e) {
        report_uncaught("(Failure " + sexp_atom(e.what()) + ")");
        return 1;
    }
    // Text that never reached standard output is a failed run, not a success.
    std::cout.flush();
    // A write to standard output that failed, such as on a full disk or a closed pipe, turns an
    // otherwise successful run into status 1.
    if (!std::cout.good() || std::fflush(stdout) != 0) {
        report_uncaught(sys_error("standard output: write failed").sexp());
        return 1;
    }
    return 0;
}

}  // namespace telvo::main
