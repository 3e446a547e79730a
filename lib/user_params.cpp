#include "user_params.hpp"

namespace telvo::user_params {

z3util::term enc_user_word(const user_word& w) {
    return w.k == user_word::kind::Val ? z3util::bignum(w.val) : consts::mk_user_const(w.name);
}

std::vector<z3util::term> enc_user_words(const std::vector<user_word>& ws) {
    std::vector<z3util::term> ts;
    for (const auto& w : ws) ts.push_back(enc_user_word(w));
    return ts;
}

std::pair<instruction::t, std::optional<instruction::t>> mk_user_instr(const std::vector<z3util::term>& tgt,
                                                                       const user_instr& ui) {
    std::vector<z3util::term> outs = enc_user_words(ui.outpt_sk);
    std::vector<z3util::term> ins = enc_user_words(ui.inpt_sk);
    instruction::t instr =
        instruction::mk_userdef(ui.id, ins, outs, ui.opcode, ui.gas, ui.disasm, ui.commutative);
    // Forced when one of its outputs is, by term identity, a word of the target stack.
    for (z3util::term o : outs)
        for (z3util::term w : tgt)
            if (z3util::same(o, w)) return {instr, instr};
    return {instr, std::nullopt};
}

}  // namespace telvo::user_params
