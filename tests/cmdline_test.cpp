#include "cmdline.hpp"

#include "failure.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace cl = telvo::cmdline;

namespace {

// Parses the words and checks the outcome: accepted when the message is empty,
// else that error report and status 1; nothing on standard output either way.
cl::outcome parse_checked(const cl::command& cmd, const std::vector<std::string>& words,
                          const std::string& message) {
    std::string where;
    for (const auto& w : words) where += "[" + w + "] ";
    std::ostringstream out, err;
    cl::outcome o = cl::parse(cmd, words, "p", out, err);
    EXPECT_EQ(o.run, message.empty()) << where;
    EXPECT_EQ(o.exit_status, message.empty() ? 0 : 1) << where;
    EXPECT_EQ(err.str(), message.empty() ? "" : cl::error_report(message, "p")) << where;
    EXPECT_EQ(out.str(), "") << where;
    return o;
}

}  // namespace

TEST(Cmdline, ProgramName) {
    EXPECT_EQ(cl::program_name("/usr/local/bin/telvo-backend"), "telvo-backend");
    EXPECT_EQ(cl::program_name("./x"), "x");
    EXPECT_EQ(cl::program_name("x"), "x");
}

// A command unlike the program's: a flag name that is a prefix of another, and
// a description too long for one line.
TEST(Cmdline, ExactNameWinsAndHelpFillsLines) {
    std::string got;
    cl::command cmd{
        "sum",
        "1",
        "b",
        "FILE",
        {
            {"ab", "", "short", cl::arity::none, [&](const std::string&) { got += "ab;"; }},
            {"abc", "N", "word " + std::string(60, 'x') + " and more words to fill the line after it",
             cl::arity::one, [&](const std::string& a) { got += "abc=" + a + ";"; }},
            // Two words that end exactly at column 80: they share the line.
            {"edge", "", std::string(31, 'y') + " " + std::string(31, 'z'), cl::arity::none,
             [](const std::string&) {}},
        }};
    std::ostringstream out, err;
    cl::outcome o = cl::parse(cmd, {"-ab", "-abc", "-ab", "f"}, "p", out, err);
    EXPECT_TRUE(o.run) << err.str();
    EXPECT_EQ(got, "ab;abc=-ab;");

    o = cl::parse(cmd, {"-a", "f"}, "p", out, err);
    EXPECT_FALSE(o.run);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_NE(err.str().find("  flag -a is an ambiguous prefix: -ab, -abc\n"), std::string::npos)
        << err.str();

    const std::string pad(17, ' ');  // the width of "[-build-info]", plus four
    EXPECT_EQ(cl::help_screen(cmd, "p"),
              "sum\n\n  p FILE\n\n=== flags ===\n\n"
              "  [-ab]          short\n"
              "  [-abc N]       word\n" +
                  pad + std::string(60, 'x') + "\n" + pad + "and more words to fill the line after it\n" +
                  "  [-edge]        " + std::string(31, 'y') + " " + std::string(31, 'z') + "\n" +
                  "  [-build-info]  print info about this build and exit\n"
                  "  [-version]     print the version of this build and exit\n"
                  "  [-help]        print this help text and exit\n" +
                  pad + "(alias: -?)\n\n");
}

TEST(Cmdline, FlagGivenTwice) {
    cl::command cmd{
        "sum",
        "1",
        "b",
        "FILE",
        {
            {"on", "", "switch", cl::arity::none, [](const std::string&) {}},
            {"num", "N", "number", cl::arity::one, [](const std::string& a) { cl::int_of_string(a); }},
            {"name", "S", "text", cl::arity::one, [](const std::string&) {}},
        }};
    struct row {
        std::vector<std::string> words;
        std::string message;  // empty: accepted
    };
    const row rows[] = {
        {{"-name", "a", "-name", "b", "f"}, "flag -name passed more than once"},
        {{"-name", "a", "-na", "a", "f"}, "flag -name passed more than once"},  // a prefix is the same flag
        {{"-num", "1", "-num", "1", "f"}, "flag -num passed more than once"},
        // The repetition is reported before the second argument is looked at.
        {{"-num", "1", "-num", "x", "f"}, "flag -num passed more than once"},
        {{"f", "-num", "1", "-num"}, "flag -num passed more than once"},
        {{"-num", "x", "-num", "1", "f"}, "failed to parse -num value \"x\".\n(Failure int_of_string)"},
        {{"-on", "-on", "f"}, "flag -on passed more than once"},
        // An argument that spells a flag is only an argument.
        {{"-name", "-name", "f"}, ""},
        {{"-name", "-num", "-num", "2", "f"}, ""},
    };
    for (const auto& r : rows) parse_checked(cmd, r.words, r.message);
}

// "-anon" takes the next word whatever it is, and must have one.
TEST(Cmdline, AnonTakesTheNextWord) {
    cl::command cmd{
        "sum", "1", "b", "FILE", {{"name", "S", "text", cl::arity::one, [](const std::string&) {}}}};
    struct row {
        std::vector<std::string> words;
        std::string anon;     // the anonymous argument of an accepted parse
        std::string message;  // empty: accepted
    };
    const row rows[] = {
        {{"-anon"}, "", "missing argument for flag -anon"},
        {{"f", "-anon"}, "", "missing argument for flag -anon"},
        {{"-anon", "-name"}, "-name", ""},
        {{"-name", "-anon", "-anon", "-"}, "-", ""},
        {{"-anon", "f", "g"}, "", "too many anonymous arguments"},
    };
    for (const auto& r : rows) EXPECT_EQ(parse_checked(cmd, r.words, r.message).anon, r.anon);
}
