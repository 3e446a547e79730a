#pragma once

#include "outpt_sexp.hpp"
#include "params.hpp"
#include "print_trgt.hpp"
#include "z3util.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

// The module's header for callers; the answer scanner and the solvers' grammars have
// headers of their own, for the answer decoding and its tests.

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
// Solver answers

/// What an answer says, before its model is decoded; the grammars' scans tell it.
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
