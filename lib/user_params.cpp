#include "user_params.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "failure.hpp"

namespace telvo::user_params {

namespace {

using json::result;
using kind = json::value::kind;

constexpr const char* word_error = "Cannot parse word. Either variable (string) or value (int) required.";
constexpr const char* params_error = "User_params.user_params";
constexpr const char* instr_error = "User_params.user_instr";

result<std::int64_t> int_field(const json::value& v, const char* err) {
    return v.k == kind::integer ? result<std::int64_t>::ok(v.i) : result<std::int64_t>::error(err);
}

result<std::string> string_field(const json::value& v, const char* err) {
    return v.k == kind::string ? result<std::string>::ok(v.s) : result<std::string>::error(err);
}

result<bool> bool_field(const json::value& v, const char* err) {
    return v.k == kind::boolean ? result<bool>::ok(v.b) : result<bool>::error(err);
}

// A bad element is reported by its own text, not by the field's.
template <class T, class Elem>
result<std::vector<T>> list_field(const json::value& v, const char* err, Elem read_elem) {
    if (v.k != kind::array) return result<std::vector<T>>::error(err);
    std::vector<T> out;
    out.reserve(v.arr.size());
    for (const auto& e : v.arr) {
        result<T> r = read_elem(e);
        if (!r.is_ok()) return result<std::vector<T>>::error(r.error_text());
        out.push_back(std::move(r.value()));
    }
    return result<std::vector<T>>::ok(std::move(out));
}

/// The first error among the fields, in the order given.
template <class... R>
std::optional<std::string> first_error(const R&... fields) {
    std::optional<std::string> err;
    ((!err && !fields.is_ok() ? (err = fields.error_text(), 0) : 0), ...);
    return err;
}

// Visits the members in document order; the last occurrence of a key decides,
// and a key outside the table rejects the whole record at once.
template <class Slots, std::size_t N>
bool read_members(
    const json::value& v,
    const std::array<std::pair<std::string_view, void (*)(Slots&, const json::value&)>, N>& table,
    Slots& slots) {
    if (v.k != kind::object) return false;
    for (const auto& [key, val] : v.obj) {
        bool known = false;
        for (const auto& [name, read] : table) {
            if (name == key) {
                read(slots, val);
                known = true;
                break;
            }
        }
        if (!known) return false;
    }
    return true;
}

struct instr_slots {
    result<std::string> id = result<std::string>::error("User_params.user_instr.id");
    result<std::string> opcode = result<std::string>::error("User_params.user_instr.opcode");
    result<std::string> disasm = result<std::string>::error("User_params.user_instr.disasm");
    result<std::vector<user_word>> inpt_sk =
        result<std::vector<user_word>>::error("User_params.user_instr.inpt_sk");
    result<std::vector<user_word>> outpt_sk =
        result<std::vector<user_word>>::error("User_params.user_instr.outpt_sk");
    result<bool> commutative = result<bool>::error("User_params.user_instr.commutative");
    result<std::int64_t> gas = result<std::int64_t>::error("User_params.user_instr.gas");
};

using instr_row = std::pair<std::string_view, void (*)(instr_slots&, const json::value&)>;

// Columns: JSON key, how its value fills the field.
const std::array<instr_row, 7> instr_keys{{
    {"id", [](instr_slots& s, const json::value& v) { s.id = string_field(v, "User_params.user_instr.id"); }},
    {"opcode", [](instr_slots& s,
                  const json::value& v) { s.opcode = string_field(v, "User_params.user_instr.opcode"); }},
    {"disasm", [](instr_slots& s,
                  const json::value& v) { s.disasm = string_field(v, "User_params.user_instr.disasm"); }},
    {"inpt_sk",
     [](instr_slots& s, const json::value& v) {
         s.inpt_sk = list_field<user_word>(v, "User_params.user_instr.inpt_sk", user_word_of_json);
     }},
    {"outpt_sk",
     [](instr_slots& s, const json::value& v) {
         s.outpt_sk = list_field<user_word>(v, "User_params.user_instr.outpt_sk", user_word_of_json);
     }},
    {"commutative",
     [](instr_slots& s, const json::value& v) {
         s.commutative = bool_field(v, "User_params.user_instr.commutative");
     }},
    {"gas", [](instr_slots& s, const json::value& v) { s.gas = int_field(v, "User_params.user_instr.gas"); }},
}};

struct params_slots {
    result<std::int64_t> n = result<std::int64_t>::error("User_params.user_params.n");
    result<std::int64_t> k = result<std::int64_t>::error("User_params.user_params.k");
    result<std::vector<consts::user_const>> ss =
        result<std::vector<consts::user_const>>::error("User_params.user_params.ss");
    result<std::vector<user_word>> src_ws =
        result<std::vector<user_word>>::error("User_params.user_params.src_ws");
    result<std::vector<user_word>> tgt_ws =
        result<std::vector<user_word>>::error("User_params.user_params.tgt_ws");
    result<std::int64_t> init_progr_len =
        result<std::int64_t>::error("User_params.user_params.init_progr_len");
    result<std::int64_t> curr_cst = result<std::int64_t>::error("User_params.user_params.curr_cst");
    result<std::vector<user_instr>> user_instrs =
        result<std::vector<user_instr>>::error("User_params.user_params.user_instrs");
};

using params_row = std::pair<std::string_view, void (*)(params_slots&, const json::value&)>;

// Columns: JSON key, how its value fills the field (named after the record, not the key).
const std::array<params_row, 8> params_keys{{
    {"max_progr_len",
     [](params_slots& s, const json::value& v) { s.n = int_field(v, "User_params.user_params.n"); }},
    {"max_sk_sz",
     [](params_slots& s, const json::value& v) { s.k = int_field(v, "User_params.user_params.k"); }},
    {"vars",
     [](params_slots& s, const json::value& v) {
         s.ss = list_field<consts::user_const>(v, "User_params.user_params.ss", consts::user_const_of_json);
     }},
    {"src_ws",
     [](params_slots& s, const json::value& v) {
         s.src_ws = list_field<user_word>(v, "User_params.user_params.src_ws", user_word_of_json);
     }},
    {"tgt_ws",
     [](params_slots& s, const json::value& v) {
         s.tgt_ws = list_field<user_word>(v, "User_params.user_params.tgt_ws", user_word_of_json);
     }},
    {"init_progr_len",
     [](params_slots& s, const json::value& v) {
         s.init_progr_len = int_field(v, "User_params.user_params.init_progr_len");
     }},
    {"current_cost",
     [](params_slots& s, const json::value& v) {
         s.curr_cst = int_field(v, "User_params.user_params.curr_cst");
     }},
    {"user_instrs",
     [](params_slots& s, const json::value& v) {
         s.user_instrs = list_field<user_instr>(v, "User_params.user_params.user_instrs", user_instr_of_json);
     }},
}};

json::value words_to_json(const std::vector<user_word>& ws) {
    std::vector<json::value> out;
    out.reserve(ws.size());
    for (const auto& w : ws) out.push_back(user_word_to_json(w));
    return json::value::array(std::move(out));
}

}  // namespace

result<user_word> user_word_of_json(const json::value& v) {
    switch (v.k) {
        case kind::string:
            return result<user_word>::ok(user_word::Const(v.s));
        case kind::integer:
            return result<user_word>::ok(user_word::Val(mpz_class(static_cast<long>(v.i))));
        case kind::big_integer: {
            mpz_class big;
            if (big.set_str(v.s, 10) != 0) return result<user_word>::error(word_error);
            return result<user_word>::ok(user_word::Val(std::move(big)));
        }
        default:
            return result<user_word>::error(word_error);
    }
}

result<user_instr> user_instr_of_json(const json::value& v) {
    instr_slots s;
    if (!read_members(v, instr_keys, s)) return result<user_instr>::error(instr_error);
    if (auto err = first_error(s.gas, s.commutative, s.outpt_sk, s.inpt_sk, s.disasm, s.opcode, s.id))
        return result<user_instr>::error(*err);
    return result<user_instr>::ok(user_instr{
        std::move(s.id.value()), std::move(s.opcode.value()), std::move(s.disasm.value()),
        std::move(s.inpt_sk.value()), std::move(s.outpt_sk.value()), s.commutative.value(), s.gas.value()});
}

result<user_params> user_params_of_json(const json::value& v) {
    params_slots s;
    if (!read_members(v, params_keys, s)) return result<user_params>::error(params_error);
    if (auto err =
            first_error(s.user_instrs, s.curr_cst, s.init_progr_len, s.tgt_ws, s.src_ws, s.ss, s.k, s.n))
        return result<user_params>::error(*err);
    return result<user_params>::ok(user_params{s.n.value(), s.k.value(), std::move(s.ss.value()),
                                               std::move(s.src_ws.value()), std::move(s.tgt_ws.value()),
                                               s.init_progr_len.value(), s.curr_cst.value(),
                                               std::move(s.user_instrs.value())});
}

user_params user_params_of_json_exn(const json::value& v) {
    result<user_params> r = user_params_of_json(v);
    if (!r.is_ok()) throw failure(r.error_text());
    return std::move(r.value());
}

json::value user_word_to_json(const user_word& w) {
    return json::value::string(w.k == user_word::kind::Val ? w.val.get_str(10) : w.name);
}

json::value user_instr_to_json(const user_instr& ui) {
    return json::value::object({
        {"id", json::value::string(ui.id)},
        {"opcode", json::value::string(ui.opcode)},
        {"disasm", json::value::string(ui.disasm)},
        {"inpt_sk", words_to_json(ui.inpt_sk)},
        {"outpt_sk", words_to_json(ui.outpt_sk)},
        {"commutative", json::value::boolean(ui.commutative)},
        {"gas", json::value::integer(ui.gas)},
    });
}

json::value user_params_to_json(const user_params& up) {
    std::vector<json::value> vars;
    for (const auto& s : up.ss) vars.push_back(json::value::string(s));
    std::vector<json::value> instrs;
    for (const auto& ui : up.user_instrs) instrs.push_back(user_instr_to_json(ui));
    return json::value::object({
        {"max_progr_len", json::value::integer(up.n)},
        {"max_sk_sz", json::value::integer(up.k)},
        {"vars", json::value::array(std::move(vars))},
        {"src_ws", words_to_json(up.src_ws)},
        {"tgt_ws", words_to_json(up.tgt_ws)},
        {"init_progr_len", json::value::integer(up.init_progr_len)},
        {"current_cost", json::value::integer(up.curr_cst)},
        {"user_instrs", json::value::array(std::move(instrs))},
    });
}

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
