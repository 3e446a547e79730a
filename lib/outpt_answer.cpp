#include "failure.hpp"
#include "outpt.hpp"
#include "outpt_grammar.hpp"

#include <utility>

// The solvers' answer grammars and the decoding of their models into records.

namespace telvo::outpt {

namespace grammar {

// Where several rows match, the longest match wins; rows that could tie on one text
// should mean the same, so that the order of the rows never decides an answer.
const scan_table<head> z3_head = {
    {{lit("sat"), ws_star, lit("(objectives"), ws_star, lit("(gas"), ws_star}, head::optimal},
    {{lit("unknown"), ws_star, lit("(objectives"), ws_star, lit("(gas"), ws_star, lit("(interval"), ws_star,
      digit_plus},
     head::feasible},
    {{lit("timeout")}, head::no_model},
};
const scan_table<z3_tail> z3_after_upper = {
    {{ws_star, lit(")"), ws_star, lit(")"), ws_star, lit(")"), ws_star, lit("(model")}, z3_tail::model},
    {{ws_star, lit(")"), ws_star, lit(")"), ws_star, lit(")"), ws_star, lit("(error")}, z3_tail::error},
    // Newer Z3 executables print the model as a bare list of define-fun entries.
    {{ws_star, lit(")"), ws_star, lit(")"), ws_star, lit(")"), ws_star, lit("("), ws_star, lit("(")},
     z3_tail::model},
};

const scan_table<head> bclt_head = {
    {{ws_star, lit("(optimal"), ws_star}, head::optimal},
    {{ws_star, lit("(cost"), ws_star}, head::feasible},
    {{ws_star, lit("unknown")}, head::no_model},
};

const scan_table<head> oms_head = {
    {{lit("sat"), ws_star, lit("(objectives"), ws_star, lit("(gas"), ws_star}, head::optimal},
    {{ws_star, lit("(objectives"), ws_star, lit("(gas "), digit_plus, lit("), partial search, range: ["),
      ws_star, digit_plus},
     head::feasible},
    {{ws_star, lit("(objectives"), ws_star, lit("(gas unknown), range: [ 0, +INF ]")}, head::no_model},
};

}  // namespace grammar

namespace {

using grammar::head;
using grammar::z3_tail;

// Text that must follow at a fixed point of an answer; what it is matters no further.
const pattern z3_after_optimum[] = {
    {ws_star, lit(")"), ws_star, lit(")")},
};
const pattern z3_before_upper[] = {
    {ws_star},
};
const pattern bclt_after_value[] = {
    {ws_star, lit(")"), ws_star},
};
const pattern oms_after_optimum[] = {
    {ws_star, lit(")"), ws_star, lit(")"), ws_star},
};
const pattern oms_before_upper[] = {
    {lit(","), ws_star},
};
const pattern oms_after_upper[] = {
    {ws_star, lit("]"), ws_star, lit(")"), ws_star},
};

void expect(scan_buffer& buf, std::span<const pattern> patterns) {
    if (!scan(buf, patterns)) throw failure("Parse error.");
}

// A cost that is stepped over, its closing text, and the model that follows.
answer_form valued(scan_buffer& buf, std::span<const pattern> closing, form f) {
    parse_int(buf);
    expect(buf, closing);
    return {f, parse_remainder(buf)};
}

}  // namespace

answer_form classify_z3(std::string_view answer) {
    scan_buffer buf(answer);
    const std::optional<head> h = grammar::z3_head.scan(buf);
    if (!h) return {};
    switch (*h) {
    case head::optimal: return valued(buf, z3_after_optimum, form::optimal);
    case head::feasible: {
        scan(buf, z3_before_upper);
        parse_int(buf);
        const std::size_t before = buf.pos();
        const std::optional<z3_tail> tail = grammar::z3_after_upper.scan(buf);
        if (!tail) throw failure("Parse error.");
        switch (*tail) {
        case z3_tail::error: return {form::no_model, {}};
        case z3_tail::model: break;
        }
        // The scan consumed the model's opening; the model text starts with it again.
        const std::string_view closed = buf.text().substr(before, buf.pos() - before);
        return {form::feasible, std::string(closed.substr(closed.find('('))) + parse_remainder(buf)};
    }
    case head::no_model: return {form::no_model, {}};
    }
    return {};
}

answer_form classify_bclt(std::string_view answer) {
    scan_buffer buf(answer);
    const std::optional<head> h = grammar::bclt_head.scan(buf);
    if (!h) return {};
    switch (*h) {
    case head::optimal: return valued(buf, bclt_after_value, form::optimal);
    case head::feasible: return valued(buf, bclt_after_value, form::feasible);
    case head::no_model: return {form::no_model, {}};
    }
    return {};
}

answer_form classify_oms(std::string_view answer) {
    scan_buffer buf(answer);
    const std::optional<head> h = grammar::oms_head.scan(buf);
    if (!h) return {};
    switch (*h) {
    case head::optimal: return valued(buf, oms_after_optimum, form::optimal);
    case head::feasible: expect(buf, oms_before_upper); return valued(buf, oms_after_upper, form::feasible);
    case head::no_model: return {form::no_model, {}};
    }
    return {};
}

namespace {

bool has_prefix(const std::string& name, const std::string& prefix) {
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name[prefix.size()] == '_';
}

// Depth first, left to right, so the pairs keep the order of the model text. The stack
// holds the expressions still to visit, the next one on top, so that a deeply nested
// model costs no call depth; a list that is an entry is not looked into.
template <typename Entry>
void collect(const sexp& e, const Entry& entry, print_trgt::pairs& out) {
    std::vector<const sexp*> todo{&e};
    while (!todo.empty()) {
        const sexp& x = *todo.back();
        todo.pop_back();
        if (x.is_atom) continue;
        if (auto pair = entry(x)) {
            out.push_back(std::move(*pair));
            continue;
        }
        for (auto it = x.list.rbegin(); it != x.list.rend(); ++it) todo.push_back(&*it);
    }
}

}  // namespace

print_trgt::pairs find_consts_Z3(const std::string& prefix, const sexp& e) {
    print_trgt::pairs out;
    collect(
        e,
        [&](const sexp& l) -> std::optional<std::pair<std::string, std::string>> {
            const auto& x = l.list;
            if (x.size() == 5 && x[0].is_atom && x[0].atom == "define-fun" && x[1].is_atom && !x[2].is_atom &&
                x[3].is_atom && x[3].atom == "Int" && x[4].is_atom && has_prefix(x[1].atom, prefix))
                return std::pair{x[1].atom, x[4].atom};
            return std::nullopt;
        },
        out);
    return out;
}

print_trgt::pairs find_consts_OMS(const std::string& prefix, const sexp& e) {
    print_trgt::pairs out;
    collect(
        e,
        [&](const sexp& l) -> std::optional<std::pair<std::string, std::string>> {
            const auto& x = l.list;
            if (x.size() == 2 && x[0].is_atom && x[1].is_atom && has_prefix(x[0].atom, prefix))
                return std::pair{x[0].atom, x[1].atom};
            return std::nullopt;
        },
        out);
    return out;
}

print_trgt::trgt_prgrm parse_target_Z3(const params::t& p, const std::string& model) {
    const sexp e = sexp_of_string(model);
    const print_trgt::pairs tvals = find_consts_Z3("t", e);
    const print_trgt::pairs avals = find_consts_Z3("a", e);
    return print_trgt::trgt_prgrm_from_slvr(p, tvals, avals);
}

print_trgt::trgt_prgrm parse_target_OMS(const params::t& p, const std::string& model) {
    const sexp e = sexp_of_string(model);
    const print_trgt::pairs tvals = find_consts_OMS("t", e);
    const print_trgt::pairs avals = find_consts_OMS("a", e);
    return print_trgt::trgt_prgrm_from_slvr(p, tvals, avals);
}

namespace {

using target_decoder = print_trgt::trgt_prgrm (*)(const params::t&, const std::string&);

// The model is decoded here, so that applying the update can no longer fail.
rslt_update to_update(const answer_form& a, const params::t& p, target_decoder decode) {
    switch (a.f) {
    case form::optimal: return set_optimal(decode(p, a.model));
    case form::feasible: return set_target_gas_cost(decode(p, a.model));
    case form::no_model: return [](const rslt& r) { return set_no_model_found(r); };
    case form::unmatched: break;
    }
    return [](const rslt& r) { return r; };
}

}  // namespace

rslt_update parse_slvr_outpt_z3(const params::t& p, const std::string& answer) {
    return to_update(classify_z3(answer), p, parse_target_Z3);
}

rslt_update parse_slvr_outpt_bclt(const params::t& p, const std::string& answer) {
    // Barcelogic writes its model as define-fun entries, like a Z3 executable.
    return to_update(classify_bclt(answer), p, parse_target_Z3);
}

rslt_update parse_slvr_outpt_oms(const params::t& p, const std::string& answer) {
    return to_update(classify_oms(answer), p, parse_target_OMS);
}

rslt parse_slvr_outpt(const std::string& answer, slvr s, const std::string& block_id, const params::t& p) {
    const rslt r0 = mk_default_rslt(block_id, p);
    rslt_update update = [](const rslt& r) { return r; };
    switch (s) {
    case slvr::Z3: update = parse_slvr_outpt_z3(p, answer); break;
    case slvr::BCLT: update = parse_slvr_outpt_bclt(p, answer); break;
    case slvr::OMS: update = parse_slvr_outpt_oms(p, answer); break;
    }
    rslt r1 = update(r0);
    if (r1.target_gas_cost) {
        // Saved gas never goes below 0: a costlier target saves nothing.
        const std::int64_t diff = r1.source_gas_cost - *r1.target_gas_cost;
        r1.saved_gas = diff > 0 ? diff : 0;
    } else {
        r1.saved_gas.reset();
    }
    return r1;
}

}  // namespace telvo::outpt
