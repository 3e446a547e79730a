#pragma once

// Runs the built program in a scratch directory and captures its standard
// output, standard error, exit status and the files it leaves.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace telvo::test {

namespace fs = std::filesystem;

struct run_result {
    std::string out;
    std::string err;
    int status = -1;
};

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline const std::string standins = std::string(TELVO_TESTS_DIR) + "/standins/";

// A stand-in started through "sh", with its arguments.
inline std::string standin(const std::string& script, const std::string& args) {
    return "sh " + standins + script + " " + args;
}

// Solvers that work until their own CPU clock shows busy_ticks (0.3 s), whatever the
// machine's speed, then answer "unknown": one counts in user time, the other reads
// from /dev/zero and is clocked by its system time alone.
inline const long busy_ticks = ::sysconf(_SC_CLK_TCK) * 3 / 10;
inline const double busy_seconds =
    static_cast<double>(busy_ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
inline const std::string busy_solvers[] = {standin("busy.sh", "user " + std::to_string(busy_ticks)),
                                           standin("busy.sh", "sys " + std::to_string(busy_ticks))};

// A scratch directory holding copies of the named block files; the program runs inside it.
class scratch {
public:
    explicit scratch(const std::vector<std::string>& blocks = {}) {
        std::string tmpl = (fs::temp_directory_path() / "telvo-e2e-XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
        for (const auto& b : blocks) fs::copy_file(fs::path(TELVO_TESTS_DIR) / "blocks" / b, dir_ / b);
        out_dir_ = fs::path(tmpl + ".io");
        fs::create_directory(out_dir_);
    }
    ~scratch() {
        fs::remove_all(dir_);
        fs::remove_all(out_dir_);
    }
    const fs::path& dir() const { return dir_; }

    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }

    run_result run(const std::vector<std::string>& args, const std::string& argv0 = TELVO_BIN) const {
        std::vector<std::string> argv{argv0};
        argv.insert(argv.end(), args.begin(), args.end());
        return spawn(TELVO_BIN, argv);
    }

    /// The program started as job runners that ignore SIGCHLD start it: ignored across exec.
    run_result run_ignoring_sigchld(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{"env", "--ignore-signal=CHLD", TELVO_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        return spawn("/usr/bin/env", argv);
    }

    /// As run, but standard output goes to `out_file` (such as /dev/full) and is not captured.
    run_result run_with_stdout(const std::string& out_file, const std::vector<std::string>& args) const {
        std::vector<std::string> argv{TELVO_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        return spawn(TELVO_BIN, argv, out_file);
    }

private:
    run_result spawn(const std::string& program, const std::vector<std::string>& args,
                     const std::string& out_file = {}) const {
        const std::string out_path = (out_dir_ / "out").string(), err_path = (out_dir_ / "err").string();
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        if (out_file.empty())
            posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        else
            posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&fa, dir_.c_str());
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid;
        run_result r;
        const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return r;
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        if (out_file.empty()) r.out = slurp(out_path);
        r.err = slurp(err_path);
        return r;
    }

    fs::path dir_;
    fs::path out_dir_;
};

inline std::string parse_error(const std::string& message_lines) {
    return "Error parsing command line:\n\n" + message_lines +
           "\nFor usage information, run\n\n  telvo-backend -help\n\n";
}

inline std::string uncaught(const std::string& sexp) { return "Uncaught exception:\n  \n  " + sexp + "\n\n"; }

}  // namespace telvo::test
