// The external-solver roads run end to end: the real z3 executable, stand-ins for
// Barcelogic and OptiMathSAT (tests/standins), misbehaving child processes and
// write-only mode.

#include "child.hpp"
#include "e2e_util.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace telvo::test;

namespace {

// Read once when the test binary starts; mask_time compares each output line plus a line feed
// against it, so the header line is never masked.
const std::string header = slurp(std::string(TELVO_TESTS_DIR) + "/golden/csv_header.txt");

// bclt.sh given "optimal" and this file answers "\n(optimal 11)\n" followed by the file's text, as
// HeaderAndSolverOutputFlags expects.
const std::string z3_model = standins + "add_z3.model";
// The model handed to oms.sh in the rows that expect the program PUSH1 5 SWAP2 ADD.
const std::string oms_model = standins + "add_oms.model";

// Splits on every separator with no regard for CSV quoting, so n separators give n+1 parts: "a,,b"
// gives a, an empty part and b, and an empty text gives one empty part. The rows here split into 9
// columns only because their quoted fields hold no comma.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The output with the time column of every CSV row replaced by "T".
std::string mask_time(const std::string& out) {
    std::string masked;
    // A trailing line feed in out yields a last empty part, which comes back as a line feed: "r\n"
    // gives "r\n\n" in the loop and "r\n" after the pop_back.
    for (const std::string& line : split(out, '\n')) {
        std::vector<std::string> cols = split(line, ',');
        // Column 6 is the time, which differs from run to run; only nine-column lines are masked.
        if (cols.size() == 9 && line + "\n" != header) cols[6] = "T";
        std::string joined;
        for (std::size_t i = 0; i < cols.size(); ++i) joined += (i ? "," : "") + cols[i];
        masked += joined + "\n";
    }
    // split returns at least one part, so masked is never empty here; this drops the line feed
    // added after the last part.
    masked.pop_back();
    return masked;
}

// Equal texts; a difference is reported by its place, not by the whole of two scripts.
testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
    // On a mismatch, at ends as the length of the common prefix, which is the shorter text's
    // length when one text starts the other.
    if (got == want) return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return testing::AssertionFailure()
           << "got " << got.size() << " bytes, want " << want.size() << ", first difference at byte " << at;
}

// Builds the argument list with -solver and -path first, any extra flags next and the block file
// last, the order every run here uses.
std::vector<std::string> args(const std::string& solver, const std::string& path, const std::string& block,
                              std::vector<std::string> more = {}) {
    std::vector<std::string> a{"-solver", solver, "-path", path};
    a.insert(a.end(), more.begin(), more.end());
    a.push_back(block);
    return a;
}

// Column 6 of the first CSV row, so the output must start with a row, not a header; at() throws if
// fewer than seven fields come back, and stod reads the number at the start of that field.
double time_column(const std::string& out) { return std::stod(split(out, ',').at(6)); }

// Wraps a word in single quotes for /bin/sh, turning each inner quote into '\'' (close, escaped
// quote, reopen): it's becomes 'it'\''s'.
std::string sh_quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The cost found by a run given only the block, read from the "cost" field of its result.json;
// stoll parses the digits that follow the seven characters of "\"cost\":" and stops at the first
// non-digit.
std::int64_t in_process_cost(const std::string& block) {
    scratch s({block});
    const run_result r = s.run({block});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string json = slurp(s.dir() / "result.json");
    const std::size_t at = json.find("\"cost\":");
    EXPECT_NE(at, std::string::npos) << json;
    return std::stoll(json.substr(at + 7));
}

}  // namespace

TEST(ExternalE2e, Z3ExecutableFindsTheInProcessOptimum) {
    for (const std::string block : {"add.json", "swap.json"}) {
        const std::int64_t cost = in_process_cost(block);
        scratch s({block});
        const run_result r = s.run({"-solver", "Z3", "-omit-csv-header", "-print-solver-output", block});
        ASSERT_EQ(r.status, 0) << r.err;
        // With the header omitted the first line is the CSV row; everything after it is the
        // solver's answer printed by -print-solver-output.
        const std::size_t row_end = r.out.find('\n');
        const std::vector<std::string> cols = split(r.out.substr(0, row_end), ',');
        ASSERT_EQ(cols.size(), 9u) << r.out;
        EXPECT_EQ(cols[0], block);
        EXPECT_EQ(cols[1], std::to_string(cost)) << block;
        EXPECT_EQ(cols[2] + "," + cols[3], "true,false") << block;
        // Column 5 is column 4 less the cost found: the saving over the block's original cost.
        EXPECT_EQ(std::stoll(cols[5]), std::stoll(cols[4]) - cost) << block;
        const std::string answer = r.out.substr(row_end + 1);

        // The write-only script, fed to z3 by hand, is what the run sent: same answer.
        ASSERT_EQ(s.run({"-solver", "Z3", "-write-only", block}).status, 0);
        const std::string by_hand =
            telvo::main::exec_slvr(false, "z3 -in", slurp(s.dir() / "encoding_Z3.smt2"));
        // rfind from position 0 only tests whether by_hand starts with this head, so any model may
        // follow it.
        EXPECT_EQ(by_hand.rfind("sat\n(objectives\n (gas " + std::to_string(cost) + ")\n)\n", 0), 0u)
            << by_hand;
        // The run prints one line feed after the solver's answer, hence the added one.
        EXPECT_EQ(answer, by_hand + "\n");
    }
}

TEST(ExternalE2e, RunsWhenStartedWithSigchldIgnored) {
    scratch s({"add.json"});
    // The optimum's cost is fixed; which program of that cost z3 picks is not.
    const std::string found = "add.json,9,true,false,12,3,T,";
    for (const auto& [solver, path] :
         {std::pair{"Z3", std::string("z3")}, std::pair{"BCLT", standin("bclt.sh", "optimal " + z3_model)}}) {
        const run_result got = s.run_ignoring_sigchld(args(solver, path, "add.json", {"-omit-csv-header"}));
        EXPECT_EQ(mask_time(got.out).substr(0, found.size()), found) << solver << ": " << got.out;
        EXPECT_EQ(got.err, "") << solver;
        EXPECT_EQ(got.status, 0) << solver;
    }
}

TEST(ExternalE2e, TimeColumnCountsTheSolversWork) {
    // The time is taken once the solver has ended, so the row shows all of its work,
    // in user and in system time.
    for (const std::string& busy : busy_solvers) {
        scratch s({"add.json"});
        const run_result got = s.run(args("BCLT", busy, "add.json", {"-omit-csv-header"}));
        ASSERT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(mask_time(got.out), "add.json,,false,true,12,0,T,,\n") << busy;
        // The unmasked time must reach busy_seconds.
        EXPECT_GE(time_column(got.out), busy_seconds) << busy << ": " << got.out;
    }
}

// A wrapper that ran and reaped a child of its own and then exec'd the program: the
// row shows the idle solver's time, not the wrapper's child's work, user or system.
TEST(ExternalE2e, TimeColumnLeavesOutAWrappersChildren) {
    for (const std::string& busy : busy_solvers) {
        scratch s({"add.json"});
        // The busy solver runs in a subshell with its own input and output, is waited for, and the
        // program is then exec'd in the same process, so that work is already among the process's
        // reaped children when the program starts.
        const std::string wrapper = "(" + busy + " </dev/null >busy.out); exec \"$@\"";
        // bash sets $0 to "wrapper", so "$@" is the program and its flags; the trailing "#" in the
        // path turns the options the program appends after it into a shell comment, and the solver
        // just drains its input and answers unknown.
        const std::string out = telvo::main::exec_slvr(
            false,
            "cd " + sh_quoted(s.dir().string()) + " && bash -c " + sh_quoted(wrapper) + " wrapper " +
                sh_quoted(TELVO_BIN) + " -solver BCLT -path " +
                sh_quoted("cat >/dev/null; printf unknown #") + " -omit-csv-header add.json",
            "");
        ASSERT_EQ(slurp(s.dir() / "busy.out"), "unknown") << busy;  // the wrapper's child did its work
        EXPECT_EQ(mask_time(out), "add.json,,false,true,12,0,T,,\n") << busy;
        // Below half of busy_seconds: a time taken over all of the process's reaped children would
        // include the wrapper child's busy work and pass that mark.
        EXPECT_LT(time_column(out), busy_seconds / 2) << busy << ": " << out;
    }
}

TEST(ExternalE2e, HeaderAndSolverOutputFlags) {
    scratch s({"add.json"});
    // Cost 9 against the block's original 12 gives the saving 3.
    const std::string row = "add.json,9,true,false,12,3,T,\"PUSH1 5 SWAP2 ADD\",\"60059101\"";
    const std::string bclt = standin("bclt.sh", "optimal " + z3_model);
    const std::string answer = "\n(optimal 11)\n" + slurp(z3_model);
    struct row_t {
        std::vector<std::string> args;
        std::string out;
    };
    // By default the header comes first; -omit-csv-header drops it; -print-solver-output adds the
    // answer and one line feed after the row.
    const row_t rows[] = {
        {args("BCLT", bclt, "add.json"), header + row + "\n"},
        {args("BCLT", bclt, "add.json", {"-omit-csv-header"}), row + "\n"},
        {args("BCLT", bclt, "add.json", {"-print-solver-output"}), header + row + "\n" + answer + "\n"},
        // An answer that ends in a line feed is followed by an empty line; an empty one gives one.
        {args("Z3", "cat >/dev/null #", "add.json", {"-print-solver-output", "-omit-csv-header"}),
         "add.json,,false,false,12,0,T,,\n\n"},
    };
    for (const row_t& r : rows) {
        const run_result got = s.run(r.args);
        // args puts the path at index 3, which tells the failing rows apart.
        EXPECT_EQ(mask_time(got.out), r.out) << r.args[3];
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(got.status, 0);
    }
}

TEST(ExternalE2e, StandInAnswerForms) {
    struct row_t {
        std::string solver, path, row;
    };
    const row_t rows[] = {
        {"BCLT", standin("bclt.sh", "optimal " + z3_model),
         "add.json,9,true,false,12,3,T,\"PUSH1 5 SWAP2 ADD\",\"60059101\""},
        {"BCLT", standin("bclt.sh", "cost " + z3_model),
         "add.json,9,false,false,12,3,T,\"PUSH1 5 SWAP2 ADD\",\"60059101\""},
        {"BCLT", standin("bclt.sh", "unknown -"), "add.json,,false,true,12,0,T,,"},
        {"BCLT", standin("bclt.sh", "other -"), "add.json,,false,false,12,0,T,,"},
        {"OMS", standin("oms.sh", "optimal " + oms_model),
         "add.json,9,true,false,12,3,T,\"PUSH1 5 SWAP2 ADD\",\"60059101\""},
        {"OMS", standin("oms.sh", "partial " + oms_model),
         "add.json,9,false,false,12,3,T,\"PUSH1 5 SWAP2 ADD\",\"60059101\""},
        {"OMS", standin("oms.sh", "unknown -"), "add.json,,false,true,12,0,T,,"},
        {"OMS", standin("oms.sh", "other -"), "add.json,,false,false,12,0,T,,"},
        // Each answer goes to its own solver's grammar alone.
        {"Z3", standin("bclt.sh", "optimal " + z3_model), "add.json,,false,false,12,0,T,,"},
        {"OMS", standin("bclt.sh", "unknown -"), "add.json,,false,false,12,0,T,,"},
    };
    scratch s({"add.json"});
    for (const row_t& r : rows) {
        const run_result got = s.run(args(r.solver, r.path, "add.json", {"-omit-csv-header"}));
        EXPECT_EQ(mask_time(got.out), r.row + "\n") << r.path;
        EXPECT_EQ(got.err, "") << r.path;
        EXPECT_EQ(got.status, 0) << r.path;
    }
}

TEST(ExternalE2e, StandInsBackedByZ3FindTheOptimum) {
    for (const std::string block : {"add.json", "swap.json"}) {
        const std::string cost = std::to_string(in_process_cost(block));
        scratch s({block});
        for (const auto& [solver, path] : {std::pair{"BCLT", standin("bclt.sh", "optimal -")},
                                           std::pair{"OMS", standin("oms.sh", "optimal -")}}) {
            const run_result got = s.run(args(solver, path, block, {"-omit-csv-header"}));
            ASSERT_EQ(got.status, 0) << got.err;
            const std::vector<std::string> cols = split(got.out, ',');
            ASSERT_EQ(cols.size(), 9u) << got.out;
            EXPECT_EQ(cols[1] + "," + cols[2], cost + ",true") << solver << " " << block;
        }
    }
}

// gas_var.json is swap.json with its first variable named gas, the name that the soft
// assertions also carry as their id.
TEST(ExternalE2e, VariableNamedGasGivesABalancedBarcelogicScript) {
    const std::string cost = std::to_string(in_process_cost("swap.json"));
    // Renaming the variable must not move the optimum.
    ASSERT_EQ(std::to_string(in_process_cost("gas_var.json")), cost);
    scratch s({"gas_var.json"});
    ASSERT_EQ(s.run({"-solver", "BCLT", "-write-only", "gas_var.json"}).status, 0);
    const std::string script = slurp(s.dir() / "encoding_BCLT.smt2");
    ASSERT_NE(script.find("(declare-fun gas () Int)"), std::string::npos);
    // Counts parentheses outside |...| symbols; quoted flips on each bar, so parentheses inside a
    // bar-quoted symbol are not counted.
    long depth = 0;
    bool quoted = false;
    for (char c : script) {
        quoted = quoted != (c == '|');
        if (!quoted) depth += (c == '(') - (c == ')');
        // No prefix of the script may close more lists than it opened.
        ASSERT_GE(depth, 0) << script;
    }
    // At the end every list opened is closed.
    EXPECT_EQ(depth, 0) << script;

    // The stand-in hands the script, back in z3's dialect, to z3: it must still read it.
    const run_result got =
        s.run(args("BCLT", standin("bclt.sh", "optimal -"), "gas_var.json", {"-omit-csv-header"}));
    ASSERT_EQ(got.status, 0) << got.err;
    const std::vector<std::string> cols = split(got.out, ',');
    ASSERT_EQ(cols.size(), 9u) << got.out;
    EXPECT_EQ(cols[1] + "," + cols[2], cost + ",true");
}

TEST(ExternalE2e, StandInsRunFromAFolderWithABlankInItsPath) {
    scratch s({"add.json"});
    const fs::path dir = s.dir() / "stand ins";
    fs::create_directory(dir);
    for (const auto& e : fs::directory_iterator(standins)) fs::copy_file(e.path(), dir / e.path().filename());
    // Single quotes keep the blank inside one word of the shell's command line.
    const auto quoted = [&](const std::string& name) { return "'" + (dir / name).string() + "'"; };
    const std::string found = "add.json,9,true,false,12,3,T,\"PUSH1 5 SWAP2 ADD\",\"60059101\"";
    struct row_t {
        // A row given only as a head ends at the time column, since the columns after it depend on
        // z3's pick.
        std::string solver, path, row;  ///< row: the whole CSV row, or its head when z3 picks the program
    };
    const row_t rows[] = {
        {"BCLT", "sh " + quoted("bclt.sh") + " optimal " + quoted("add_z3.model"), found},
        {"BCLT", "sh " + quoted("bclt.sh") + " cost -", "add.json,9,false,false,12,3,T,"},
        {"BCLT", "sh " + quoted("bclt.sh") + " unknown -", "add.json,,false,true,12,0,T,,"},
        {"OMS", "sh " + quoted("oms.sh") + " optimal " + quoted("add_oms.model"), found},
        {"OMS", "sh " + quoted("oms.sh") + " optimal -", "add.json,9,true,false,12,3,T,"},
    };
    for (const row_t& r : rows) {
        fs::remove(s.dir() / "rec.smt2");
        const run_result got =
            s.run(args(r.solver, "STANDIN_LOG=rec " + r.path, "add.json", {"-omit-csv-header"}));
        EXPECT_EQ(mask_time(got.out).substr(0, r.row.size()), r.row) << r.path << ": " << got.out;
        EXPECT_EQ(got.err, "") << r.path;
        EXPECT_EQ(got.status, 0) << r.path;
        // A write-only run with any path writes encoding_<solver>.smt2, the script the full run
        // should have sent.
        ASSERT_EQ(s.run(args(r.solver, "x", "add.json", {"-write-only"})).status, 0);
        EXPECT_TRUE(
            same_bytes(slurp(s.dir() / "rec.smt2"), slurp(s.dir() / ("encoding_" + r.solver + ".smt2"))))
            << r.path;
    }
}

TEST(ExternalE2e, CommandLinesAndScriptsReachTheSolver) {
    scratch s({"add.json"});
    struct row_t {
        std::string solver;
        std::vector<std::string> more;
        std::string added;  ///< what the program puts after the path
    };
    // Barcelogic gets the timeout as -tlimit, 0 by default and passed on unchanged when negative;
    // z3 gets only -in and OMS nothing, whatever the timeout.
    const row_t rows[] = {
        {"BCLT", {"-timeout", "10"}, " -tlimit 10 -success false "},
        {"BCLT", {"-timeout", "-5"}, " -tlimit -5 -success false "},
        {"BCLT", {}, " -tlimit 0 -success false "},
        {"Z3", {"-timeout", "10"}, " -in "},
        {"Z3", {"-timeout", "-5"}, " -in "},
        {"OMS", {"-timeout", "10"}, ""},
        {"OMS", {"-timeout", "-5"}, ""},
    };
    const std::string path = "STANDIN_LOG=rec " + standin("bclt.sh", "other -");
    for (const row_t& r : rows) {
        const std::string where = r.solver + r.added;
        ASSERT_EQ(s.run(args(r.solver, path, "add.json", r.more)).status, 0) << where;
        // rec.cmd holds the shell's argument vector, each argument ended by a NUL: /bin/sh, -c and
        // the path with the added options; the length 11 keeps the two NULs inside the literal.
        EXPECT_EQ(slurp(s.dir() / "rec.cmd"), std::string("/bin/sh\0-c\0", 11) + path + r.added + '\0')
            << where;
        // The write-only script is written with the same timeout, so the limit carried inside a
        // script is compared too.
        std::vector<std::string> write_only = r.more;
        write_only.push_back("-write-only");
        ASSERT_EQ(s.run(args(r.solver, "x", "add.json", write_only)).status, 0) << where;
        EXPECT_TRUE(
            same_bytes(slurp(s.dir() / "rec.smt2"), slurp(s.dir() / ("encoding_" + r.solver + ".smt2"))))
            << where;
    }
    // Without "-path" every solver is started as "z3": this z3 rejects Barcelogic's options.
    const run_result got = s.run({"-solver", "BCLT", "-omit-csv-header", "add.json"});
    // A refused start gives the empty row with both flags false, yet status 0.
    EXPECT_EQ(mask_time(got.out), "add.json,,false,false,12,0,T,,\n");
    EXPECT_EQ(got.status, 0);
}

TEST(ExternalE2e, MisbehavingChildren) {
    struct row_t {
        const char* name;
        std::string solver, path, block, row;
        bool err_empty;
    };
    // The trailing "#" hides the options added after the path; a later line feed ends that
    // comment, which lets the BCLT "fails after answering" row run exit 7.
    const std::string bclt_opt = standin("bclt.sh", "optimal " + z3_model) + " #";
    const std::string oms_opt = standin("oms.sh", "optimal " + oms_model);
    const std::string found = "add.json,9,true,false,12,3,T,\"PUSH1 5 SWAP2 ADD\",\"60059101\"";
    // Every row must end with status 0, and an answer given before the child died or failed is
    // kept; only the wrong path leaves text on the error stream. Printing 5,000,000 bytes before
    // reading fills the child's output pipe while the script still waits to be written, so a run
    // that wrote the whole script before reading any output would stall on it.
    const row_t rows[] = {
        {"wrong path", "Z3", "/nonexistent/solver", "add.json", "add.json,,false,false,12,0,T,,", false},
        // The script of big.json is larger than a pipe holds.
        {"exits without reading", "BCLT", "printf unknown #", "big.json", "big.json,,false,true,30,0,T,,",
         true},
        {"prints megabytes before reading", "BCLT",
         "head -c 5000000 /dev/zero | tr '\\0' ' '; " + standin("bclt.sh", "unknown -"), "big.json",
         "big.json,,false,true,30,0,T,,", true},
        {"killed before answering", "OMS", "kill -9 $$", "add.json", "add.json,,false,false,12,0,T,,", true},
        {"killed after answering", "OMS", oms_opt + "; kill -9 $$", "add.json", found, true},
        {"fails after answering", "OMS", oms_opt + "; exit 3", "add.json", found, true},
        {"fails after answering", "BCLT", bclt_opt + "\nexit 7 #", "add.json", found, true},
        // The whole script still arrives (got.smt2) after the child has closed its output.
        {"answers, closes its output, then reads", "BCLT",
         "printf unknown; exec 1>&-; timeout 20 cat >got.smt2 #", "big.json", "big.json,,false,true,30,0,T,,",
         true},
    };
    scratch s({"add.json", "big.json"});
    for (const row_t& r : rows) {
        const run_result got = s.run(args(r.solver, r.path, r.block, {"-omit-csv-header"}));
        EXPECT_EQ(mask_time(got.out), r.row + "\n") << r.name;
        EXPECT_EQ(got.err.empty(), r.err_empty) << r.name << ": " << got.err;
        EXPECT_EQ(got.status, 0) << r.name;
    }
    ASSERT_EQ(s.run({"-solver", "BCLT", "-write-only", "big.json"}).status, 0);
    // got.smt2 was written by the last row's child after it closed its output; it must match the
    // write-only script byte for byte.
    EXPECT_TRUE(same_bytes(slurp(s.dir() / "got.smt2"), slurp(s.dir() / "encoding_BCLT.smt2")));
}

TEST(ExternalE2e, BrokenAnswerAfterARecognisedHeadEndsTheRun) {
    struct row_t {
        std::string solver, answer, report;
    };
    // Each answer opens with a head its solver's grammar accepts and then breaks; the run then
    // prints nothing on its output, reports the listed text through uncaught and ends with status
    // 1.
    const row_t rows[] = {
        {"Z3", "sat\\n(objectives\\n (gas x", "(Failure \"Failed to parse int.\")"},
        {"Z3", "sat (objectives (gas 9) (model)", "(Failure \"Parse error.\")"},
        {"BCLT", "(optimal 3]", "(Failure \"Parse error.\")"},
        {"BCLT", "(cost 3) (model (define-fun t_0 () Int 7))",
         "(Not_found_s \"List.Assoc.find_exn: not found\")"},
        {"OMS", "(objectives (gas 9), partial search, range: [ 4 , 9 ]) ()", "(Failure \"Parse error.\")"},
    };
    scratch s({"add.json"});
    for (const row_t& r : rows) {
        const run_result got =
            s.run(args(r.solver, "cat >/dev/null; printf '" + r.answer + "' #", "add.json"));
        EXPECT_EQ(got.out, "") << r.answer;
        EXPECT_EQ(got.err, uncaught(r.report)) << r.answer;
        EXPECT_EQ(got.status, 1) << r.answer;
    }
}

TEST(ExternalE2e, ObjectivesFileIsByteForByteTheGoldenOne) {
    // A dearer user instruction (ip_comm), one of the predefined groups (add), two forced ones (ip_forced2).
    for (const std::string stem : {"ip_comm", "add", "ip_forced2"}) {
        scratch s({stem + ".json"});
        // Write-only with Z3 leaves objectives.smt2 next to the block, to be matched against the
        // golden copy of the same stem.
        ASSERT_EQ(s.run({"-solver", "Z3", "-write-only", stem + ".json"}).status, 0) << stem;
        EXPECT_TRUE(same_bytes(slurp(s.dir() / "objectives.smt2"),
                               slurp(fs::path(TELVO_TESTS_DIR) / "golden" / (stem + ".objectives.smt2"))))
            << stem;
    }
}

TEST(ExternalE2e, WriteOnlyLeavesExactlyThreeFilesAndReplacesThem) {
    scratch s({"add.json"});
    // The block and the two files every solver writes; each run adds its own
    // encoding_<solver>.smt2, so five names are expected after the three runs.
    std::set<std::string> want{"add.json", "instruction.map", "objectives.smt2"};
    std::map<std::string, std::string> first;
    for (const std::string solver : {"Z3", "BCLT", "OMS"}) {
        const run_result r = s.run({"-solver", solver, "-write-only", "add.json"});
        EXPECT_EQ(r.out + r.err, "") << solver;
        EXPECT_EQ(r.status, 0) << solver;
        want.insert("encoding_" + solver + ".smt2");
        EXPECT_EQ(s.files(), want) << solver;
    }
    for (const std::string& f : want) first[f] = slurp(s.dir() / f);
    // The map numbers the predefined instructions from 0 and the block's ADD_0 after them.
    EXPECT_EQ(first["instruction.map"],
              "PUSH : 0; POP : 1; NOP : 2; SWAP1 : 3; SWAP2 : 4; DUP1 : 5; DUP2 : 6; ADD_0 : 7; ");

    // Longer earlier files leave no tail; flags of the solver road change nothing.
    for (const std::string& f : want)
        if (f != "add.json")
            std::ofstream(s.dir() / f, std::ios::binary) << first[f] << std::string(100000, 'x');
    // A path that looks like a flag, a negative timeout and the output flags: none of them may
    // make a write-only run print anything or fail.
    for (const std::vector<std::string>& a :
         {std::vector<std::string>{"-solver", "Z3", "-path", "-help", "-write-only", "add.json"},
          std::vector<std::string>{"-solver", "BCLT", "-write-only", "-timeout", "-5", "add.json"},
          std::vector<std::string>{"-solver", "OMS", "-write-only", "-path", "x", "-omit-csv-header",
                                   "-print-solver-output", "add.json"}}) {
        const run_result r = s.run(a);
        // a[1] is the solver name.
        EXPECT_EQ(r.out + r.err, "") << a[1];
        EXPECT_EQ(r.status, 0) << a[1];
    }
    EXPECT_EQ(s.files(), want);
    for (const std::string& f : want) EXPECT_TRUE(same_bytes(slurp(s.dir() / f), first[f])) << f;
}
