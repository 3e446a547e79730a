#include "params.hpp"

#include "consts.hpp"
#include "failure.hpp"

#include <map>

namespace telvo::params {

namespace {

// Percentages scale by whole multiples only: the division truncates first.
std::int64_t scale(std::int64_t percent, std::int64_t v) { return (percent / 100) * v; }

}  // namespace

t mk(std::optional<std::int64_t> scale_progr_len, std::optional<std::int64_t> scale_sk_sz,
     const predef_fn& predef, const user_params::user_params& up) {
    const std::int64_t p_len = scale_progr_len.value_or(100);
    const std::int64_t p_sk = scale_sk_sz.value_or(100);
    t p;
    p.wrd_bound = mpz_class(1) << 256;
    p.tgt_ws = user_params::enc_user_words(up.tgt_ws);
    // SWAP and DUP follow the unscaled stack bound; scaling only changes the slots.
    p.instrs = predef(up.k);
    for (const auto& ui : up.user_instrs) {
        auto [instr, forced] = user_params::mk_user_instr(p.tgt_ws, ui);
        p.instrs.push_back(std::move(instr));
        if (forced) p.forced_instrs.push_back(std::move(*forced));
    }
    for (std::size_t i = 0; i < p.instrs.size(); ++i)
        p.instr_map.emplace_back(p.instrs[i], static_cast<std::int64_t>(i));
    p.n = up.init_progr_len <= 0 ? 1 : scale(p_len, up.init_progr_len);
    p.k = scale(p_sk, up.k);
    p.curr_cst = up.curr_cst;
    for (const auto& s : up.ss) p.ss.push_back(consts::mk_user_const(s));
    p.src_ws = user_params::enc_user_words(up.src_ws);
    return p;
}

const instruction::t& find_instr(const t& p, const std::string& id) {
    for (const auto& i : p.instrs)
        if (i.id == id) return i;
    throw not_found("List.find_exn: not found");
}

const instruction::t& instr_of_int(const t& p, std::int64_t i) {
    for (const auto& [instr, num] : p.instr_map)
        if (num == i) return instr;
    throw not_found("List.Assoc.find_exn: not found");
}

std::int64_t instr_to_int(const t& p, const instruction::t& instr) {
    for (const auto& [candidate, num] : p.instr_map)
        if (candidate.id == instr.id) return num;
    throw not_found("List.Assoc.find_exn: not found");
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
    std::map<std::int64_t, std::vector<instruction::t>> groups;
    for (const auto& i : p.instrs) {
        auto& g = groups[i.gas];
        g.insert(g.begin(), i);
    }
    return gas_groups(groups.begin(), groups.end());
}

gas_groups group_instr_combine_expensive(const t& p) {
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
    out.emplace_back(g_max + 1, std::move(expensive));
    return out;
}

}  // namespace telvo::params
