/*
 * Declares the encoder's formula builders over the parameters: the per-step pieces, the rules that
 * force target instructions, enc_block joining them into the hard formula, and the gas weights as
 * soft constraints per step.
 */
#pragma once

#include "instruction.hpp"
#include "params.hpp"
#include "z3util.hpp"

#include <cstdint>
#include <vector>

namespace telvo::enc {

using z3util::term;

term pick_instr(const params::t& p, std::int64_t j);
term nop_propagate(const params::t& p);
term bounds_push_args(const params::t& p);
term for_all_vars(const params::t& p);
term force_instr(const params::t& p, const instruction::t& i);
term force_instrs_in_tgt(const params::t& p);
term max_one_slot(const params::t& p, const instruction::t& i);
term force_instrs_in_tgt_at_most_once(const params::t& p);
/// The hard formula; the driver passes the values of "rm-tgt-instr" and "add-tgt-instr".
term enc_block(bool rm_tgt_instr, bool add_tgt_instr, const params::t& p);
term pick_from(const params::t& p, const std::vector<instruction::t>& instrs, std::int64_t j);
// One step's pairs of formula and weight, the most expensive group's pair first.
std::vector<std::pair<term, std::int64_t>> enc_weight_at(const params::t& p, std::int64_t j);
z3util::soft_constraints enc_weight(const params::t& p);

}  // namespace telvo::enc
