/*
 * Checks the constant makers against a Z3 context set up by the Z3Test fixture. It covers each
 * term's printed name and sort, that equal names give the same term, the slot-list builders and
 * their failure on a negative count, and the text and JSON forms of user variable names. Terms are
 * compared through the text that show_term prints.
 */
#include "consts.hpp"

#include "test_util.hpp"

#include <gtest/gtest.h>

namespace c = telvo::consts;
namespace z = telvo::z3util;
using z::term;

namespace {

class Consts : public telvo::test::Z3Test {};

// Reads the sort kind from the shared context, so the sort check does not lean on the printed
// name.
Z3_sort_kind kind_of(term t) { return Z3_get_sort_kind(z::ctx(), Z3_get_sort(z::ctx(), t)); }

std::vector<std::string> names(const std::vector<term>& ts) {
    std::vector<std::string> out;
    for (term t : ts) out.push_back(z::show_term(t));
    return out;
}

}  // namespace

TEST_F(Consts, NamesAndSorts) {
    struct row {
        const char* name;
        term got;
        const char* want;
        Z3_sort_kind sort;
    };
    // The prime rows show mk_x_prime and mk_u_prime adding one to the second index, so -1 becomes
    // 0. User names print inside bars, a blank included.
    const row rows[] = {
        {"mk_x 0 0", c::mk_x(0, 0), "x_0_0", Z3_INT_SORT},
        {"mk_u 3 12", c::mk_u(3, 12), "u_3_12", Z3_BOOL_SORT},
        {"mk_t 10", c::mk_t(10), "t_10", Z3_INT_SORT},
        {"mk_a 0", c::mk_a(0), "a_0", Z3_INT_SORT},
        {"mk_u -1 4", c::mk_u(-1, 4), "u_-1_4", Z3_BOOL_SORT},
        {"mk_x' 1 2", c::mk_x_prime(1, 2), "x_1_3", Z3_INT_SORT},
        {"mk_u' 0 -1", c::mk_u_prime(0, -1), "u_0_0", Z3_BOOL_SORT},
        {"user s(1)", c::mk_user_const("s(1)"), "|s(1)|", Z3_INT_SORT},
        {"user with blank", c::mk_user_const("a b"), "|a b|", Z3_INT_SORT},
    };
    for (const row& r : rows) {
        EXPECT_EQ(z::show_term(r.got), r.want) << r.name;
        EXPECT_EQ(kind_of(r.got), r.sort) << r.name;
    }
}

TEST_F(Consts, SameNameSameTerm) {
    EXPECT_TRUE(z::same(c::mk_x(1, 2), c::mk_x(1, 2)));
    // A user constant spelled like an internal one is the very same term, so a name alone
    // identifies a constant.
    EXPECT_TRUE(z::same(c::mk_user_const("t_0"), c::mk_t(0)));
    EXPECT_TRUE(z::same(c::mk_user_const("a_7"), c::mk_a(7)));
}

TEST_F(Consts, SlotLists) {
    EXPECT_EQ(names(c::xs(3, 5)), (std::vector<std::string>{"x_0_5", "x_1_5", "x_2_5"}));
    EXPECT_EQ(names(c::x_primes(2, 5)), (std::vector<std::string>{"x_0_6", "x_1_6"}));
    EXPECT_EQ(names(c::us(2, 0)), (std::vector<std::string>{"u_0_0", "u_1_0"}));
    EXPECT_TRUE(c::u_primes(0, 5).empty());
    using list_fn = std::vector<term> (*)(std::int64_t, std::int64_t);
    // All four builders are called through one function-pointer type and must reject count -1 with
    // the same list-builder message.
    for (list_fn f : {c::xs, c::x_primes, c::us, c::u_primes})
        EXPECT_EQ(telvo::test::error_text<telvo::invalid_argument>([&] { f(-1, 0); }), "List.init -1");
}

TEST_F(Consts, VariableNameTextsAndJson) {
    // show_user_const wraps the name in quotes and escapes the quote and the tab inside it.
    EXPECT_EQ(c::show_user_const("a\"b\tc"), "\"a\\\"b\\tc\"");
    EXPECT_EQ(c::show_pc(-42), "-42");
    EXPECT_EQ(c::show_si(0), "0");
    auto ok = c::user_const_of_json(telvo::json::value::string("s(1)"));
    ASSERT_TRUE(ok.is_ok());
    EXPECT_EQ(ok.value(), "s(1)");
    for (const auto& v : {telvo::json::value::integer(5), telvo::json::value::null(),
                          telvo::json::value::array({telvo::json::value::string("s")})}) {
        auto bad = c::user_const_of_json(v);
        ASSERT_FALSE(bad.is_ok());
        EXPECT_EQ(bad.error_text(), "Consts.user_const");
    }
    EXPECT_EQ(telvo::json::to_string(c::user_const_to_json("s(1)")), "\"s(1)\"");
}
