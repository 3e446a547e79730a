/*
 * Tests z3util: its shared context and optimizer, how the term builders print, the text of an
 * optimization problem, solving with and without soft constraints, and the error each path raises.
 * Soft constraints are given per step as lists of a term and a weight. show_smt and get_objectives
 * read them in step order and leave out zero weights. All tests share one context, so a test that
 * leaves a scope open on the optimizer closes it itself, and one test checks that repeated calls
 * release what they allocate.
 */
#include "z3util.hpp"

#include "test_util.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace z = telvo::z3util;
using z::term;

namespace {

using telvo::test::count;
using telvo::test::error_text;
using telvo::test::show;

class Z3util : public telvo::test::Z3Test {};

}  // namespace

// init may be called again: the context and optimizer handles stay the same, and terms still build
// in them.
TEST_F(Z3util, InitTwiceKeepsTheContext) {
    Z3_context c = z::ctx();
    Z3_optimize o = z::opt();
    z::init();
    EXPECT_EQ(z::ctx(), c);
    EXPECT_EQ(z::opt(), o);
    EXPECT_EQ(show(z::one()), "1");
}

// The builders keep the nesting they are given rather than simplify it, so a and true stays an
// and. Only a literal false or true antecedent shortens an implication. An empty conjunction
// becomes true and an empty disjunction false, and a one-term list gives back that term.
TEST_F(Z3util, ConnectivesKeepTheirShape) {
    term a = z::boolconst("a"), b = z::boolconst("b"), c = z::boolconst("c");
    const telvo::test::term_case rows[] = {
        {"conj []", z::conj({}), "true"},
        {"conj [a;b;c]", z::conj({a, b, c}), "(and a b c)"},
        {"disj []", z::disj({}), "false"},
        {"disj [a;b;c]", z::disj({a, b, c}), "(or a b c)"},
        {"a <&> true", z::band(a, z::top()), "(and a true)"},
        {"false <->> b", z::imp(z::btm(), b), "true"},
        {"(true and true) <->> b", z::imp(z::band(z::top(), z::top()), b), "(=> (and true true) b)"},
        {"a <->> b", z::implies(a, b), "(=> a b)"},
        {"a <==> b", z::eq(a, b), "(= a b)"},
        {"~! a", z::neg(a), "(not a)"},
        {"a <|> b", z::bor(a, b), "(or a b)"},
        {"a <!=> b", z::ne(a, b), "(distinct a b)"},
    };
    telvo::test::expect_terms(rows);
    EXPECT_TRUE(z::same(z::conj({a}), a));
    EXPECT_TRUE(z::same(z::disj({a}), a));
    EXPECT_TRUE(z::same(z::imp(z::top(), b), b));
}

// lt and neg choose their meaning by sort: on 8-bit vectors lt is the signed comparison and neg is
// bitwise not. num takes a 64-bit value and bignum a GMP integer of any size. Negative numbers
// print as (- n).
TEST_F(Z3util, ArithmeticAndNumerals) {
    term x = z::intconst("x"), y = z::intconst("y");
    const telvo::test::term_case rows[] = {
        {"lt", z::lt(x, y), "(< x y)"},
        {"le", z::le(x, y), "(<= x y)"},
        {"gt", z::gt(x, y), "(> x y)"},
        {"ge", z::ge(x, y), "(>= x y)"},
        {"add", z::add(x, y), "(+ x y)"},
        {"sub", z::sub(x, y), "(- x y)"},
        {"mul", z::mul(x, y), "(* x y)"},
        {"bv lt is signed", z::lt(z::bvconst("p", 8), z::bvconst("q", 8)), "(bvslt p q)"},
        {"bv not", z::neg(z::bvconst("p", 8)), "(bvnot p)"},
        {"num beyond 32 bits", z::num(5'000'000'000), "5000000000"},
        {"negative num", z::num(-7), "(- 7)"},
        {"2^256", z::bignum(mpz_class(1) << 256),
         "115792089237316195423570985008687907853269984665640564039457584007913129639936"},
        {"negative bignum", z::bignum(mpz_class(-12)), "(- 12)"},
    };
    telvo::test::expect_terms(rows);
    EXPECT_TRUE(z::same(z::num(1), z::one()));
    EXPECT_TRUE(z::same(z::intconst("x"), x));
}

// A builder given a sort it has no case for, or two sorts it cannot combine, raises a failure
// instead of building a term.
TEST_F(Z3util, SortMismatchesFail) {
    term x = z::intconst("x"), b = z::boolconst("b");
    auto text_of = [](auto&& f) { return error_text<telvo::failure>(f); };
    EXPECT_EQ(text_of([&] { z::neg(x); }), "not implemented for this sort");
    EXPECT_EQ(text_of([&] { z::lt(x, b); }), "not implemented for these sorts");
    EXPECT_EQ(text_of([&] { z::le(b, x); }), "not implemented for these sorts");
    EXPECT_EQ(text_of([&] { z::add(b, b); }), "not implemented for these sorts");
    EXPECT_EQ(text_of([&] { z::ge(x, z::bvconst("p", 8)); }), "not implemented for these sorts");
}

// free0 has weight 0 and appears in neither the problem text nor the objective, while neg3 keeps
// its negative weight. The text starts with declarations, tags each remaining soft term with :id
// gas, ends with check-sat, and is identical on a second call.
TEST_F(Z3util, ProblemTextSkipsZeroWeightsAndIsRepeatable) {
    term x = z::intconst("sx"), f0 = z::boolconst("free0"), f1 = z::boolconst("neg3");
    term hard = z::ge(x, z::num(2));
    const z::soft_constraints s = {{{f0, 0}}, {{f1, -3}, {z::le(x, z::num(1)), 5}}};
    const std::string objective = z::show_term(z::get_objectives(hard, s));
    const std::string text = z::show_smt(hard, s);
    EXPECT_EQ(z::show_smt(hard, s), text);
    EXPECT_EQ(text.find("(declare-fun"), 0u) << text;
    EXPECT_NE(text.find("(assert (>= sx 2))\n"), std::string::npos) << text;
    EXPECT_EQ(count(text, "(assert-soft"), 2u) << text;
    EXPECT_NE(text.find("(assert-soft neg3 :weight -3 :id gas)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(assert-soft (<= sx 1) :weight 5 :id gas)\n(check-sat)\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("free0"), std::string::npos) << text;
    EXPECT_EQ(objective.find("free0"), std::string::npos) << objective;
    EXPECT_NE(objective.find("neg3"), std::string::npos) << objective;
    EXPECT_EQ(z::show_term(z::get_objectives(hard, s)), objective);
}

// Pairs are written step by step, and within each step in list order, whatever their weights.
TEST_F(Z3util, SoftPairsOfEveryStepInStepOrder) {
    term a = z::boolconst("sp_a"), b = z::boolconst("sp_b"), c = z::boolconst("sp_c"),
         d = z::boolconst("sp_d");
    const z::soft_constraints s = {{{a, 1}, {b, 2}}, {{c, 3}}, {{d, 4}}};
    const std::string text = z::show_smt(z::top(), s);
    const std::size_t first = text.find("(assert-soft");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.substr(first),
              "(assert-soft sp_a :weight 1 :id gas)\n(assert-soft sp_b :weight 2 :id gas)\n"
              "(assert-soft sp_c :weight 3 :id gas)\n(assert-soft sp_d :weight 4 :id gas)\n(check-sat)\n");
}

// With only empty steps, nothing soft is written and the objective is just true. Evaluating that
// objective in a model raises the library's error rather than a failure.
TEST_F(Z3util, NoSoftPairs) {
    term hard = z::ge(z::intconst("n0"), z::num(0));
    const z::soft_constraints none = {{}, {}};
    const std::string text = z::show_smt(hard, none);
    EXPECT_EQ(text.find("(assert-soft"), std::string::npos);
    ASSERT_GE(text.size(), 12u);
    EXPECT_EQ(text.substr(text.size() - 12), "(check-sat)\n");
    term obj = z::get_objectives(hard, none);
    EXPECT_EQ(show(obj), "true");
    z::model m = z::solve_max_model_exn(hard, none);
    EXPECT_EQ(error_text<telvo::z3_error>([&] { z::solve_objectives(m, obj); }), "invalid argument");
}

// x >= 3 rules out x <= 0 (weight 7), and b conflicts with not b, so the optimum keeps b (2) over
// not b (1). The value 8 is the weight left unmet: 7 + 1. Constants the model never saw still
// evaluate to a numeral or a truth value.
TEST_F(Z3util, SolvesForTheOptimumAndEvaluates) {
    term x = z::intconst("ox");
    term b = z::boolconst("ob");
    term hard = z::ge(x, z::num(3));
    const z::soft_constraints s = {{{z::le(x, z::num(0)), 7}, {b, 2}}, {{z::neg(b), 1}}};
    term obj = z::get_objectives(hard, s);
    z::model m = z::solve_max_model_exn(hard, s);
    EXPECT_EQ(z::solve_objectives(m, obj), 8);
    EXPECT_FALSE(z::show_model(m).empty());
    term absent_int = z::eval_const(m, z::intconst("not_in_model"));
    term absent_bool = z::eval_const(m, z::boolconst("not_in_model_b"));
    EXPECT_TRUE(Z3_is_numeral_ast(z::ctx(), absent_int));
    EXPECT_TRUE(z::same(absent_bool, z::top()) || z::same(absent_bool, z::btm())) << show(absent_bool);
}

// The code checks that 2^62 fails with an Int.of_string text, that the real 1/2 fails the same
// way, and that -2^62 is returned unchanged.
TEST_F(Z3util, ObjectiveValuesOutsideTheIntegerRangeFail) {
    z::model m = z::solve_max_model_exn(z::top(), {});
    Z3_sort real = Z3_mk_real_sort(z::ctx());
    struct row {
        term t;
        const char* want;
    };
    const row rows[] = {
        {z::bignum(mpz_class(1) << 62), "Int.of_string: \"4611686018427387904\""},
        {Z3_mk_numeral(z::ctx(), "1/2", real), "Int.of_string: \"1/2\""},
    };
    // The raw Z3_mk_numeral result has no held reference, so one is taken to keep it valid while
    // the rows use it.
    Z3_inc_ref(z::ctx(), rows[1].t);
    for (const row& r : rows)
        EXPECT_EQ(error_text<telvo::failure>([&] { z::solve_objectives(m, r.t); }), r.want);
    EXPECT_EQ(z::solve_objectives(m, z::num(-(std::int64_t{1} << 62))), -(std::int64_t{1} << 62));
}

// The failure is raised after the hard term was asserted inside a pushed scope, so one assertion
// stays on the optimizer.
TEST_F(Z3util, UnsatisfiableLeavesTheScopeOpen) {
    ASSERT_EQ(error_text<telvo::failure>([] {
                  z::solve_max_model_exn(z::btm(), {{{z::boolconst("u0"), 1}}});
              }),
              "Not satisfiable or unknown.");
    Z3_ast_vector held = Z3_optimize_get_assertions(z::ctx(), z::opt());
    Z3_ast_vector_inc_ref(z::ctx(), held);
    EXPECT_EQ(Z3_ast_vector_size(z::ctx(), held), 1u);
    // Close the scope the failure left so later tests start from an empty context.
    Z3_optimize_pop(z::ctx(), z::opt());
    z::check();
    Z3_ast_vector after = Z3_optimize_get_assertions(z::ctx(), z::opt());
    Z3_ast_vector_inc_ref(z::ctx(), after);
    EXPECT_EQ(Z3_ast_vector_size(z::ctx(), after), 0u);
}

// Asking numeral_string for a term that is not a numeral surfaces the library's error text.
TEST_F(Z3util, LibraryErrorsCarryTheLibraryMessage) {
    EXPECT_EQ(error_text<telvo::z3_error>([] { z::numeral_string(z::intconst("not_a_numeral")); }),
              "invalid argument");
}

// eval_const also evaluates compound terms: x + 1 with x = 4 gives 5. Bit-vector numerals print in
// hex, and forall and exists bind the given constant by its name.
TEST_F(Z3util, PlainSolverAndOtherBuilders) {
    term x = z::intconst("px");
    EXPECT_TRUE(z::is_sat({z::gt(x, z::num(1))}));
    EXPECT_TRUE(z::is_unsat({z::gt(x, z::num(1)), z::lt(x, z::num(1))}));
    EXPECT_FALSE(z::solve_model({z::btm()}).has_value());
    EXPECT_EQ(error_text<telvo::message_error>([] { z::solve_model_exn({z::btm()}); }), "UNSAT");
    z::model m = z::solve_model_exn({z::eq(x, z::num(4))});
    EXPECT_EQ(show(z::eval_const(m, z::add(x, z::one()))), "5");

    Z3_func_decl f = z::func_decl("f", {z::int_sort()}, z::int_sort());
    EXPECT_EQ(show(z::apply(f, {x})), "(f px)");
    EXPECT_EQ(Z3_get_ast_kind(z::ctx(), z::eval_func_decl(m, f, {x})), Z3_NUMERAL_AST);

    term p = z::bvconst("bp", 8), q = z::bvnum(3, 8);
    const telvo::test::term_case rows[] = {
        {"ite", z::ite(z::boolconst("c"), x, z::one()), "(ite c px 1)"},
        {"shl", z::shl(p, q), "(bvshl bp #x03)"},
        {"ashr", z::ashr(p, q), "(bvashr bp #x03)"},
        {"urem", z::urem(p, q), "(bvurem bp #x03)"},
        {"zeroext", z::zeroext(8, p), "((_ zero_extend 8) bp)"},
        {"extract", z::extract(3, 0, p), "((_ extract 3 0) bp)"},
        {"nuw mul", z::nuw(p, q, z::overflow_kind::Mul), "(bvumul_noovfl bp #x03)"},
        {"distinct", z::distinct({x, z::one(), z::num(2)}), "(distinct px 1 2)"},
        {"foralls []", z::foralls({}, {}, z::top()), "true"},
        {"forall", z::forall({}, x, z::ge(x, x)), "(forall ((px Int)) (>= px px))"},
        {"exists", z::exists({}, x, z::gt(x, z::one())), "(exists ((px Int)) (> px 1))"},
    };
    telvo::test::expect_terms(rows);
}

// Ten pigeons in nine holes take the solver most of a second, so a limit of one
// millisecond always strikes first.
TEST_F(Z3util, TimeLimitEndsInTheTimeOut) {
    // Each of the ten pigeons must sit in some hole, and no two pigeons may share a hole, so the
    // formula has no model. Running out of time gives a verbatim_error with a fixed name, not
    // UNSAT.
    const int holes = 9;
    auto in = [](int pigeon, int hole) {
        return z::boolconst("ph_" + std::to_string(pigeon) + "_" + std::to_string(hole));
    };
    std::vector<term> fs;
    for (int p = 0; p <= holes; ++p) {
        std::vector<term> somewhere;
        for (int h = 0; h < holes; ++h) somewhere.push_back(in(p, h));
        fs.push_back(z::disj(somewhere));
    }
    for (int h = 0; h < holes; ++h)
        for (int p = 0; p <= holes; ++p)
            for (int q = p + 1; q <= holes; ++q) fs.push_back(z::bor(z::neg(in(p, h)), z::neg(in(q, h))));
    EXPECT_EQ(error_text<telvo::verbatim_error>([&] { z::solve_model_timeout(fs, 1); }),
              "Telvo_backend.Z3util.Z3_Timeout");
}

// A model holds its own reference: it stays readable while the solvers of later
// calls come and go and their memory is taken again.
TEST_F(Z3util, KeptModelOutlivesLaterSolverCalls) {
    term x = z::intconst("kx"), y = z::intconst("ky");
    const z::model m = z::solve_model_exn({z::eq(x, z::num(41)), z::eq(y, z::num(-3))});
    // Fifty further solves come and go before m is read again, and m still gives 41, -3 and their
    // sum 38.
    for (int i = 0; i < 50; ++i) z::solve_model_exn({z::eq(x, z::num(i))});
    EXPECT_EQ(show(z::eval_const(m, x)), "41");
    EXPECT_EQ(show(z::eval_const(m, y)), "(- 3)");
    EXPECT_EQ(show(z::eval_const(m, z::add(x, y))), "38");
}

// The solver, its parameter set and the objectives' vector are released after
// each call: repeating a call must not grow the library's memory with it. Only
// a model, kept until exit (some kilobytes), may stay behind; an unreleased
// solver leaves megabytes. The library counts its memory in steps of about
// 100 kB, hence the many calls for the small vector.
TEST_F(Z3util, RepeatedSolverCallsReleaseTheirObjects) {
    term x = z::intconst("rx");
    const std::vector<term> fs = {z::ge(x, z::num(2)), z::le(x, z::num(9))};
    const z::soft_constraints s = {{{z::le(x, z::num(3)), 4}}};
    struct row {
        const char* name;
        int calls;
        std::uint64_t max_growth_per_call;  ///< bytes
        std::function<void()> call;
    };
    const row rows[] = {
        {"solve_model", 50, 100000, [&] { z::solve_model(fs); }},
        {"solve_model_timeout", 50, 100000, [&] { z::solve_model_timeout(fs, 1000); }},
        {"is_unsat", 50, 100000, [&] { z::is_unsat({z::btm()}); }},
        {"solve_model, refused assertion", 50, 100000,
         [&] {
             // Asserting the integer x as a formula is refused with a z3_error, and this failing
             // path must also release its objects.
             EXPECT_THROW(z::solve_model({z::top(), x}), telvo::z3_error);
         }},
        {"get_objectives", 10000, 50, [&] { z::get_objectives(fs[0], s); }},
    };
    for (const row& r : rows) {
        for (int i = 0; i < 20; ++i) r.call();  // the library's caches fill up first
        const std::uint64_t before = Z3_get_estimated_alloc_size();
        for (int i = 0; i < r.calls; ++i) r.call();
        const std::uint64_t after = Z3_get_estimated_alloc_size();
        // after - min(after, before) is zero when memory shrank, so the unsigned subtraction
        // cannot wrap. The allowance is 10000 × 50 = 500000 bytes for get_objectives and 50 ×
        // 100000 = 5 MB for the other rows.
        EXPECT_LE(after - std::min(after, before), r.max_growth_per_call * r.calls) << r.name;
    }
}
