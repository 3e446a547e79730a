// The integer reader, and the command line's reader that wraps it.

#include "ints.hpp"

#include "cmdline.hpp"
#include "failure.hpp"
#include "test_util.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// want holds the parsed value, or nullopt where the text must be rejected.
struct row {
    std::string text;
    std::optional<std::int64_t> want;
};

// Accepted texts may have an optional sign, a 0x, 0o, 0b or 0u prefix in either case, leading
// zeros, and underscores after the first digit, trailing ones included. In both decimal and hex
// the largest accepted value is 4611686018427387903 and the smallest is -4611686018427387904.
// Blanks, a lone sign or prefix, an underscore before any digit, digits outside the base,
// fractions and exponents are all refused.
const row rows[] = {
    {"0", 0},
    {"42", 42},
    {"+7", 7},
    {"-5", -5},
    {"0x10", 16},
    {"-0x10", -16},
    {"0o17", 15},
    {"0b101", 5},
    {"0u12", 12},
    {"0u42", 42},
    {"0XfF", 255},
    {"0X1f", 31},
    {"0O17", 15},
    {"0B101", 5},
    {"0B1", 1},
    {"0U12", 12},
    {"1_5", 15},
    {"1__", 1},
    {"1__5_", 15},
    {"0x1_0", 16},
    {"007", 7},
    {"00000000000000000000000042", 42},
    {"4611686018427387903", 4611686018427387903LL},
    {"-4611686018427387904", -4611686018427387904LL},
    {"0x3fffffffffffffff", 4611686018427387903LL},
    {"-0x4000000000000000", -4611686018427387904LL},
    {"4611686018427387904", std::nullopt},
    {"-4611686018427387905", std::nullopt},
    {"0x4000000000000000", std::nullopt},
    {"0xffffffffffffffff", std::nullopt},
    {"99999999999999999999999", std::nullopt},
    // Beyond 64 bits: rejected, never wrapped to a small value.
    {"18446744073709551621", std::nullopt},
    {"36893488147419103232", std::nullopt},
    {"-18446744073709551619", std::nullopt},
    {"0x10000000000000005", std::nullopt},
    {"0x20000000000000000", std::nullopt},
    {"0b1" + std::string(64, '0') + "11", std::nullopt},
    {"0o2000000000000000000003", std::nullopt},
    {"", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"_1", std::nullopt},
    {"0x", std::nullopt},
    {"0x_1", std::nullopt},
    {"0b2", std::nullopt},
    {"0o8", std::nullopt},
    {"5s", std::nullopt},
    {"1.5", std::nullopt},
    {" 5", std::nullopt},
    {"5 ", std::nullopt},
    {"--5", std::nullopt},
    {"1e3", std::nullopt},
};

}  // namespace

// Every row must give its value or nullopt from int_of_string_opt, with no exception thrown.
TEST(Ints, IntOfStringOpt) {
    for (const row& r : rows) EXPECT_EQ(telvo::int_of_string_opt(r.text), r.want) << r.text;
}

// The command line's reader gives the same values and fails where the reader gives nothing.
TEST(Ints, CmdlineIntOfString) {
    for (const row& r : rows) {
        // Rejected rows must raise failure with the fixed report (Failure int_of_string), whatever
        // the input text was.
        if (r.want)
            EXPECT_EQ(telvo::cmdline::int_of_string(r.text), *r.want) << r.text;
        else
            EXPECT_EQ(telvo::test::error_sexp<telvo::failure>([&] { telvo::cmdline::int_of_string(r.text); }),
                      "(Failure int_of_string)")
                << r.text;
    }
}

// Sums and products exactly at the bounds are taken, one past them refused,
// also where the machine's own 64 bits would overflow.
TEST(Ints, RangeCheckedSumAndProduct) {
    using telvo::int_max;
    using telvo::int_min;
    struct row {
        const char* name;
        // op points at either add_in_range or mul_in_range, so one table covers both, and each
        // gives nullopt for a result outside int_min to int_max.
        std::optional<std::int64_t> (*op)(std::int64_t, std::int64_t);
        std::int64_t a, b;
        std::optional<std::int64_t> want;
    };
    const std::int64_t fifth_past_min = -922337203685477581;  // times 5: int_min - 1
    // The range is asymmetric: int_max * -1 fits as int_min + 1, but int_min * -1 lands one past
    // int_max. int_max * int_max does not fit even in 64 bits, so it must be refused before any
    // wrapped product is seen.
    const row rows[] = {
        {"int_max - 1 + 1", telvo::add_in_range, int_max - 1, 1, int_max},
        {"int_max + 1", telvo::add_in_range, int_max, 1, std::nullopt},
        {"int_min + 1 - 1", telvo::add_in_range, int_min + 1, -1, int_min},
        {"int_min - 1", telvo::add_in_range, int_min, -1, std::nullopt},
        {"int_min + int_min", telvo::add_in_range, int_min, int_min, std::nullopt},
        {"int_max * 1", telvo::mul_in_range, int_max, 1, int_max},
        {"int_min * 1", telvo::mul_in_range, int_min, 1, int_min},
        {"2^61 * 2", telvo::mul_in_range, int_max / 2 + 1, 2, std::nullopt},
        {"int_min * -1", telvo::mul_in_range, int_min, -1, std::nullopt},
        {"int_max * -1", telvo::mul_in_range, int_max, -1, int_min + 1},
        {"(int_min - 1) / 5 * 5", telvo::mul_in_range, fifth_past_min, 5, std::nullopt},
        {"int_max * int_max", telvo::mul_in_range, int_max, int_max, std::nullopt},
    };
    for (const row& r : rows) EXPECT_EQ(r.op(r.a, r.b), r.want) << r.name;
}
