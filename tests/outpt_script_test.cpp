/*
 * Checks the SMT-LIB scripts that show_smt_text builds for each solver from one optimization
 * problem. Z3 gets a timeout option and objective and model queries. OMS also asks for models,
 * puts a minimize objective before every check-sat and loads the best objective model. BCLT gets
 * the logic line, an annotated form of each soft assertion and get-model. A local parenthesis
 * counter checks the BCLT rewrite.
 */
#include "outpt.hpp"
#include "test_util.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using telvo::outpt::replace_all;
using telvo::outpt::show_smt_text;
using telvo::outpt::slvr;
using telvo::test::count;

// Two soft assertions with compound formulas, one with a lone constant, and a name
// ending in "gas" before a closing parenthesis, which keeps its parentheses.
const std::string problem =
    "(declare-fun t_0 () Int)\n"
    "(declare-fun b () Bool)\n"
    "(declare-fun mygas () Int)\n"
    "(assert (= t_0 mygas))\n"
    "(assert-soft (not (= t_0 1)) :weight 2 :id gas)\n"
    "(assert-soft (= t_0 2) :weight 3 :id gas)\n"
    "(assert-soft b :weight 1 :id gas)\n"
    "(check-sat)\n";

// Expected BCLT output: each soft formula becomes (! formula :weight w :id gas) plus one closing
// parenthesis, and mygas in the hard assertion is untouched. The lone constant b gets the extra
// parenthesis without an opening (!.
const std::string bclt_problem =
    "(set-logic QF_LIA)\n"
    "(declare-fun t_0 () Int)\n"
    "(declare-fun b () Bool)\n"
    "(declare-fun mygas () Int)\n"
    "(assert (= t_0 mygas))\n"
    "(assert-soft (! (not (= t_0 1)) :weight 2 :id gas))\n"
    "(assert-soft (! (= t_0 2) :weight 3 :id gas))\n"
    "(assert-soft b :weight 1 :id gas))\n"
    "(check-sat)\n"
    "(get-model)\n";

TEST(OutptScript, WholeScriptsPerSolverAndTimeout) {
    const std::string l = "(set-logic QF_LIA)\n" + problem;
    // Drops the problem's last 12 bytes, which are exactly its trailing "(check-sat)\n", then
    // appends the objective and a new check-sat.
    const std::string oms_body =
        "(set-logic QF_LIA)\n" + problem.substr(0, problem.size() - 12) + "(minimize gas)\n(check-sat)\n";
    struct row {
        slvr s;
        std::int64_t timeout;
        std::string want;
    };
    // Timeouts are in seconds. Z3 gets them times 1000 with ".0", so 10 gives 10000.0 and -5 gives
    // -5000.0 without clamping. OMS gets 10.0, unscaled, and BCLT output ignores the timeout.
    const row rows[] = {
        {slvr::Z3, 0, "(set-option :timeout 0.0)\n" + l + "(get-objectives)\n(get-model)\n"},
        {slvr::Z3, 10, "(set-option :timeout 10000.0)\n" + l + "(get-objectives)\n(get-model)\n"},
        {slvr::Z3, -5, "(set-option :timeout -5000.0)\n" + l + "(get-objectives)\n(get-model)\n"},
        {slvr::BCLT, 0, bclt_problem},
        {slvr::BCLT, 10, bclt_problem},
        {slvr::BCLT, -5, bclt_problem},
        {slvr::OMS, 0,
         "(set-option :timeout 0.0)\n(set-option :produce-models true)\n" + oms_body +
             "(get-objectives)\n(load-objective-model -1)\n(get-model)\n"},
        {slvr::OMS, 10,
         "(set-option :timeout 10.0)\n(set-option :produce-models true)\n" + oms_body +
             "(get-objectives)\n(load-objective-model -1)\n(get-model)\n"},
        {slvr::OMS, -5,
         "(set-option :timeout -5.0)\n(set-option :produce-models true)\n" + oms_body +
             "(get-objectives)\n(load-objective-model -1)\n(get-model)\n"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(show_smt_text(r.s, problem, r.timeout), r.want)
            << telvo::outpt::string_of_slvr(r.s) << " timeout " << r.timeout;
    }
}

TEST(OutptScript, NoSoftAssertions) {
    const std::string e = "(declare-fun t_0 () Int)\n(check-sat)\n";
    EXPECT_EQ(show_smt_text(slvr::BCLT, e, 7), "(set-logic QF_LIA)\n" + e + "(get-model)\n");
    const std::string oms = show_smt_text(slvr::OMS, e, 7);
    // The objective goes before the only check-sat, and the second count shows that no check-sat
    // is added.
    EXPECT_EQ(count(oms, "(minimize gas)\n(check-sat)\n"), 1u);
    EXPECT_EQ(count(oms, "(check-sat)"), 1u);
}

TEST(OutptScript, EveryCheckSatGetsTheObjective) {
    const std::string head = "(set-option :produce-models true)\n";
    const std::string tail = "(get-objectives)\n(load-objective-model -1)\n(get-model)\n";
    const std::string min = "(minimize gas)\n(check-sat)";
    struct row {
        std::string text, body;
    };
    // Covers check-sat between push and pop, and two calls with nothing between them; each call
    // still gets the objective directly in front.
    const row rows[] = {
        {"(check-sat)\n(check-sat)\n", min + "\n" + min + "\n"},
        {"(push)\n(check-sat)\n(pop)\n(check-sat)\n(check-sat)\n",
         "(push)\n" + min + "\n(pop)\n" + min + "\n" + min + "\n"},
        {"(check-sat)(check-sat)", min + min},
    };
    // show_smt_OMS on its own adds no timeout or logic line, so the body is framed only by the
    // produce-models option and the closing queries.
    for (const row& r : rows) EXPECT_EQ(telvo::outpt::show_smt_OMS(r.text), head + r.body + tail) << r.text;
}

TEST(OutptScript, ReplacementIsOnePassWithoutOverlap) {
    struct row {
        const char *text, *from, *to, *want;
    };
    // Matching resumes after each replaced match. In "aaa" the first "aa" becomes "b" and the lone
    // remaining "a" cannot match, giving "ba". Matching is case-sensitive.
    const row rows[] = {
        {"aaa", "aa", "b", "ba"},
        {"gas)gas)", "gas)", "gas))", "gas))gas))"},  // the inserted text is not scanned again
        {"(check-sat)", "(check-sat)", "(minimize gas)\n(check-sat)", "(minimize gas)\n(check-sat)"},
        {"no match here", "gas)", "x", "no match here"},
        {"", "gas)", "x", ""},
        {"GAS)", "gas)", "x", "GAS)"},
    };
    for (const row& r : rows) EXPECT_EQ(replace_all(r.text, r.from, r.to), r.want) << r.text;
}

// The parentheses of a script outside quoted symbols: opened minus closed, and whether
// the count ever went below zero.
std::pair<long, bool> balance(const std::string& script) {
    long depth = 0;
    bool below = false;
    bool quoted = false;
    for (char c : script) {
        // A bar toggles quoting before the skip check, so both bars and everything between them
        // leave the depth unchanged.
        if (c == '|') quoted = !quoted;
        if (quoted) continue;
        // The comparisons convert to 0 or 1, so '(' adds one and ')' subtracts one.
        depth += (c == '(') - (c == ')');
        below = below || depth < 0;
    }
    return {depth, below};
}

// Only soft assertions change. Hard text that names gas as a whole name, as a suffix, after a tab,
// newline or parenthesis, or in Z3's multi-line layout comes out byte for byte.
TEST(OutptScript, BarcelogicLeavesAVariableNamedGasAlone) {
    const std::string soft = "(assert-soft (= t_0 2) :weight 3 :id gas)\n";
    const std::string soft_out = "(assert-soft (! (= t_0 2) :weight 3 :id gas))\n";
    struct row {
        const char* name;
        std::string hard;               ///< stays as it is
        std::string soft, soft_script;  ///< the soft assertions and their Barcelogic form
    };
    const row rows[] = {
        {"closing a term", "(declare-fun gas () Int)\n(assert (= x_0_0 gas))\n", soft, soft_out},
        {"a name ending in gas", "(declare-fun mygas () Int)\n(assert (= x_0_0 mygas))\n", soft, soft_out},
        {"in Z3's layout of a long conjunction",
         "(assert (let ((a!1 (= 0 t_0)))\n  (and (and (= x_0_0 gas))\n       (= x_1_2 gas)\n"
         "       (= gas\n          7)\n       a!1)))\n",
         soft, soft_out},
        {"after a tab, a line break and a parenthesis",
         "(assert (and\tgas))\n(assert (or b\ngas))\n(assert (f (g)gas))\n", soft, soft_out},
        {"inside soft formulas", "",
         "(assert-soft (= t_0 gas) :weight 1 :id gas)\n(assert-soft (not (= 1 gas)) :weight 2 :id gas)\n",
         "(assert-soft (! (= t_0 gas) :weight 1 :id gas))\n"
         "(assert-soft (! (not (= 1 gas)) :weight 2 :id gas))\n"},
        {"as a soft formula on its own", "(declare-fun gas () Bool)\n",
         "(assert-soft gas :weight 1 :id gas)\n", "(assert-soft gas :weight 1 :id gas))\n"},
    };
    for (const row& r : rows) {
        const std::string script = show_smt_text(slvr::BCLT, r.hard + r.soft, 0);
        EXPECT_EQ(script, "(set-logic QF_LIA)\n" + r.hard + r.soft_script + "(get-model)\n") << r.name;
        // A soft formula that is a lone constant is never opened, so only its script is off by one.
        const long open = r.soft.find("assert-soft (") == std::string::npos ? -1 : 0;
        EXPECT_EQ(balance(script), std::make_pair(open, open < 0)) << r.name;
    }
}

// 4611686018427387903 is the largest value parse_int accepts in the scan tests. Times 1000 it
// exceeds std::int64_t, and the expected line keeps the milliseconds exact, with no wrapping or
// rounding.
TEST(OutptScript, HugeTimeoutKeepsExactMilliseconds) {
    const std::string script = show_smt_text(slvr::Z3, "", 4611686018427387903);
    EXPECT_EQ(script.substr(0, script.find('\n')), "(set-option :timeout 4611686018427387903000.0)");
}

}  // namespace
