#include "failure.hpp"
#include "json.hpp"

#include <gtest/gtest.h>

using telvo::json::value;
using kind = telvo::json::value::kind;

TEST(Json, KeepsRepeatedKeysInDocumentOrder) {
    value v = telvo::json::parse(R"({"a": 1, "b": [true, null], "a": "x"})");
    ASSERT_EQ(v.k, kind::object);
    ASSERT_EQ(v.obj.size(), 3u);
    EXPECT_EQ(v.obj[0].first, "a");
    EXPECT_EQ(v.obj[0].second.i, 1);
    EXPECT_EQ(v.obj[1].second.arr.size(), 2u);
    EXPECT_EQ(v.obj[2].second.s, "x");
}

TEST(Json, IntegerRangeAndBigLiterals) {
    struct row { const char* text; kind k; const char* big; };
    const row rows[] = {
        {"4611686018427387903", kind::integer, ""},
        {"-4611686018427387904", kind::integer, ""},
        {"4611686018427387904", kind::big_integer, "4611686018427387904"},
        {"-4611686018427387905", kind::big_integer, "-4611686018427387905"},
        {"18446744073709551616", kind::big_integer, "18446744073709551616"},
        {"-123456789012345678901234567890", kind::big_integer, "-123456789012345678901234567890"},
        {"3.0", kind::floating, ""},
        {"1e2", kind::floating, ""},
    };
    for (const auto& r : rows) {
        value v = telvo::json::parse(r.text);
        EXPECT_EQ(v.k, r.k) << r.text;
        if (r.k == kind::big_integer) {
            EXPECT_EQ(v.s, r.big) << r.text;
        }
    }
}

TEST(Json, RejectsAnythingButOneValue) {
    for (const char* text : {"", "{", "{} {}", "[1,]", "1 x"})
        EXPECT_THROW(telvo::json::parse(text), telvo::json_error) << text;
    EXPECT_NO_THROW(telvo::json::parse(" {} \n\t"));
}

TEST(Json, CompactTextAndEscapes) {
    value v = value::object({{"opcode", value::string("a\"b\\c/\x1b\x7f\xc3\xa9")}, {"cost", value::integer(-8)}});
    EXPECT_EQ(telvo::json::to_string(v), "{\"opcode\":\"a\\\"b\\\\c/\\u001b\\u007f\xc3\xa9\",\"cost\":-8}");
}

TEST(Json, CarriageReturnBackspaceAndFormFeed) {
    struct row { std::string text, want; };
    const row rows[] = {
        {"\r", R"("\r")"},
        {"\b", R"("\b")"},
        {"\f", R"("\f")"},
        {"a\rb\bc\fd", R"("a\rb\bc\fd")"},
        {"\f\b\r", R"("\f\b\r")"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(telvo::json::quote(r.text), r.want) << r.want;
        EXPECT_EQ(telvo::json::to_string(value::array({value::string(r.text)})), "[" + r.want + "]")
            << r.want;
        // What the result file holds reads back to the same text.
        EXPECT_EQ(telvo::json::parse(r.want).s, r.text) << r.want;
    }
}

TEST(Json, MissingFileIsSysError) {
    try {
        telvo::json::read_file("/nonexistent/x.json");
        FAIL();
    } catch (const telvo::sys_error& e) {
        EXPECT_EQ(e.sexp(), "(Sys_error \"/nonexistent/x.json: No such file or directory\")");
    }
}
