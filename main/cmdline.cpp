/*
 * Reads a command's argument words against its flag table plus three built-in flags, and builds
 * the help screen and the error report. parse walks the words, sends each dash word through
 * resolve, calls the flag's take with its argument, and keeps the one anonymous argument. A
 * parse_error thrown anywhere on the way is caught once in parse and written as error_report on
 * err with status 1. Help, version and build-info print on out and end with status 0 without
 * running the body.
 */
#include "cmdline.hpp"

#include "failure.hpp"
#include "ints.hpp"
#include "quoting.hpp"

#include <algorithm>
#include <optional>
#include <set>

namespace telvo::cmdline {

namespace {

/// A parse error; its text is the message of the report.
struct parse_error {
    std::string message;
};

// none marks a word that resolved to one of the command's own flags.
enum class own { none, build_info, version, help };

// The layer's own flags. Columns: name, what it does, help description.
struct own_flag {
    const char* name;
    own action;
    const char* doc;
};
// Searched after the command's flags, so a prefix shared with a command flag is ambiguous. The "?"
// entry has no doc, so help_screen leaves it out and prints an alias note under -help instead.
constexpr own_flag own_flags[] = {
    {"build-info", own::build_info, "print info about this build and exit"},
    {"version", own::version, "print the version of this build and exit"},
    {"help", own::help, "print this help text and exit"},
    {"?", own::help, nullptr},  // alias, not listed
};

/// A flag as the word resolved it: one of the command's, or one of the layer's.
struct resolved {
    // Set only when action is none.
    const flag* cmd_flag = nullptr;
    own action = own::none;
};

// An exact name wins; otherwise the word must be the beginning of exactly one name.
resolved resolve(const command& cmd, const std::string& word) {
    // parse calls this only for words of two or more characters starting with a dash, so name is
    // never empty. With command flags solver and scale-sk-sz, "-so" resolves to solver, "-s" is
    // ambiguous, and "-h" reaches help.
    const std::string name = word.substr(1);
    std::vector<std::pair<std::string, resolved>> matches;
    for (const auto& f : cmd.flags) {
        if (f.name == name) return {&f, own::none};
        if (f.name.starts_with(name)) matches.push_back({f.name, {&f, own::none}});
    }
    for (const auto& o : own_flags) {
        if (name == o.name) return {nullptr, o.action};
        if (std::string_view(o.name).starts_with(name)) matches.push_back({o.name, {nullptr, o.action}});
    }
    if (matches.empty()) throw parse_error{"unknown flag " + word};
    if (matches.size() > 1) {
        // Sorting by name lists the candidates alphabetically whatever the table order, e.g. "flag
        // -s is an ambiguous prefix: -scale-sk-sz, -solver".
        std::sort(matches.begin(), matches.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string msg = "flag " + word + " is an ambiguous prefix: ";
        for (std::size_t i = 0; i < matches.size(); ++i) msg += (i ? ", -" : "-") + matches[i].first;
        throw parse_error{msg};
    }
    return matches.front().second;
}

// Greedy filling at blanks; a word longer than a line stands alone.
std::vector<std::string> fill(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(pos, end - pos);
        // The non-empty check keeps an over-long word on a line of its own instead of pushing an
        // empty line before it.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        pos = end + 1;
    }
    lines.push_back(line);
    return lines;
}

}  // namespace

std::int64_t int_of_string(const std::string& text) {
    // An absent result becomes a thrown failure, which reaches parse through a flag's take.
    const std::optional<std::int64_t> v = int_of_string_opt(text);
    if (!v) throw failure("int_of_string");
    return *v;
}

std::string program_name(const char* argv0) {
    // Example: "/usr/bin/tool" gives "tool", and a name without a slash comes back unchanged.
    if (argv0 == nullptr) return "telvo-backend";
    std::string_view s(argv0);
    std::size_t slash = s.rfind('/');
    return std::string(slash == std::string_view::npos ? s : s.substr(slash + 1));
}

std::string help_screen(const command& cmd, std::string_view prog) {
    std::vector<std::pair<std::string, std::string>> entries;  // left part, description
    for (const auto& f : cmd.flags)
        entries.push_back({"[-" + f.name + (f.arg_name.empty() ? "" : " " + f.arg_name) + "]", f.doc});
    // The command's flags are sorted before the built-ins are appended, so the built-ins always
    // come last, in table order.
    std::sort(entries.begin(), entries.end());
    for (const auto& o : own_flags)
        if (o.doc != nullptr) entries.push_back({std::string("[-") + o.name + "]", o.doc});

    std::size_t width = 0;
    for (const auto& e : entries) width = std::max(width, e.first.size());
    // Descriptions start at column width + 4 (two spaces of indent plus a two-space gap) and wrap
    // to fit 80 columns.
    const std::string indent(width + 4, ' ');

    std::string out =
        cmd.summary + "\n\n  " + std::string(prog) + " " + cmd.anon_name + "\n\n=== flags ===\n\n";
    for (const auto& [left, doc] : entries) {
        std::vector<std::string> lines = fill(doc, 80 - (width + 4));
        out += "  " + left + std::string(width - left.size(), ' ') + "  " + lines[0] + "\n";
        for (std::size_t i = 1; i < lines.size(); ++i) out += indent + lines[i] + "\n";
        if (left == "[-help]") out += indent + "(alias: -?)\n";
    }
    return out + "\n";
}

std::string error_report(std::string_view message, std::string_view prog) {
    std::string out = "Error parsing command line:\n\n";
    std::size_t pos = 0;
    // Each message line is indented by two spaces, so the two-line message built when take fails
    // shows as two indented lines.
    while (pos <= message.size()) {
        std::size_t end = message.find('\n', pos);
        if (end == std::string_view::npos) end = message.size();
        out += "  " + std::string(message.substr(pos, end - pos)) + "\n";
        pos = end + 1;
    }
    return out + "\nFor usage information, run\n\n  " + std::string(prog) + " -help\n\n";
}

// Built-in flags act as soon as they are met. "-help -bogus" prints help, "-bogus -help" reports
// an error, and takes of flags read earlier have already run.
outcome parse(const command& cmd, const std::vector<std::string>& words, std::string_view prog,
              std::ostream& out, std::ostream& err) {
    std::optional<std::string> anon;
    std::set<std::string> seen;
    const auto add_anon = [&](const std::string& w) {
        if (anon) throw parse_error{"too many anonymous arguments"};
        anon = w;
    };
    try {
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string& w = words[i];
            // Checked before resolve, so the next word is always anonymous, even one starting with
            // a dash. -anon is not in any table, so it is neither listed in help nor reachable by
            // a prefix.
            if (w == "-anon") {
                if (i + 1 == words.size()) throw parse_error{"missing argument for flag -anon"};
                add_anon(words[++i]);
                continue;
            }
            // A lone "-" or any word without a leading dash is the anonymous argument; a second
            // one is an error.
            if (w.size() < 2 || w[0] != '-') {
                add_anon(w);
                continue;
            }
            resolved r = resolve(cmd, w);
            switch (r.action) {
            case own::help: out << help_screen(cmd, prog) << std::flush; return {false, 0, {}};
            case own::version: out << cmd.version << "\n" << std::flush; return {false, 0, {}};
            case own::build_info: out << cmd.build_info << "\n" << std::flush; return {false, 0, {}};
            case own::none: break;
            }
            const flag& f = *r.cmd_flag;
            const std::string full = "-" + f.name;
            // Keyed by the full name, so a flag given once by prefix and once in full counts as
            // passed twice.
            if (!seen.insert(f.name).second) throw parse_error{"flag " + full + " passed more than once"};
            std::string arg;
            if (f.kind == arity::one) {
                if (i + 1 == words.size()) throw parse_error{"missing argument for flag " + full};
                arg = words[++i];
            }
            // Only telvo::error is turned into a report, with the argument quoted and the error's
            // s-expression on a second line; other exceptions leave parse.
            try {
                f.take(arg);
            } catch (const telvo::error& e) {
                throw parse_error{"failed to parse " + full + " value " + quote_escaped(arg) + ".\n" +
                                  e.sexp()};
            }
        }
        // Checked only after every word is read; built-in flags return earlier, so -help needs no
        // anonymous argument.
        if (!anon) throw parse_error{"missing anonymous argument: " + cmd.anon_name};
    } catch (const parse_error& e) {
        err << error_report(e.message, prog) << std::flush;
        return {false, 1, {}};
    }
    return {true, 0, *anon};
}

}  // namespace telvo::cmdline
