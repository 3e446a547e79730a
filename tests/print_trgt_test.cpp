/*
 * Tests how a found program is printed and decoded. render_list writes strings as a bracketed,
 * semicolon-separated list with escapes and wrapped lines. trgt_prgrm converts to and from JSON
 * with a fixed field order and named errors. The show and compute functions turn a solver answer
 * (name, value pairs) or a model into disassembly, opcode hex and cost, treating an instruction as
 * a push by its id. Every failed decoding lookup throws the same not_found.
 */
#include "print_trgt.hpp"

#include "consts.hpp"
#include "failure.hpp"
#include "instruction.hpp"
#include "json.hpp"
#include "params.hpp"
#include "test_util.hpp"
#include "user_params.hpp"
#include "z3util.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace telvo;
using print_trgt::pairs;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    // Starts with one empty line and opens a new one at each newline, so a trailing newline gives
    // an empty last line and empty text gives one empty line.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

}  // namespace

TEST(RenderList, Examples) {
    struct row {
        std::vector<std::string> texts;
        std::string want;
    };
    const std::vector<std::string> long_prog = {"PUSH1 5", "PUSH2 256", "DUP2",  "SWAP1", "POP",
                                                "PUSH1 0", "DUP3",      "SWAP2", "NOP",   "NOP"};
    // Quote, backslash, tab, \r and \b keep their backslash forms; bell, form feed and 0xC8 become
    // three-digit decimal codes such as \012. A 77-byte line with its bracket fits (MSTORE), but
    // one more byte (MSTOREX) pushes the bracket onto an indented line.
    const row rows[] = {
        {{}, "[]"},
        {{"PUSH1 5", "SWAP1", "POP"}, R"(["PUSH1 5"; "SWAP1"; "POP"])"},
        {{"6005", "90", "50"}, R"(["6005"; "90"; "50"])"},
        {long_prog, R"(["PUSH1 5"; "PUSH2 256"; "DUP2"; "SWAP1"; "POP"; "PUSH1 0"; "DUP3"; "SWAP2";)"
                    "\n"
                    R"(  "NOP"; "NOP"])"},
        {{"6005", "610100", "81", "90", "50", "6000", "82", "91", "", ""},
         R"(["6005"; "610100"; "81"; "90"; "50"; "6000"; "82"; "91"; ""; ""])"},
        {{"PUSH1 5", "PUSH2 256", "DUP2", "SWAP1", "POP", "PUSH1 0", "DUP3", "MSTORE"},
         R"(["PUSH1 5"; "PUSH2 256"; "DUP2"; "SWAP1"; "POP"; "PUSH1 0"; "DUP3"; "MSTORE"])"},
        {{"PUSH1 5", "PUSH2 256", "DUP2", "SWAP1", "POP", "PUSH1 0", "DUP3", "MSTOREX"},
         R"(["PUSH1 5"; "PUSH2 256"; "DUP2"; "SWAP1"; "POP"; "PUSH1 0"; "DUP3"; "MSTOREX")"
         "\n  ]"},
        {{"a\"b\\c\td\x07\xc8"}, R"(["a\"b\\c\td\007\200"])"},
        {{"\r", "\b\f"}, R"(["\r"; "\b\012"])"},
    };
    for (const auto& r : rows) EXPECT_EQ(print_trgt::render_list(r.texts), r.want);

    // The break falls after 76 bytes because adding the NOP piece with its space would pass the 77
    // bytes seen to fit.
    auto two = lines_of(print_trgt::render_list(long_prog));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].size(), 76u);
    EXPECT_EQ(lines_of(print_trgt::render_list(rows[5].texts))[0].size(), 77u);

    // 2^256 − 1 has 78 digits, so the line is 1 + 1 + 7 + 78 + 1 = 88 bytes: bracket, quote,
    // "PUSH32 ", digits and closing quote. The piece is not split, so it overruns and the bracket
    // moves to the second line.
    std::string max_push = "PUSH32 " + mpz_class((mpz_class(1) << 256) - 1).get_str();
    auto big = lines_of(print_trgt::render_list({max_push}));
    ASSERT_EQ(big.size(), 2u);
    EXPECT_EQ(big[0].size(), 88u);
    EXPECT_EQ(big[1], "  ]");
}

TEST(RenderList, OverlongPieceStandsAloneAndNextStartsNewLine) {
    std::string longtext(90, 'x');
    auto lines = lines_of(print_trgt::render_list({"a", longtext, "b"}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"(["a";)");
    EXPECT_EQ(lines[1], "  \"" + longtext + "\";");
    EXPECT_EQ(lines[2], R"(  "b"])");
}

TEST(ResultJson, ExactText) {
    print_trgt::trgt_prgrm tp{print_trgt::render_list({"6005", "90", "50"}),
                              print_trgt::render_list({"PUSH1 5", "SWAP1", "POP"}), 8};
    // Fields come out as opcode, disasm, cost with no spaces, and the rendered lists are plain
    // strings, so their quotes appear escaped.
    std::string text = json::to_string(print_trgt::trgt_prgrm_to_json(tp));
    EXPECT_EQ(
        text,
        R"({"opcode":"[\"6005\"; \"90\"; \"50\"]","disasm":"[\"PUSH1 5\"; \"SWAP1\"; \"POP\"]","cost":8})");
    EXPECT_EQ(text.size(), 93u);

    // The wrapped line break appears as an escaped \n followed by the two-space indent.
    tp.disasm = print_trgt::render_list(
        {"PUSH1 5", "PUSH2 256", "DUP2", "SWAP1", "POP", "PUSH1 0", "DUP3", "SWAP2", "NOP", "NOP"});
    EXPECT_NE(
        json::to_string(print_trgt::trgt_prgrm_to_json(tp))
            .find(
                R"("[\"PUSH1 5\"; \"PUSH2 256\"; \"DUP2\"; \"SWAP1\"; \"POP\"; \"PUSH1 0\"; \"DUP3\"; \"SWAP2\";\n  \"NOP\"; \"NOP\"]")"),
        std::string::npos);
}

TEST(ResultJson, ErrorsComeLastFieldFirst) {
    // Each row names a field, a value of the wrong JSON type, a valid value and the path the error
    // must carry; cost refuses 3.0 but accepts 3.
    test::expect_error_order(print_trgt::trgt_prgrm_of_json,
                             {
                                 {"cost", "3.0", "3", "Print_trgt.trgt_prgrm.cost"},
                                 {"disasm", "[]", R"("d")", "Print_trgt.trgt_prgrm.disasm"},
                                 {"opcode", "null", R"("o")", "Print_trgt.trgt_prgrm.opcode"},
                             });
    // Non-objects, unknown fields and a field differing only in case all fail at the record
    // itself. With a duplicated key, the two rows differ in whether the last occurrence is valid:
    // a bad earlier opcode expects an empty text, while a bad last cost fails on cost.
    test::expect_records(
        print_trgt::trgt_prgrm_of_json,
        {
            {"null", "Print_trgt.trgt_prgrm"},
            {"[]", "Print_trgt.trgt_prgrm"},
            {R"({"opcode":"o","disasm":"d","cost":3,"x":1})", "Print_trgt.trgt_prgrm"},
            {R"({"x":1,"cost":"3"})", "Print_trgt.trgt_prgrm"},
            {R"({"cost":"3","Cost":3})", "Print_trgt.trgt_prgrm"},
            {R"({"opcode":1,"disasm":"d","cost":3,"opcode":"o"})", ""},
            {R"({"opcode":"o","disasm":"d","cost":3,"cost":"3"})", "Print_trgt.trgt_prgrm.cost"},
        });
}

namespace {

class PushById : public test::Z3Test {};

}  // namespace

// The PUSH printing goes by the id alone: a block instruction that calls itself
// PUSH gets the pushed value's width and value appended, whatever its own texts.
TEST_F(PushById, BlockInstructionNamedPushPrintsAsAPush) {
    // Stack size 1: PUSH 0, POP 1, NOP 2, then the block's instructions from 3.
    const user_params::user_params up = user_params::user_params_of_json_exn(json::parse(R"j({
      "max_progr_len": 1, "max_sk_sz": 1, "vars": [], "src_ws": [], "tgt_ws": [],
      "init_progr_len": 1, "current_cost": 0,
      "user_instrs": [
        {"id": "PUSH", "opcode": "a0", "disasm": "MYOP", "inpt_sk": [], "outpt_sk": [], "commutative": false, "gas": 7},
        {"id": "PUSH", "opcode": "zz", "disasm": "BAD", "inpt_sk": [], "outpt_sk": [], "commutative": false, "gas": 1},
        {"id": "MYPUSH", "opcode": "b0", "disasm": "PUSH", "inpt_sk": [], "outpt_sk": [], "commutative": false, "gas": 2}]
    })j"));
    const params::t p = params::mk(100, 100, instruction::predef, up);
    struct row {
        const char* t;
        const char* a;
        const char* disasm;
        const char* opcode;  ///< or the failure's text
        std::int64_t cost;
    };
    // With id PUSH, the byte width of the value is appended to the disasm (255 gives 1, 256 gives
    // 2). The opcode is the instruction's hex plus width − 1, so a0 becomes a1 for 256, followed
    // by the value bytes. The second user PUSH has opcode zz, so only its opcode fails, and
    // MYPUSH, whose disasm is PUSH, prints unchanged.
    const row rows[] = {
        {"0", "255", "PUSH1 255", "60ff", 3},
        {"3", "255", "MYOP1 255", "a0ff", 7},
        {"3", "256", "MYOP2 256", "a10100", 7},
        {"4", "1", "BAD1 1", "not a hexadecimal number: zz", 1},
        {"5", "1", "PUSH", "b0", 2},
    };
    for (const row& r : rows) {
        const pairs tvals{{"t_0", r.t}}, avals{{"a_0", r.a}};
        EXPECT_EQ(print_trgt::show_disasm_from_slvr(p, tvals, avals), r.disasm) << r.t;
        EXPECT_EQ(test::text_or_error<invalid_argument>(
                      [&] { return print_trgt::show_opcode_from_slvr(p, tvals, avals); }),
                  r.opcode)
            << r.t;
        // The cost is the gas of the decoded instruction: 3 for the predefined PUSH, and 7, 1 or 2
        // for the user ones.
        EXPECT_EQ(print_trgt::compute_cost_from_slvr(p, tvals), r.cost) << r.t;

        // The same through a model of the solver.
        const z3util::model m =
            z3util::solve_model_exn({z3util::eq(consts::mk_t(0), z3util::num(std::stoll(r.t))),
                                     z3util::eq(consts::mk_a(0), z3util::bignum(mpz_class(r.a)))});
        EXPECT_EQ(print_trgt::show_disasm_mdl(m, p), std::vector<std::string>{r.disasm}) << r.t;
    }
}

// A pushed value in a solver's answer reads as a big integer: its sign is kept,
// the radix prefixes of either case are understood, but not 0u.
TEST(DecodeValues, PushedValueTexts) {
    struct row {
        const char* text;
        std::string want;  ///< the value in decimal, or the failure's text
    };
    const std::string invalid = "Z.of_substring_base: invalid digit";
    const std::string max_word = mpz_class((mpz_class(1) << 256) - 1).get_str();
    // The prefixes 0x, 0o and 0b are read in either case, also after a minus sign. A leading plus,
    // a trailing space, a bad digit and 0u all fail with the same message, and the largest 256-bit
    // word decodes exactly.
    const row rows[] = {
        {"5", "5"},
        {"-5", "-5"},
        {"-0x10", "-16"},
        {"0X1f", "31"},
        {"0O17", "15"},
        {"0b101", "5"},
        {max_word.c_str(), max_word},
        {"", "0"},
        {"-", "0"},
        {"0u12", invalid},
        {"0U12", invalid},
        {"+5", invalid},
        {"5 ", invalid},
        {"0x1g", invalid},
    };
    for (const row& r : rows)
        EXPECT_EQ(test::text_or_error<invalid_argument>([&] {
                      // Index 2 selects the pair named a_2.
                      return print_trgt::dec_arg_from_slvr({{"a_2", r.text}}, 2).get_str();
                  }),
                  r.want)
            << '"' << r.text << '"';
}

namespace {

class DecodeLookups : public test::Z3Test {};

}  // namespace

// Every decoding lookup that finds nothing fails alike, solver answer or model.
TEST_F(DecodeLookups, NothingFoundFailsAlike) {
    user_params::user_params up;
    up.k = 1;
    up.init_progr_len = 1;
    const params::t p = params::mk(100, 100, instruction::predef, up);  // PUSH 0, POP 1, NOP 2
    // t is a big integer, so the model's t_0 may exceed 64 bits.
    auto model_with_t = [](const mpz_class& t) {
        return z3util::solve_model_exn({z3util::eq(consts::mk_t(0), z3util::bignum(t))});
    };
    struct row {
        const char* name;
        std::function<void()> decode;
    };
    // Covers a missing t_0, t_0 = 3 one past the last number 2, and a missing a_0. A model t_0 of
    // 2^70, beyond 64-bit integers, must also fail as not_found rather than with another error.
    const row rows[] = {
        {"answer without t_0",
         [&] {
             print_trgt::dec_instr_from_slvr({{"t_1", "0"}}, p, 0);
         }},
        {"answer with t_0 past the instructions",
         [&] {
             print_trgt::dec_instr_from_slvr({{"t_0", "3"}}, p, 0);
         }},
        {"answer without a_0",
         [&] {
             print_trgt::dec_arg_from_slvr({{"t_0", "0"}}, 0);
         }},
        {"model with t_0 past the instructions", [&] { print_trgt::dec_instr(model_with_t(3), p, 0); }},
        {"model with t_0 past the machine integers",
         [&] { print_trgt::dec_instr(model_with_t(mpz_class(1) << 70), p, 0); }},
    };
    for (const row& r : rows)
        EXPECT_EQ(test::error_text<not_found>(r.decode), "List.Assoc.find_exn: not found") << r.name;
}
