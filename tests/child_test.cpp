// The child process runner: feeding the script, reading the answer, the exit
// report, and what the run leaves behind in our process.

#include "child.hpp"

#include "e2e_util.hpp"
#include "test_util.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

namespace drv = telvo::main;

namespace {

std::size_t open_fds() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>("0123456789abcdef\n\0\377"[i % 19]);
    return s;
}

std::string status_error(const std::string& cmd) {
    return telvo::test::error_text<drv::exit_status_error>([&] { drv::exec_slvr(false, cmd, ""); });
}

}  // namespace

TEST(ExecSlvr, FeedsTheWholeInputAndReadsTheWholeAnswer) {
    const std::size_t before = open_fds();
    const std::string big = pattern(8 << 20);
    EXPECT_EQ(drv::exec_slvr(false, "cat", big), big);
    EXPECT_EQ(drv::exec_slvr(false, "wc -c", big), std::to_string(big.size()) + "\n");
    EXPECT_EQ(drv::exec_slvr(false, "cat", ""), "");
    EXPECT_EQ(open_fds(), before);
}

TEST(ExecSlvr, ChildThatAnswersBeforeReadingDoesNotDeadlock) {
    const std::string input = pattern(3 << 20);
    std::string got = drv::exec_slvr(false, "head -c 6000000 /dev/zero; cat", input);
    ASSERT_EQ(got.size(), 6000000 + input.size());
    EXPECT_EQ(got.substr(6000000), input);
}

TEST(ExecSlvr, ChildThatStopsReadingEarly) {
    const std::size_t before = open_fds();
    sigset_t mask_before;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_before);
    const std::string big = pattern(8 << 20);
    // We survive the closed pipe and still get what the child printed.
    EXPECT_EQ(drv::exec_slvr(false, "true", big), "");
    EXPECT_EQ(drv::exec_slvr(false, "head -c 5; echo", big), "01234\n");
    EXPECT_EQ(drv::exec_slvr(true, "echo early; exit 4", big), "early\n");

    sigset_t mask_after, pending;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_after);
    EXPECT_EQ(sigismember(&mask_after, SIGPIPE), sigismember(&mask_before, SIGPIPE));
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    EXPECT_EQ(open_fds(), before);
}

TEST(ExecSlvr, ChildStartsWithSigpipeUnblocked) {
    std::string status = drv::exec_slvr(false, "grep SigBlk /proc/self/status", "");
    EXPECT_EQ(status, "SigBlk:\t0000000000000000\n");
}

TEST(ExecSlvr, ExitStatus) {
    EXPECT_EQ(drv::exec_slvr(true, "echo out; exit 3", ""), "out\n");
    EXPECT_EQ(drv::exec_slvr(true, "echo out; kill -9 $$", ""), "out\n");
    EXPECT_EQ(drv::exec_slvr(true, "/nonexistent/solver -in ", "(check-sat)\n"), "");
    EXPECT_EQ(status_error("exit 3"), "(Exit_non_zero 3)");
    EXPECT_EQ(status_error("/nonexistent/solver"), "(Exit_non_zero 127)");
    EXPECT_EQ(status_error("kill -9 $$"), "(Signal sigkill)");
    EXPECT_EQ(status_error("kill -TERM $$"), "(Signal sigterm)");
    // Already an s-expression: not quoted again.
    EXPECT_EQ(telvo::test::error_sexp<telvo::error>([] { drv::exec_slvr(false, "exit 1", ""); }),
              "(Exit_non_zero 1)");
}

// The timer counts the children reaped since its making, by their CPU time, user and
// system alike, and not by how long they took.
TEST(ExecSlvr, ChildCpuTimerCountsTheWorkOfChildrenReapedSinceItsMaking) {
    for (const std::string& busy : telvo::test::busy_solvers) {
        const drv::children_cpu_timer all;
        drv::exec_slvr(false, busy, "");
        const drv::children_cpu_timer since;
        drv::exec_slvr(false, "sleep 0.3", "");
        EXPECT_LT(since.seconds(), telvo::test::busy_seconds / 2) << busy;
        EXPECT_GE(all.seconds(), telvo::test::busy_seconds) << busy;
    }
}

// A failed exchange ends the shell at once, even one that ignores the milder signals,
// instead of waiting for it; an ordinary run still waits for the shell to end. The
// shell leaves its mark only if it lives to its end.
TEST(ExecSlvr, FailedExchangeKillsTheShellOrdinaryRunWaitsForIt) {
    struct injected {};
    const telvo::test::scratch s;
    const std::string mark = (s.dir() / "ended").string();
    const std::string stubborn = "trap '' HUP INT PIPE TERM; echo ready; ";
    struct row {
        const char* name;
        std::string cmd;
        bool fail;
    };
    const row rows[] = {
        // The killed shell's sleep lives on; it must not keep our standard error open.
        {"failed read", stubborn + "sleep 30 2>/dev/null; : >" + mark, true},
        {"ordinary run", stubborn + "exec >&-; sleep 0.2; : >" + mark, false},
    };
    const std::size_t before = open_fds();
    for (const row& r : rows) {
        std::filesystem::remove(mark);
        bool thrown = false;
        try {
            drv::detail::exec_slvr(true, r.cmd, "", [&](const std::string&) {
                if (r.fail) throw injected{};
            });
        } catch (const injected&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, r.fail) << r.name;
        EXPECT_EQ(std::filesystem::exists(mark), !r.fail) << r.name;
        EXPECT_EQ(open_fds(), before) << r.name;
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << r.name;
        EXPECT_EQ(errno, ECHILD) << r.name;
    }
}

// Every way a run can end, tolerated or reported, leaves no descriptor open and
// no child unreaped.
TEST(ExecSlvr, EveryEndClosesThePipesAndReapsTheChild) {
    struct row {
        bool tolerate;
        const char* cmd;
        std::size_t input_size;
        bool throws;
    };
    const row rows[] = {
        {false, "cat", 1 << 20, false},
        {false, "true", 8 << 20, false},
        {true, "echo early; exit 4", 8 << 20, false},
        {false, "head -c 5; exit 4", 8 << 20, true},
        {false, "kill -9 $$", 1 << 20, true},
    };
    const std::size_t before = open_fds();
    for (const auto& r : rows) {
        const bool threw = telvo::test::error_text<drv::exit_status_error>([&] {
                               drv::exec_slvr(r.tolerate, r.cmd, pattern(r.input_size));
                           }) != telvo::test::no_exception;
        EXPECT_EQ(threw, r.throws) << r.cmd;
        EXPECT_EQ(open_fds(), before) << r.cmd;
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << r.cmd;
        EXPECT_EQ(errno, ECHILD) << r.cmd;
    }
}

// Started with SIGCHLD ignored, as some job runners do, we still get the exit status.
TEST(ExecSlvr, ExitStatusSurvivesAnIgnoredSigchld) {
    struct sigaction ign {
    }, old{};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ASSERT_EQ(::sigaction(SIGCHLD, &ign, &old), 0);
    EXPECT_EQ(status_error("exit 3"), "(Exit_non_zero 3)");
    EXPECT_EQ(drv::exec_slvr(false, "sh -c 'exit 0' && echo waited", ""), "waited\n");
    ::sigaction(SIGCHLD, &old, nullptr);
}
