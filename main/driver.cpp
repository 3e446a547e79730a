#include "driver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <z3.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "cmdline.hpp"
#include "enc.hpp"
#include "instruction.hpp"
#include "json.hpp"
#include "params.hpp"
#include "print_trgt.hpp"
#include "z3util.hpp"

extern char** environ;

namespace telvo::main {

namespace {

options the_options;

// Columns: signal, its name in an exit report.
constexpr std::pair<int, const char*> signal_names[] = {
    {SIGABRT, "sigabrt"},     {SIGALRM, "sigalrm"}, {SIGBUS, "sigbus"},   {SIGCHLD, "sigchld"},
    {SIGCONT, "sigcont"},     {SIGFPE, "sigfpe"},   {SIGHUP, "sighup"},   {SIGILL, "sigill"},
    {SIGINT, "sigint"},       {SIGKILL, "sigkill"}, {SIGPIPE, "sigpipe"}, {SIGPROF, "sigprof"},
    {SIGQUIT, "sigquit"},     {SIGSEGV, "sigsegv"}, {SIGSTOP, "sigstop"}, {SIGSYS, "sigsys"},
    {SIGTERM, "sigterm"},     {SIGTRAP, "sigtrap"}, {SIGTSTP, "sigtstp"}, {SIGTTIN, "sigttin"},
    {SIGTTOU, "sigttou"},     {SIGURG, "sigurg"},   {SIGUSR1, "sigusr1"}, {SIGUSR2, "sigusr2"},
    {SIGVTALRM, "sigvtalrm"}, {SIGXCPU, "sigxcpu"}, {SIGXFSZ, "sigxfsz"},
};

std::string signal_name(int sig) {
    for (const auto& [s, name] : signal_names)
        if (s == sig) return name;
    return "sig" + std::to_string(sig);
}

[[noreturn]] void fail_sys(const std::string& what, int err) {
    throw sys_error(what + ": " + std::strerror(err));
}

// Owns a descriptor so that every exit path closes it.
class fd_guard {
public:
    explicit fd_guard(int fd = -1) : fd_(fd) {}
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
    ~fd_guard() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A pipe whose ends lie above the standard descriptors, so the child's dup2
// onto 0 and 1 can never clobber one of them.
void make_pipe(fd_guard& rd, fd_guard& wr) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) fail_sys("pipe", errno);
    for (int& fd : p) {
        if (fd > 2) continue;
        int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        int err = errno;
        ::close(fd);
        if (moved < 0) {
            ::close(p[0] == fd ? p[1] : p[0]);
            fail_sys("pipe", err);
        }
        fd = moved;
    }
    rd.reset(p[0]);
    wr.reset(p[1]);
}

// Blocks SIGPIPE for the exchange, so a child that stops reading early shows up
// as EPIPE instead of killing us; a SIGPIPE raised meanwhile is discarded.
class sigpipe_block {
public:
    sigpipe_block() {
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_only, &old_);
    }
    ~sigpipe_block() {
        if (!sigismember(&old_, SIGPIPE)) {
            sigset_t pipe_only;
            sigemptyset(&pipe_only);
            sigaddset(&pipe_only, SIGPIPE);
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe_only, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    const sigset_t& old_mask() const { return old_; }

private:
    sigset_t old_;
};

pid_t spawn_shell(const std::string& command_line, int child_in, int child_out, const sigset_t& child_mask) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, child_in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, child_out, STDOUT_FILENO);
    // The shell waits for its own children too, so it must not inherit an ignored SIGCHLD.
    sigset_t to_default;
    sigemptyset(&to_default);
    sigaddset(&to_default, SIGPIPE);
    sigaddset(&to_default, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &child_mask);
    posix_spawnattr_setsigdefault(&attr, &to_default);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const char* argv[] = {"/bin/sh", "-c", command_line.c_str(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) fail_sys("/bin/sh", rc);
    return pid;
}

// Writes the input and reads the answer at the same time, so a child that
// answers before it has read everything cannot block us both. Each side runs to
// its own end: a child may close its output and still read the rest of its input.
std::string exchange(fd_guard& to_child, fd_guard& from_child, const std::string& input) {
    if (::fcntl(to_child.get(), F_SETFL, ::fcntl(to_child.get(), F_GETFL) | O_NONBLOCK) != 0)
        fail_sys("pipe", errno);
    std::string answer;
    std::size_t written = 0;
    if (input.empty()) to_child.reset();
    char buf[65536];
    while (from_child.get() >= 0 || to_child.get() >= 0) {
        pollfd fds[2];
        nfds_t n = 0;
        pollfd* rd = from_child.get() >= 0 ? &(fds[n++] = {from_child.get(), POLLIN, 0}) : nullptr;
        pollfd* wr = to_child.get() >= 0 ? &(fds[n++] = {to_child.get(), POLLOUT, 0}) : nullptr;
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            fail_sys("poll", errno);
        }
        if (wr && wr->revents != 0) {
            ssize_t w = ::write(to_child.get(), input.data() + written, input.size() - written);
            if (w > 0) {
                written += static_cast<std::size_t>(w);
                if (written == input.size()) to_child.reset();
            } else if (w < 0 && errno == EPIPE) {
                to_child.reset();  // the child has stopped reading; its answer still counts
            } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
                fail_sys("pipe", errno);
            }
        }
        if (rd && rd->revents != 0) {
            ssize_t r = ::read(from_child.get(), buf, sizeof buf);
            if (r > 0) {
                answer.append(buf, static_cast<std::size_t>(r));
            } else if (r == 0) {
                from_child.reset();
            } else if (errno != EINTR && errno != EAGAIN) {
                fail_sys("pipe", errno);
            }
        }
    }
    return answer;
}

int wait_child(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) fail_sys("waitpid", errno);
    }
    return status;
}

std::string build_info() {
    unsigned major = 0, minor = 0, build = 0, rev = 0;
    Z3_get_version(&major, &minor, &build, &rev);
    return "telvo-backend 0.0, compiler " __VERSION__ ", Z3 " + std::to_string(major) + "." +
           std::to_string(minor) + "." + std::to_string(build);
}

void report_uncaught(const std::string& sexp) {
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
    (void)outpt::csv_header;
}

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
    case outpt::slvr::BCLT: return path + " -tlimit " + std::to_string(timeout) + " -success false ";
    case outpt::slvr::OMS: return path;
    }
    return path;
}

void run_block(const command_values& v, const user_params::user_params& up) {
    const params::t p = params::mk(v.scale_progr_len, v.scale_sk_sz, instruction::predef, up);
    const z3util::term hard = enc::enc_block(v.rm_tgt_instr, v.add_tgt_instr, p);
    const z3util::soft_constraints soft = enc::enc_weight(p);
    const z3util::term objective = z3util::get_objectives(hard, soft);
    const std::string dir = output_dir(v.user_params);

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
    const std::string answer = exec_slvr(true, solver_command(*v.solver, v.path, v.timeout), script);
    const outpt::rslt r = outpt::parse_slvr_outpt(answer, *v.solver, v.user_params, p);
    const double time = children_cpu_time();
    std::cout << outpt::show_csv(r, v.omit_csv_header, time) << '\n' << std::flush;
    if (v.print_solver_output) std::cout << answer << '\n' << std::flush;
}

void body(const command_values& v) {
    set_options(v.write_only, v.solver, v.omit_csv_header);
    json::value j = json::read_file(v.user_params);
    user_params::user_params up = user_params::user_params_of_json_exn(j);
    run_block(v, up);
}

std::string exec_slvr(bool tolerate, const std::string& command_line, const std::string& input) {
    // A job runner may start us with SIGCHLD ignored; the kernel would then reap the
    // child itself and leave nothing to wait for.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    if (::sigaction(SIGCHLD, &dfl, nullptr) != 0) fail_sys("sigaction", errno);
    fd_guard in_rd, in_wr, out_rd, out_wr;
    make_pipe(in_rd, in_wr);
    make_pipe(out_rd, out_wr);
    std::string answer;
    int status = 0;
    {
        sigpipe_block guard;
        pid_t pid = spawn_shell(command_line, in_rd.get(), out_wr.get(), guard.old_mask());
        in_rd.reset();
        out_wr.reset();
        try {
            answer = exchange(in_wr, out_rd, input);
        } catch (...) {
            in_wr.reset();
            out_rd.reset();
            wait_child(pid);
            throw;
        }
        status = wait_child(pid);
    }
    if (tolerate) return answer;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        throw exit_status_error("(Exit_non_zero " + std::to_string(WEXITSTATUS(status)) + ")");
    if (WIFSIGNALED(status)) throw exit_status_error("(Signal " + signal_name(WTERMSIG(status)) + ")");
    return answer;
}

double children_cpu_time() {
    rusage ru{};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6 +
           static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) / 1e6;
}

cmdline::command make_command(command_values& v) {
    using cmdline::arity;
    // Columns: name, argument name, description, kind, how the value is kept.
    return cmdline::command{
        "telvo backend: the backend of the telvo toolchain",
        "0.0",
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
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    cmdline::outcome parsed = cmdline::parse(cmd, words, prog, std::cout, std::cerr);
    if (!parsed.run) return parsed.exit_status;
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
    if (!std::cout.good() || std::fflush(stdout) != 0) {
        report_uncaught(sys_error("standard output: write failed").sexp());
        return 1;
    }
    return 0;
}

}  // namespace telvo::main
