/*
 * Builds the SMT-LIB script for one of the solvers Z3, BCLT and OMS, writes it and its side files
 * to disk, and turns the solver's printed answer back into a result record shown as CSV or as
 * record text. An answer takes one path: classify_z3, classify_bclt or classify_oms walk its head
 * with the byte-pattern scanner and cut off the model text, to_update decodes that model through
 * the s-expression reader and a find_consts function into a target program, and parse_slvr_outpt
 * applies the resulting rslt_update to a default record and derives saved_gas. The s-expression
 * reader, copier, comparer, printer and destructor keep explicit stacks, so model nesting never
 * grows the call depth. The pattern tables are read-only file-level constants; nothing else is
 * shared between calls.
 */
#include "outpt.hpp"

#include "failure.hpp"
#include "ints.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

namespace telvo::outpt {

// Matching is exact and case-sensitive; any other text, lower case "z3" included, throws failure
// rather than picking a default.
slvr slvr_of_string(const std::string& text) {
    if (text == "Z3") return slvr::Z3;
    if (text == "BCLT") return slvr::BCLT;
    if (text == "OMS") return slvr::OMS;
    throw failure("Unknown solver.");
}

// Inverse of slvr_of_string; the names it returns also form the encoding file name written by
// write_smt.
std::string string_of_slvr(slvr s) {
    switch (s) {
    case slvr::Z3: return "Z3";
    case slvr::BCLT: return "BCLT";
    case slvr::OMS: return "OMS";
    }
    // Reached only by a value outside the three enumerators, which then reads as "Z3".
    return "Z3";
}

// ---------------------------------------------------------------------------
// SMT-LIB scripts

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // Replaces non-overlapping hits of from, scanning left to right from the end of the last hit:
    // "aa" by "b" in "aaa" gives "ba", and "-" by "+" in "a-b-c" gives "a+b+c".
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
        out.append(text, at, hit - at);
        out.append(to);
    }
    // Copies the tail after the last hit, or the whole text when from never occurs.
    out.append(text, at);
    return out;
}

// The two queries are appended after the whole script, so the answer lists the objectives before
// the model, the order classify_z3 scans for.
std::string show_smt_Z3(const std::string& text) { return text + "(get-objectives)\n" + "(get-model)\n"; }

std::string show_smt_BCLT(const std::string& text) {
    // Barcelogic's form of a weighted soft assertion is one annotated term: "(! " opens
    // it and a second ")" after ":id gas" closes it. Only that closing gains the ")", so
    // a variable whose name ends in "gas" keeps its parentheses balanced. A soft formula
    // that is a lone constant is not opened, yet its closing still gains the ")".
    const std::string opened = replace_all(text, "assert-soft (", "assert-soft (! (");
    return replace_all(opened, ":id gas)", ":id gas))") + "(get-model)\n";
}

// Every "(check-sat)" in the script gains a preceding (minimize gas); models are switched on
// first, and the objectives, a model load and the model are requested after the script in that
// order.
std::string show_smt_OMS(const std::string& text) {
    return "(set-option :produce-models true)\n" +
           replace_all(text, "(check-sat)", "(minimize gas)\n(check-sat)") + "(get-objectives)\n" +
           "(load-objective-model -1)\n" + "(get-model)\n";
}

namespace {

// Z3 takes milliseconds and OMS seconds: 7 gives "(set-option :timeout 7000.0)" with millis and
// "7.0" without, and 0 stays "0.0" either way.
std::string timeout_line(std::int64_t value, bool millis) {
    // Appending the zeros keeps 1000 * timeout exact for every timeout.
    std::string digits = std::to_string(value);
    if (millis && value != 0) digits += "000";
    return "(set-option :timeout " + digits + ".0)\n";
}

}  // namespace

// Every script starts with the QF_LIA logic line; only Z3 and OMS get a timeout line, placed
// before it, and BCLT gets none.
std::string show_smt_text(slvr s, const std::string& problem, std::int64_t timeout) {
    const std::string l = "(set-logic QF_LIA)\n" + problem;
    switch (s) {
    case slvr::Z3: return timeout_line(timeout, true) + show_smt_Z3(l);
    case slvr::BCLT: return show_smt_BCLT(l);
    case slvr::OMS: return timeout_line(timeout, false) + show_smt_OMS(l);
    }
    // Reached only for a value outside the enumerators; an empty script follows.
    return {};
}

// Renders the hard and soft constraints with z3util::show_smt, then dresses the text for solver s
// exactly as show_smt_text does.
std::string show_smt(slvr s, z3util::term hard, const z3util::soft_constraints& soft, std::int64_t timeout) {
    return show_smt_text(s, z3util::show_smt(hard, soft), timeout);
}

// ---------------------------------------------------------------------------
// Result record and CSV

rslt mk_default_rslt(const std::string& block_id, const params::t& p) {
    // Only the block and its source cost are set here; the solver answer fills the rest through an
    // rslt_update.
    rslt r;
    r.block_id = block_id;
    r.source_gas_cost = p.curr_cst;
    return r;
}

// Copies r and overwrites the three target fields from the decoded program; r itself is left
// untouched, so several updates can start from one base record.
rslt set_target_gas_cost(const print_trgt::trgt_prgrm& tp, const rslt& r) {
    rslt out = r;
    out.target_gas_cost = tp.cost;
    out.target_disasm = tp.disasm;
    out.target_opcode = tp.opcode;
    return out;
}

// The lambda holds its own copy of tp, so the update stays usable after the caller's program is
// gone.
rslt_update set_target_gas_cost(const print_trgt::trgt_prgrm& tp) {
    return [tp](const rslt& r) { return set_target_gas_cost(tp, r); };
}

// An optimal answer also carries a target, so this is set_target_gas_cost plus the shown_optimal
// flag.
rslt set_optimal(const print_trgt::trgt_prgrm& tp, const rslt& r) {
    rslt out = set_target_gas_cost(tp, r);
    out.shown_optimal = true;
    return out;
}

rslt_update set_optimal(const print_trgt::trgt_prgrm& tp) {
    return [tp](const rslt& r) { return set_optimal(tp, r); };
}

// Leaves the target fields as they were in r; only the flag changes.
rslt set_no_model_found(const rslt& r) {
    rslt out = r;
    out.no_model_found = true;
    return out;
}

// Nine columns, in the order show_csv builds its row; the header ends in a newline and the row
// does not.
const std::string csv_header =
    "block_id,target_gas_cost,shown_optimal,no_model_found,source_gas_cost,saved_gas,"
    "solver_time_in_sec,target_disasm,target_opcode\n";

std::string show_float(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "infinity" : "neg_infinity";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.12g", x);
    std::string text = buf;
    // A %g result with no point or exponent would look like an integer, so a trailing '.' is
    // added.
    if (text.find_first_of(".eE") == std::string::npos) text += '.';
    return text;
}

namespace {

std::string show_bool(bool b) { return b ? "true" : "false"; }

// absent is the text for a missing value: show_csv passes "" for the target cost and "0" for saved
// gas.
std::string show_opt_int(const std::optional<std::int64_t>& v, const char* absent) {
    return v ? std::to_string(*v) : absent;
}

// A missing text gives an empty cell; a present one goes through ocaml_quote.
std::string show_opt_string(const std::optional<std::string>& v) { return v ? ocaml_quote(*v) : ""; }

}  // namespace

// time fills the solver_time_in_sec column and is not stored in r; with omit_header false the
// header line comes first. A block "b1" with target 21, source 30 and saved 9, not optimal, at
// time 0.5 gives "b1,21,false,false,30,9,0.5," followed by the two quoted texts.
std::string show_csv(const rslt& r, bool omit_header, double time) {
    // block_id goes out as stored: it is the user's own path, never quoted.
    const std::string columns[] = {
        r.block_id,
        show_opt_int(r.target_gas_cost, ""),
        show_bool(r.shown_optimal),
        show_bool(r.no_model_found),
        std::to_string(r.source_gas_cost),
        show_opt_int(r.saved_gas, "0"),
        show_float(time),
        show_opt_string(r.target_disasm),
        show_opt_string(r.target_opcode),
    };
    std::string row;
    for (const std::string& c : columns) {
        // Comparing addresses puts a comma before every column but the first, even when an earlier
        // cell is empty.
        if (&c != &columns[0]) row += ',';
        row += c;
    }
    return omit_header ? row : csv_header + row;
}

namespace {

// Writes a present value as "(Some x)", with show formatting x, and an absent one as "None".
template <typename T, typename Show>
std::string show_option(const std::optional<T>& v, Show show) {
    return v ? "(Some " + show(*v) + ")" : "None";
}

}  // namespace

// Prints every field of r in record syntax on one line with no trailing newline, options through
// show_option and strings through ocaml_quote.
void pp_rslt(std::ostream& out, const rslt& r) {
    auto show_int = [](std::int64_t i) { return std::to_string(i); };
    auto show_str = [](const std::string& s) { return ocaml_quote(s); };
    out << "{ Outpt.block_id = " << ocaml_quote(r.block_id)
        << "; target_gas_cost = " << show_option(r.target_gas_cost, show_int)
        << "; shown_optimal = " << show_bool(r.shown_optimal)
        << "; no_model_found = " << show_bool(r.no_model_found)
        << "; source_gas_cost = " << r.source_gas_cost
        << "; saved_gas = " << show_option(r.saved_gas, show_int)
        << "; target_disasm = " << show_option(r.target_disasm, show_str)
        << "; target_opcode = " << show_option(r.target_opcode, show_str) << " }";
}

// Same text as pp_rslt, collected into a string.
std::string show_rslt(const rslt& r) {
    std::ostringstream out;
    pp_rslt(out, r);
    return out.str();
}

// ---------------------------------------------------------------------------
// Answer scanning

namespace {

// Built at compile time: true for the ASCII tab, line feed, vertical tab, form feed, carriage
// return and space, and for the bytes 0x85 and 0xA0; every other byte is false.
constexpr std::array<bool, 256> ws_table = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0}) t[c] = true;
    return t;
}();

}  // namespace

// Indexing by unsigned char keeps every byte within the 256 entries.
bool is_ws(unsigned char c) { return ws_table[c]; }

// One step tests one byte: a literal byte, a blank from ws_table, an ASCII digit, or any byte at
// all.
bool pattern::step::matches(unsigned char ch) const {
    switch (c) {
    case cls::lit: return ch == byte;
    case cls::ws: return is_ws(ch);
    case cls::digit: return ch >= '0' && ch <= '9';
    case cls::any: return true;
    }
    return false;
}

// A literal becomes one unstarred step per byte, so lit(")") is one step and lit("(gas") four.
// Another class gives one unstarred step for rep::one, one starred step for rep::star and both,
// required then starred, for any other repetition, so a one-or-more run is one match followed by
// zero or more.
pattern::pattern(std::initializer_list<item> items) {
    for (const item& it : items) {
        if (it.c == cls::lit) {
            for (unsigned char b : it.text) steps_.push_back({cls::lit, b, false});
            continue;
        }
        if (it.r != rep::star) steps_.push_back({it.c, 0, false});
        if (it.r != rep::one) steps_.push_back({it.c, 0, true});
    }
}

// The scan runs all patterns side by side as sets of (pattern, step) states. Every time
// some pattern is complete the position and the pattern are remembered; the scan goes on
// while any state can take the next byte, and at the end returns to the last remembered
// match, giving back whatever was read past it.
std::optional<std::size_t> scan(scan_buffer& buf, std::span<const pattern> patterns) {
    using state = std::pair<std::size_t, std::size_t>;  // pattern number, next step
    // cur holds the states alive before the current byte, next those alive after it; the two are
    // swapped each byte instead of rebuilt.
    std::vector<state> cur, next;
    // A starred step may be skipped, so the states after it are live too.
    auto add = [&](std::vector<state>& set, std::size_t p, std::size_t s) {
        const auto& steps = patterns[p].steps();
        for (;; ++s) {
            // The linear search keeps each state once, so a state reached along two paths is
            // stepped only once.
            if (std::find(set.begin(), set.end(), state{p, s}) == set.end()) set.push_back({p, s});
            if (s == steps.size() || !steps[s].starred) break;
        }
    };
    // Among patterns complete at the same position the lowest row number wins.
    auto complete = [&](const std::vector<state>& set) -> std::optional<std::size_t> {
        std::optional<std::size_t> found;
        for (auto [p, s] : set)
            if (s == patterns[p].steps().size() && (!found || p < *found)) found = p;
        return found;
    };

    const std::string_view text = buf.text();
    const std::size_t start = buf.pos();
    for (std::size_t p = 0; p < patterns.size(); ++p) add(cur, p, 0);
    // A pattern that can match nothing, such as a lone ws_star, is complete before any byte is
    // read, so best may already be set with best_end at start.
    std::optional<std::size_t> best = complete(cur);
    std::size_t best_end = start;

    // Stops at the end of the text or as soon as no state can move; bytes read after the last
    // complete match are not consumed.
    for (std::size_t i = start; i < text.size() && !cur.empty(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        next.clear();
        for (auto [p, s] : cur) {
            const auto& steps = patterns[p].steps();
            if (s == steps.size() || !steps[s].matches(ch)) continue;
            // A starred step stays at s so it can repeat; an unstarred one moves on, and add then
            // also opens any starred steps after it.
            add(next, p, steps[s].starred ? s : s + 1);
        }
        std::swap(cur, next);
        // A later, longer match replaces an earlier one whatever its row, so the longest match
        // wins: with the single pattern ws_star on "  12", best_end moves to 1 and then 2, the
        // digit kills the only state, and the scan ends at position 2 returning row 0.
        if (auto done = complete(cur)) {
            best = done;
            best_end = i + 1;
        }
    }
    // On no match the position is left where it was.
    if (best) buf.set_pos(best_end);
    return best;
}

namespace {

// One or more digits, and anything up to the end of the text.
const pattern digits_pattern[] = {{digit_plus}};
const pattern remainder_pattern[] = {{any_star}};

}  // namespace

// Reads a run of ASCII digits with no sign, so a leading '-' makes this throw.
std::int64_t parse_int(scan_buffer& buf) {
    const std::size_t start = buf.pos();
    if (!scan(buf, digits_pattern)) throw failure("Failed to parse int.");
    const std::string_view run = buf.text().substr(start, buf.pos() - start);
    // Values stop at 2^62 - 1, which is 4611686018427387903. The test checks value * 10 + d <= max
    // before multiplying: at value 461168601842738790 the digit 3 passes since (max - 3) / 10
    // equals that value, while 4 gives (max - 4) / 10 = 461168601842738789 and fails.
    constexpr std::int64_t max = (std::int64_t{1} << 62) - 1;
    std::int64_t value = 0;
    for (char c : run) {
        const int d = c - '0';
        // A run beyond the limit is handed to fail_int_of_string with the digits read.
        if (value > (max - d) / 10) fail_int_of_string(run);
        value = value * 10 + d;
    }
    return value;
}

// Consumes and returns all remaining text; at the end of the text the result is empty, as any_star
// also matches nothing.
std::string parse_remainder(scan_buffer& buf) {
    const std::size_t start = buf.pos();
    scan(buf, remainder_pattern);
    return std::string(buf.text().substr(start, buf.pos() - start));
}

// ---------------------------------------------------------------------------
// Models as s-expressions

namespace {

// Open lists and pending "#;" comments live on an explicit stack of frames, so a deeply
// nested model costs no call depth; a finished expression goes to the frame on top.
class sexp_reader {
public:
    // Only views the text, which must outlive the reader; sexp_of_string keeps the reader for just
    // one read.
    explicit sexp_reader(std::string_view text) : s_(text) {}

    // Reads exactly one top-level expression; blanks and comments around it are allowed, while a
    // second expression or a stray ')' after it throws sexp_error.
    sexp read() {
        std::optional<sexp> result;
        for (;;) {
            skip_blanks_and_comments();
            if (i_ == s_.size()) break;
            // "#;" opens a skip frame and the next whole expression delivered to it is dropped, so
            // "#; a b" reads as b and "#; #; a b c" as c.
            if (starts("#;")) {
                frames_.push_back({frame_kind::skip, {}, i_});
                i_ += 2;
                continue;
            }
            // Checked only after comments and "#;" are handled, so trailing comments pass and "a
            // #; b" reads as a.
            if (result && frames_.empty()) {
                if (s_[i_] == ')')
                    fail("unexpected data after the expression at byte " + at(i_) + " of the model text");
                fail("several expressions where one was expected, the second at byte " + at(i_));
            }
            const char c = s_[i_];
            if (c == '(') {
                frames_.push_back({frame_kind::list, {}, i_});
                ++i_;
            } else if (c == ')') {
                if (frames_.empty()) fail("unmatched ')' at byte " + at(i_));
                // A ')' directly after "#;" has no expression to drop.
                if (frames_.back().kind == frame_kind::skip)
                    fail("')' at byte " + at(i_) + " where the expression after \"#;\" was expected");
                sexp e = sexp::of_list(std::move(frames_.back().items));
                frames_.pop_back();
                ++i_;
                deliver(std::move(e), result);
            } else if (c == '"') {
                deliver(sexp::of_atom(read_quoted()), result);
            } else {
                deliver(sexp::of_atom(read_plain()), result);
            }
        }
        // Text that ends inside a list or before a "#;" gets its expression reports the innermost
        // open frame; the depth counts only list frames.
        if (!frames_.empty()) {
            const frame& f = frames_.back();
            const std::string state = f.kind == frame_kind::list
                                          ? "a list opened at byte " + at(f.start) + " (depth " +
                                                std::to_string(list_depth()) + ")"
                                          : "the expression comment at byte " + at(f.start);
            fail("unexpected end of text inside " + state + " in " + ocaml_quote(s_));
        }
        // An empty text, or one of only comments, has no expression.
        if (!result) fail("no expression in " + ocaml_quote(s_));
        return std::move(*result);
    }

private:
    enum class frame_kind { list, skip };
    // An open list with the elements read so far, or a pending "#;" whose items stay empty; start
    // is the byte of its "(" or "#;" for error messages.
    struct frame {
        frame_kind kind;
        std::vector<sexp> items;
        std::size_t start;
    };

    [[noreturn]] void fail(const std::string& what) const { throw sexp_error("Sexp reader: " + what); }

    // True only when all of t lies in the text; substr shortens the view near the end, so a match
    // cannot run past it.
    bool starts(std::string_view t) const { return s_.substr(i_, t.size()) == t; }

    std::size_t list_depth() const {
        std::size_t n = 0;
        for (const frame& f : frames_) n += f.kind == frame_kind::list;
        return n;
    }

    // A finished expression becomes the result at top level, is dropped by a pending "#;", or is
    // appended to the open list.
    void deliver(sexp e, std::optional<sexp>& result) {
        if (frames_.empty()) {
            result = std::move(e);
        } else if (frames_.back().kind == frame_kind::skip) {
            frames_.pop_back();
        } else {
            frames_.back().items.push_back(std::move(e));
        }
    }

    // Skips blanks, CR LF pairs, ";" line comments and "#|" block comments in any mix; stops at
    // the first other byte or the end.
    void skip_blanks_and_comments() {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (is_blank(c)) {
                ++i_;
            } else if (c == '\r') {
                if (i_ + 1 == s_.size() || s_[i_ + 1] != '\n')
                    fail("carriage return not followed by a line feed at byte " + at(i_));
                i_ += 2;
            } else if (c == ';') {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            } else if (starts("#|")) {
                skip_block_comment();
            } else {
                return;
            }
        }
    }

    // Block comments nest, and a quoted text inside one is skipped whole so that a "|#"
    // inside the quotes does not close the comment.
    void skip_block_comment() {
        // depth starts at 0 because the first pass sees the opening "#|" itself and raises it to
        // 1.
        const std::size_t start = i_;
        std::size_t depth = 0;
        while (i_ < s_.size()) {
            if (starts("#|")) {
                ++depth;
                i_ += 2;
            } else if (starts("|#")) {
                i_ += 2;
                if (--depth == 0) return;
            } else if (s_[i_] == '"') {
                read_quoted();
            } else {
                ++i_;
            }
        }
        fail("unterminated block comment opened at byte " + at(start));
    }

    // i_ points at the opening quote; the result is the unescaped text and i_ ends just past the
    // closing quote.
    std::string read_quoted() {
        const std::size_t start = i_++;
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and ends in the unterminated error.
            if (i_ == s_.size()) break;
            const char e = s_[i_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'r': out += '\r'; break;
            case '\\':
            case '"':
            case '\'':
            case ' ': out += e; break;
            case '\n':
                // An escaped line break continues the text on the next line.
                while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
                break;
            default:
                // Three decimal digits form one byte: "\065" is 0*100 + 6*10 + 5 = 65; fewer than
                // three digits fall through to the kept-as-written case.
                if (is_digit(e) && i_ + 1 < s_.size() && is_digit(s_[i_]) && is_digit(s_[i_ + 1])) {
                    const int v = (e - '0') * 100 + (s_[i_] - '0') * 10 + (s_[i_ + 1] - '0');
                    // Values 256 to 999 are refused; the error names the byte of the backslash.
                    if (v > 255) fail("escape out of range at byte " + at(i_ - 2));
                    out += static_cast<char>(v);
                    i_ += 2;
                } else if (e == 'x' && i_ + 1 < s_.size() && is_hex(s_[i_]) && is_hex(s_[i_ + 1])) {
                    // Two hex digits of either case form one byte: "\x4f" is 4*16 + 15 = 79.
                    out += static_cast<char>(hex(s_[i_]) * 16 + hex(s_[i_ + 1]));
                    i_ += 2;
                } else {
                    // An unknown escape is kept as written, backslash included.
                    out += '\\';
                    out += e;
                }
            }
        }
        fail("unterminated quoted atom opened at byte " + at(start));
    }

    // An atom runs to the next blank, CR, parenthesis, quote or ';'; "#;" inside it stays atom
    // text, while "#|" or "|#" is refused.
    std::string read_plain() {
        const std::size_t start = i_;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (is_blank(c) || c == '\r' || c == '(' || c == ')' || c == '"' || c == ';') break;
            if (starts("#|") || starts("|#"))
                fail("comment token \"" + std::string(s_.substr(i_, 2)) + "\" inside an atom at byte " +
                     at(i_));
            ++i_;
        }
        return std::string(s_.substr(start, i_ - start));
    }

    static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f'; }
    static std::string at(std::size_t i) { return std::to_string(i); }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    static bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    // c | 0x20 turns an upper-case hex letter into lower case, so 'F' and 'f' both give 15.
    static int hex(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

    // s_ is the text, i_ the next byte to read, frames_ the open lists and pending "#;" from
    // outermost to innermost.
    std::string_view s_;
    std::size_t i_ = 0;
    std::vector<frame> frames_;
};

}  // namespace

// Parses the whole text as one s-expression or throws sexp_error.
sexp sexp_of_string(std::string_view text) { return sexp_reader(text).read(); }

sexp::sexp(const sexp& other) : is_atom(other.is_atom), atom(other.atom) {
    // Each copied list is filled whole before its elements are visited, so the
    // pointers into it stay valid.
    std::vector<std::pair<const sexp*, sexp*>> todo{{&other, this}};
    while (!todo.empty()) {
        const auto [from, to] = todo.back();
        todo.pop_back();
        to->list.reserve(from->list.size());
        // Children are first copied without their lists; a child with a non-empty list is queued
        // so its elements are filled in a later round.
        for (const sexp& x : from->list) to->list.push_back(sexp(x.is_atom, x.atom, {}));
        for (std::size_t i = 0; i < from->list.size(); ++i) {
            if (!from->list[i].list.empty()) todo.emplace_back(&from->list[i], &to->list[i]);
        }
    }
}

// Builds the full copy before assigning it, so a copy that throws leaves this unchanged.
sexp& sexp::operator=(const sexp& other) {
    if (this != &other) *this = sexp(other);
    return *this;
}

sexp::~sexp() {
    // Children move onto a worklist and are emptied there, so each one is destroyed
    // with no list of its own and the call depth stays at one whatever the nesting.
    if (list.empty()) return;
    std::vector<sexp> todo = std::move(list);
    while (!todo.empty()) {
        sexp e = std::move(todo.back());
        todo.pop_back();
        for (sexp& x : e.list) todo.push_back(std::move(x));
        e.list.clear();
    }
}

// Compares node pairs from an explicit stack; atom text is compared for lists too, and the first
// mismatch in kind, atom or length gives false.
bool operator==(const sexp& a, const sexp& b) {
    std::vector<std::pair<const sexp*, const sexp*>> todo{{&a, &b}};
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (x->is_atom != y->is_atom || x->atom != y->atom || x->list.size() != y->list.size()) return false;
        for (std::size_t i = 0; i < x->list.size(); ++i) todo.emplace_back(&x->list[i], &y->list[i]);
    }
    return true;
}

// An atom prints alone; a list prints with single spaces between elements: (a (b) c) is written as
// "(", "a", " (", "b", ")", " c", ")", giving "(a (b) c)", and an empty list gives "()".
std::string string_of_sexp(const sexp& e) {
    if (e.is_atom) return sexp_atom(e.atom);
    // Open lists with the number of their elements already written.
    std::vector<std::pair<const sexp*, std::size_t>> open{{&e, 0}};
    std::string out = "(";
    while (!open.empty()) {
        auto& [l, next] = open.back();
        if (next == l->list.size()) {
            out += ')';
            open.pop_back();
            continue;
        }
        // Only elements after the first get a leading space.
        if (next > 0) out += ' ';
        const sexp& x = l->list[next++];
        if (x.is_atom) {
            out += sexp_atom(x.atom);
        } else {
            out += '(';
            open.emplace_back(&x, 0);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Solver answers

namespace {

// Columns of each scan table: one pattern per row, its row number is what the scan returns.
const pattern z3_outpt_head[] = {
    /* 0 */ {lit("sat"), ws_star, lit("(objectives"), ws_star, lit("(gas"), ws_star},
    /* 1 */ {lit("unknown"), ws_star, lit("(objectives"), ws_star, lit("(gas"), ws_star, lit("(interval"),
             ws_star, digit_plus},
    /* 2 */ {lit("timeout")},
};
// Closes the gas entry and the objectives list after the optimum.
const pattern z3_after_optimum[] = {
    /* 0 */ {ws_star, lit(")"), ws_star, lit(")")},
};
// Blanks between the interval's lower bound and its upper bound.
const pattern z3_before_upper[] = {
    /* 0 */ {ws_star},
};
// Three ')' close the interval, gas and objectives lists; what follows decides: rows 0 and 2 open
// a model, row 1 an error.
const pattern z3_after_upper[] = {
    /* 0 */ {ws_star, lit(")"), ws_star, lit(")"), ws_star, lit(")"), ws_star, lit("(model")},
    /* 1 */ {ws_star, lit(")"), ws_star, lit(")"), ws_star, lit(")"), ws_star, lit("(error")},
    // Newer Z3 executables print the model as a bare list of define-fun entries.
    /* 2 */ {ws_star, lit(")"), ws_star, lit(")"), ws_star, lit(")"), ws_star, lit("("), ws_star, lit("(")},
};

// After any blanks, BCLT's answer opens with "(optimal", "(cost" or "unknown".
const pattern bclt_outpt_head[] = {
    /* 0 */ {ws_star, lit("(optimal"), ws_star},
    /* 1 */ {ws_star, lit("(cost"), ws_star},
    /* 2 */ {ws_star, lit("unknown")},
};
// Closes the value's list and skips the blanks before the model.
const pattern bclt_after_value[] = {
    /* 0 */ {ws_star, lit(")"), ws_star},
};

// Row 0 is an optimum, row 1 a partial search with its cost and the range's lower bound, row 2 a
// search with no cost and an open range.
const pattern oms_outpt_head[] = {
    /* 0 */ {lit("sat"), ws_star, lit("(objectives"), ws_star, lit("(gas"), ws_star},
    /* 1 */ {ws_star, lit("(objectives"), ws_star, lit("(gas "), digit_plus,
             lit("), partial search, range: ["), ws_star, digit_plus},
    /* 2 */ {ws_star, lit("(objectives"), ws_star, lit("(gas unknown), range: [ 0, +INF ]")},
};
// Closes the gas entry and objectives, then skips the blanks before the model.
const pattern oms_after_optimum[] = {
    /* 0 */ {ws_star, lit(")"), ws_star, lit(")"), ws_star},
};
// The comma between the range bounds of row 1.
const pattern oms_before_upper[] = {
    /* 0 */ {lit(","), ws_star},
};
// Closes the range and the objectives, then skips the blanks before the model.
const pattern oms_after_upper[] = {
    /* 0 */ {ws_star, lit("]"), ws_star, lit(")"), ws_star},
};

// Throws when no row of the table matches at the current position.
void expect(scan_buffer& buf, std::span<const pattern> patterns) {
    if (!scan(buf, patterns)) throw failure("Parse error.");
}

// A cost that is stepped over, its closing text, and the model that follows.
answer_form valued(scan_buffer& buf, std::span<const pattern> closing, form f) {
    // The number is read and discarded; the target cost that reaches the record comes from the
    // decoded model.
    parse_int(buf);
    expect(buf, closing);
    return {f, parse_remainder(buf)};
}

}  // namespace

// Rows 0 and 1 carry a model, row 2 ("timeout") none; an answer that matches no row gives a
// default answer_form.
answer_form classify_z3(std::string_view answer) {
    scan_buffer buf(answer);
    switch (scan(buf, z3_outpt_head).value_or(3)) {
    case 0: return valued(buf, z3_after_optimum, form::optimal);
    case 1: {
        // Row 1 ended on the interval's lower bound; z3_before_upper skips the blanks before the
        // upper bound, which parse_int reads and discards.
        scan(buf, z3_before_upper);
        parse_int(buf);
        const std::size_t before = buf.pos();
        const auto closing = scan(buf, z3_after_upper);
        if (!closing) throw failure("Parse error.");
        // An "(error" after the objectives means no model.
        if (*closing == 1) return {form::no_model, {}};
        // The scan consumed the model's opening; the model text starts with it again.
        const std::string_view closed = buf.text().substr(before, buf.pos() - before);
        // closed runs from after the upper bound to the end of the match, e.g. " ) ) )\n(model";
        // its first '(' starts the model, and parse_remainder adds the rest.
        return {form::feasible, std::string(closed.substr(closed.find('('))) + parse_remainder(buf)};
    }
    case 2: return {form::no_model, {}};
    default: return {};
    }
}

// Row 2 means no model; a cost after "(optimal" counts as optimal and after "(cost" as feasible;
// no match gives a default answer_form.
answer_form classify_bclt(std::string_view answer) {
    scan_buffer buf(answer);
    const auto head = scan(buf, bclt_outpt_head);
    if (!head) return {};
    if (*head == 2) return {form::no_model, {}};
    return valued(buf, bclt_after_value, *head == 0 ? form::optimal : form::feasible);
}

answer_form classify_oms(std::string_view answer) {
    scan_buffer buf(answer);
    switch (scan(buf, oms_outpt_head).value_or(3)) {
    case 0: return valued(buf, oms_after_optimum, form::optimal);
    case 1:
        // Row 1 ended on the lower bound; the comma comes next, and the upper bound is the value
        // that valued reads.
        expect(buf, oms_before_upper);
        return valued(buf, oms_after_upper, form::feasible);
    case 2: return {form::no_model, {}};
    default: return {};
    }
}

namespace {

// True when name is prefix followed by '_' and at least one byte more: with prefix "t", "t_3" and
// "t_" match, while "t", "ta_1" and "a_3" do not.
bool has_prefix(const std::string& name, const std::string& prefix) {
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name[prefix.size()] == '_';
}

// Depth first, left to right, so the pairs keep the order of the model text. The stack
// holds the expressions still to visit, the next one on top, so that a deeply nested
// model costs no call depth; a list that is an entry is not looked into.
template <typename Entry>
void collect(const sexp& e, const Entry& entry, print_trgt::pairs& out) {
    std::vector<const sexp*> todo{&e};
    while (!todo.empty()) {
        const sexp& x = *todo.back();
        todo.pop_back();
        if (x.is_atom) continue;
        if (auto pair = entry(x)) {
            out.push_back(std::move(*pair));
            continue;
        }
        // Pushed in reverse so the first element is popped, and visited, first.
        for (auto it = x.list.rbegin(); it != x.list.rend(); ++it) todo.push_back(&*it);
    }
}

}  // namespace

print_trgt::pairs find_consts_Z3(const std::string& prefix, const sexp& e) {
    print_trgt::pairs out;
    collect(
        e,
        [&](const sexp& l) -> std::optional<std::pair<std::string, std::string>> {
            const auto& x = l.list;
            // Accepts only (define-fun NAME (...) Int VALUE) with a list for the arguments and an
            // atom for the value; a value written as a list is not collected, nor is any non-Int
            // definition.
            if (x.size() == 5 && x[0].is_atom && x[0].atom == "define-fun" && x[1].is_atom && !x[2].is_atom &&
                x[3].is_atom && x[3].atom == "Int" && x[4].is_atom && has_prefix(x[1].atom, prefix))
                return std::pair{x[1].atom, x[4].atom};
            return std::nullopt;
        },
        out);
    return out;
}

print_trgt::pairs find_consts_OMS(const std::string& prefix, const sexp& e) {
    print_trgt::pairs out;
    collect(
        e,
        [&](const sexp& l) -> std::optional<std::pair<std::string, std::string>> {
            const auto& x = l.list;
            // Accepts any two-atom list whose first atom has the prefix, as in (t_0 5).
            if (x.size() == 2 && x[0].is_atom && x[1].is_atom && has_prefix(x[0].atom, prefix))
                return std::pair{x[0].atom, x[1].atom};
            return std::nullopt;
        },
        out);
    return out;
}

// The t_ and a_ constants come from two passes over one parsed model and reach
// trgt_prgrm_from_slvr in model order.
print_trgt::trgt_prgrm parse_target_Z3(const params::t& p, const std::string& model) {
    const sexp e = sexp_of_string(model);
    const print_trgt::pairs tvals = find_consts_Z3("t", e);
    const print_trgt::pairs avals = find_consts_Z3("a", e);
    return print_trgt::trgt_prgrm_from_slvr(p, tvals, avals);
}

// Same decoding for a model written as (name value) pairs.
print_trgt::trgt_prgrm parse_target_OMS(const params::t& p, const std::string& model) {
    const sexp e = sexp_of_string(model);
    const print_trgt::pairs tvals = find_consts_OMS("t", e);
    const print_trgt::pairs avals = find_consts_OMS("a", e);
    return print_trgt::trgt_prgrm_from_slvr(p, tvals, avals);
}

namespace {

using target_decoder = print_trgt::trgt_prgrm (*)(const params::t&, const std::string&);

// The model is decoded here, so that applying the update can no longer fail.
rslt_update to_update(const answer_form& a, const params::t& p, target_decoder decode) {
    // A parse or decode error is thrown here, before any update reaches a record.
    switch (a.f) {
    case form::optimal: return set_optimal(decode(p, a.model));
    case form::feasible: return set_target_gas_cost(decode(p, a.model));
    case form::no_model: return [](const rslt& r) { return set_no_model_found(r); };
    case form::unmatched: break;
    }
    // An unmatched answer leaves the record as it was.
    return [](const rslt& r) { return r; };
}

}  // namespace

// Z3 answers go through classify_z3 and define-fun decoding.
rslt_update parse_slvr_outpt_z3(const params::t& p, const std::string& answer) {
    return to_update(classify_z3(answer), p, parse_target_Z3);
}

rslt_update parse_slvr_outpt_bclt(const params::t& p, const std::string& answer) {
    // Barcelogic writes its model as define-fun entries, like a Z3 executable.
    return to_update(classify_bclt(answer), p, parse_target_Z3);
}

// OMS answers go through classify_oms and pair decoding.
rslt_update parse_slvr_outpt_oms(const params::t& p, const std::string& answer) {
    return to_update(classify_oms(answer), p, parse_target_OMS);
}

// The answer's update runs on a fresh default record, and saved_gas is derived afterwards from
// whatever target cost the update set.
rslt parse_slvr_outpt(const std::string& answer, slvr s, const std::string& block_id, const params::t& p) {
    const rslt r0 = mk_default_rslt(block_id, p);
    rslt_update update = [](const rslt& r) { return r; };
    switch (s) {
    case slvr::Z3: update = parse_slvr_outpt_z3(p, answer); break;
    case slvr::BCLT: update = parse_slvr_outpt_bclt(p, answer); break;
    case slvr::OMS: update = parse_slvr_outpt_oms(p, answer); break;
    }
    rslt r1 = update(r0);
    // Source 30 and target 21 give 9; target 35 gives 0.
    if (r1.target_gas_cost) {
        // Saved gas never goes below 0: a costlier target saves nothing.
        const std::int64_t diff = r1.source_gas_cost - *r1.target_gas_cost;
        r1.saved_gas = diff > 0 ? diff : 0;
    } else {
        // Without a target, saved_gas is cleared, which show_csv prints as "0".
        r1.saved_gas.reset();
    }
    return r1;
}

// ---------------------------------------------------------------------------
// Output files

void write_file(const std::string& path, const std::string& data) {
    // Creates or truncates path with mode 0666 before the process umask; O_CLOEXEC keeps the
    // descriptor out of programs this process later executes.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw sys_error(path + ": " + std::strerror(errno));
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        // A write interrupted by a signal is retried; a short write advances p and left and loops
        // for the rest.
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            // errno is saved before close, which could overwrite it.
            int err = errno;
            ::close(fd);
            throw sys_error(path + ": " + std::strerror(err));
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    // A failing close is reported as a failure of the whole write.
    if (::close(fd) != 0) throw sys_error(path + ": " + std::strerror(errno));
}

// The file is named after the solver, e.g. dir/encoding_OMS.smt2.
void write_smt(const std::string& data, const std::string& dir, slvr s) {
    write_file(dir + "/encoding_" + string_of_slvr(s) + ".smt2", data);
}

// stem gets ".map" appended; the content is params::show_instr_to_int's text for p.
void write_map(const std::string& stem, const params::t& p) {
    write_file(stem + ".map", params::show_instr_to_int(p));
}

void write_model(const std::string& stem, z3util::model m) { write_file(stem + ".smt2", z3util::show_model(m)); }

// The objective term goes into stem.smt2 in z3util::show_term's form.
void write_objectives(const std::string& stem, z3util::term objective) {
    write_file(stem + ".smt2", z3util::show_term(objective));
}

// Writes encoding_<solver>.smt2, instruction.map and objectives.smt2 into dir in that order; a
// failing write throws sys_error and the later files are not written.
void write_all(const std::string& dir, slvr s, const std::string& script, z3util::term objective,
               const params::t& p) {
    write_smt(script, dir, s);
    write_map(dir + "/instruction", p);
    write_objectives(dir + "/objectives", objective);
}

}  // namespace telvo::outpt
