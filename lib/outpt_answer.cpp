/*
 * Turns a solver's raw answer into a result record. classify matches the head of the answer
 * against the solver grammar's head table. For an optimal or feasible answer, closed steps over
 * the number and the closing text and keeps the rest as model text. parse_target_Z3 and
 * parse_target_OMS read that model as an s-expression, collect its "t_" and "a_" constants, and
 * hand them to print_trgt to build a target program. to_update decodes the model straight away and
 * returns an rslt_update, which parse_slvr_outpt applies to the default record before it fills in
 * the saved gas.
 */
#include "failure.hpp"
#include "outpt.hpp"
#include "outpt_grammar.hpp"
#include "outpt_scan.hpp"
#include "outpt_sexp.hpp"
#include "print_trgt.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Answers read by their solvers' grammars, and their models decoded into records.

namespace telvo::outpt {

namespace {

// A failed scan leaves the position where it was, so this is where a recognised answer that breaks
// off becomes a "Parse error." failure.
void expect(scan_buffer& buf, std::span<const pattern> patterns) {
    if (!scan(buf, patterns)) throw failure("Parse error.");
}

// A value that is stepped over, the closing text, and the model that follows.
answer_form closed(scan_buffer& buf, const grammar::closing& c) {
    if (!c.before_value.empty()) expect(buf, c.before_value);
    // The value is read only to step over it; a missing run of digits throws "Failed to parse
    // int.".
    parse_int(buf);
    // The start of the closing text is kept so that the text the closing scan consumed can be
    // recovered afterwards.
    const std::size_t before = buf.pos();
    const std::optional<form> f = c.after_value.scan(buf);
    if (!f) throw failure("Parse error.");
    // An error reply ends the answer, and no model is kept.
    if (*f == form::no_model) return {form::no_model, {}};
    std::string model;
    if (c.reads_model_opening) {
        // When the closing ends on the model's opening, as in " ) ) ) (model", those bytes were
        // already consumed; the model restarts at their first '(', which gives "(model" followed
        // by the remainder.
        const std::string_view text = buf.text().substr(before, buf.pos() - before);
        model = text.substr(text.find('('));
    }
    return {*f, model + parse_remainder(buf)};
}

answer_form classify(std::string_view answer, const grammar::answer_grammar& g) {
    scan_buffer buf(answer);
    const std::optional<form> f = g.head.scan(buf);
    // If no head row matches, the answer is unmatched with an empty model, and the default record
    // is left unchanged.
    if (!f) return {};
    switch (*f) {
    case form::optimal: return closed(buf, g.optimal);
    case form::feasible: return closed(buf, g.feasible);
    case form::no_model:
    case form::unmatched: break;
    }
    return {*f, {}};
}

}  // namespace

answer_form classify_z3(std::string_view answer) { return classify(answer, grammar::z3); }
answer_form classify_bclt(std::string_view answer) { return classify(answer, grammar::bclt); }
answer_form classify_oms(std::string_view answer) { return classify(answer, grammar::oms); }

namespace {

// The name must extend past the prefix with '_' as the next byte: for prefix "t", "t_3" passes
// while "t" and "tx_3" do not.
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
        // Atoms never yield a pair.
        if (x.is_atom) continue;
        if (auto pair = entry(x)) {
            out.push_back(std::move(*pair));
            continue;
        }
        // Children are pushed in reverse order so that the first child is popped first, which
        // keeps the text order.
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
            // Only lists of the form (define-fun name (...) Int value) are taken, with name and
            // value as atoms; a value that is itself a list is not taken, and that list's parts
            // are searched instead.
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
            // OptiMathSAT entries are plain (name value) lists.
            if (x.size() == 2 && x[0].is_atom && x[1].is_atom && has_prefix(x[0].atom, prefix))
                return std::pair{x[0].atom, x[1].atom};
            return std::nullopt;
        },
        out);
    return out;
}

print_trgt::trgt_prgrm parse_target_Z3(const params::t& p, const std::string& model) {
    const sexp e = sexp_of_string(model);
    // All "t_" pairs are gathered in one pass and all "a_" pairs in a second pass, each in model
    // order.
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
    // Decoding happens here, so a malformed model throws from the parse_slvr_outpt_* call rather
    // than from applying the update later.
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
    // Starts as the identity, so an unlisted solver value leaves the default record as it is.
    rslt_update update = [](const rslt& r) { return r; };
    switch (s) {
    case slvr::Z3: update = parse_slvr_outpt_z3(p, answer); break;
    case slvr::BCLT: update = parse_slvr_outpt_bclt(p, answer); break;
    case slvr::OMS: update = parse_slvr_outpt_oms(p, answer); break;
    }
    rslt r1 = update(r0);
    // With a source cost of 30, a target of 21 saves 9 and a target of 35 saves 0; with no target
    // cost, saved_gas is absent, and the CSV shows it as "0".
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
