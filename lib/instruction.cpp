/*
 * Builds instruction records whose effect, given a stack size k and a step j, yields a solver
 * constraint, and renders chosen instructions as text. PUSH, POP, NOP and the SWAPn and DUPn
 * families are predefined, and each of them, like a user-defined instruction, reduces to
 * enc_userdef over input and output slot terms. enc_userdef joins the semantic part from enc_semtc
 * with the sk_util parts, all sized by the output count alpha and the input count delta.
 */
#include "instruction.hpp"

#include "consts.hpp"
#include "failure.hpp"
#include "helper.hpp"
#include "quoting.hpp"
#include "sk_util.hpp"

#include <algorithm>
#include <sstream>

namespace telvo::instruction {

namespace {

using consts::mk_u;
using consts::mk_x;
using z3util::band;
using z3util::conj;
using z3util::eq;

using effect_fn = std::function<term(std::int64_t, std::int64_t)>;

// The disassembly text of a predefined instruction is its name.
t predefined(const std::string& name, const std::string& opcode, std::int64_t gas, effect_fn effect) {
    return mk(name, opcode, std::move(effect), gas, name);
}

// Only PUSH needs a value, and a missing one is a failure rather than an empty text.
const mpz_class& push_value(const std::optional<mpz_class>& value) {
    if (!value) throw failure("PUSH needs the value it pushes");
    return *value;
}

// The width the pretty printer fills before it breaks a line.
constexpr std::size_t margin = 78;

}  // namespace

// Built on the first call as a function-local static; the effect has no inputs and one output, the
// term consts::mk_a(j) of the step.
const t& push() {
    static const t instr = predefined("PUSH", "60", 3, [](std::int64_t k, std::int64_t j) {
        return enc_userdef({}, {consts::mk_a(j)}, false, k, j);
    });
    return instr;
}

const t& pop() {
    static const t instr = predefined("POP", "50", 2, [](std::int64_t k, std::int64_t j) {
        return enc_userdef({mk_x(0, j)}, {}, false, k, j);
    });
    return instr;
}

const t& nop() {
    static const t instr = predefined(
        "NOP", "", 0, [](std::int64_t k, std::int64_t j) { return enc_userdef({}, {}, false, k, j); });
    return instr;
}

std::vector<t> predef(std::int64_t k) {
    // At most 16 of each family, and none reaching past the k slots: k = 1 gives m = 0 and only
    // the three basics, k = 5 gives SWAP1..4 and DUP1..4, and any k above 16 gives 35 entries.
    const std::int64_t m = std::min<std::int64_t>(k - 1, 16);
    std::vector<t> out{push(), pop(), nop()};
    for (std::int64_t n = 1; n <= m; ++n) out.push_back(mk_SWAP(n));
    for (std::int64_t n = 1; n <= m; ++n) out.push_back(mk_DUP(n));
    return out;
}

t mk_SWAP(std::int64_t n) {
    // Slot 0 and slot n change places; the slots between stay.
    return predefined("SWAP" + std::to_string(n), hex_add("90", n - 1), 3,
                      [n](std::int64_t k, std::int64_t j) {
                          // in holds n + 1 slots, so SWAP2 reads x0, x1, x2 and writes x2, x1, x0;
                          // for n below zero in stays empty and the guard skips the swap.
                          std::vector<term> in;
                          for (std::int64_t i = 0; i <= n; ++i) in.push_back(mk_x(i, j));
                          std::vector<term> out = in;
                          if (n >= 0) std::swap(out.front(), out.back());
                          return enc_userdef(in, out, false, k, j);
                      });
}

t mk_DUP(std::int64_t n) {
    // A copy of slot n - 1 goes on top of slots 0 to n - 1.
    return predefined("DUP" + std::to_string(n), hex_add("80", n - 1), 3,
                      [n](std::int64_t k, std::int64_t j) {
                          std::vector<term> in;
                          for (std::int64_t i = 0; i < n; ++i) in.push_back(mk_x(i, j));
                          // DUP2 reads x0, x1 and writes x1, x0, x1: alpha is n + 1 against delta
                          // n, so the stack grows by one.
                          std::vector<term> out{mk_x(n - 1, j)};
                          out.insert(out.end(), in.begin(), in.end());
                          return enc_userdef(in, out, false, k, j);
                      });
}

t mk_userdef(const std::string& id, const std::vector<term>& inputs, const std::vector<term>& outputs,
             const std::string& opcode, std::int64_t gas, const std::string& disasm, bool commutative) {
    return mk(
        id, opcode,
        [inputs, outputs, commutative](std::int64_t k, std::int64_t j) {
            return enc_userdef(inputs, outputs, commutative, k, j);
        },
        gas, disasm);
}

term enc_userdef(const std::vector<term>& inputs, const std::vector<term>& outputs, bool commutative,
                 std::int64_t k, std::int64_t j) {
    const auto alpha = static_cast<std::int64_t>(outputs.size());
    const auto delta = static_cast<std::int64_t>(inputs.size());
    term utlz = sk_util::enc_sk_utlz(k, j, alpha, delta);
    term prsv = sk_util::enc_prsv(k, j, alpha, delta);
    term semtc = enc_semtc(inputs, commutative, outputs, alpha, delta, k, j);
    return band(semtc, band(prsv, utlz));
}

term enc_semtc(const std::vector<term>& inputs, bool commutative, const std::vector<term>& outputs,
               std::int64_t alpha, std::int64_t delta, std::int64_t k, std::int64_t j) {
    std::vector<term> occupied;
    for (std::int64_t i = 0; i < delta; ++i) occupied.push_back(mk_u(i, j));

    std::vector<term> matches;
    // A commutative instruction may find its inputs in any order, so permutations gives n!
    // disjuncts (3 inputs give 6) in helper's fixed order; otherwise only the given order is used.
    const auto orders = commutative ? helper::permutations(inputs) : std::vector<std::vector<term>>{inputs};
    for (const auto& p : orders) {
        std::vector<term> eqs;
        for (std::size_t i = 0; i < p.size(); ++i)
            eqs.push_back(eq(mk_x(static_cast<std::int64_t>(i), j), p[i]));
        matches.push_back(conj(eqs));
    }

    std::vector<term> words;
    // The output words at step j + 1 are bounded by alpha as well as by the outputs given, so an
    // alpha smaller than the list drops its tail.
    const auto n_out = std::min<std::int64_t>(alpha, static_cast<std::int64_t>(outputs.size()));
    for (std::int64_t i = 0; i < n_out; ++i)
        words.push_back(eq(mk_x(i, j + 1), outputs[static_cast<std::size_t>(i)]));

    // Room for the growth: the deepest slots must be free before the step.
    std::vector<term> room;
    // alpha - delta slots are checked, and none when the stack does not grow: for DUP1 at k = 4
    // (alpha 2, delta 1) only mk_u(3, j) is negated.
    for (std::int64_t i = k - alpha + delta; i < k; ++i) room.push_back(z3util::neg(mk_u(i, j)));

    return band(conj(occupied), band(z3util::disj(matches), band(conj(words), conj(room))));
}

std::string show_disasm(const std::optional<mpz_class>& value, const t& instr) {
    if (is_PUSH(instr)) {
        const mpz_class& v = push_value(value);
        // A PUSH shows its byte count after the name: 255 gives PUSH1 255, and 256 gives PUSH2
        // 256.
        return instr.disasm + std::to_string(compute_idx(v)) + " " + v.get_str(10);
    }
    return value ? instr.disasm + " " + value->get_str(10) : instr.disasm;
}

std::string show_opcode(const std::optional<mpz_class>& value, const t& instr) {
    if (is_PUSH(instr)) {
        const mpz_class& v = push_value(value);
        // The opcode grows by the byte count less one, and the value's bytes follow: 255 gives
        // 60ff, and 256 gives 61 then 0100.
        return hex_add(instr.opcode, compute_idx(v) - 1) + show_hex(v);
    }
    return instr.opcode;
}

std::int64_t get_gas(const t& instr) { return instr.gas; }

std::string show_hex(const mpz_class& v) {
    // Whole bytes: an odd digit count gets a leading 0 (a negative value keeps
    // its sign in front of the padded digits).
    mpz_class mag = abs(v);
    std::string digits = mag.get_str(16);
    if (digits.size() % 2 != 0) digits.insert(0, "0");
    return v < 0 ? "-" + digits : digits;
}

std::int64_t compute_idx(const mpz_class& v) { return static_cast<std::int64_t>(show_hex(v).size() / 2); }

std::string hex_add(const std::string& h, std::int64_t n) {
    mpz_class v;
    if (h.empty() || v.set_str(h, 16) != 0) throw invalid_argument("not a hexadecimal number: " + h);
    // The sum is lowercase hex with no padding: hex_add("90", 15) gives 9f, and hex_add("80", -1)
    // gives 7f.
    v += mpz_class(std::to_string(n), 10);
    return v.get_str(16);
}

t mk(const std::string& id, const std::string& opcode, std::function<term(std::int64_t, std::int64_t)> effect,
     std::int64_t gas, const std::string& disasm) {
    return t{id, opcode, disasm, std::move(effect), gas};
}

bool is_PUSH(const t& instr) { return instr.id == "PUSH"; }

void pp(std::ostream& os, const t& instr) {
    // One box indented by 2: each break is a blank while the next piece still
    // fits within the margin, and a new line otherwise.
    const std::vector<std::string> pieces = {
        "{ id =",   quote_escaped(instr.id) + ";",     "opcode =", quote_escaped(instr.opcode) + ";",
        "disasm =", quote_escaped(instr.disasm) + ";", "effect =", "<fun>;",
        "gas =",    std::to_string(instr.gas),         "}",
    };
    std::size_t col = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        if (i > 0) {
            // The next piece moves to a new line only when a blank plus the piece would pass the
            // margin.
            if (col + 1 + piece.size() > margin) {
                os << "\n  ";
                col = 2;
            } else {
                os << ' ';
                ++col;
            }
        }
        os << piece;
        col += piece.size();
    }
}

std::string show(const t& instr) {
    std::ostringstream os;
    pp(os, instr);
    return os.str();
}

}  // namespace telvo::instruction
