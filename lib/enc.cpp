/*
 * Builds the Z3 formulas of the block's encoding from the parameters. At step j, t_j holds the
 * number of the chosen instruction and a_j a push argument; the stacks at steps 0 and n must equal
 * the source and target. enc_block joins the hard parts into one conjunction, and enc_weight gives
 * each step soft constraints whose violated weights add up to the chosen instruction's gas. The
 * step loops run over 0 .. p.n-1, so a negative p.n runs them zero times unless check_steps throws
 * first.
 */
#include "enc.hpp"

#include "consts.hpp"
#include "sk_util.hpp"

#include <algorithm>

namespace telvo::enc {

using namespace z3util;

namespace {

// The equation "instruction i is chosen at step j", numeral first.
term eq_instr(const params::t& p, const instruction::t& i, std::int64_t j) {
    return eq(num(params::instr_to_int(p, i)), consts::mk_t(j));
}

// The per-step lists that reject a negative number of steps, as the steps' list builder does.
void check_steps(const params::t& p) {
    // Only force_instr, max_one_slot and enc_weight call this; the other step loops run zero times
    // for a negative count.
    if (p.n < 0) consts::fail_list_init(p.n);
}

}  // namespace

// For each instruction: choosing it at step j implies its effect on the k slots from step j to
// j+1, and at least one instruction must be chosen.
term pick_instr(const params::t& p, std::int64_t j) {
    std::vector<term> effects;
    std::vector<term> choices;
    for (const auto& i : p.instrs) {
        term is_i = eq_instr(p, i, j);
        effects.push_back(imp(is_i, i.effect(p.k, j)));
        choices.push_back(is_i);
    }
    return band(conj(effects), disj(choices));
}

// With n steps there are n-1 implications, so once NOP is chosen every later step is NOP too; a
// single step gives none.
term nop_propagate(const params::t& p) {
    term m = num(params::instr_to_int(p, params::find_instr(p, "NOP")));
    std::vector<term> ts;
    for (std::int64_t j = 0; j + 1 < p.n; ++j)
        ts.push_back(imp(eq(consts::mk_t(j), m), eq(consts::mk_t(j + 1), m)));
    return conj(ts);
}

// Each push argument a_j lies in 0 .. wrd_bound-1.
term bounds_push_args(const params::t& p) {
    term bound = bignum(p.wrd_bound);
    term zero = num(0);
    std::vector<term> ts;
    for (std::int64_t j = 0; j < p.n; ++j) {
        term a = consts::mk_a(j);
        ts.push_back(band(le(zero, a), lt(a, bound)));
    }
    return conj(ts);
}

// The i-th variable equals wrd_bound + i (with three variables: wrd_bound, +1, +2), distinct from
// each other and from any push argument, which stays below wrd_bound.
term for_all_vars(const params::t& p) {
    std::vector<term> ts;
    for (std::size_t i = 0; i < p.ss.size(); ++i) ts.push_back(eq(p.ss[i], bignum(p.wrd_bound + i)));
    return conj(ts);
}

// The instruction is chosen at one step or more.
term force_instr(const params::t& p, const instruction::t& i) {
    check_steps(p);
    std::vector<term> ts;
    for (std::int64_t j = 0; j < p.n; ++j) ts.push_back(eq_instr(p, i, j));
    return disj(ts);
}

term force_instrs_in_tgt(const params::t& p) {
    std::vector<term> ts;
    for (const auto& i : p.forced_instrs) ts.push_back(force_instr(p, i));
    return conj(ts);
}

// For each step j, choosing i at j forbids it at every other step; with n = 3 that is three
// implications of two negations each.
term max_one_slot(const params::t& p, const instruction::t& i) {
    check_steps(p);
    std::vector<term> ts;
    for (std::int64_t j = 0; j < p.n; ++j) {
        std::vector<term> others;
        for (std::int64_t j2 = 0; j2 < p.n; ++j2)
            if (j2 != j) others.push_back(neg(eq_instr(p, i, j2)));
        ts.push_back(imp(eq_instr(p, i, j), conj(others)));
    }
    return conj(ts);
}

term force_instrs_in_tgt_at_most_once(const params::t& p) {
    std::vector<term> ts;
    for (const auto& i : p.forced_instrs) ts.push_back(max_one_slot(p, i));
    return conj(ts);
}

// rm_tgt_instr drops the rule that forced instructions appear, add_tgt_instr adds that each
// appears at most once; the parts are joined right-nested in the order s0, sn, vars, picks, nops,
// bounds, force, once.
term enc_block(bool rm_tgt_instr, bool add_tgt_instr, const params::t& p) {
    // ONCE before FORCE: it decides which failure a negative step count reports.
    term once = add_tgt_instr ? force_instrs_in_tgt_at_most_once(p) : top();
    term force = rm_tgt_instr ? top() : force_instrs_in_tgt(p);
    term s0 = sk_util::sk_init(p.k, 0, p.src_ws);
    term sn = sk_util::sk_init(p.k, p.n, p.tgt_ws);
    term vars = for_all_vars(p);
    std::vector<term> picks;
    for (std::int64_t j = 0; j < p.n; ++j) picks.push_back(pick_instr(p, j));
    term nops = nop_propagate(p);
    term bounds = bounds_push_args(p);
    return band(s0, band(sn, band(vars, band(conj(picks), band(nops, band(bounds, band(force, once)))))));
}

// One of the given instructions is chosen at step j.
term pick_from(const params::t& p, const std::vector<instruction::t>& instrs, std::int64_t j) {
    std::vector<term> ts;
    for (const auto& i : instrs) ts.push_back(eq_instr(p, i, j));
    return disj(ts);
}

namespace {

// Each pair says "a cheaper group was chosen"; the weights a choice violates add up to its gas.
std::vector<std::pair<term, std::int64_t>> weights_at(const params::t& p, const params::gas_groups& groups,
                                                      std::int64_t j) {
    // With groups taken cheapest first, say gas 2 {A}, 3 {B}, 5 {C}, the pairs are (none, 2), (A,
    // 1), (A or B, 2): choosing A violates only the first (2), B the first two (3), C all three
    // (5).
    std::vector<std::pair<term, std::int64_t>> out;
    std::int64_t prev_gas = 0;
    std::vector<instruction::t> cheaper;
    for (const auto& [gas, group] : groups) {
        out.emplace_back(pick_from(p, cheaper, j), gas - prev_gas);
        prev_gas = gas;
        cheaper.insert(cheaper.end(), group.begin(), group.end());
    }
    // The most expensive group's pair comes first.
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

// Groups the instructions again on each call; enc_weight groups once for all steps.
std::vector<std::pair<term, std::int64_t>> enc_weight_at(const params::t& p, std::int64_t j) {
    return weights_at(p, params::group_instr_by_gas(p), j);
}

soft_constraints enc_weight(const params::t& p) {
    check_steps(p);
    // The groups are the same at every step.
    const params::gas_groups groups = params::group_instr_by_gas(p);
    soft_constraints s;
    for (std::int64_t j = 0; j < p.n; ++j) s.push_back(weights_at(p, groups, j));
    return s;
}

}  // namespace telvo::enc
