/*
 * Turns a solver's answer into the target program: per-step disassembly and opcode texts and the
 * total gas cost. Two sources feed one path. One is pairs of named values t_j and a_j read from
 * solver output; the other is a z3util model. Both are wrapped as instr_decoder and arg_decoder
 * callables, which step_texts and compute_cost call for steps n-1 down to 0. The model path lays
 * out its texts with render_list and takes its cost from solve_objectives; the pairs path joins
 * its texts and sums gas. trgt_prgrm also converts to and from JSON.
 */
#include "print_trgt.hpp"

#include "consts.hpp"
#include "failure.hpp"
#include "ints.hpp"
#include "json_record.hpp"
#include "quoting.hpp"

#include <array>

namespace telvo::print_trgt {

namespace {

// Per-step texts, decoded from the last step down, instruction before value.
std::vector<std::string> step_texts(const params::t& p, const instr_decoder& dec_instr,
                                    const arg_decoder& dec_arg,
                                    std::string (*show)(const std::optional<mpz_class>&,
                                                        const instruction::t&)) {
    // A non-positive n gives an empty list without calling either decoder.
    std::vector<std::string> texts(p.n > 0 ? static_cast<std::size_t>(p.n) : 0);
    for (std::int64_t j = p.n - 1; j >= 0; --j) {
        const instruction::t& instr = dec_instr(j);
        // The argument is decoded for every step, not only PUSH, so a missing a_j fails even where
        // no value is shown.
        mpz_class value = dec_arg(j);
        texts[static_cast<std::size_t>(j)] =
            show(instruction::is_PUSH(instr) ? std::optional<mpz_class>(value) : std::nullopt, instr);
    }
    return texts;
}

const std::string& assoc(const pairs& ps, const std::string& key) {
    // Linear scan in answer order; with a repeated name the first pair wins.
    for (const auto& [name, value] : ps)
        if (name == key) return value;
    fail_assoc_not_found();
}

std::string join(const std::vector<std::string>& texts, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? sep : "") + texts[i];
    return out;
}

// A big integer as an arbitrary-precision reader takes it: an optional minus, an
// optional radix prefix, digits; no digits at all reads as 0.
mpz_class big_of_string(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    const int base = read_radix_prefix(text, i, false);
    std::string digits = text.substr(i);
    if (digits.empty()) return 0;
    for (char c : digits)
        if (digit_value(c) >= base) throw invalid_argument("Z.of_substring_base: invalid digit");
    mpz_class v(digits, base);
    return negative ? mpz_class(-v) : v;
}

mpz_class model_value(z3util::model m, z3util::term t) {
    // The evaluated term is read as a base-10 numeral string.
    return mpz_class(z3util::numeral_string(z3util::eval_const(m, t)), 10);
}

}  // namespace

std::vector<std::string> show_disasm(const params::t& p, const instr_decoder& dec_instr,
                                     const arg_decoder& dec_arg) {
    return step_texts(p, dec_instr, dec_arg, instruction::show_disasm);
}

std::vector<std::string> show_opcode(const params::t& p, const instr_decoder& dec_instr,
                                     const arg_decoder& dec_arg) {
    return step_texts(p, dec_instr, dec_arg, instruction::show_opcode);
}

std::int64_t compute_cost(const params::t& p, const instr_decoder& dec_instr) {
    std::int64_t cost = 0;
    for (std::int64_t j = p.n - 1; j >= 0; --j) {
        // A sum outside the system's integers is refused, never printed wrapped.
        const std::optional<std::int64_t> sum = add_in_range(cost, instruction::get_gas(dec_instr(j)));
        if (!sum) throw failure("Target gas cost out of range.");
        cost = *sum;
    }
    return cost;
}

const instruction::t& dec_instr_from_slvr(const pairs& tvals, const params::t& p, std::int64_t j) {
    // Step 3 looks up the name "t_3". Its text must parse as an integer, which then indexes
    // instr_map.
    const std::string& text = assoc(tvals, "t_" + std::to_string(j));
    std::optional<std::int64_t> i = int_of_string_opt(text);
    if (!i) fail_int_of_string(text);
    return params::instr_of_int(p, *i);
}

mpz_class dec_arg_from_slvr(const pairs& avals, std::int64_t j) {
    return big_of_string(assoc(avals, "a_" + std::to_string(j)));
}

namespace {
instr_decoder slvr_instrs(const pairs& tvals, const params::t& p) {
    // Captures tvals and p by reference, so the decoder is valid only while both live; each caller
    // here uses it within one call.
    return [&tvals, &p](std::int64_t j) -> const instruction::t& { return dec_instr_from_slvr(tvals, p, j); };
}
arg_decoder slvr_args(const pairs& avals) {
    return [&avals](std::int64_t j) { return dec_arg_from_slvr(avals, j); };
}
}  // namespace

std::string show_disasm_from_slvr(const params::t& p, const pairs& tvals, const pairs& avals) {
    // Disassembly pieces are joined by single blanks, while show_opcode_from_slvr joins opcodes
    // with nothing between.
    return join(show_disasm(p, slvr_instrs(tvals, p), slvr_args(avals)), " ");
}

std::string show_opcode_from_slvr(const params::t& p, const pairs& tvals, const pairs& avals) {
    return join(show_opcode(p, slvr_instrs(tvals, p), slvr_args(avals)), "");
}

std::int64_t compute_cost_from_slvr(const params::t& p, const pairs& tvals) {
    return compute_cost(p, slvr_instrs(tvals, p));
}

trgt_prgrm trgt_prgrm_from_slvr(const params::t& p, const pairs& tvals, const pairs& avals) {
    trgt_prgrm tp;
    // Each field reruns its own decoding, so the t_j values are decoded three times.
    tp.cost = compute_cost_from_slvr(p, tvals);
    tp.disasm = show_disasm_from_slvr(p, tvals, avals);
    tp.opcode = show_opcode_from_slvr(p, tvals, avals);
    return tp;
}

mpz_class dec_arg(z3util::model m, std::int64_t j) { return model_value(m, consts::mk_a(j)); }

const instruction::t& dec_instr(z3util::model m, const params::t& p, std::int64_t j) {
    mpz_class v = model_value(m, consts::mk_t(j));
    // A value beyond the long range gets the same not-found failure as an out-of-range number.
    if (!v.fits_slong_p()) fail_assoc_not_found();
    return params::instr_of_int(p, v.get_si());
}

namespace {
instr_decoder model_instrs(z3util::model m, const params::t& p) {
    // The model is captured by value and p by reference.
    return [m, &p](std::int64_t j) -> const instruction::t& { return dec_instr(m, p, j); };
}
arg_decoder model_args(z3util::model m) {
    return [m](std::int64_t j) { return dec_arg(m, j); };
}
}  // namespace

std::vector<std::string> show_disasm_mdl(z3util::model m, const params::t& p) {
    return show_disasm(p, model_instrs(m, p), model_args(m));
}

std::vector<std::string> show_opcode_mdl(z3util::model m, const params::t& p) {
    return show_opcode(p, model_instrs(m, p), model_args(m));
}

trgt_prgrm show_trgt_prgrm(z3util::model m, z3util::term objective, const params::t& p) {
    trgt_prgrm tp;
    // Unlike trgt_prgrm_from_slvr, the cost comes from solve_objectives on the objective term, not
    // from summing gas.
    tp.cost = z3util::solve_objectives(m, objective);
    tp.disasm = render_list(show_disasm_mdl(m, p));
    tp.opcode = render_list(show_opcode_mdl(m, p));
    return tp;
}

std::string render_list(const std::vector<std::string>& texts) {
    // Greedy filling: a piece joins the current line after one blank while the
    // line stays within 77 characters; otherwise it opens a new line indented by
    // two. Pieces are never split, so an over-long one stands alone.
    constexpr std::size_t limit = 77;
    if (texts.empty()) return "[]";
    std::string out;
    // Every element but the last ends in ";". For ["a", "b"], the first line is ["a"; with 5
    // characters, "b" fits after a blank, and the result is ["a"; "b"].
    std::string line = "[" + quote_escaped(texts[0]) + (texts.size() > 1 ? ";" : "");
    for (std::size_t i = 1; i < texts.size(); ++i) {
        std::string piece = quote_escaped(texts[i]) + (i + 1 < texts.size() ? ";" : "");
        if (line.size() + 1 + piece.size() <= limit) {
            line += " " + piece;
        } else {
            out += line + "\n";
            line = "  " + piece;
        }
    }
    // The closing bracket goes on its own indented line only when it would push the last line past
    // 77.
    if (line.size() + 1 <= limit) {
        line += "]";
    } else {
        out += line + "\n";
        line = "  ]";
    }
    return out + line;
}

json::value trgt_prgrm_to_json(const trgt_prgrm& tp) {
    return json::value::object({{"opcode", json::value::string(tp.opcode)},
                                {"disasm", json::value::string(tp.disasm)},
                                {"cost", json::value::integer(tp.cost)}});
}

json::result<trgt_prgrm> trgt_prgrm_of_json(const json::value& v) {
    // One row per field: JSON key, error text, how the value fills the field.
    static constexpr std::array<json::field<trgt_prgrm>, 3> fields{{
        {"opcode", "Print_trgt.trgt_prgrm.opcode", json::string_field<&trgt_prgrm::opcode>},
        {"disasm", "Print_trgt.trgt_prgrm.disasm", json::string_field<&trgt_prgrm::disasm>},
        {"cost", "Print_trgt.trgt_prgrm.cost", json::int_field<&trgt_prgrm::cost>},
    }};
    return json::read_record(v, fields, "Print_trgt.trgt_prgrm");
}

}  // namespace telvo::print_trgt
