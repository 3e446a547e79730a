/*
 * Checks the stack helpers of sk_util against fixed expectations: the slot ranges one step
 * touches, the occupation and preservation terms of a step, and the stack's starting state. Terms
 * are compared by their printed text through show, so the nesting and the variable names must
 * match exactly. In names such as u_i_j and x_i_j, the last index follows the step argument.
 */
#include "sk_util.hpp"

#include "consts.hpp"
#include "test_util.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace s = telvo::sk_util;
namespace z = telvo::z3util;
using z::term;

namespace {

class SkUtil : public telvo::test::Z3Test {};

using slots = std::vector<std::int64_t>;

}  // namespace

// The arguments read as k, then the words a step puts and the words it takes, as the PUSH and POP
// rows show. A step that takes 4 words with k=2 reaches below slot 0 and yields -2..1.
TEST_F(SkUtil, Ranges) {
    struct row {
        const char* name;
        slots got;
        slots want;
    };
    const row rows[] = {
        {"add 0", s::idx_to_add(0), {}},
        {"add 2", s::idx_to_add(2), {0, 1}},
        {"del push k3", s::idx_to_del(3, 1, 0), {}},
        {"del pop k3", s::idx_to_del(3, 0, 1), {2}},
        {"del below 0", s::idx_to_del(2, 0, 4), {-2, -1, 0, 1}},
        {"shift grows", s::idxs_to_shift(3, 1, 0), {0, 1}},
        {"shift shrinks", s::idxs_to_shift(3, 0, 1), {1, 2}},
        {"shift alpha=delta", s::idxs_to_shift(4, 2, 2), {2, 3}},
        {"shift alpha=delta=k", s::idxs_to_shift(3, 3, 3), {}},
        {"shift k0 push", s::idxs_to_shift(0, 1, 0), {}},
    };
    for (const row& r : rows) EXPECT_EQ(r.got, r.want) << r.name;
}

// In the POP row, slot i at step 1 copies slot i+1 at step 0, and the top slot 2 becomes free.
// PUSH fills slot 0 and moves each slot down by one, dropping the old slot 2. With k=0 at step 5
// the term still names u_0_6.
TEST_F(SkUtil, OccupationAndPreservationTerms) {
    const telvo::test::term_case rows[] = {
        {"utlz NOP", s::enc_sk_utlz(3, 0, 0, 0),
         "(and true (and (and (= u_0_1 u_0_0) (= u_1_1 u_1_0) (= u_2_1 u_2_0)) true))"},
        {"prsv NOP", s::enc_prsv(3, 0, 0, 0),
         "(and (=> u_0_0 (= x_0_1 x_0_0)) (=> u_1_0 (= x_1_1 x_1_0)) (=> u_2_0 (= x_2_1 x_2_0)))"},
        {"utlz PUSH", s::enc_sk_utlz(3, 0, 1, 0),
         "(and (= u_0_1 true) (and (and (= u_1_1 u_0_0) (= u_2_1 u_1_0)) true))"},
        {"prsv PUSH", s::enc_prsv(3, 0, 1, 0), "(and (=> u_0_0 (= x_1_1 x_0_0)) (=> u_1_0 (= x_2_1 x_1_0)))"},
        {"utlz POP", s::enc_sk_utlz(3, 0, 0, 1),
         "(and true (and (and (= u_0_1 u_1_0) (= u_1_1 u_2_0)) (= u_2_1 false)))"},
        {"prsv alpha=delta=k", s::enc_prsv(3, 4, 3, 3), "true"},
        {"utlz below slot 0", s::enc_sk_utlz(2, 0, 0, 4),
         "(and true (and true (and (= u_-2_1 false) (= u_-1_1 false) (= u_0_1 false) (= u_1_1 false))))"},
        {"utlz PUSH k0", s::enc_sk_utlz(0, 5, 1, 0), "(and (= u_0_6 true) (and true true))"},
        {"utlz init", s::enc_sk_utlz_init(3, 1), "(and (= u_0_0 true) (= u_1_0 false) (= u_2_0 false))"},
        {"utlz init k0", s::enc_sk_utlz_init(0, 2), "true"},
    };
    telvo::test::expect_terms(rows);
}

// Words fill slots from 0 upward and mark them occupied, and the remaining slots up to k are
// marked free. Giving more words than k extends the stack past k, so k=1 with three words sets
// slots 0 to 2.
TEST_F(SkUtil, StackInit) {
    term w0 = z::intconst("w0"), w1 = z::intconst("w1"), w2 = z::intconst("w2");
    const telvo::test::term_case rows[] = {
        {"two words k3", s::sk_init(3, 0, {w0, w1}),
         "(and (and (= x_0_0 w0) (= u_0_0 true)) (and (= x_1_0 w1) (= u_1_0 true)) (= u_2_0 false))"},
        {"no words", s::sk_init(2, 7, {}), "(and (= u_0_7 false) (= u_1_7 false))"},
        {"no words k0", s::sk_init(0, 0, {}), "true"},
        {"longer than k", s::sk_init(1, 2, {w0, w1, w2}),
         "(and (and (= x_0_2 w0) (= u_0_2 true)) (and (= x_1_2 w1) (= u_1_2 true)) "
         "(and (= x_2_2 w2) (= u_2_2 true)))"},
        {"one word k1", s::sk_init(1, 0, {z::num(5)}), "(and (= x_0_0 5) (= u_0_0 true))"},
    };
    telvo::test::expect_terms(rows);
}
