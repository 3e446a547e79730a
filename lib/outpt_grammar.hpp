#pragma once

#include "outpt_scan.hpp"

// The solvers' answer grammars, shared by the answer decoding and its tests.

namespace telvo::outpt::grammar {

/// What the opening of an answer says.
enum class head { optimal, feasible, no_model };
/// What follows the bounds of a Z3 answer that has no proved optimum.
enum class z3_tail { model, error };

extern const scan_table<head> z3_head;
extern const scan_table<z3_tail> z3_after_upper;
extern const scan_table<head> bclt_head;
extern const scan_table<head> oms_head;

}  // namespace telvo::outpt::grammar
