/*
 * Converts the block description between JSON and the user_params records, and encodes its words
 * as solver terms. Reading is table-driven: each record type has an array of rows handed to
 * json::read_record together with a top-level error text. Words are read by hand, since they may
 * be strings, integers or big integers. Writing builds JSON objects directly with the same keys
 * the tables read. The encoding functions turn words into terms, and mk_user_instr uses them to
 * build an instruction and test it against already-encoded target words.
 */
#include "user_params.hpp"

#include "failure.hpp"
#include "json_record.hpp"

#include <array>
#include <optional>

namespace telvo::user_params {

namespace {

using json::result;
using kind = json::value::kind;

// Used both for a JSON value of the wrong kind and for big-integer text that does not parse.
constexpr const char* word_error = "Cannot parse word. Either variable (string) or value (int) required.";
// Error text for a params record as a whole, passed to read_record beside the per-field texts.
constexpr const char* params_error = "User_params.user_params";
constexpr const char* instr_error = "User_params.user_instr";

using json::field;

// One row per field: JSON key, error text, how the value fills the field. The
// error texts name the record's fields, not the keys; read_record reports the
// last wrong row first.
constexpr std::array<field<user_instr>, 7> instr_fields{{
    {"id", "User_params.user_instr.id", json::string_field<&user_instr::id>},
    {"opcode", "User_params.user_instr.opcode", json::string_field<&user_instr::opcode>},
    {"disasm", "User_params.user_instr.disasm", json::string_field<&user_instr::disasm>},
    {"inpt_sk", "User_params.user_instr.inpt_sk", json::list_field<&user_instr::inpt_sk, user_word_of_json>},
    {"outpt_sk", "User_params.user_instr.outpt_sk",
     json::list_field<&user_instr::outpt_sk, user_word_of_json>},
    {"commutative", "User_params.user_instr.commutative", json::bool_field<&user_instr::commutative>},
    {"gas", "User_params.user_instr.gas", json::int_field<&user_instr::gas>},
}};

// Keys and record fields differ here: "max_progr_len" fills n, "max_sk_sz" fills k, "vars" fills
// ss and "current_cost" fills curr_cst, and the error texts follow the field names.
constexpr std::array<field<user_params>, 8> params_fields{{
    {"max_progr_len", "User_params.user_params.n", json::int_field<&user_params::n>},
    {"max_sk_sz", "User_params.user_params.k", json::int_field<&user_params::k>},
    {"vars", "User_params.user_params.ss", json::list_field<&user_params::ss, consts::user_const_of_json>},
    {"src_ws", "User_params.user_params.src_ws", json::list_field<&user_params::src_ws, user_word_of_json>},
    {"tgt_ws", "User_params.user_params.tgt_ws", json::list_field<&user_params::tgt_ws, user_word_of_json>},
    {"init_progr_len", "User_params.user_params.init_progr_len",
     json::int_field<&user_params::init_progr_len>},
    {"current_cost", "User_params.user_params.curr_cst", json::int_field<&user_params::curr_cst>},
    {"user_instrs", "User_params.user_params.user_instrs",
     json::list_field<&user_params::user_instrs, user_instr_of_json>},
}};

json::value words_to_json(const std::vector<user_word>& ws) {
    std::vector<json::value> out;
    out.reserve(ws.size());
    for (const auto& w : ws) out.push_back(user_word_to_json(w));
    return json::value::array(std::move(out));
}

}  // namespace

// A string becomes a Const with that name and an integer a Val; a big integer is parsed from its
// decimal text; booleans, lists, objects and anything else give word_error.
result<user_word> user_word_of_json(const json::value& v) {
    switch (v.k) {
    case kind::string: return result<user_word>::ok(user_word::Const(v.s));
    case kind::integer: return result<user_word>::ok(user_word::Val(mpz_class(static_cast<long>(v.i))));
    case kind::big_integer: {
        mpz_class big;
        // set_str returns nonzero when the text is not a base-10 number, for example "12x".
        if (big.set_str(v.s, 10) != 0) return result<user_word>::error(word_error);
        return result<user_word>::ok(user_word::Val(std::move(big)));
    }
    default: return result<user_word>::error(word_error);
    }
}

result<user_instr> user_instr_of_json(const json::value& v) {
    return json::read_record(v, instr_fields, instr_error);
}

result<user_params> user_params_of_json(const json::value& v) {
    return json::read_record(v, params_fields, params_error);
}

// On success the record is moved out of the result rather than copied.
user_params user_params_of_json_exn(const json::value& v) {
    result<user_params> r = user_params_of_json(v);
    if (!r.is_ok()) throw failure(r.error_text());
    return std::move(r.value());
}

// Both kinds are written as JSON strings: a Val as its decimal digits, so a value of any size such
// as 2^256 keeps every digit, and a Const as its name.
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

// Uses the same keys that params_fields reads; the variable names go out as plain strings and the
// instructions through user_instr_to_json.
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

// A Val becomes a numeral from its decimal text through bignum, a Const the constant that
// consts::mk_user_const gives for its name.
z3util::term enc_user_word(const user_word& w) {
    return w.k == user_word::kind::Val ? z3util::bignum(w.val) : consts::mk_user_const(w.name);
}

std::vector<z3util::term> enc_user_words(const std::vector<user_word>& ws) {
    std::vector<z3util::term> ts;
    for (const auto& w : ws) ts.push_back(enc_user_word(w));
    return ts;
}

// Both word lists are encoded afresh with enc_user_words and handed, in their given order, to
// instruction::mk_userdef with the other fields.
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
    // Reached when no output matches, which includes an instruction with no outputs or an empty
    // target list.
    return {instr, std::nullopt};
}

}  // namespace telvo::user_params
