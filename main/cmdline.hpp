#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace telvo::cmdline {

enum class arity { none, one };

/// One flag of a command. Columns of a flag table: name (without the leading
/// "-"), argument name shown in help (empty for a flag without argument), help
/// description, kind, and what to do with the flag when it is read.
struct flag {
    std::string name;
    std::string arg_name;
    std::string doc;
    arity kind = arity::none;
    /// Called once when the flag is read, with its argument ("" for arity::none);
    /// a telvo::error it throws is a parse error showing the error's s-expression.
    std::function<void(const std::string& arg)> take;
};

/// A command with one required anonymous argument.
struct command {
    std::string summary;
    std::string version;
    std::string build_info;
    std::string anon_name;
    std::vector<flag> flags;
};

/// How reading the words ended.
struct outcome {
    bool run = false;     ///< true: run the body with `anon`
    int exit_status = 0;  ///< the process's exit status when !run
    std::string anon;
};

/// Reads the words (argv without argv[0]). Answers "-help", "-version" and
/// "-build-info" on `out` and parse errors on `err` itself.
outcome parse(const command& cmd, const std::vector<std::string>& words, std::string_view prog,
              std::ostream& out, std::ostream& err);

/// The help screen, final extra line feed included.
std::string help_screen(const command& cmd, std::string_view prog);

/// The report of a parse error with the given message.
std::string error_report(std::string_view message, std::string_view prog);

/// The last component of the name the program was started under.
std::string program_name(const char* argv0);

/// Reads an integer argument: optional sign, decimal or 0x/0o/0b/0u-prefixed
/// digits, underscores after the first digit; within -2^62 .. 2^62-1.
/// Throws failure "int_of_string" otherwise.
std::int64_t int_of_string(const std::string& text);

}  // namespace telvo::cmdline
