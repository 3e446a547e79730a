/*
 * Builds the parameters of one run from user parameters and answers lookups on them. mk fills the
 * instruction list, numbers each instruction by its position in instr_map, indexes ids in
 * id_index, and scales program length and stack size. The lookups throw not-found failures on a
 * miss. The grouping functions split instructions by gas cost.
 */
#include "params.hpp"

#include "consts.hpp"
#include "failure.hpp"
#include "ints.hpp"

#include <map>

namespace telvo::params {

namespace {

// Percentages scale by whole multiples only: the division truncates first. A product
// outside the system's integers is refused rather than wrapped.
std::int64_t scale(std::int64_t percent, std::int64_t v, const char* what) {
    // With percent 150 and v 10, 150 / 100 is 1 and the result is 10. Percent 250 gives 20, and
    // percent 50 gives 0.
    const std::optional<std::int64_t> r = mul_in_range(percent / 100, v);
    if (!r) throw failure(std::string(what) + " out of range.");
    return *r;
}

}  // namespace

t mk(std::optional<std::int64_t> scale_progr_len, std::optional<std::int64_t> scale_sk_sz,
     const predef_fn& predef, const user_params::user_params& up) {
    const std::int64_t p_len = scale_progr_len.value_or(100);
    const std::int64_t p_sk = scale_sk_sz.value_or(100);
    t p;
    p.wrd_bound = mpz_class(1) << 256;
    // tgt_ws is encoded before the user instructions because mk_user_instr reads p.tgt_ws.
    p.tgt_ws = user_params::enc_user_words(up.tgt_ws);
    // SWAP and DUP follow the unscaled stack bound; scaling only changes the slots.
    p.instrs = predef(up.k);
    for (const auto& ui : up.user_instrs) {
        auto [instr, forced] = user_params::mk_user_instr(p.tgt_ws, ui);
        p.instrs.push_back(std::move(instr));
        if (forced) p.forced_instrs.push_back(std::move(*forced));
    }
    // A repeated id still gets its own number in instr_map, but lookups by id reach only the
    // first.
    for (std::size_t i = 0; i < p.instrs.size(); ++i) {
        p.instr_map.emplace_back(p.instrs[i], static_cast<std::int64_t>(i));
        p.id_index.emplace(p.instrs[i].id, i);  // keeps the first of a repeated id
    }
    // A non-positive initial length yields one step, unscaled.
    p.n = up.init_progr_len <= 0 ? 1 : scale(p_len, up.init_progr_len, "Scaled program length");
    p.k = scale(p_sk, up.k, "Scaled stack size");
    p.curr_cst = up.curr_cst;
    for (const auto& s : up.ss) p.ss.push_back(consts::mk_user_const(s));
    p.src_ws = user_params::enc_user_words(up.src_ws);
    return p;
}

const instruction::t& find_instr(const t& p, const std::string& id) {
    const auto it = p.id_index.find(id);
    if (it == p.id_index.end()) throw not_found("List.find_exn: not found");
    return p.instrs[it->second];
}

const instruction::t& instr_of_int(const t& p, std::int64_t i) {
    // Numbers are positions in the map.
    if (i < 0 || static_cast<std::uint64_t>(i) >= p.instr_map.size()) fail_assoc_not_found();
    return p.instr_map[static_cast<std::size_t>(i)].first;
}

std::int64_t instr_to_int(const t& p, const instruction::t& instr) {
    const auto it = p.id_index.find(instr.id);
    if (it == p.id_index.end()) fail_assoc_not_found();
    return p.instr_map[it->second].second;
}

std::string show_pair(const std::pair<instruction::t, std::int64_t>& pair) {
    return pair.first.id + " : " + std::to_string(pair.second) + "; ";
}

std::string show_instr_to_int(const t& p) {
    std::string out;
    for (const auto& pair : p.instr_map) out += show_pair(pair);
    return out;
}

gas_groups group_instr_by_gas(const t& p) {
    // Each group lists its instructions last first.
    std::map<std::int64_t, std::vector<instruction::t>> groups;
    // std::map orders groups by rising gas. Walking instrs in reverse turns A(3), B(2), C(3) into
    // the groups 2:[B] and 3:[C, A].
    for (auto i = p.instrs.rbegin(); i != p.instrs.rend(); ++i) groups[i->gas].push_back(*i);
    return gas_groups(std::make_move_iterator(groups.begin()), std::make_move_iterator(groups.end()));
}

gas_groups group_instr_combine_expensive(const t& p) {
    // g_max is the largest gas among the predefined instructions for the scaled p.k, or 0 when
    // there are none.
    std::int64_t g_max = 0;
    bool first = true;
    for (const auto& i : instruction::predef(p.k)) {
        if (first || i.gas > g_max) g_max = i.gas;
        first = false;
    }
    gas_groups out;
    std::vector<instruction::t> expensive;
    for (auto& [gas, instrs] : group_instr_by_gas(p)) {
        if (gas <= g_max)
            out.emplace_back(gas, std::move(instrs));
        else
            expensive.insert(expensive.end(), instrs.begin(), instrs.end());
    }
    // Everything costlier than g_max joins one last group keyed g_max + 1, which is added even
    // when empty. With g_max 10 and groups 3, 10, 20, 30, the result is 3, 10, then 11 holding the
    // 20 and 30 instructions.
    out.emplace_back(g_max + 1, std::move(expensive));
    return out;
}

}  // namespace telvo::params
