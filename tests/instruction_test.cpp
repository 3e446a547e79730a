/*
 * Tests the instruction module by rendering its terms to text and comparing strings. effect(k, j)
 * encodes one step from j to j+1 over k slots, where x_<slot>_<step> is a slot's value and
 * u_<slot>_<step> says whether that slot is in use. The tests cover these encodings for the
 * predefined instructions and the commutative input match of user instructions. They also cover
 * which SWAPn and DUPn predef offers, the hex, disassembly and opcode texts of PUSH values, and
 * how the record printer breaks lines.
 */
#include "instruction.hpp"

#include "consts.hpp"
#include "test_util.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace i = telvo::instruction;
namespace z = telvo::z3util;
using z::term;

namespace {

class Instruction : public telvo::test::Z3Test {};

using telvo::test::ids;
using telvo::test::show;

}  // namespace

TEST_F(Instruction, PredefinedEffectsAtK3) {
    // At k = 3, PUSH puts a_0 in slot 0 and shifts each used slot down under its u guard, and slot
    // 2 must be free beforehand so nothing falls off the end; POP instead needs slot 0 in use,
    // shifts up and marks slot 2 unused.
    const telvo::test::term_case rows[] = {
        {"PUSH", i::push().effect(3, 0),
         "(and (and true (and true (and (= x_0_1 a_0) (not u_2_0)))) "
         "(and (and (=> u_0_0 (= x_1_1 x_0_0)) (=> u_1_0 (= x_2_1 x_1_0))) "
         "(and (= u_0_1 true) (and (and (= u_1_1 u_0_0) (= u_2_1 u_1_0)) true))))"},
        {"SWAP1", i::mk_SWAP(1).effect(3, 0),
         "(and (and (and u_0_0 u_1_0) (and (and (= x_0_0 x_0_0) (= x_1_0 x_1_0)) "
         "(and (and (= x_0_1 x_1_0) (= x_1_1 x_0_0)) true))) (and (=> u_2_0 (= x_2_1 x_2_0)) "
         "(and (and (= u_0_1 true) (= u_1_1 true)) (and (= u_2_1 u_2_0) true))))"},
        {"DUP1", i::mk_DUP(1).effect(3, 0),
         "(and (and u_0_0 (and (= x_0_0 x_0_0) (and (and (= x_0_1 x_0_0) (= x_1_1 x_0_0)) (not u_2_0)))) "
         "(and (=> u_1_0 (= x_2_1 x_1_0)) "
         "(and (and (= u_0_1 true) (= u_1_1 true)) (and (= u_2_1 u_1_0) true))))"},
        {"NOP", i::nop().effect(3, 0),
         "(and (and true (and true (and true true))) "
         "(and (and (=> u_0_0 (= x_0_1 x_0_0)) (=> u_1_0 (= x_1_1 x_1_0)) (=> u_2_0 (= x_2_1 x_2_0))) "
         "(and true (and (and (= u_0_1 u_0_0) (= u_1_1 u_1_0) (= u_2_1 u_2_0)) true))))"},
        {"POP", i::pop().effect(3, 0),
         "(and (and u_0_0 (and (= x_0_0 x_0_0) (and true true))) "
         "(and (and (=> u_1_0 (= x_0_1 x_1_0)) (=> u_2_0 (= x_1_1 x_2_0))) "
         "(and true (and (and (= u_0_1 u_1_0) (= u_1_1 u_2_0)) (= u_2_1 false)))))"},
    };
    telvo::test::expect_terms(rows);
}

TEST_F(Instruction, SlotConstantsFollowTheStep) {
    // SWAP2 at step 4: slots 0 and 2 change places, slot 1 stays.
    const std::string swap2 = show(i::mk_SWAP(2).effect(5, 4));
    // The search text pins the step indices, 4 on the right and 5 on the left, so a wrong step
    // fails here even when the shape is right.
    EXPECT_NE(swap2.find("(and (= x_0_5 x_2_4) (= x_1_5 x_1_4) (= x_2_5 x_0_4))"), std::string::npos)
        << swap2;
    // DUP3 at step 1: a copy of slot 2 on top.
    const std::string dup3 = show(i::mk_DUP(3).effect(5, 1));
    EXPECT_NE(dup3.find("(and (= x_0_2 x_2_1) (= x_1_2 x_0_1) (= x_2_2 x_1_1) (= x_3_2 x_2_1))"),
              std::string::npos)
        << dup3;
    // DUP shifts every slot down by one, so with k = 5 the last slot, 4, must be unused at step 1.
    EXPECT_NE(dup3.find("(not u_4_1)"), std::string::npos) << dup3;
}

TEST_F(Instruction, CommutativeInputMatch) {
    term w1 = z::intconst("w1"), w2 = z::intconst("w2"), r = z::intconst("r");
    struct row {
        const char* name;
        std::vector<term> in;
        bool comm;
        const char* want_match;
    };
    // A commutative two-input match becomes an or of both orders, and equal inputs still give two
    // identical disjuncts; one input, or a non-commutative instruction, matches in the given order
    // only.
    const row rows[] = {
        {"two inputs",
         {w1, w2},
         true,
         "(or (and (= x_0_2 w1) (= x_1_2 w2)) (and (= x_0_2 w2) (= x_1_2 w1)))"},
        {"equal inputs",
         {w1, w1},
         true,
         "(or (and (= x_0_2 w1) (= x_1_2 w1)) (and (= x_0_2 w1) (= x_1_2 w1)))"},
        {"not commutative", {w1, w2}, false, "(and (= x_0_2 w1) (= x_1_2 w2))"},
        {"one input", {w1}, true, "(= x_0_2 w1)"},
    };
    for (const row& c : rows) {
        const std::string got =
            show(i::enc_semtc(c.in, c.comm, {r}, 1, static_cast<std::int64_t>(c.in.size()), 4, 2));
        // Each input slot must be in use at step 2 before the match, and the output r must sit in
        // slot 0 at step 3; a single input needs only u_0_2.
        const std::string want = std::string("(and ") + (c.in.size() == 1 ? "u_0_2" : "(and u_0_2 u_1_2)") +
                                 " (and " + c.want_match + " (and (= x_0_3 r) true)))";
        EXPECT_EQ(got, want) << c.name;
    }
    EXPECT_EQ(show(i::enc_semtc({}, true, {}, 0, 0, 4, 2)), "(and true (and true (and true true)))");
    // A user instruction's effect is the shared stack effect of its own words.
    const i::t add = i::mk_userdef("ADD", {w1, w2}, {r}, "01", 3, "ADD", true);
    // mk_userdef keeps the words, so effect(4, 2) renders the same term as enc_userdef called
    // directly with them.
    EXPECT_EQ(show(add.effect(4, 2)), show(i::enc_userdef({w1, w2}, {r}, true, 4, 2)));
}

TEST_F(Instruction, PredefinedSet) {
    // For k = 3, predef gives PUSH, POP and NOP, then SWAPn and DUPn for n from 1 to k - 1.
    EXPECT_EQ(ids(i::predef(3)),
              (std::vector<std::string>{"PUSH", "POP", "NOP", "SWAP1", "SWAP2", "DUP1", "DUP2"}));
    for (std::int64_t k : {1, 0, -4})
        EXPECT_EQ(ids(i::predef(k)), (std::vector<std::string>{"PUSH", "POP", "NOP"}));
    // From k = 17 on, the list stops at SWAP16 and DUP16, so it holds 3 + 16 + 16 = 35 entries, in
    // the order the index checks show.
    for (std::int64_t k : {17, 100}) {
        const auto all = i::predef(k);
        ASSERT_EQ(all.size(), 35u);
        EXPECT_EQ(all[3].id, "SWAP1");
        EXPECT_EQ(all[18].id, "SWAP16");
        EXPECT_EQ(all[19].id, "DUP1");
        EXPECT_EQ(all[34].id, "DUP16");
    }
    struct row {
        i::t instr;
        const char* id;
        const char* opcode;
        std::int64_t gas;
    };
    // SWAPn opcodes count up in hex from 90, so SWAP10 is 99 and SWAP11 is 9a, and DUPn count up
    // from 80 in the same way; NOP has an empty opcode and no gas.
    const row rows[] = {
        {i::push(), "PUSH", "60", 3},
        {i::pop(), "POP", "50", 2},
        {i::nop(), "NOP", "", 0},
        {i::mk_SWAP(1), "SWAP1", "90", 3},
        {i::mk_SWAP(10), "SWAP10", "99", 3},
        {i::mk_SWAP(11), "SWAP11", "9a", 3},
        {i::mk_SWAP(16), "SWAP16", "9f", 3},
        {i::mk_DUP(9), "DUP9", "88", 3},
        {i::mk_DUP(16), "DUP16", "8f", 3},
    };
    for (const row& r : rows) {
        EXPECT_EQ(r.instr.id, r.id);
        EXPECT_EQ(r.instr.disasm, r.id);
        EXPECT_EQ(r.instr.opcode, r.opcode) << r.id;
        EXPECT_EQ(i::get_gas(r.instr), r.gas) << r.id;
    }
}

TEST_F(Instruction, PushTexts) {
    const mpz_class two_248 = mpz_class(1) << 248;
    const mpz_class max = (mpz_class(1) << 256) - 1;
    struct row {
        mpz_class v;
        std::string hex;
        std::int64_t bytes;
        std::string disasm;
        std::string opcode;
    };
    // show_hex pads to whole bytes, compute_idx counts those bytes, and the PUSH texts add that
    // count to the name and the count minus one to 60: 256 takes two bytes, so it prints as PUSH2
    // and as 61 followed by 0100.
    const row rows[] = {
        {0, "00", 1, "PUSH1 0", "6000"},
        {5, "05", 1, "PUSH1 5", "6005"},
        {255, "ff", 1, "PUSH1 255", "60ff"},
        {256, "0100", 2, "PUSH2 256", "610100"},
        {65536, "010000", 3, "PUSH3 65536", "62010000"},
        {two_248, "01" + std::string(62, '0'), 32, "PUSH32 " + two_248.get_str(),
         "7f01" + std::string(62, '0')},
        {max, std::string(64, 'f'), 32, "PUSH32 " + max.get_str(), "7f" + std::string(64, 'f')},
    };
    for (const row& r : rows) {
        EXPECT_EQ(i::show_hex(r.v), r.hex) << r.v;
        EXPECT_EQ(i::compute_idx(r.v), r.bytes) << r.v;
        EXPECT_EQ(i::show_disasm(r.v, i::push()), r.disasm) << r.v;
        EXPECT_EQ(i::show_opcode(r.v, i::push()), r.opcode) << r.v;
    }
    EXPECT_EQ(max.get_str().size(), 78u);
    // The same hex step builds the oversized opcode below: 2^256 needs 33 bytes, so 60 plus 32
    // gives 80, followed by the 33-byte hex.
    EXPECT_EQ(i::hex_add("90", 10), "9a");
    EXPECT_EQ(i::show_hex(15), "0f");
    // Values no caller passes still print without failing.
    EXPECT_EQ(i::show_opcode(mpz_class(1) << 256, i::push()),
              "80" + std::string("01") + std::string(64, '0'));
    EXPECT_NO_THROW(i::show_disasm(mpz_class(-1), i::push()));
}

TEST_F(Instruction, OtherInstructionTexts) {
    const i::t user = i::mk_userdef("MY_ID", {}, {}, "1b", 7, "SHL", false);
    EXPECT_EQ(i::show_disasm(std::nullopt, i::nop()), "NOP");
    EXPECT_EQ(i::show_opcode(std::nullopt, i::nop()), "");
    // A user instruction prints its own disassembly and a fixed opcode; a value is appended to the
    // disassembly after a space but never to the opcode.
    EXPECT_EQ(i::show_disasm(std::nullopt, user), "SHL");
    EXPECT_EQ(i::show_opcode(mpz_class(3), user), "1b");
    EXPECT_EQ(i::show_disasm(mpz_class(3), user), "SHL 3");
    // The PUSH test looks at the id only.
    const i::t push_like = i::mk_userdef("PUSH", {}, {}, "70", 3, "PUSHX", false);
    EXPECT_TRUE(i::is_PUSH(push_like));
    EXPECT_FALSE(i::is_PUSH(i::mk_userdef("push", {}, {}, "60", 3, "PUSH", false)));
    // Because its id is PUSH, push_like gets PUSH sizing, but from its own opcode 70 and its own
    // disassembly PUSHX, so 256 gives 71 and PUSHX2.
    EXPECT_EQ(i::show_opcode(mpz_class(256), push_like), "710100");
    EXPECT_EQ(i::show_disasm(mpz_class(256), push_like), "PUSHX2 256");
    EXPECT_THROW(i::show_disasm(std::nullopt, i::push()), telvo::failure);
    EXPECT_THROW(i::show_opcode(std::nullopt, i::push()), telvo::failure);
}

TEST_F(Instruction, RecordText) {
    EXPECT_EQ(i::show(i::push()),
              "{ id = \"PUSH\"; opcode = \"60\"; disasm = \"PUSH\"; effect = <fun>; gas = 3 }");
    const i::t user = i::mk("ID_WITH\"QUOTE", "", nullptr, -1, std::string(56, 'D'));
    const std::string text = i::show(user);
    // A field that would pass column 78 moves to a new line indented by two spaces, so a
    // 56-character disassembly starts on its own line after disasm =.
    EXPECT_EQ(text, "{ id = \"ID_WITH\\\"QUOTE\"; opcode = \"\"; disasm =\n  \"" + std::string(56, 'D') +
                        "\"; effect = <fun>;\n  gas = -1 }");

    // A line that reaches column 78 exactly still fits; one more column breaks it.
    const std::string head = "{ id = \"PUSH\"; opcode = \"60\"; disasm = \"";
    const std::string d36(36, 'D');
    struct row {
        std::string disasm, want;
    };
    // The head takes 40 columns, so PUSH1 1234 plus the fixed tail ends exactly at column 78.
    const row rows[] = {
        {"PUSH1 1234", head + "PUSH1 1234\"; effect = <fun>; gas = 3 }"},
        {"PUSH1 12345", head + "PUSH1 12345\"; effect = <fun>; gas = 3\n  }"},
        {d36, head + d36 + "\";\n  effect = <fun>; gas = 3 }"},
    };
    for (const row& r : rows)
        EXPECT_EQ(i::show(i::mk("PUSH", "60", nullptr, 3, r.disasm)), r.want) << r.disasm;
}
