#pragma once

#include "z3util.hpp"

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace telvo::instruction {

using z3util::term;

/// An instruction: identified by id; effect gives its stack-effect constraint
/// for stack size k at step j.
struct t {
    std::string id;
    std::string opcode;
    std::string disasm;
    std::function<term(std::int64_t k, std::int64_t j)> effect;
    std::int64_t gas = 0;
};

/// PUSH, POP and NOP, made once at start-up.
const t& push();
const t& pop();
const t& nop();

std::vector<t> predef(std::int64_t k);
t mk_SWAP(std::int64_t n);
t mk_DUP(std::int64_t n);
t mk_userdef(const std::string& id, const std::vector<term>& inputs, const std::vector<term>& outputs,
             const std::string& opcode, std::int64_t gas, const std::string& disasm, bool commutative);
term enc_userdef(const std::vector<term>& inputs, const std::vector<term>& outputs, bool commutative,
                 std::int64_t k, std::int64_t j);
term enc_semtc(const std::vector<term>& inputs, bool commutative, const std::vector<term>& outputs,
               std::int64_t alpha, std::int64_t delta, std::int64_t k, std::int64_t j);

/// Texts of a chosen instruction; PUSH needs its value.
std::string show_disasm(const std::optional<mpz_class>& value, const t& instr);
std::string show_opcode(const std::optional<mpz_class>& value, const t& instr);
std::int64_t get_gas(const t& instr);
std::string show_hex(const mpz_class& v);
std::int64_t compute_idx(const mpz_class& v);
std::string hex_add(const std::string& h, std::int64_t n);

t mk(const std::string& id, const std::string& opcode, std::function<term(std::int64_t, std::int64_t)> effect,
     std::int64_t gas, const std::string& disasm);
bool is_PUSH(const t& instr);
void pp(std::ostream& os, const t& instr);
std::string show(const t& instr);

}  // namespace telvo::instruction
