/*
 * Checks the s-expression text of failure reports: the wrapper each constructor puts around its
 * message, when a message atom must be quoted, and how control and non-ASCII bytes are escaped by
 * sexp_atom and quote_escaped.
 */
#include "failure.hpp"

#include "quoting.hpp"

#include <gtest/gtest.h>

using namespace telvo;

TEST(Failure, ReportForms) {
    EXPECT_EQ(failure("Not satisfiable or unknown.").sexp(), "(Failure \"Not satisfiable or unknown.\")");
    // A message with no blank or special byte stays a bare atom.
    EXPECT_EQ(failure("User_params.user_params.k").sexp(), "(Failure User_params.user_params.k)");
    EXPECT_EQ(not_found("List.find_exn: not found").sexp(), "(Not_found_s \"List.find_exn: not found\")");
    EXPECT_EQ(invalid_argument("List.init -3").sexp(), "(Invalid_argument \"List.init -3\")");
    // message_error gives the quoted text alone, with no constructor.
    EXPECT_EQ(message_error("SAT but no model").sexp(), "\"SAT but no model\"");
    // An empty message still comes out quoted.
    EXPECT_EQ(failure("").sexp(), "(Failure \"\")");
}

TEST(Failure, AtomQuoting) {
    struct row {
        std::string text, want;
    };
    // Parentheses, ";" and "#|" force quotes, a lone "|" does not; a byte with no letter escape
    // goes out as three decimal digits, so 0xe9 becomes \233.
    const row rows[] = {
        {"plain.word", "plain.word"},
        {"a(b", "\"a(b\""},
        {"a;b", "\"a;b\""},
        {"x#|y", "\"x#|y\""},
        {"x|y", "x|y"},
        {"tab\there", "\"tab\\there\""},
        {"q\"\\", "\"q\\\"\\\\\""},
        {std::string("\x01\xe9", 2), "\"\\001\\233\""},
    };
    for (const auto& r : rows) EXPECT_EQ(sexp_atom(r.text), r.want) << r.text;
}

TEST(Failure, CarriageReturnBackspaceAndFormFeed) {
    // Both quoters agree here: a control byte never leaves an atom bare. The form
    // feed has no letter escape of its own and goes out in decimal.
    struct row {
        std::string text, want;
    };
    const row rows[] = {
        {"\r", R"("\r")"},           {"\b", R"("\b")"},
        {"\f", R"("\012")"},         {"a\rb\bc\fd", R"("a\rb\bc\012d")"},
        {"\f\b\r", R"("\012\b\r")"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(quote_escaped(r.text), r.want) << r.want;
        EXPECT_EQ(sexp_atom(r.text), r.want) << r.want;
    }
}
