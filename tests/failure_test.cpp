#include "failure.hpp"
#include "ints.hpp"

#include <gtest/gtest.h>

using namespace telvo;

TEST(Failure, ReportForms) {
    EXPECT_EQ(failure("Not satisfiable or unknown.").sexp(), "(Failure \"Not satisfiable or unknown.\")");
    EXPECT_EQ(failure("User_params.user_params.k").sexp(), "(Failure User_params.user_params.k)");
    EXPECT_EQ(not_found("List.find_exn: not found").sexp(), "(Not_found_s \"List.find_exn: not found\")");
    EXPECT_EQ(invalid_argument("List.init -3").sexp(), "(Invalid_argument \"List.init -3\")");
    EXPECT_EQ(message_error("SAT but no model").sexp(), "\"SAT but no model\"");
    EXPECT_EQ(failure("").sexp(), "(Failure \"\")");
}

TEST(Failure, AtomQuoting) {
    struct row { std::string text, want; };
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
    struct row { std::string text, want; };
    const row rows[] = {
        {"\r", R"("\r")"},
        {"\b", R"("\b")"},
        {"\f", R"("\012")"},
        {"a\rb\bc\fd", R"("a\rb\bc\012d")"},
        {"\f\b\r", R"("\012\b\r")"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(quote_escaped(r.text), r.want) << r.want;
        EXPECT_EQ(sexp_atom(r.text), r.want) << r.want;
    }
}

TEST(Failure, IntOfString) {
    struct row { std::string text; std::optional<std::int64_t> want; };
    const row rows[] = {
        {"0", 0}, {"42", 42}, {"-5", -5}, {"+7", 7}, {"0x10", 16}, {"0XfF", 255}, {"0o17", 15},
        {"0b101", 5}, {"0u12", 12}, {"1_5", 15}, {"1__", 1},
        {"4611686018427387903", 4611686018427387903LL},
        {"-4611686018427387904", -4611686018427387904LL},
        {"4611686018427387904", std::nullopt}, {"-4611686018427387905", std::nullopt},
        {"0x3fffffffffffffff", 4611686018427387903LL}, {"0x4000000000000000", std::nullopt},
        {"-0x4000000000000000", -4611686018427387904LL},
        // Beyond 64 bits: rejected, never wrapped to a small value.
        {"18446744073709551621", std::nullopt}, {"36893488147419103232", std::nullopt},
        {"-18446744073709551619", std::nullopt}, {"0x10000000000000005", std::nullopt},
        {"0x20000000000000000", std::nullopt}, {"0b1" + std::string(64, '0') + "11", std::nullopt},
        {"0o2000000000000000000003", std::nullopt}, {"00000000000000000000000042", 42},
        {"", std::nullopt}, {"-", std::nullopt}, {"_1", std::nullopt}, {"5s", std::nullopt},
        {"1.5", std::nullopt}, {" 5", std::nullopt}, {"0x", std::nullopt}, {"0b2", std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(int_of_string_opt(r.text), r.want) << r.text;
}
