/*
 * Declares the target-program record, the pairs and decoder types, and the decoding and printing
 * functions for both solver sources: named value pairs and a z3util model.
 */
#pragma once

#include "instruction.hpp"
#include "json.hpp"
#include "params.hpp"
#include "z3util.hpp"

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace telvo::print_trgt {

/// The target program.
struct trgt_prgrm {
    // Opcode texts of all steps: concatenated in the pairs path, a render_list list in the model
    // path.
    std::string opcode;
    // Disassembly texts: joined by blanks in the pairs path, a render_list list in the model path.
    std::string disasm;
    // Summed gas in the pairs path; the solve_objectives value in the model path.
    std::int64_t cost = 0;
};

/// (constant name, value text) pairs of a solver's model, in answer order.
using pairs = std::vector<std::pair<std::string, std::string>>;
using instr_decoder = std::function<const instruction::t&(std::int64_t)>;
using arg_decoder = std::function<mpz_class(std::int64_t)>;

std::vector<std::string> show_disasm(const params::t& p, const instr_decoder& dec_instr,
                                     const arg_decoder& dec_arg);
std::vector<std::string> show_opcode(const params::t& p, const instr_decoder& dec_instr,
                                     const arg_decoder& dec_arg);
// Sums gas for steps n-1 down to 0, giving 0 when n is not positive; throws failure when
// add_in_range finds no in-range sum.
std::int64_t compute_cost(const params::t& p, const instr_decoder& dec_instr);

const instruction::t& dec_instr_from_slvr(const pairs& tvals, const params::t& p, std::int64_t j);
// Reads a_j as a big integer with an optional minus and radix prefix; a missing name gives the
// assoc not-found failure.
mpz_class dec_arg_from_slvr(const pairs& avals, std::int64_t j);
std::string show_disasm_from_slvr(const params::t& p, const pairs& tvals, const pairs& avals);
std::string show_opcode_from_slvr(const params::t& p, const pairs& tvals, const pairs& avals);
std::int64_t compute_cost_from_slvr(const params::t& p, const pairs& tvals);
trgt_prgrm trgt_prgrm_from_slvr(const params::t& p, const pairs& tvals, const pairs& avals);

mpz_class dec_arg(z3util::model m, std::int64_t j);
const instruction::t& dec_instr(z3util::model m, const params::t& p, std::int64_t j);
std::vector<std::string> show_disasm_mdl(z3util::model m, const params::t& p);
std::vector<std::string> show_opcode_mdl(z3util::model m, const params::t& p);
trgt_prgrm show_trgt_prgrm(z3util::model m, z3util::term objective, const params::t& p);

/// The list rendering of per-step texts: quoted elements, lines of at most 77 characters.
std::string render_list(const std::vector<std::string>& texts);
json::value trgt_prgrm_to_json(const trgt_prgrm& tp);
json::result<trgt_prgrm> trgt_prgrm_of_json(const json::value& v);

}  // namespace telvo::print_trgt
