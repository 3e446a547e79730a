/*
 * Checks the encoder's formulas by their printed text: the weighted soft pairs of each step, the
 * nested hard formula with its optional parts, the forcing of instructions whose results appear in
 * the target, and failure on negative step counts. Each test builds params through mk from a small
 * block and the predefined instructions, then prints the Z3 terms the encoder returns. One test
 * solves through z3util's optimizer to show that a forced instruction with zero steps has no
 * model.
 */
#include "enc.hpp"

#include "failure.hpp"
#include "test_util.hpp"

#include <gtest/gtest.h>

using namespace telvo;
using test::C;
using test::instr;
using test::show;
using user_params::user_instr;
using user_params::user_word;

namespace {

class Enc : public test::Z3Test {};

// p_len goes in as params::mk's first argument, and the tests below show it scaling the step
// count: -100 gives n = -len.
params::t mk(std::int64_t k, std::int64_t len, std::vector<user_instr> uis = {},
             std::vector<user_word> tgt = {}, std::int64_t p_len = 100, std::vector<user_word> src = {}) {
    return params::mk(p_len, 100, instruction::predef,
                      test::block(k, std::move(tgt), std::move(uis), std::move(src), len, {"a", "b"}));
}

// Prints each term and keeps its weight, so whole lists compare as plain strings and numbers.
std::vector<std::pair<std::string, std::int64_t>> shown(
    const std::vector<std::pair<z3util::term, std::int64_t>>& ps) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& [t, w] : ps) out.emplace_back(show(t), w);
    return out;
}

using pairs = std::vector<std::pair<std::string, std::int64_t>>;

}  // namespace

TEST_F(Enc, SoftPairsAddUpToGasPerGroup) {
    // With only the predefined instructions, step 0 has three pairs with weights 1, 2 and 0 over
    // ever narrower sets of instruction numbers, ending at false.
    EXPECT_EQ(shown(enc::enc_weight_at(mk(2, 1), 0)),
              (pairs{{"(or (= 2 t_0) (= 1 t_0))", 1}, {"(= 2 t_0)", 2}, {"false", 0}}));
    // A costlier user instruction adds a group in front; a cheap one joins the front of its group.
    EXPECT_EQ(shown(enc::enc_weight_at(mk(2, 1, {instr("X", {}, {}, 5)}), 3)),
              (pairs{{"(or (= 2 t_3) (= 1 t_3) (= 4 t_3) (= 3 t_3) (= 0 t_3))", 2},
                     {"(or (= 2 t_3) (= 1 t_3))", 1},
                     {"(= 2 t_3)", 2},
                     {"false", 0}}));
    EXPECT_EQ(shown(enc::enc_weight_at(mk(2, 1, {instr("X", {}, {}, 3)}), 0))[0].first,
              "(or (= 2 t_0) (= 1 t_0))");
    // N's negative value puts its number in every set, and -4 turns up as the weight paired with
    // false.
    EXPECT_EQ(shown(enc::enc_weight_at(mk(2, 1, {instr("N", {}, {}, -4)}), 0)),
              (pairs{{"(or (= 5 t_0) (= 2 t_0) (= 1 t_0))", 1},
                     {"(or (= 5 t_0) (= 2 t_0))", 2},
                     {"(= 5 t_0)", 4},
                     {"false", -4}}));
    // One list per step, so len 3 gives 3 lists.
    EXPECT_EQ(enc::enc_weight(mk(2, 3)).size(), 3u);
}

TEST_F(Enc, HardFormulaKeepsItsNesting) {
    // Neither flag and nothing forced: the innermost and is true with true.
    std::string text = show(enc::enc_block(false, false, mk(2, 1)));
    // Only the start, the end and one fragment are checked, since the middle of the text is long.
    EXPECT_TRUE(
        text.starts_with("(and (and (= u_0_0 false) (= u_1_0 false)) (and (and (= u_0_1 false) "
                         "(= u_1_1 false)) (and (and (= a 1157"))
        << text;
    EXPECT_TRUE(
        text.ends_with("(and (and (<= 0 a_0) (< a_0 "
                       "115792089237316195423570985008687907853269984665640564039457584007913129639936)) "
                       "(and true true)))))))"))
        << text;
    EXPECT_NE(
        text.find("(= b 115792089237316195423570985008687907853269984665640564039457584007913129639937)"),
        std::string::npos);

    // Forced instruction X (number 5) at n = 2, with both flags: ONCE present, FORCE true.
    auto p = mk(2, 2, {instr("X", {}, {C("a")})}, {C("a")});
    EXPECT_TRUE(
        show(enc::enc_block(true, true, p))
            .ends_with(
                "(and true (and (=> (= 5 t_0) (not (= 5 t_1))) (=> (= 5 t_1) (not (= 5 t_0)))))))))))"));
    EXPECT_TRUE(show(enc::enc_block(false, false, p)).ends_with("(and (or (= 5 t_0) (= 5 t_1)) true)))))))"));
    // With one slot the at-most-once part has nothing to exclude, so the implication ends in true.
    EXPECT_EQ(show(enc::max_one_slot(mk(2, 1, {instr("X", {}, {C("a")})}, {C("a")}), p.instrs[5])),
              "(=> (= 5 t_0) true)");
    // Each step is tied to the next through instruction 2. A single step has no pair, so it gives
    // true.
    EXPECT_EQ(show(enc::nop_propagate(mk(2, 3))), "(and (=> (= t_0 2) (= t_1 2)) (=> (= t_1 2) (= t_2 2)))");
    EXPECT_EQ(show(enc::nop_propagate(mk(2, 1))), "true");
}

TEST_F(Enc, EveryForcedInstructionIsForced) {
    // X (5) and Z (7) give target words, Y (6) does not.
    auto p = mk(2, 2, {instr("X", {}, {C("a")}), instr("Y", {}, {C("y")}), instr("Z", {}, {C("b")})},
                {C("a"), C("b")});
    const std::string force = "(and (or (= 5 t_0) (= 5 t_1)) (or (= 7 t_0) (= 7 t_1)))";
    const std::string once =
        "(and (and (=> (= 5 t_0) (not (= 5 t_1))) (=> (= 5 t_1) (not (= 5 t_0)))) "
        "(and (=> (= 7 t_0) (not (= 7 t_1))) (=> (= 7 t_1) (not (= 7 t_0)))))";
    // Y's result is not in the target, so only numbers 5 and 7 are forced, each at one slot or the
    // other.
    EXPECT_EQ(show(enc::force_instrs_in_tgt(p)), force);
    EXPECT_EQ(show(enc::force_instrs_in_tgt_at_most_once(p)), once);
    EXPECT_TRUE(show(enc::enc_block(false, true, p)).ends_with("(and " + force + " " + once + ")))))))"));
}

TEST_F(Enc, SoftPairsOfEveryStep) {
    // Step 0's pairs carry weights too; each step's terms name its own t_j.
    auto at = [](std::int64_t j) {
        const std::string t = "t_" + std::to_string(j);
        return pairs{{"(or (= 2 " + t + ") (= 1 " + t + "))", 1}, {"(= 2 " + t + ")", 2}, {"false", 0}};
    };
    for (std::int64_t n : {1, 2, 3}) {
        const auto soft = enc::enc_weight(mk(2, n));
        ASSERT_EQ(soft.size(), static_cast<std::size_t>(n));
        for (std::int64_t j = 0; j < n; ++j)
            EXPECT_EQ(shown(soft[static_cast<std::size_t>(j)]), at(j)) << n << " " << j;
    }
    // A dearer user instruction's group heads every step's list alike.
    const auto user = enc::enc_weight(mk(2, 2, {instr("X", {}, {}, 5)}));
    ASSERT_EQ(user.size(), 2u);
    for (std::int64_t j = 0; j < 2; ++j) {
        const std::string t = "t_" + std::to_string(j);
        EXPECT_EQ(
            shown(user[static_cast<std::size_t>(j)]).front(),
            (std::pair<std::string, std::int64_t>{
                "(or (= 2 " + t + ") (= 1 " + t + ") (= 4 " + t + ") (= 3 " + t + ") (= 0 " + t + "))", 2}))
            << j;
    }
}

TEST_F(Enc, NegativeStepCountFailsWhereTheStepListIsBuilt) {
    struct row {
        bool forced, rm, add;
        bool block_fails;
    };
    // enc_block fails only on forced rows that build the force part (first flag false) or the once
    // part (second flag true). enc_weight fails on every row.
    const row rows[] = {
        {false, false, false, false}, {true, false, false, true},  {true, true, false, false},
        {true, true, true, true},     {false, false, true, false},
    };
    // -1 is the step count next to the accepted 0.
    for (const std::int64_t len : {3, 1}) {
        const std::string fails = "List.init " + std::to_string(-len);
        for (const auto& r : rows) {
            auto p =
                r.forced ? mk(2, len, {instr("X", {}, {C("a")})}, {C("a")}, -100) : mk(2, len, {}, {}, -100);
            // With p_len -100, len 3 gives n = -3, which makes the expected message "List.init
            // -3".
            ASSERT_EQ(p.n, -len);
            EXPECT_EQ(test::error_text<invalid_argument>([&] { enc::enc_block(r.rm, r.add, p); }),
                      r.block_fails ? fails : test::no_exception)
                << len << r.forced << r.rm << r.add;
            EXPECT_EQ(test::error_text<invalid_argument>([&] { enc::enc_weight(p); }), fails)
                << len << r.forced << r.rm << r.add;
        }
    }
}

TEST_F(Enc, ZeroStepsWithAForcedInstructionIsUnsatisfiable) {
    auto p = mk(2, 3, {instr("X", {}, {C("a")})}, {C("a")}, 50, {C("a")});
    // With these values the step count comes out 0, so enc_weight has no lists to return.
    ASSERT_EQ(p.n, 0);
    auto soft = enc::enc_weight(p);
    EXPECT_TRUE(soft.empty());
    // The force part asks for X at some step when there is none, so the hard formula has no model
    // and the solve throws failure.
    EXPECT_THROW(z3util::solve_max_model_exn(enc::enc_block(false, false, p), soft), failure);
    // Pops the optimizer's frame after the failed solve, so the next solve on the shared optimizer
    // starts from the same level.
    Z3_optimize_pop(z3util::ctx(), z3util::opt());
    // Without the forcing only the source has to equal the target.
    EXPECT_NO_THROW(z3util::solve_max_model_exn(enc::enc_block(true, false, p), soft));
}
