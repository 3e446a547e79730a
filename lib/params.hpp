#pragma once

#include "instruction.hpp"
#include "user_params.hpp"
#include "z3util.hpp"

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace telvo::params {

/// The parameters of one run.
struct t {
    std::vector<instruction::t> instrs;
    std::vector<instruction::t> forced_instrs;
    std::vector<std::pair<instruction::t, std::int64_t>> instr_map;
    std::int64_t k = 0;  ///< scaled stack size
    std::int64_t n = 0;  ///< number of steps
    mpz_class wrd_bound;
    std::vector<z3util::term> src_ws;
    std::vector<z3util::term> tgt_ws;
    std::vector<z3util::term> ss;
    std::int64_t curr_cst = 0;
    /// Position in `instrs` of the first instruction of each id, so lookups by id stay linear overall.
    std::unordered_map<std::string, std::size_t> id_index;
};

using gas_groups = std::vector<std::pair<std::int64_t, std::vector<instruction::t>>>;
using predef_fn = std::function<std::vector<instruction::t>(std::int64_t)>;

t mk(std::optional<std::int64_t> scale_progr_len, std::optional<std::int64_t> scale_sk_sz,
     const predef_fn& predef, const user_params::user_params& up);
/// Throws not_found "List.find_exn: not found".
const instruction::t& find_instr(const t& p, const std::string& id);
/// Throws not_found "List.Assoc.find_exn: not found".
const instruction::t& instr_of_int(const t& p, std::int64_t i);
/// The number of the first instruction with the same id; throws not_found.
std::int64_t instr_to_int(const t& p, const instruction::t& instr);
std::string show_instr_to_int(const t& p);
std::string show_pair(const std::pair<instruction::t, std::int64_t>& pair);
gas_groups group_instr_by_gas(const t& p);
gas_groups group_instr_combine_expensive(const t& p);

}  // namespace telvo::params
