#include "child.hpp"

#include "file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

extern char** environ;

namespace telvo::main {

namespace {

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

const sigset_t& sigpipe_only() {
    static const sigset_t set = [] {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGPIPE);
        return s;
    }();
    return set;
}

// A job runner may start us with SIGCHLD ignored; the kernel would then reap the
// child itself and leave nothing to wait for.
void default_sigchld() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    if (::sigaction(SIGCHLD, &dfl, nullptr) != 0) file::fail("sigaction", errno);
}

// Blocks SIGPIPE for the exchange, so a child that stops reading early shows up
// as EPIPE instead of killing us; a SIGPIPE raised meanwhile is discarded.
class sigpipe_block {
public:
    sigpipe_block() { pthread_sigmask(SIG_BLOCK, &sigpipe_only(), &old_); }
    sigpipe_block(const sigpipe_block&) = delete;
    sigpipe_block& operator=(const sigpipe_block&) = delete;
    sigpipe_block(sigpipe_block&&) = delete;
    sigpipe_block& operator=(sigpipe_block&&) = delete;
    ~sigpipe_block() {
        if (!sigismember(&old_, SIGPIPE)) {
            const timespec zero{0, 0};
            while (sigtimedwait(&sigpipe_only(), nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    const sigset_t& old_mask() const { return old_; }

private:
    sigset_t old_;
};

// A pipe whose ends lie above the standard descriptors, so the child's dup2
// onto 0 and 1 can never clobber one of them.
void make_pipe(file::fd& rd, file::fd& wr) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) file::fail("pipe", errno);
    for (int& fd : p) {
        if (fd > 2) continue;
        int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        int err = errno;
        ::close(fd);
        if (moved < 0) {
            ::close(p[0] == fd ? p[1] : p[0]);
            file::fail("pipe", err);
        }
        fd = moved;
    }
    rd.reset(p[0]);
    wr.reset(p[1]);
}

pid_t spawn_shell(const std::string& command_line, int child_in, int child_out, const sigset_t& child_mask) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, child_in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, child_out, STDOUT_FILENO);
    // The shell waits for its own children too, so it must not inherit an ignored SIGCHLD.
    sigset_t to_default = sigpipe_only();
    sigaddset(&to_default, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &child_mask);
    posix_spawnattr_setsigdefault(&attr, &to_default);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const char* argv[] = {"/bin/sh", "-c", command_line.c_str(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) file::fail("/bin/sh", rc);
    return pid;
}

// The running shell and our ends of its two pipes. Whatever way we leave, both
// ends are closed first, so the child sees end of input and a broken output, and
// then it is reaped: no descriptor and no zombie outlives the run.
class child {
public:
    child(const std::string& command_line, const sigset_t& mask) {
        file::fd child_in, child_out;  // the child's ends: ours close once it holds them
        make_pipe(child_in, to_child_);
        make_pipe(from_child_, child_out);
        pid_ = spawn_shell(command_line, child_in.get(), child_out.get(), mask);
    }
    child(const child&) = delete;
    child& operator=(const child&) = delete;
    ~child() {
        to_child_.reset();
        from_child_.reset();
        if (pid_ < 0) return;
        // Still unwaited means the exchange failed: end the shell rather than wait for
        // however long it would go on.
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

    // Writes the input and reads the answer at the same time, so a child that
    // answers before it has read everything cannot block us both. Each side runs to
    // its own end: a child may close its output and still read the rest of its input.
    std::string exchange(const std::string& input, const detail::read_hook& after_read) {
        if (::fcntl(to_child_.get(), F_SETFL, ::fcntl(to_child_.get(), F_GETFL) | O_NONBLOCK) != 0)
            file::fail("pipe", errno);
        std::string answer;
        std::size_t written = 0;
        if (input.empty()) to_child_.reset();
        char buf[65536];
        while (from_child_.get() >= 0 || to_child_.get() >= 0) {
            pollfd fds[2];
            nfds_t n = 0;
            pollfd* rd = from_child_.get() >= 0 ? &(fds[n++] = {from_child_.get(), POLLIN, 0}) : nullptr;
            pollfd* wr = to_child_.get() >= 0 ? &(fds[n++] = {to_child_.get(), POLLOUT, 0}) : nullptr;
            if (::poll(fds, n, -1) < 0) {
                if (errno == EINTR) continue;
                file::fail("poll", errno);
            }
            if (wr && wr->revents != 0) {
                const ssize_t w =
                    file::write_some(to_child_.get(), input.data() + written, input.size() - written);
                if (w > 0) {
                    written += static_cast<std::size_t>(w);
                    if (written == input.size()) to_child_.reset();
                } else if (w < 0 && errno == EPIPE) {
                    to_child_.reset();  // the child has stopped reading; its answer still counts
                } else if (w < 0 && errno != EAGAIN) {
                    file::fail("pipe", errno);
                }
            }
            if (rd && rd->revents != 0) {
                const ssize_t r = file::read_some(from_child_.get(), buf, sizeof buf);
                if (r > 0) {
                    answer.append(buf, static_cast<std::size_t>(r));
                    if (after_read) after_read(answer);
                } else if (r == 0) {
                    from_child_.reset();
                } else if (errno != EAGAIN) {
                    file::fail("pipe", errno);
                }
            }
        }
        return answer;
    }

    // The child's wait status, once it has ended.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) {
                pid_ = -1;  // nothing left to reap
                file::fail("waitpid", errno);
            }
        }
        pid_ = -1;
        return status;
    }

private:
    file::fd to_child_, from_child_;
    pid_t pid_ = -1;
};

}  // namespace

std::string exec_slvr(bool tolerate, const std::string& command_line, const std::string& input) {
    return detail::exec_slvr(tolerate, command_line, input, nullptr);
}

std::string detail::exec_slvr(bool tolerate, const std::string& command_line, const std::string& input,
                              const read_hook& after_read) {
    default_sigchld();
    std::string answer;
    int status = 0;
    {
        sigpipe_block guard;  // released only after the child below is closed and reaped
        child c(command_line, guard.old_mask());
        answer = c.exchange(input, after_read);
        status = c.wait();
    }
    if (tolerate) return answer;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        throw exit_status_error("(Exit_non_zero " + std::to_string(WEXITSTATUS(status)) + ")");
    if (WIFSIGNALED(status)) throw exit_status_error("(Signal " + signal_name(WTERMSIG(status)) + ")");
    return answer;
}

namespace {

rusage children_usage() {
    rusage ru{};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    return ru;
}

}  // namespace

children_cpu_timer::children_cpu_timer() {
    const rusage ru = children_usage();
    user_ = ru.ru_utime;
    sys_ = ru.ru_stime;
}

double children_cpu_timer::seconds() const {
    const rusage ru = children_usage();
    timeval user{}, sys{};
    timersub(&ru.ru_utime, &user_, &user);
    timersub(&ru.ru_stime, &sys_, &sys);
    return static_cast<double>(user.tv_sec) + static_cast<double>(user.tv_usec) / 1e6 +
           static_cast<double>(sys.tv_sec) + static_cast<double>(sys.tv_usec) / 1e6;
}

}  // namespace telvo::main
