/*
 * Tests params::mk and the lookups on its result. mk numbers the predefined PUSH, POP and NOP as 0
 * to 2, then the SWAP and DUP instructions for the stack size, then the user's instructions, and
 * scales program length and stack size by percentages. The tests also cover number and id lookups,
 * which user instructions the target stack forces, the printed number map and grouping by gas.
 */
#include "params.hpp"

#include "failure.hpp"
#include "test_util.hpp"

#include <gtest/gtest.h>

using namespace telvo;
using test::block;
using test::C;
using test::ids;
using test::instr;
using test::V;
using user_params::user_word;

namespace {

class Params : public test::Z3Test {};

// Uses the predefined instruction set, with both percentages defaulting to 100.
params::t mk(const user_params::user_params& up, std::int64_t p_len = 100, std::int64_t p_sk = 100) {
    return params::mk(p_len, p_sk, instruction::predef, up);
}

}  // namespace

TEST_F(Params, ScalingTruncatesBeforeMultiplying) {
    struct row {
        std::int64_t p_len, len, want_n, p_sk, k, want_k;
    };
    // Each percentage is divided by 100 with truncation before it multiplies. So 150% of 10 is 1 ×
    // 10 = 10, 250% gives 20, 99% gives 0, and 199% of a stack of 4 stays 4. In these rows a
    // length of 0 or -3 yields n = 1, while k can become 0 or negative.
    const row rows[] = {
        {100, 10, 10, 100, 10, 10}, {150, 10, 10, 150, 10, 10},   {250, 10, 20, 200, 3, 6},
        {99, 10, 0, 50, 10, 0},     {-100, 10, -10, -100, 4, -4}, {0, 0, 1, 0, 4, 0},
        {50, -3, 1, 199, 4, 4},
    };
    for (const auto& r : rows) {
        auto p = mk(block(r.k, {}, {}, {}, r.len), r.p_len, r.p_sk);
        EXPECT_EQ(p.n, r.want_n) << r.p_len << " " << r.len;
        EXPECT_EQ(p.k, r.want_k) << r.p_sk << " " << r.k;
    }
    // Scaling the stack never changes which SWAP and DUP exist.
    EXPECT_EQ(mk(block(10), 100, 50).instrs.size(), 3u + 2 * 9);
    EXPECT_EQ(ids(mk(block(3), 100, 200).instrs),
              (std::vector<std::string>{"PUSH", "POP", "NOP", "SWAP1", "SWAP2", "DUP1", "DUP2"}));
}

TEST_F(Params, NumberingOfUserInstructions) {
    struct row {
        std::int64_t k;
        std::int64_t first_user;
    };
    // The first user number is 3 + 2 × (k − 1) for k from 2 to 17, so k = 3 gives 7 and k = 17
    // gives 35. A k of 1 or below gives 3, and k = 40 still gives 35, so SWAP and DUP stop at 16
    // each.
    for (const row& r : {row{1, 3}, row{0, 3}, row{-5, 3}, row{3, 7}, row{17, 35}, row{40, 35}}) {
        auto p = mk(block(r.k, {}, {instr("X", {}, {})}));
        EXPECT_EQ(params::instr_to_int(p, p.instrs.back()), r.first_user) << r.k;
        EXPECT_EQ(params::instr_of_int(p, r.first_user).id, "X");
    }
}

TEST_F(Params, ForcingByTermIdentityWithTheTargetStack) {
    struct row {
        const char* name;
        std::vector<user_word> tgt, outs, src;
        bool forced;
    };
    // Identity is by term: the value 5 and the constant named "5" differ. A matching output may
    // sit anywhere in the target, and a match with the source stack alone does not force.
    const row rows[] = {
        {"equal value", {C("s0"), V(5)}, {V(5)}, {}, true},
        {"digit string vs value", {V(5)}, {C("5")}, {}, false},
        {"same variable anywhere", {C("a"), C("b"), C("c")}, {C("x"), C("c")}, {}, true},
        {"only in source", {C("a")}, {C("b")}, {C("b")}, false},
        {"no outputs", {C("a")}, {}, {}, false},
        {"empty target", {}, {C("a")}, {}, false},
    };
    for (const auto& r : rows) {
        auto p = mk(block(3, r.tgt, {instr("X", {C("a")}, r.outs)}, r.src));
        EXPECT_EQ(p.forced_instrs.size(), r.forced ? 1u : 0u) << r.name;
    }
}

TEST_F(Params, EveryForcedInstructionIsKept) {
    auto p = mk(block(3, {C("a"), C("b")},
                      {instr("X", {}, {C("a")}), instr("Y", {}, {C("y")}), instr("Z", {}, {C("b")}),
                       instr("W", {}, {C("a")})}));
    // Forced instructions keep block order, and W is kept even though X already outputs a.
    EXPECT_EQ(ids(p.forced_instrs), (std::vector<std::string>{"X", "Z", "W"}));
}

TEST_F(Params, LookupsAndTheirFailures) {
    auto p = mk(block(3, {}, {instr("NOP", {}, {}), instr("A", {}, {}), instr("A", {}, {})}));
    // Numbers resolve by equality. The two A entries are equal, so the one at index 9 gets the
    // first's number 8, yet 9 still maps back to an A. Lookup by id returns the first NOP, which
    // is the predefined one.
    EXPECT_EQ(params::instr_to_int(p, p.instrs[7]), 2);  // the user NOP shares the predefined number
    EXPECT_EQ(params::instr_to_int(p, p.instrs[9]), 8);
    EXPECT_EQ(&params::find_instr(p, "NOP"), &p.instrs[2]);
    EXPECT_EQ(params::instr_of_int(p, 9).id, "A");

    struct row {
        std::function<void()> call;
        std::string text;
    };
    // Numbers outside 0 to 9, an id in the wrong case, and a SWAP that does not exist for stack
    // size 3 all throw not_found.
    const row rows[] = {
        {[&] { params::instr_of_int(p, -1); }, "List.Assoc.find_exn: not found"},
        {[&] { params::instr_of_int(p, 10); }, "List.Assoc.find_exn: not found"},
        {[&] { params::find_instr(p, "nop"); }, "List.find_exn: not found"},
        {[&] { params::instr_to_int(p, instruction::mk_SWAP(5)); }, "List.Assoc.find_exn: not found"},
    };
    for (const auto& r : rows) EXPECT_EQ(test::error_text<not_found>(r.call), r.text);
}

TEST_F(Params, InstructionMapAndGasGroups) {
    auto p = mk(block(3));
    EXPECT_EQ(params::show_instr_to_int(p),
              "PUSH : 0; POP : 1; NOP : 2; SWAP1 : 3; SWAP2 : 4; DUP1 : 5; DUP2 : 6; ");
    // Groups come in ascending gas order. Within a group, instructions appear in reverse numbering
    // order, so the gas-3 group runs from DUP2 down to PUSH and, in q, starts with U.
    auto groups = params::group_instr_by_gas(p);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, 0);
    EXPECT_EQ(ids(groups[0].second), std::vector<std::string>{"NOP"});
    EXPECT_EQ(groups[1].first, 2);
    EXPECT_EQ(ids(groups[2].second), (std::vector<std::string>{"DUP2", "DUP1", "SWAP2", "SWAP1", "PUSH"}));

    auto q = mk(block(
        3, {},
        {instr("U", {}, {}, 3), instr("E", {}, {}, 30), instr("F", {}, {}, 20), instr("N", {}, {}, -4)}));
    EXPECT_TRUE(params::show_instr_to_int(q).ends_with("DUP2 : 6; U : 7; E : 8; F : 9; N : 10; "));
    auto qg = params::group_instr_by_gas(q);
    EXPECT_EQ(qg.front().first, -4);
    EXPECT_EQ(ids(qg[3].second).front(), "U");
    // The gases 20 and 30 merge into one last group keyed 4, with F before E, giving five groups
    // instead of six. Without such instructions the last group is empty.
    auto combined = params::group_instr_combine_expensive(q);
    ASSERT_EQ(combined.size(), 5u);
    EXPECT_EQ(combined.back().first, 4);
    EXPECT_EQ(ids(combined.back().second), (std::vector<std::string>{"F", "E"}));
    EXPECT_EQ(params::group_instr_combine_expensive(p).back().second.size(), 0u);
}
