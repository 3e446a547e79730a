// Runs the built program and checks its standard output, standard error,
// exit status and the files it leaves.

#include "e2e_util.hpp"

#include <gtest/gtest.h>

using namespace telvo::test;

namespace {

// Read once when the test program loads. The help rows and the program-name test compare against
// it byte for byte.
const std::string help = slurp(fs::path(TELVO_TESTS_DIR) / "golden" / "help.txt");

}  // namespace

TEST(CliE2e, ParseErrorReportIsExact) {
    scratch s({"add.json"});
    // Lower-case "z3" is rejected here, while "Z3" is accepted in other rows, so solver names are
    // matched with case.
    run_result r = s.run({"-solver", "z3", "add.json"});
    EXPECT_EQ(r.err,
              "Error parsing command line:\n"
              "\n"
              "  failed to parse -solver value \"z3\".\n"
              "  (Failure \"Unknown solver.\")\n"
              "\n"
              "For usage information, run\n"
              "\n"
              "  telvo-backend -help\n"
              "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
}

// Each row runs the program in one shared scratch directory that holds only add.json. Flags are
// handled in the order given: -help or -version ends the parse as soon as it is met, so words
// after it are never checked, while a bad flag or value before it is reported first.
TEST(CliE2e, CommandLine) {
    struct row {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    // Shared tail of every rejected number, whether it is too large, carries a unit, is empty or
    // has a decimal point. Accepted rows show hex and underscores getting through.
    const std::string int_fail = "(Failure int_of_string)\n";
    // The system error keeps the relative file name exactly as it was given.
    const std::string no_file = "(Sys_error \"missing.json: No such file or directory\")";
    // Prefixes resolve to the full flag name when unique, and reports always use the full name.
    // "--solver" is unknown, since a double dash is not stripped. -anon takes the next word even
    // when it looks like a flag, and "-" is just a file name. Control characters in values come
    // back escaped, not raw.
    const row rows[] = {
        {{"-help"}, help, "", 0},
        {{"-h"}, help, "", 0},
        {{"-?"}, help, "", 0},
        {{"add.json", "-timeout", "3", "-help"}, help, "", 0},
        {{"-version"}, "0.0\n", "", 0},
        {{"-v"}, "0.0\n", "", 0},
        {{"add.json", "-version", "-bogus"}, "0.0\n", "", 0},
        {{"-timeout", "x", "-help"},
         "",
         parse_error("  failed to parse -timeout value \"x\".\n  " + int_fail),
         1},
        {{"-bogus", "-help"}, "", parse_error("  unknown flag -bogus\n"), 1},
        {{"a.json", "b.json", "-help"}, "", parse_error("  too many anonymous arguments\n"), 1},
        {{"-s", "OMS", "add.json"},
         "",
         parse_error("  flag -s is an ambiguous prefix: -scale-progr-len, -scale-sk-sz, -solver\n"),
         1},
        {{"-p", "add.json"},
         "",
         parse_error("  flag -p is an ambiguous prefix: -path, -print-solver-output\n"),
         1},
        {{"-timeout", "18446744073709551621", "add.json"},
         "",
         parse_error("  failed to parse -timeout value \"18446744073709551621\".\n  " + int_fail),
         1},
        {{"-timeout", "0x10000000000000005", "add.json"},
         "",
         parse_error("  failed to parse -timeout value \"0x10000000000000005\".\n  " + int_fail),
         1},
        {{"-timeout", "5s", "add.json"},
         "",
         parse_error("  failed to parse -timeout value \"5s\".\n  " + int_fail),
         1},
        {{"-timeout", "", "add.json"},
         "",
         parse_error("  failed to parse -timeout value \"\".\n  " + int_fail),
         1},
        {{"-t", "1.5", "add.json"},
         "",
         parse_error("  failed to parse -timeout value \"1.5\".\n  " + int_fail),
         1},
        {{"-scale-sk-sz", "a\tb", "add.json"},
         "",
         parse_error("  failed to parse -scale-sk-sz value \"a\\tb\".\n  " + int_fail),
         1},
        {{"-scale-sk-sz", "\r\b\f", "add.json"},
         "",
         parse_error("  failed to parse -scale-sk-sz value \"\\r\\b\\012\".\n  " + int_fail),
         1},
        {{"add.json", "-timeout"}, "", parse_error("  missing argument for flag -timeout\n"), 1},
        {{"add.json", "-t"}, "", parse_error("  missing argument for flag -timeout\n"), 1},
        {{"-anon"}, "", parse_error("  missing argument for flag -anon\n"), 1},
        {{"-write-only", "-w", "add.json"}, "", parse_error("  flag -write-only passed more than once\n"), 1},
        {{"-timeout", "1", "-timeout", "1", "add.json"},
         "",
         parse_error("  flag -timeout passed more than once\n"),
         1},
        {{"-solver", "Z3", "-so", "OMS", "add.json"},
         "",
         parse_error("  flag -solver passed more than once\n"),
         1},
        {{"-path", "z3", "-path", "z3", "add.json"},
         "",
         parse_error("  flag -path passed more than once\n"),
         1},
        {{"-scale-progr-len", "100", "-scale-progr-len", "x", "add.json"},
         "",
         parse_error("  flag -scale-progr-len passed more than once\n"),
         1},
        {{"-scale-sk-sz", "100", "add.json", "-scale-sk-sz"},
         "",
         parse_error("  flag -scale-sk-sz passed more than once\n"),
         1},
        {{}, "", parse_error("  missing anonymous argument: USER_PARAMS\n"), 1},
        {{"-timeout", "1"}, "", parse_error("  missing anonymous argument: USER_PARAMS\n"), 1},
        {{"add.json", "add.json"}, "", parse_error("  too many anonymous arguments\n"), 1},
        {{"-x.json"}, "", parse_error("  unknown flag -x.json\n"), 1},
        {{"--solver", "Z3", "add.json"}, "", parse_error("  unknown flag --solver\n"), 1},
        // Accepted words: the run goes on to the file, which is missing here.
        {{"-so", "OMS", "missing.json"}, "", uncaught(no_file), 1},
        {{"-solver", "BCLT", "-timeout", "0x10", "missing.json"}, "", uncaught(no_file), 1},
        {{"-timeout", "1_5", "-scale-sk-sz", "0", "-scale-progr-len", "-5", "missing.json"},
         "",
         uncaught(no_file),
         1},
        {{"-anon", "-x.json"}, "", uncaught("(Sys_error \"-x.json: No such file or directory\")"), 1},
        {{"-"}, "", uncaught("(Sys_error \"-: No such file or directory\")"), 1},
    };
    // The file check after each run shows that no row creates or removes a file in the working
    // directory.
    scratch s({"add.json"});
    for (const auto& r : rows) {
        std::string name;
        // Brackets keep empty words and words with blanks or control characters visible in a
        // failure message.
        for (const auto& a : r.args) name += "[" + a + "] ";
        run_result got = s.run(r.args);
        EXPECT_EQ(got.out, r.out) << name;
        EXPECT_EQ(got.err, r.err) << name;
        EXPECT_EQ(got.status, r.status) << name;
        EXPECT_EQ(s.files(), std::set<std::string>{"add.json"}) << name;
    }
}

TEST(CliE2e, FailedWriteOfStandardOutputIsAFailedRun) {
    // Systems without /dev/full skip the test rather than fail it.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // A solver that answers nothing still gets the default record printed, which cannot be written.
    scratch s({"add.json"});
    // Standard output goes to a device that fails each write, and it is not captured. So the final
    // print of the record fails, and that failure must end the run with status 1.
    run_result r = s.run_with_stdout("/dev/full", {"-solver", "Z3", "-path", "/bin/false", "add.json"});
    EXPECT_EQ(r.err, uncaught("(Sys_error \"standard output: write failed\")"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(s.files(), std::set<std::string>{"add.json"});
}

TEST(CliE2e, HelpAndErrorsUseTheProgramFileName) {
    scratch s;
    // Only the last part of the path given as argv[0] should show up in the output.
    run_result h = s.run({"-help"}, "/some/where/other-name");
    // Compares offsets, not whole texts: nothing before the usage line holds the name, so the
    // offsets match even though the names differ in length.
    EXPECT_EQ(h.out.find("\n  other-name USER_PARAMS\n"), help.find("\n  telvo-backend USER_PARAMS\n"));
    // No arguments gives the missing-argument report, whose closing lines name the program.
    run_result e = s.run({}, "/some/where/other-name");
    EXPECT_NE(e.err.find("\n  other-name -help\n\n"), std::string::npos) << e.err;
}

TEST(CliE2e, BuildInfoIsOneLine) {
    scratch s;
    run_result r = s.run({"-build-info"});
    EXPECT_EQ(r.status, 0);
    // Checked first, so size() - 1 below cannot wrap on empty output.
    ASSERT_FALSE(r.out.empty());
    // The only newline is the last character, so the info is exactly one terminated line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    EXPECT_EQ(r.err, "");
}

TEST(CliE2e, RejectedFilesEndTheRunWithTheReport) {
    struct row {
        std::string block;
        std::string err;  // exact report; empty: a JSON reader error, checked by its frame
    };
    const row rows[] = {
        {"extra_key.json", uncaught("(Failure User_params.user_params)")},
        {"bad_word.json",
         uncaught("(Failure \"Cannot parse word. Either variable (string) or value (int) required.\")")},
        {"empty.json", ""},
        {"truncated.json", ""},
        {"trailing.json", ""},
    };
    for (const auto& r : rows) {
        // Each row gets its own directory holding just its block file.
        scratch s({r.block});
        run_result got = s.run({r.block});
        EXPECT_EQ(got.status, 1) << r.block;
        EXPECT_EQ(got.out, "") << r.block;
        if (!r.err.empty()) {
            EXPECT_EQ(got.err, r.err) << r.block;
        } else {
            // Reader errors carry positions that are not pinned down here, so only the
            // uncaught-exception frame around Json_error is checked.
            const std::string head = "Uncaught exception:\n  \n  (Json_error ";
            EXPECT_EQ(got.err.substr(0, head.size()), head) << r.block << ": " << got.err;
            EXPECT_TRUE(got.err.ends_with(")\n\n")) << r.block << ": " << got.err;
        }
        // The block file stays the only file, so a rejected block leaves no output beside it.
        EXPECT_EQ(s.files(), std::set<std::string>{r.block}) << r.block;
    }
}

TEST(CliE2e, MissingFileInAnotherDirectory) {
    scratch s;
    fs::create_directory(s.dir() / "d");
    run_result r = s.run({"d/none.json"});
    EXPECT_EQ(r.err, uncaught("(Sys_error \"d/none.json: No such file or directory\")"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    // The subdirectory stays empty, so a failed read creates nothing next to the missing input.
    EXPECT_TRUE(fs::is_empty(s.dir() / "d"));
}

TEST(CliE2e, DeepNulAndHugeNumberBlocksEndTheRunWithTheReport) {
    using namespace std::string_literals;
    const std::string good = slurp(fs::path(TELVO_TESTS_DIR) / "blocks" / "add.json");
    // Replaces the first match in the known-good block. If the fragment is missing, find gives
    // npos and replace throws out_of_range, so a changed block fails the test rather than going
    // unnoticed.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // A million opening brackets followed by as many closing ones. The rows expect the reader to
    // accept this depth and the field decoders to reject the value by name.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    struct row {
        std::string text;
        std::string err;
    };
    // -1e400 is rejected by the decoder of its own field. The NUL row expects the reader to stop
    // after the good text and print the byte as <U+0000>. "[1e400e5]" fails in the reader itself.
    const row rows[] = {
        {with("\"max_progr_len\": 3", "\"max_progr_len\": " + deep),
         uncaught("(Failure User_params.user_params.n)")},
        {with("\"src_ws\": [\"s(0)\", \"s(1)\"]", "\"src_ws\": [\"s(0)\", " + deep + "]"),
         uncaught("(Failure \"Cannot parse word. Either variable (string) or value (int) required.\")")},
        {with("\"max_sk_sz\": 3", "\"max_sk_sz\": -1e400"), uncaught("(Failure User_params.user_params.k)")},
        {good + "\0 x"s,
         uncaught(
             "(Json_error \"[json.exception.parse_error.101] parse error at line 14, column 1: syntax error "
             "while parsing value - invalid literal; last read: '3}<U+000A>  ]<U+000A>}<U+000A><U+0000>'; "
             "expected end of input\")")},
        {"[1e400e5]",
         uncaught("(Json_error \"[json.exception.parse_error.101] parse error at line 1, column 7: "
                  "syntax error while parsing array - invalid literal; last read: '1e400e'; "
                  "expected ']'\")")},
    };
    for (const auto& r : rows) {
        scratch s;
        // Binary mode and string output write the NUL and the rest of the text unchanged.
        std::ofstream(s.dir() / "block.json", std::ios::binary) << r.text;
        run_result got = s.run({"block.json"});
        EXPECT_EQ(got.err, r.err);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(s.files(), std::set<std::string>{"block.json"});
    }
}
