#pragma once

#include "consts.hpp"
#include "instruction.hpp"
#include "json.hpp"
#include "z3util.hpp"

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace telvo::user_params {

/// A stack word: a numeric value or a variable name.
struct user_word {
    enum class kind { Val, Const };
    kind k = kind::Const;
    mpz_class val;            ///< for Val
    consts::user_const name;  ///< for Const

    static user_word Val(mpz_class v) { return {kind::Val, std::move(v), {}}; }
    static user_word Const(consts::user_const s) { return {kind::Const, 0, std::move(s)}; }
};

/// One of the block's own instructions.
struct user_instr {
    std::string id;
    std::string opcode;
    std::string disasm;
    std::vector<user_word> inpt_sk;
    std::vector<user_word> outpt_sk;
    bool commutative = false;
    std::int64_t gas = 0;
};

/// The block description.
struct user_params {
    std::int64_t n = 0;                  ///< "max_progr_len"
    std::int64_t k = 0;                  ///< "max_sk_sz"
    std::vector<consts::user_const> ss;  ///< "vars"
    std::vector<user_word> src_ws;
    std::vector<user_word> tgt_ws;
    std::int64_t init_progr_len = 0;
    std::int64_t curr_cst = 0;  ///< "current_cost"
    std::vector<user_instr> user_instrs;
};

json::result<user_word> user_word_of_json(const json::value& v);
json::result<user_instr> user_instr_of_json(const json::value& v);
json::result<user_params> user_params_of_json(const json::value& v);
/// Throws failure with the reader's error text.
user_params user_params_of_json_exn(const json::value& v);
json::value user_word_to_json(const user_word& w);
json::value user_instr_to_json(const user_instr& ui);
json::value user_params_to_json(const user_params& up);

/// A word as an Int term: a numeral or the variable's constant.
z3util::term enc_user_word(const user_word& w);
std::vector<z3util::term> enc_user_words(const std::vector<user_word>& ws);
/// The instruction, and the same instruction again when an output word is a
/// word of the target stack (it is forced into the target program).
std::pair<instruction::t, std::optional<instruction::t>> mk_user_instr(const std::vector<z3util::term>& tgt,
                                                                       const user_instr& ui);

}  // namespace telvo::user_params
