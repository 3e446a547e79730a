#pragma once

#include "outpt.hpp"
#include "outpt_scan.hpp"

#include <span>

// The solvers' answer grammars, each solver's scans side by side; shared by the answer
// decoding and its tests. Where several rows of a table match, the longest match wins;
// rows that could tie on one text mean the same, so the order of the rows never decides
// an answer.

namespace telvo::outpt::grammar {

/// What follows the head of an answer that carries a model: a scan that must match
/// before the value (none when empty), the value, then the closing table, whose
/// outcome is the answer's form; the model is the rest of the answer.
struct closing {
    std::span<const pattern> before_value;
    const scan_table<form>& after_value;
    /// The closing reads the model's opening, which the model text starts with again.
    bool reads_model_opening = false;
};

/// One solver's grammar: the head tells what the answer says, and each form that a
/// value follows has its closing.
struct answer_grammar {
    const scan_table<form>& head;
    closing optimal;
    closing feasible;
};

// Z3 executable: the optimum, bounds with a model or an error reply, or a time-out.
inline const scan_table<form> z3_head = {
    {{lit("sat"), ws_star, lit("(objectives"), ws_star, lit("(gas"), ws_star}, form::optimal},
    {{lit("unknown"), ws_star, lit("(objectives"), ws_star, lit("(gas"), ws_star, lit("(interval"), ws_star,
      digit_plus},
     form::feasible},
    {{lit("timeout")}, form::no_model},
};
inline const scan_table<form> z3_after_optimum = {
    {{ws_star, lit(")"), ws_star, lit(")")}, form::optimal},
};
inline const pattern z3_before_upper[] = {
    {ws_star},
};
inline const scan_table<form> z3_after_upper = {
    {{ws_star, lit(")"), ws_star, lit(")"), ws_star, lit(")"), ws_star, lit("(model")}, form::feasible},
    {{ws_star, lit(")"), ws_star, lit(")"), ws_star, lit(")"), ws_star, lit("(error")}, form::no_model},
    // Newer Z3 executables print the model as a bare list of define-fun entries.
    {{ws_star, lit(")"), ws_star, lit(")"), ws_star, lit(")"), ws_star, lit("("), ws_star, lit("(")},
     form::feasible},
};
inline const answer_grammar z3 = {
    z3_head,
    {{}, z3_after_optimum},
    {z3_before_upper, z3_after_upper, true},
};

// Barcelogic: the optimum, the best cost found, or no solution; both values close alike.
inline const scan_table<form> bclt_head = {
    {{ws_star, lit("(optimal"), ws_star}, form::optimal},
    {{ws_star, lit("(cost"), ws_star}, form::feasible},
    {{ws_star, lit("unknown")}, form::no_model},
};
inline const pattern bclt_after_value = {ws_star, lit(")"), ws_star};
inline const scan_table<form> bclt_after_optimum = {{bclt_after_value, form::optimal}};
inline const scan_table<form> bclt_after_cost = {{bclt_after_value, form::feasible}};
inline const answer_grammar bclt = {
    bclt_head,
    {{}, bclt_after_optimum},
    {{}, bclt_after_cost},
};

// OptiMathSAT: the optimum, a partial search with its range, or no model.
inline const scan_table<form> oms_head = {
    {{lit("sat"), ws_star, lit("(objectives"), ws_star, lit("(gas"), ws_star}, form::optimal},
    {{ws_star, lit("(objectives"), ws_star, lit("(gas "), digit_plus, lit("), partial search, range: ["),
      ws_star, digit_plus},
     form::feasible},
    {{ws_star, lit("(objectives"), ws_star, lit("(gas unknown), range: [ 0, +INF ]")}, form::no_model},
};
inline const scan_table<form> oms_after_optimum = {
    {{ws_star, lit(")"), ws_star, lit(")"), ws_star}, form::optimal},
};
inline const pattern oms_before_upper[] = {
    {lit(","), ws_star},
};
inline const scan_table<form> oms_after_upper = {
    {{ws_star, lit("]"), ws_star, lit(")"), ws_star}, form::feasible},
};
inline const answer_grammar oms = {
    oms_head,
    {{}, oms_after_optimum},
    {oms_before_upper, oms_after_upper},
};

}  // namespace telvo::outpt::grammar
