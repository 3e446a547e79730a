#include "outpt_scan.hpp"

#include "failure.hpp"
#include "test_util.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace telvo::outpt;

TEST(OutptScan, WhiteSpaceIsExactlyEightBytes) {
    std::string in;
    for (int c = 0; c < 256; ++c)
        if (is_ws(static_cast<unsigned char>(c))) in += static_cast<char>(c);
    EXPECT_EQ(in, std::string("\t\n\x0B\x0C\r \x85\xA0"));

    // A UTF-8 no-break space is two characters; its first byte stops a run of white space.
    const pattern p[] = {{ws_star}};
    scan_buffer buf(" \xC2\xA0");
    EXPECT_EQ(scan(buf, p), 0u);
    EXPECT_EQ(buf.pos(), 1u);
}

TEST(OutptScan, DigitsAreExactlyZeroToNine) {
    std::string in;
    for (int c = 0; c < 256; ++c) {
        const pattern p[] = {{digit}};
        const std::string text(1, static_cast<char>(c));
        scan_buffer buf(text);
        if (scan(buf, p)) in += text;
    }
    // '/' and ':' sit just outside the range.
    EXPECT_EQ(in, "0123456789");
}

TEST(OutptScan, LongestMatchGivesBackPastTheLastCompleteMatch) {
    const pattern ps[] = {
        {lit("a")},
        {lit("abc")},
        {lit("ab"), digit_plus, lit("!")},
    };
    struct row {
        const char* text;
        std::optional<std::size_t> want;
        std::size_t pos;
    };
    const row rows[] = {
        {"abx", 0, 1},                     // "ab" read, then given back
        {"abcd", 1, 3},                    // the longer pattern wins
        {"ab12!z", 2, 5},                  //
        {"ab12z", 0, 1},                   // digits read, then given back
        {"xabc", {}, 0},                   // anchored at the position
        {"", {}, 0},      {"Abc", {}, 0},  // case-sensitive
    };
    for (const row& r : rows) {
        scan_buffer buf(r.text);
        EXPECT_EQ(scan(buf, ps), r.want) << r.text;
        EXPECT_EQ(buf.pos(), r.pos) << r.text;
    }
}

TEST(OutptScan, ScansContinueWhereThePreviousOneEnded) {
    const pattern head[] = {{lit("x"), ws_star}};
    const pattern blank[] = {{lit(" ")}};
    scan_buffer buf("x \t\x0B");
    EXPECT_EQ(scan(buf, head), 0u);
    EXPECT_EQ(buf.pos(), 4u);  // trailing white space up to the end of the text
    EXPECT_EQ(parse_remainder(buf), "");
    EXPECT_EQ(buf.pos(), 4u);

    scan_buffer tab("\t");
    EXPECT_FALSE(scan(tab, blank));  // a blank in a literal is 0x20 alone
}

TEST(OutptScan, TableGivesTheMatchedRowsOutcome) {
    // No outcome here equals the number of its row, so a lookup by position shows.
    enum class say { one_letter, three_letters, digits };
    const scan_table<say> t = {
        {{lit("ab"), digit_plus}, say::digits},
        {{lit("a")}, say::one_letter},
        {{lit("abc")}, say::three_letters},
        {{lit("x")}, say::one_letter},
        // Both complete on "q": the row listed first wins the tie.
        {{lit("q"), ws_star}, say::digits},
        {{lit("q")}, say::one_letter},
    };
    struct row {
        const char* text;
        std::optional<say> want;
        std::size_t pos;
    };
    const row rows[] = {
        {"abcd", say::three_letters, 3}, {"ab12z", say::digits, 4}, {"abz", say::one_letter, 1},
        {"xy", say::one_letter, 1},      {"zz", std::nullopt, 0},   {"q", say::digits, 1},
    };
    for (const row& r : rows) {
        scan_buffer buf(r.text);
        EXPECT_EQ(t.scan(buf), r.want) << r.text;
        EXPECT_EQ(buf.pos(), r.pos) << r.text;
    }
}

TEST(OutptScan, ParseInt) {
    struct row {
        const char* text;
        std::int64_t want;  // -1: fails
        const char* failure;
        std::size_t pos;
    };
    const row rows[] = {
        {"0042)", 42, "", 4},
        {"7", 7, "", 1},
        {"4611686018427387903", 4611686018427387903, "", 19},
        {"4611686018427387904", -1, "Int.of_string: \"4611686018427387904\"", 0},
        {"00000000000000000000000000001 ", 1, "", 29},
        {"99999999999999999999999", -1, "Int.of_string: \"99999999999999999999999\"", 0},
        {"-5", -1, "Failed to parse int.", 0},
        {" 5", -1, "Failed to parse int.", 0},
        {"", -1, "Failed to parse int.", 0},
        // The run of digits ends at the bytes next to the range.
        {"9:", 9, "", 1},
        {"0/", 0, "", 1},
        {":1", -1, "Failed to parse int.", 0},
        {"/1", -1, "Failed to parse int.", 0},
    };
    for (const row& r : rows) {
        scan_buffer buf(r.text);
        if (r.want >= 0) {
            EXPECT_EQ(parse_int(buf), r.want) << r.text;
            EXPECT_EQ(buf.pos(), r.pos) << r.text;
        } else {
            EXPECT_EQ(telvo::test::error_text<telvo::error>([&] { parse_int(buf); }), r.failure) << r.text;
        }
    }
}

TEST(OutptScan, ParseRemainderTakesEverythingLeft) {
    scan_buffer buf(std::string_view("12\0\xFF rest", 8));
    parse_int(buf);
    EXPECT_EQ(parse_remainder(buf), std::string("\0\xFF rest", 6));
    EXPECT_EQ(buf.pos(), 8u);
}

}  // namespace
