/*
 * Exercises the S-expression reader and printer and the two model searches run on their trees.
 * sexp_of_string must find exactly one expression after skipping white space, line comments,
 * nested block comments and "#;" expression comments. string_of_sexp writes the expression back on
 * one line with single spaces and quotes atoms that need it. find_consts_Z3 and find_consts_OMS
 * collect (name, value) pairs for a prefix from two model layouts. The last test repeats reading,
 * printing, copying, comparing and searching a million levels deep.
 */
#include "failure.hpp"
#include "outpt.hpp"
#include "test_util.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace telvo::outpt;
using telvo::print_trgt::pairs;

TEST(OutptSexp, ReadsExactlyOneExpression) {
    struct row {
        std::string text;
        const char* want;  // the expression written back
    };
    // The reader's white space is space, tab, newline, form feed and CR directly before LF. A
    // vertical tab and the bytes 0x85 and 0xA0 stay inside the atom, which the printer then quotes
    // with three-digit decimal escapes such as \011. In the other direction, \065 in a quoted atom
    // reads as 'A'.
    const row rows[] = {
        {"atom", "atom"},
        {"  (a (b c) ())  ", "(a (b c) ())"},
        {"(define-fun t_0 () Int\n    3)", "(define-fun t_0 () Int 3)"},
        {"\r\n(a\r\nb)\r\n", "(a b)"},
        {"\f(a\tb)", "(a b)"},
        {"; line comment\n(a ; another\n b) ; trailing", "(a b)"},
        {"#| block |# (a #| nested #| twice |# still |# b)", "(a b)"},
        {"#| \"quoted |# inside\" |# x", "x"},
        {"#| \"escaped \\\" quote |#\" |# x", "x"},
        {"#;(skipped list) (a #; b c) #; tail", "(a c)"},
        {"#; #; a b c", "c"},
        {"(a\"b c\"d)", "(a \"b c\" d)"},
        {"\"line\nbreak \\\"q\\\" \\\\ \\065\"", "\"line\\nbreak \\\"q\\\" \\\\ A\""},
        {"(|s(0)| 5)", "(|s (0) | 5)"},               // bars are ordinary characters
        {"a\x0B\x85\xA0z", "\"a\\011\\133\\160z\""},  // not white space here
        {"(a#b c|d)", "(a#b c|d)"},
        // \r and \b are escapes of the reader, \f is not and stays as written.
        {"\"\\r\\b\\f\"", R"("\r\b\\f")"},
        {"\"\r\b\f\"", R"("\r\b\012")"},
        {"a\bb", R"("a\bb")"},
    };
    for (const row& r : rows) EXPECT_EQ(string_of_sexp(sexp_of_string(r.text)), r.want) << r.text;
}

TEST(OutptSexp, ReaderErrors) {
    struct row {
        std::string text;
        const char* message_part;
    };
    // Each text must throw sexp_error with the fragment in its message. An unclosed model quotes
    // the whole input with its newline escaped, and a lone carriage return fails even at the very
    // end.
    const row rows[] = {
        {"", "no expression"},
        {"  ; only a comment\n #| and a block |#", "no expression"},
        {"(a (b)", "unexpected end of text inside a list"},
        {"(model\n  (define-fun t_0 () Int 3)", "\"(model\\n  (define-fun t_0 () Int 3)\""},
        {"#;", "unexpected end of text inside the expression comment"},
        {"(a) (b)", "several expressions"},
        {"a b", "several expressions"},
        {"(a) )", "after the expression at byte 4"},
        {")", "unmatched ')'"},
        {"(a #;)", "where the expression after \"#;\" was expected"},
        {"(a\rb)", "carriage return"},
        {"(a)\r", "carriage return"},
        {"ab#|c", "inside an atom"},
        {"ab|#", "inside an atom"},
        {"|# x", "inside an atom"},
        {"\"open", "unterminated quoted atom"},
        {"#| open #| nested |#", "unterminated block comment"},
        {"#| \"|#\" x", "unterminated"},
    };
    for (const row& r : rows) {
        const std::string error = telvo::test::error_text<telvo::sexp_error>([&] { sexp_of_string(r.text); });
        EXPECT_NE(error, telvo::test::no_exception) << r.text;
        EXPECT_NE(error.find(r.message_part), std::string::npos) << r.text << " gave " << error;
    }
}

TEST(OutptSexp, FindConstsZ3) {
    struct row {
        const char* model;
        pairs t, a;
    };
    // An entry is a five-element list: the atom define-fun in exact case, a name starting with the
    // prefix and '_', any list (t_4's (x) passes, t_5's atom x does not), the atom Int, and an
    // atom value. So (- 5), Real, a sixth element, T_0 and t0 are skipped, and duplicates such as
    // t_1 are kept in text order.
    const row rows[] = {
        {"(model (define-fun t_0 () Int 3) (define-fun a_0 () Int 7) (define-fun u_0_0 () Bool true))",
         {{"t_0", "3"}},
         {{"a_0", "7"}}},
        {"((define-fun t_1 () Int 4) (define-fun t_0 () Int 1) (define-fun t_1 () Int 5))",
         {{"t_1", "4"}, {"t_0", "1"}, {"t_1", "5"}},
         {}},
        {"(model (define-fun a_1 () Int (- 5)) (define-fun a_0 () Int 0))", {}, {{"a_0", "0"}}},
        {"(model (define-fun t_x () Int 1) (define-fun t_ () Int 2) (define-fun T_0 () Int 3)"
         " (define-fun t0 () Int 4) (define-fun t_2 () Real 5) (define-fun t_3 () Int 6 7)"
         " (define-fun t_4 (x) Int 8) (define-fun t_5 x Int 9) (Define-fun t_6 () Int 1) (t_7 2))",
         {{"t_x", "1"}, {"t_", "2"}, {"t_4", "8"}},
         {}},
        {"(model (wrapped (define-fun a_3 () Int 12)))", {}, {{"a_3", "12"}}},
        // Depth first, left to right: deeper entries come out in text order with the rest.
        {"((x (define-fun t_2 () Int 1)) (define-fun t_0 () Int 2) (((define-fun t_1 () Int 3))) (y))",
         {{"t_2", "1"}, {"t_0", "2"}, {"t_1", "3"}},
         {}},
        {"define-fun", {}, {}},
    };
    for (const row& r : rows) {
        const sexp e = sexp_of_string(r.model);
        EXPECT_EQ(find_consts_Z3("t", e), r.t) << r.model;
        EXPECT_EQ(find_consts_Z3("a", e), r.a) << r.model;
    }
}

TEST(OutptSexp, FindConstsOMS) {
    struct row {
        const char* model;
        pairs t, a;
    };
    // An entry is a two-element list of a prefixed name atom and an atom value. So (t_1 5 6),
    // ((t_2) 7) and (a_1 (- 5)) are skipped, define-fun entries are not recognised, and the whole
    // expression can itself be the entry, as (t_0 9) shows.
    const row rows[] = {
        {"((t_0 3) (t_0 4) (a_0 0))", {{"t_0", "3"}, {"t_0", "4"}}, {{"a_0", "0"}}},
        {"(model (t_0 3) (a_0 0))", {{"t_0", "3"}}, {{"a_0", "0"}}},
        {"((a_1 (- 5)) (a_0 1) (define-fun t_0 () Int 3))", {}, {{"a_0", "1"}}},
        {"((t_x 1) (t_ 2) (T_0 3) (t0 4) (t_1 5 6) ((t_2) 7) (u_0_0 true))", {{"t_x", "1"}, {"t_", "2"}}, {}},
        {"(t_0 9)", {{"t_0", "9"}}, {}},
        // An entry is not looked into; the lists beside it still are.
        {"(((t_0 (t_1 1))) (t_2 2) (((t_3 3)) (a_0 4)))",
         {{"t_1", "1"}, {"t_2", "2"}, {"t_3", "3"}},
         {{"a_0", "4"}}},
        {"t_0", {}, {}},
    };
    for (const row& r : rows) {
        const sexp e = sexp_of_string(r.model);
        EXPECT_EQ(find_consts_OMS("t", e), r.t) << r.model;
        EXPECT_EQ(find_consts_OMS("a", e), r.a) << r.model;
    }
}

// A million levels is far past what any call stack holds one frame per level.
constexpr std::size_t million = 1000000;

std::string nest(std::size_t depth, const std::string& inner) {
    // Wraps inner in depth pairs of parentheses, so nest(2, "x") is "((x))".
    return std::string(depth, '(') + inner + std::string(depth, ')');
}

TEST(OutptSexp, MillionLevelsReadPrintCopyCompareAndSearch) {
    const std::string text = nest(million, "x");
    {
        const sexp e = sexp_of_string(text);
        EXPECT_EQ(string_of_sexp(e), text);

        sexp copy = e;
        EXPECT_TRUE(copy == e);
        // Every level of the copy is a one-element list, so following back() walks down to the
        // single atom at the bottom.
        sexp* deepest = &copy;
        while (!deepest->is_atom) deepest = &deepest->list.back();
        deepest->atom = "y";
        EXPECT_FALSE(copy == e);  // the difference is at the bottom
        copy = e;
        EXPECT_TRUE(copy == e);
        // One level fewer around the same atom must compare unequal.
        EXPECT_FALSE(sexp_of_string(nest(million - 1, "x")) == e);
    }  // both trees are destroyed here

    // The define-fun sits a million lists deep while a_0 is a sibling at the top, so the search
    // must reach both.
    const sexp z3 = sexp_of_string("(model " + nest(million, "(define-fun t_0 () Int 4)") +
                                   " (define-fun a_0 () Int 5))");
    EXPECT_EQ(find_consts_Z3("t", z3), (pairs{{"t_0", "4"}}));
    EXPECT_EQ(find_consts_Z3("a", z3), (pairs{{"a_0", "5"}}));
    // Both entries are in the innermost list, and the trailing space checks that white space after
    // the one expression is accepted.
    const sexp oms = sexp_of_string(nest(million, "(t_0 4) (a_0 5)") + " ");
    EXPECT_EQ(find_consts_OMS("t", oms), (pairs{{"t_0", "4"}}));
    EXPECT_EQ(find_consts_OMS("a", oms), (pairs{{"a_0", "5"}}));

    // A million unclosed lists must fail, and the message must report the depth reached.
    const std::string error =
        telvo::test::error_text<telvo::sexp_error>([&] { sexp_of_string(std::string(million, '(') + "x"); });
    EXPECT_NE(error.find("(depth 1000000)"), std::string::npos) << error;
}

}  // namespace
