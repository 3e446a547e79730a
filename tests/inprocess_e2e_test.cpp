// Solves small blocks in process through the built program and checks that the
// program in "result.json" is optimal and really turns the source stack into
// the target stack.

#include "e2e_util.hpp"
#include "json.hpp"
#include "user_params.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace telvo;
using namespace telvo::test;

namespace {

using stack = std::vector<std::string>;  // top first; "v:name" or "n:decimal"

std::string word(const user_params::user_word& w) {
    return w.k == user_params::user_word::kind::Val ? "n:" + w.val.get_str() : "v:" + w.name;
}

stack words(const std::vector<user_params::user_word>& ws) {
    stack s;
    for (const auto& w : ws) s.push_back(word(w));
    return s;
}

// The quoted elements of a list rendering, unescaped (the tests' texts need
// only the quote and backslash escapes).
std::vector<std::string> elements(const std::string& rendering) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rendering.size(); ++i) {
        if (rendering[i] != '"') continue;
        std::string e;
        for (++i; rendering[i] != '"'; ++i) e += rendering[i] == '\\' ? rendering[++i] : rendering[i];
        out.push_back(e);
    }
    return out;
}

// Runs the decoded program on the source stack; nullopt when a step cannot run.
std::optional<stack> simulate(const user_params::user_params& up, const std::vector<std::string>& program) {
    stack s = words(up.src_ws);
    for (const std::string& step : program) {
        if (step == "NOP") continue;
        if (step == "POP") {
            if (s.empty()) return std::nullopt;
            s.erase(s.begin());
        } else if (step.starts_with("PUSH")) {
            s.insert(s.begin(), "n:" + step.substr(step.find(' ') + 1));
        } else if (step.starts_with("SWAP")) {
            std::size_t n = std::stoul(step.substr(4));
            if (s.size() <= n) return std::nullopt;
            std::swap(s[0], s[n]);
        } else if (step.starts_with("DUP")) {
            std::size_t n = std::stoul(step.substr(3));
            if (s.size() < n) return std::nullopt;
            s.insert(s.begin(), s[n - 1]);
        } else {
            auto ui = std::find_if(up.user_instrs.begin(), up.user_instrs.end(),
                                   [&](const auto& u) { return u.disasm == step; });
            if (ui == up.user_instrs.end() || s.size() < ui->inpt_sk.size()) return std::nullopt;
            stack top(s.begin(), s.begin() + static_cast<long>(ui->inpt_sk.size()));
            stack want = words(ui->inpt_sk);
            if (ui->commutative) {
                std::sort(top.begin(), top.end());
                std::sort(want.begin(), want.end());
            }
            if (top != want) return std::nullopt;
            s.erase(s.begin(), s.begin() + static_cast<long>(ui->inpt_sk.size()));
            stack outs = words(ui->outpt_sk);
            s.insert(s.begin(), outs.begin(), outs.end());
        }
    }
    return s;
}

}  // namespace

TEST(InProcessE2e, FindsTheOptimumAndAWorkingProgram) {
    struct row {
        std::string block;
        std::vector<std::string> flags;
        std::int64_t cost;
    };
    const row rows[] = {
        {"ip_swap.json", {}, 3},
        {"ip_push.json", {}, 3},
        {"ip_dup.json", {}, 3},
        {"ip_pop.json", {}, 2},
        {"ip_comm.json", {}, 5},     // inputs in either order: no SWAP needed
        {"ip_noncomm.json", {}, 6},  // SWAP1 then SUB
        {"add.json", {}, 9},         // the user ADD must be used
        {"ip_forced.json", {}, 4},   // F must occur: F then POP
        {"ip_forced.json", {"-add-tgt-instr"}, 4},
        {"ip_forced.json", {"-rm-tgt-instr"}, 0},
        {"ip_forced2.json", {}, 8},  // F and G must both occur: F POP G POP
        {"ip_forced2.json", {"-add-tgt-instr"}, 8},
        {"ip_forced2.json", {"-rm-tgt-instr"}, 0},
        {"ip_swap.json", {"-timeout", "1", "-path", "nowhere", "-omit-csv-header"}, 3},
    };
    for (const auto& r : rows) {
        scratch s({r.block});
        std::vector<std::string> args = r.flags;
        args.push_back(r.block);
        run_result got = s.run(args);
        ASSERT_EQ(got.status, 0) << r.block << got.err;
        EXPECT_EQ(got.out, "") << r.block;
        EXPECT_EQ(got.err, "") << r.block;
        EXPECT_EQ(s.files(), (std::set<std::string>{r.block, "model.smt2", "result.json"})) << r.block;

        auto res = json::parse(slurp(s.dir() / "result.json"));
        ASSERT_EQ(res.k, json::value::kind::object);
        ASSERT_EQ(res.obj.size(), 3u);
        EXPECT_EQ(res.obj[2].second.i, r.cost) << r.block;
        auto up = user_params::user_params_of_json_exn(json::parse(slurp(s.dir() / r.block)));
        auto program = elements(res.obj[1].second.s);
        EXPECT_EQ(program.size(), static_cast<std::size_t>(up.init_progr_len)) << r.block;
        auto end = simulate(up, program);
        ASSERT_TRUE(end.has_value()) << r.block << " " << res.obj[1].second.s;
        EXPECT_EQ(*end, words(up.tgt_ws)) << r.block << " " << res.obj[1].second.s;
        EXPECT_EQ(elements(res.obj[0].second.s).size(), program.size());
        EXPECT_FALSE(slurp(s.dir() / "model.smt2").ends_with("\n"));
    }
}

TEST(InProcessE2e, ResultFileIsByteForByteTheGoldenOne) {
    // Blocks with a single optimal program, so the solver's choice is fixed.
    for (const std::string stem : {"ip_swap", "ip_pop", "ip_noncomm"}) {
        scratch s({stem + ".json"});
        ASSERT_EQ(s.run({stem + ".json"}).status, 0) << stem;
        EXPECT_EQ(slurp(s.dir() / "result.json"),
                  slurp(fs::path(TELVO_TESTS_DIR) / "golden" / (stem + ".result.json")))
            << stem;
    }
}

TEST(InProcessE2e, FailuresAndTheFilesTheyLeave) {
    const std::string empty_name = "(Failure \"Not a usable SMT name: \\\"\\\"\")";
    const std::string nul_name = "(Failure \"Not a usable SMT name: \\\"a\\\\000y\\\"\")";
    struct row {
        std::string block;
        std::vector<std::string> flags;
        std::string report;
        std::set<std::string> files;
    };
    const row rows[] = {
        {"ip_unreachable.json", {}, "(Failure \"Not satisfiable or unknown.\")", {}},
        // No step at all: the source must already be the target ...
        {"ip_swap.json", {"-scale-progr-len", "50"}, "(Failure \"Not satisfiable or unknown.\")", {}},
        // ... and when it is, the objective has no value after the model is written.
        {"ip_forced.json",
         {"-scale-progr-len", "50", "-rm-tgt-instr"},
         "(Z3_error \"invalid argument\")",
         {"model.smt2"}},
        {"ip_forced.json", {"-scale-progr-len", "50"}, "(Failure \"Not satisfiable or unknown.\")", {}},
        {"ip_forced.json", {"-scale-progr-len", "-100"}, "(Invalid_argument \"List.init -3\")", {}},
        // Names the SMT library cannot hold are refused before any file is written, on every road.
        {"name_empty.json", {}, empty_name, {}},
        {"name_empty.json", {"-solver", "Z3", "-write-only"}, empty_name, {}},
        {"name_nul.json", {}, nul_name, {}},
        {"name_nul.json", {"-solver", "BCLT", "-path", "cat >solver-ran #"}, nul_name, {}},
        // Scaling refuses sizes beyond the system's integers instead of wrapping them.
        {"wide.json",
         {"-scale-sk-sz", "4611686018427387903"},
         "(Failure \"Scaled stack size out of range.\")",
         {}},
        {"wide.json",
         {"-scale-progr-len", "-4611686018427387904"},
         "(Failure \"Scaled program length out of range.\")",
         {}},
    };
    for (const auto& r : rows) {
        scratch s({r.block});
        std::vector<std::string> args = r.flags;
        args.push_back(r.block);
        run_result got = s.run(args);
        EXPECT_EQ(got.status, 1) << r.block;
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, uncaught(r.report)) << r.block;
        std::set<std::string> files = r.files;
        files.insert(r.block);
        EXPECT_EQ(s.files(), files) << r.block;
    }
}

TEST(InProcessE2e, OutputDirectoryIsTheBlockFilesDirectory) {
    scratch s({"ip_swap.json"});
    fs::create_directories(s.dir() / "d" / "e");
    fs::copy_file(s.dir() / "ip_swap.json", s.dir() / "d" / "e" / "x.json");
    EXPECT_EQ(s.run({"d//e//x.json"}).status, 0);
    EXPECT_TRUE(fs::exists(s.dir() / "d" / "e" / "result.json"));
    EXPECT_EQ(s.files(), (std::set<std::string>{"ip_swap.json", "d"}));

    // A second block of the same directory overwrites the first one's result.
    fs::copy_file(fs::path(TELVO_TESTS_DIR) / "blocks" / "ip_pop.json", s.dir() / "d" / "e" / "y.json");
    EXPECT_EQ(s.run({"./d/e/y.json"}).status, 0);
    EXPECT_NE(slurp(s.dir() / "d" / "e" / "result.json").find("\"cost\":2"), std::string::npos);
}

TEST(InProcessE2e, FileErrorsEndTheRunAndKeepEarlierFiles) {
    struct row {
        std::vector<std::string> args;
        std::string in_the_way;  ///< a directory standing where a file is to be written
        std::string report;
        std::set<std::string> files;  ///< besides the block and the directory in the way
    };
    const row rows[] = {
        {{"ip_swap.json"}, "result.json", "(Sys_error \"./result.json: Is a directory\")", {"model.smt2"}},
        {{"ip_swap.json"}, "model.smt2", "(Sys_error \"./model.smt2: Is a directory\")", {}},
        {{"-solver", "OMS", "-write-only", "ip_swap.json"},
         "instruction.map",
         "(Sys_error \"./instruction.map: Is a directory\")",
         {"encoding_OMS.smt2"}},
        {{"sub"}, "sub", "(Sys_error \"sub: Is a directory\")", {}},
    };
    for (const auto& r : rows) {
        scratch s({"ip_swap.json"});
        fs::create_directory(s.dir() / r.in_the_way);
        run_result got = s.run(r.args);
        EXPECT_EQ(got.status, 1) << r.in_the_way;
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, uncaught(r.report)) << r.in_the_way;
        std::set<std::string> files = r.files;
        files.insert({"ip_swap.json", r.in_the_way});
        EXPECT_EQ(s.files(), files) << r.in_the_way;
    }
}
