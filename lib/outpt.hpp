#pragma once

#include "params.hpp"
#include "print_trgt.hpp"
#include "z3util.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telvo::outpt {

/// The external solver a run hands its block to.
enum class slvr { Z3, BCLT, OMS };

/// The solver named exactly by the text; throws failure "Unknown solver." otherwise.
slvr slvr_of_string(const std::string& text);
std::string string_of_slvr(slvr s);

// ---------------------------------------------------------------------------
// SMT-LIB scripts

/// Every non-overlapping occurrence of `from` replaced by `to`, in one left-to-right pass.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);
/// The text followed by the Z3 executable's closing queries.
std::string show_smt_Z3(const std::string& text);
/// Soft assertions rewritten into Barcelogic's annotated form, then "(get-model)".
std::string show_smt_BCLT(const std::string& text);
/// OptiMathSAT's model option, the text with "(minimize gas)" before "(check-sat)", its queries.
std::string show_smt_OMS(const std::string& text);
/// The script for a solver given the problem text that Z3 prints; timeout in seconds.
std::string show_smt_text(slvr s, const std::string& problem, std::int64_t timeout);
std::string show_smt(slvr s, z3util::term hard, const z3util::soft_constraints& soft, std::int64_t timeout);

// ---------------------------------------------------------------------------
// Output files: each is created or truncated and written whole.

/// Writes data to path (permission bits 0666 before the umask); throws sys_error.
void write_file(const std::string& path, const std::string& data);
/// "<dir>/encoding_<solver>.smt2"
void write_smt(const std::string& data, const std::string& dir, slvr s);
/// "<stem>.map": the instruction map.
void write_map(const std::string& stem, const params::t& p);
/// "<stem>.smt2": the model's text.
void write_model(const std::string& stem, z3util::model m);
/// "<stem>.smt2": the objective term's text.
void write_objectives(const std::string& stem, z3util::term objective);
/// Write-only mode: the script, "instruction.map" and "objectives.smt2" in dir.
void write_all(const std::string& dir, slvr s, const std::string& script, z3util::term objective,
               const params::t& p);

// ---------------------------------------------------------------------------
// Result record and CSV

struct rslt {
    std::string block_id;
    std::optional<std::int64_t> target_gas_cost;
    bool shown_optimal = false;
    bool no_model_found = false;
    std::int64_t source_gas_cost = 0;
    std::optional<std::int64_t> saved_gas;
    std::optional<std::string> target_disasm;
    std::optional<std::string> target_opcode;
};

/// The change that an answer makes to the default record.
using rslt_update = std::function<rslt(const rslt&)>;

rslt mk_default_rslt(const std::string& block_id, const params::t& p);
/// The record with the target program's cost, disasm and opcode.
rslt set_target_gas_cost(const print_trgt::trgt_prgrm& tp, const rslt& r);
rslt_update set_target_gas_cost(const print_trgt::trgt_prgrm& tp);
/// As set_target_gas_cost, and the target proved optimal.
rslt set_optimal(const print_trgt::trgt_prgrm& tp, const rslt& r);
rslt_update set_optimal(const print_trgt::trgt_prgrm& tp);
rslt set_no_model_found(const rslt& r);

/// The nine column names joined by "," and a line feed.
extern const std::string csv_header;
/// A time as the CSV shows it: 12 significant digits, always marked as a float.
std::string show_float(double x);
/// The row (no line feed at its end), after csv_header unless omit_header.
std::string show_csv(const rslt& r, bool omit_header, double time);
/// Debugging text of the record: "{ Outpt.block_id = ...; ... }".
void pp_rslt(std::ostream& out, const rslt& r);
std::string show_rslt(const rslt& r);

// ---------------------------------------------------------------------------
// Answer scanning

/// Character classes of the answer patterns; `lit` is one literal byte.
enum class cls : std::uint8_t { lit, ws, digit, any };
enum class rep : std::uint8_t { one, star, plus };

/// One item of a pattern: a literal text (cls::lit) or a class with its repetition.
struct item {
    cls c;
    rep r;
    std::string_view text;
};
constexpr item lit(std::string_view text) { return {cls::lit, rep::one, text}; }
inline constexpr item ws{cls::ws, rep::one, {}};
inline constexpr item ws_star{cls::ws, rep::star, {}};
inline constexpr item ws_plus{cls::ws, rep::plus, {}};
inline constexpr item digit{cls::digit, rep::one, {}};
inline constexpr item digit_star{cls::digit, rep::star, {}};
inline constexpr item digit_plus{cls::digit, rep::plus, {}};
inline constexpr item any{cls::any, rep::one, {}};
inline constexpr item any_star{cls::any, rep::star, {}};
inline constexpr item any_plus{cls::any, rep::plus, {}};

bool is_ws(unsigned char c);

/// A sequence of items, kept as single-byte steps that may repeat.
class pattern {
public:
    pattern(std::initializer_list<item> items);

    struct step {
        cls c;
        unsigned char byte;  ///< for cls::lit
        bool starred;
        bool matches(unsigned char ch) const;
    };
    const std::vector<step>& steps() const { return steps_; }

private:
    std::vector<step> steps_;
};

/// The answer text and the position that each scan starts from.
class scan_buffer {
public:
    explicit scan_buffer(std::string_view text) : text_(text) {}
    std::string_view text() const { return text_; }
    std::size_t pos() const { return pos_; }
    void set_pos(std::size_t pos) { pos_ = pos; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

/// Longest match of the patterns at the buffer's position: the number of the pattern
/// matched (the position moves to its end), or nullopt (the position stays).
std::optional<std::size_t> scan(scan_buffer& buf, std::span<const pattern> patterns);
/// A run of digits, converted; throws "Failed to parse int." or the Int.of_string failure.
std::int64_t parse_int(scan_buffer& buf);
/// Everything from the position to the end of the text.
std::string parse_remainder(scan_buffer& buf);

// ---------------------------------------------------------------------------
// Models as s-expressions

/// A model read from a solver may nest as deep as its text allows, so copying, comparing
/// and destroying an expression walk it with explicit stacks instead of recursion.
struct sexp {
    bool is_atom = true;
    std::string atom;
    std::vector<sexp> list;

    sexp() = default;
    sexp(const sexp& other);
    sexp(sexp&&) noexcept = default;
    sexp& operator=(const sexp& other);
    sexp& operator=(sexp&&) noexcept = default;
    ~sexp();

    static sexp of_atom(std::string text) { return sexp(true, std::move(text), {}); }
    static sexp of_list(std::vector<sexp> items) { return sexp(false, {}, std::move(items)); }
    friend bool operator==(const sexp& a, const sexp& b);

private:
    sexp(bool is_atom_, std::string atom_, std::vector<sexp> list_)
        : is_atom(is_atom_), atom(std::move(atom_)), list(std::move(list_)) {}
};

/// Reads the text as exactly one s-expression; throws sexp_error otherwise.
sexp sexp_of_string(std::string_view text);
/// The text of an expression, for messages and tests.
std::string string_of_sexp(const sexp& e);

// ---------------------------------------------------------------------------
// Solver answers

/// What an answer says, before its model is decoded.
enum class form { unmatched, optimal, feasible, no_model };

struct answer_form {
    form f = form::unmatched;
    std::string model;  ///< the model text for optimal and feasible
    friend bool operator==(const answer_form&, const answer_form&) = default;
};

/// The answer's form per solver grammar; throws "Failed to parse int.", "Parse error."
/// or the Int.of_string failure where a recognised answer breaks off.
answer_form classify_z3(std::string_view answer);
answer_form classify_bclt(std::string_view answer);
answer_form classify_oms(std::string_view answer);

/// ("t_..."/"a_...", value) of the define-fun entries of sort Int, in text order.
print_trgt::pairs find_consts_Z3(const std::string& prefix, const sexp& e);
/// (name, value) of the two-atom lists whose name begins with prefix "_", in text order.
print_trgt::pairs find_consts_OMS(const std::string& prefix, const sexp& e);

print_trgt::trgt_prgrm parse_target_Z3(const params::t& p, const std::string& model);
print_trgt::trgt_prgrm parse_target_OMS(const params::t& p, const std::string& model);

rslt_update parse_slvr_outpt_z3(const params::t& p, const std::string& answer);
rslt_update parse_slvr_outpt_bclt(const params::t& p, const std::string& answer);
rslt_update parse_slvr_outpt_oms(const params::t& p, const std::string& answer);

/// The run's finished record: the default, changed as the solver's answer says,
/// with the gas saved filled in.
rslt parse_slvr_outpt(const std::string& answer, slvr s, const std::string& block_id, const params::t& p);

}  // namespace telvo::outpt
