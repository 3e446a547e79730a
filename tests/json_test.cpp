/*
 * Tests the JSON reader and writer. parse turns text into a value tree whose kind tag says which
 * of i, f, s, arr or obj holds the data, and to_string and quote turn values back into compact
 * text. The cases fix several behaviours: how number literals split into integer, big_integer and
 * floating; that out-of-range floats become infinities or zero; that repeated keys are kept; the
 * exact error texts, with line and column, for NUL bytes and stray input; and that million-level
 * nesting survives copying, assignment, printing and freeing. Helpers build a valid user-parameter
 * block with one member swapped, so user_params_of_json errors can be checked on deep values.
 */
#include "json.hpp"

#include "failure.hpp"
#include "test_util.hpp"
#include "user_params.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

using telvo::json::value;
using kind = telvo::json::value::kind;

namespace {

// A good block with one member's value text replaced.
std::string block_with(const std::string& key, const std::string& text) {
    // The eight members of a block that reads without error, in document order.
    // BigLiteralsThroughTheBlockReader relies on this when it asserts is_ok with only src_ws
    // changed; tgt_ws mixes a variable word with a plain integer.
    const std::pair<std::string, std::string> members[] = {
        {"max_progr_len", "3"},
        {"max_sk_sz", "3"},
        {"vars", R"j(["s(0)", "s(1)", "s(2)"])j"},
        {"src_ws", R"j(["s(0)", "s(1)"])j"},
        {"tgt_ws", R"j(["s(2)", 5])j"},
        {"init_progr_len", "3"},
        {"current_cost", "12"},
        {"user_instrs", R"j([{"id": "ADD_0", "opcode": "01", "disasm": "ADD", "inpt_sk": ["s(0)", "s(1)"],
            "outpt_sk": ["s(2)"], "commutative": true, "gas": 3}])j"},
    };
    // out starts as "{", so out.size() > 1 is false only for the first member, which therefore
    // gets no leading comma. For example, block_with("max_sk_sz", "1.5") gives {"max_progr_len":
    // 3,\n"max_sk_sz": 1.5,... A key matching no member leaves every default in place and ignores
    // text.
    std::string out = "{";
    for (const auto& [k, v] : members)
        out += (out.size() > 1 ? ",\n\"" : "\"") + k + "\": " + (k == key ? text : v);
    return out + "}";
}

// Wraps inner in depth brackets on each side: nested(2, "1") is "[[1]]", and nested(3, "") is
// "[[[]]]".
std::string nested(std::size_t depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// {"a":{"a":...{"a":1}...}}
std::string nested_objects(std::size_t depth) {
    // Each level adds the five characters {"a": plus one closing brace, so depth * 6 + 1 (for the
    // "1") is the exact final length. For depth 2 that is 13, for {"a":{"a":1}}.
    std::string out;
    out.reserve(depth * 6 + 1);
    for (std::size_t n = 0; n < depth; ++n) out += R"({"a":)";
    return out + "1" + std::string(depth, '}');
}

// The reader's error text for the block, or "" if it reads.
std::string params_error(const std::string& text) {
    // parse is outside any catch, so text that is not JSON throws json_error out of this helper;
    // only errors from reading the block's shape come back as text.
    auto r = telvo::user_params::user_params_of_json(telvo::json::parse(text));
    return r.is_ok() ? "" : r.error_text();
}

// Runs parse and gives the message of the json_error it raised, so tests can compare exact parser
// messages.
std::string json_error_of(const std::string& text) {
    return telvo::test::error_text<telvo::json_error>([&] { telvo::json::parse(text); });
}

}  // namespace

// obj is an ordered list of pairs rather than a map: the second "a" becomes its own third entry
// and does not overwrite the first.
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
    struct row {
        const char* text;
        kind k;
        const char* big;
    };
    // The first two rows are the largest and smallest literals that stay kind::integer. One step
    // beyond either bound switches to big_integer, which keeps the literal's exact digits and sign
    // in s. A decimal point or an exponent makes a literal floating even when its value is whole.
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

// The rejected texts are: empty input, an unclosed object, two values, a trailing comma and
// trailing junk. Whitespace around a single value is allowed.
TEST(Json, RejectsAnythingButOneValue) {
    for (const char* text : {"", "{", "{} {}", "[1,]", "1 x"})
        EXPECT_THROW(telvo::json::parse(text), telvo::json_error) << text;
    EXPECT_NO_THROW(telvo::json::parse(" {} \n\t"));
}

TEST(Json, CompactTextAndEscapes) {
    value v =
        value::object({{"opcode", value::string("a\"b\\c/\x1b\x7f\xc3\xa9")}, {"cost", value::integer(-8)}});
    EXPECT_EQ(telvo::json::to_string(v), "{\"opcode\":\"a\\\"b\\\\c/\\u001b\\u007f\xc3\xa9\",\"cost\":-8}");
}

TEST(Json, CarriageReturnBackspaceAndFormFeed) {
    struct row {
        std::string text, want;
    };
    const row rows[] = {
        {"\r", R"("\r")"},         {"\b", R"("\b")"}, {"\f", R"("\f")"}, {"a\rb\bc\fd", R"("a\rb\bc\fd")"},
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
    // A missing file raises sys_error, not json_error. error_sexp renders it as an s-expression
    // that holds the path and the system's message.
    EXPECT_EQ(
        telvo::test::error_sexp<telvo::sys_error>([] { telvo::json::read_file("/nonexistent/x.json"); }),
        "(Sys_error \"/nonexistent/x.json: No such file or directory\")");
}

TEST(Json, MillionLevelsAreReadCopiedWrittenAndFreed) {
    // Each row must go through parse, copy construction, copy assignment, printing and destruction
    // at a million levels. The rows cover bare arrays, arrays inside an object, objects inside
    // arrays with a sibling after them, and a chain of objects.
    constexpr std::size_t depth = 1000000;
    struct row {
        std::string text;
    };
    const row rows[] = {
        {nested(depth, "")},
        {R"({"src_ws":)" + nested(depth, "1") + "}"},
        {"[" + nested(depth, R"({"a":null})") + ",2]"},
        {R"({"vars":)" + nested_objects(depth) + "}"},
    };
    for (const auto& r : rows) {
        value v = telvo::json::parse(r.text);
        value copy = v;
        // assigned starts as an integer, so the assignment replaces an existing value rather than
        // building a new one.
        value assigned = value::integer(1);
        assigned = copy;
        // substr(0, 12) keeps a failure message short instead of dumping megabytes of brackets.
        EXPECT_EQ(telvo::json::to_string(assigned), r.text) << r.text.substr(0, 12);
        // Resetting copy frees its whole tree. v must still print its original text, so the copies
        // cannot share nodes that this frees.
        copy = value::null();
        EXPECT_EQ(telvo::json::to_string(v), r.text) << r.text.substr(0, 12);
    }
}

TEST(Json, DeepFieldValueGetsTheFieldsError) {
    constexpr std::size_t depth = 1000000;
    struct row {
        const char* key;
        const char* inner;
        const char* error;
    };
    // Each inner value is the wrong type for its field (for example [[]] for max_sk_sz). The error
    // at depth 2 is checked against the row's text, and the error at a million levels must be the
    // same. So the reader reports the field's own error at any depth.
    const row rows[] = {
        {"max_progr_len", "1", "User_params.user_params.n"},
        {"max_sk_sz", "", "User_params.user_params.k"},
        {"src_ws", "\"s(0)\"", "Cannot parse word. Either variable (string) or value (int) required."},
        {"user_instrs", "{}", "User_params.user_instr"},
    };
    for (const auto& r : rows) {
        const std::string shallow = params_error(block_with(r.key, nested(2, r.inner)));
        EXPECT_EQ(shallow, r.error) << r.key;
        EXPECT_EQ(params_error(block_with(r.key, nested(depth, r.inner))), shallow) << r.key;
    }
}

TEST(Json, NulByteIsAnErrorWhereItStands) {
    using namespace std::string_literals;
    // A NUL byte does not end the input. It counts as a column like any other character and is
    // shown as <U+0000> in the last-read text; in "{}\0" it is column 3. Inside a string it gives
    // the unescaped-control-character error instead.
    const std::string head = "[json.exception.parse_error.101] parse error at ";
    struct row {
        std::string text;
        std::string error;
    };
    const row rows[] = {
        {"{}\0"s, head + "line 1, column 3: syntax error while parsing value - invalid literal; last read: "
                         "'{}<U+0000>'; expected end of input"},
        {"[1]\0 garbage"s, head + "line 1, column 4: syntax error while parsing value - invalid literal; "
                                  "last read: '1]<U+0000>'; expected end of input"},
        {"{\"a\":\n \0 1}"s, head + "line 2, column 2: syntax error while parsing value - invalid literal; "
                                    "last read: '\"a\":<U+000A> <U+0000>'"},
        {"[12\0]"s, head + "line 1, column 4: syntax error while parsing array - invalid literal; last read: "
                           "'12<U+0000>'; expected ']'"},
        {"\0"s, head + "line 1, column 1: syntax error while parsing value - invalid literal; last read: "
                       "'<U+0000>'"},
        {"[\"a\0b\"]"s, head + "line 1, column 4: syntax error while parsing value - invalid string: "
                               "control character U+0000 (NUL) must be escaped to \\u0000; last read: "
                               "'\"a<U+0000>'"},
        // A NUL in a string, then one outside: the first one counts.
        {"[\"\0\"]\0"s, head + "line 1, column 3: syntax error while parsing value - invalid string: "
                               "control character U+0000 (NUL) must be escaped to \\u0000; last read: "
                               "'\"<U+0000>'"},
    };
    for (const auto& r : rows) EXPECT_EQ(json_error_of(r.text), r.error) << r.error;

    // The file as a whole, not up to its first NUL.
    const std::string path = testing::TempDir() + "nul_" + std::to_string(::getpid()) + ".json";
    // The block before the NUL is valid on its own. If the file were cut at its first NUL it would
    // read without error, so an error that matches parsing the whole text shows that every byte
    // was read.
    const std::string text = block_with("max_sk_sz", "3") + '\0' + "{";
    // Binary mode writes the bytes, NUL included, unchanged.
    std::ofstream(path, std::ios::binary) << text;
    const std::string error =
        telvo::test::error_text<telvo::json_error>([&] { telvo::json::read_file(path); });
    EXPECT_EQ(error, json_error_of(text));
    // The last-read text ends with the block's closing brace and the NUL, which places the error
    // right after the block.
    EXPECT_TRUE(error.ends_with("}<U+0000>'; expected end of input")) << error;
    std::filesystem::remove(path);
}

TEST(Json, NumbersBeyondDoubleRange) {
    const std::string digits400 = "1" + std::string(399, '7');
    const double inf = std::numeric_limits<double>::infinity();
    struct row {
        std::string text;
        kind k;
        std::string big;
        double f;
    };
    // A 400-digit integer stays big_integer with its digits intact. Float literals past the double
    // range become ±infinity, and 1e-400 underflows to 0.0; for every floating row s is checked to
    // be empty.
    const row rows[] = {
        {digits400, kind::big_integer, digits400, 0},
        {"-" + digits400, kind::big_integer, "-" + digits400, 0},
        {"1e400", kind::floating, "", inf},
        {"-1e400", kind::floating, "", -inf},
        {"1.5E+999", kind::floating, "", inf},
        {"1e-400", kind::floating, "", 0.0},
    };
    for (const auto& r : rows) {
        value v = telvo::json::parse(r.text);
        EXPECT_EQ(v.k, r.k) << r.text;
        EXPECT_EQ(v.s, r.big) << r.text;
        if (r.k == kind::floating) {
            EXPECT_EQ(v.f, r.f) << r.text;
        }
    }

    // Each literal stays with its own place among the others.
    value v = telvo::json::parse("[1e400, 2, \"1e400\", " + digits400 + ", {\"k\": -1e999}, 3.5]");
    ASSERT_EQ(v.arr.size(), 6u);
    EXPECT_EQ(v.arr[0].f, inf);
    EXPECT_EQ(v.arr[1].i, 2);
    EXPECT_EQ(v.arr[2].s, "1e400");
    EXPECT_EQ(v.arr[3].s, digits400);
    EXPECT_EQ(v.arr[4].obj[0].second.f, -inf);
    EXPECT_EQ(v.arr[5].f, 3.5);
}

TEST(Json, BigLiteralThenSyntaxErrorQuotesTheFile) {
    const std::string head = "[json.exception.parse_error.101] parse error at ";
    const std::string digits = std::string(310, '8');
    struct row {
        std::string text;
        std::string error;
    };
    // After a big literal, the column is still counted over the original text, and last-read
    // quotes the literal's own characters. In row 3, six characters of {"a": plus 310 digits, a
    // space and tru put the '}' at column 321. In row 4, '[' plus 310 digits, ',' and '"' put the
    // NUL at column 314.
    const row rows[] = {
        {"[1e400 x]", head + "line 1, column 8: syntax error while parsing array - invalid literal; "
                             "last read: '1e400 x'; expected ']'"},
        {"[-1e400,\n -1e999\tx", head +
                                     "line 2, column 9: syntax error while parsing array - invalid literal; "
                                     "last read: '-1e999<U+0009>x'; expected ']'"},
        {"{\"a\": " + digits + " tru}", head +
                                            "line 1, column 321: syntax error while parsing object - invalid "
                                            "literal; last read: '" +
                                            digits + " tru}'; expected '}'"},
        {"[" + digits + std::string(",\"\0\"]", 5),
         head + "line 1, column 314: syntax error while parsing value - invalid "
                "string: control character U+0000 (NUL) must be escaped to \\u0000; "
                "last read: '\"<U+0000>'"},
    };
    for (const auto& r : rows) EXPECT_EQ(json_error_of(r.text), r.error) << r.text.substr(0, 20);
}

TEST(Json, BigLiteralsThroughTheBlockReader) {
    // The 400-digit values and their negatives reach the block reader as Val words. Their val
    // prints back in base 10 as the same digits.
    const std::string digits400 = "3" + std::string(399, '1');
    auto r = telvo::user_params::user_params_of_json(
        telvo::json::parse(block_with("src_ws", "[\"s(0)\", " + digits400 + ", -" + digits400 + "]")));
    ASSERT_TRUE(r.is_ok()) << r.error_text();
    ASSERT_EQ(r.value().src_ws.size(), 3u);
    EXPECT_EQ(r.value().src_ws[1].k, telvo::user_params::user_word::kind::Val);
    EXPECT_EQ(r.value().src_ws[1].val.get_str(10), digits400);
    EXPECT_EQ(r.value().src_ws[2].val.get_str(10), "-" + digits400);

    // A non-integer max_sk_sz fails with the field's error. The infinite values that out-of-range
    // floats turn into must fail with that same text.
    const std::string float_error = params_error(block_with("max_sk_sz", "1.5"));
    EXPECT_EQ(float_error, "User_params.user_params.k");
    for (const char* text : {"1e400", "-1e400", "1.5e400"})
        EXPECT_EQ(params_error(block_with("max_sk_sz", text)), float_error) << text;
}

TEST(Json, BigNumbersEndWhereTheLexerEndsThem) {
    const std::string head = "[json.exception.parse_error.101] parse error at line 1, ";
    const std::string d = "1" + std::string(399, '7');
    struct row {
        std::string text;
        std::string want;  // the compact text read, or the error
    };
    // A number token ends where the grammar ends it. In [1e400e5] the characters 1e400 form the
    // number, and the second 'e' at column 7 is the invalid literal. With d of 400 digits, "[" + d
    // fills columns 1 to 401: a '.' or 'e' at 402 is an incomplete number reported at 403, while a
    // letter at 402 is reported there.
    const row rows[] = {
        // An exponent glued to a big number's exponent is no part of it.
        {"[1e400e5]", head + "column 7: syntax error while parsing array - invalid literal; last read: "
                             "'1e400e'; expected ']'"},
        {"-1E999E+5", head + "column 7: syntax error while parsing value - invalid literal; last read: "
                             "'-1E999E'; expected end of input"},
        {"0.1e400e1", head + "column 8: syntax error while parsing value - invalid literal; last read: "
                             "'0.1e400e'; expected end of input"},
        {"1e400E+5", head + "column 6: syntax error while parsing value - invalid literal; last read: "
                            "'1e400E'; expected end of input"},
        {"[1e400e5, 7, 1e400, 8]", head + "column 7: syntax error while parsing array - invalid literal; "
                                          "last read: '1e400e'; expected ']'"},
        {"[1e400e]", head + "column 7: syntax error while parsing array - invalid literal; last read: "
                            "'1e400e'; expected ']'"},
        // A big integer followed by a point, an exponent or a letter.
        {"[" + d + ".]", head +
                             "column 403: syntax error while parsing value - invalid number; expected "
                             "digit after '.'; last read: '" +
                             d + ".]'"},
        {"[" + d + "e]", head +
                             "column 403: syntax error while parsing value - invalid number; expected "
                             "'+', '-', or digit after exponent; last read: '" +
                             d + "e]'"},
        {"[" + d + "x]", head +
                             "column 402: syntax error while parsing array - invalid literal; last read: '" +
                             d + "x'; expected ']'"},
        {"[1 1e400]", head + "column 8: syntax error while parsing array - unexpected number literal; "
                             "expected ']'"},
        // No leading zero starts a number, so none starts a big one either.
        {"[01e400]", head + "column 7: syntax error while parsing array - unexpected number literal; "
                            "expected ']'"},
        {"[0" + std::string(400, '1') + "]",
         head + "column 402: syntax error while parsing array - unexpected number literal; expected ']'"},
        // Comments are no JSON; a quote inside one would hide the numbers after it.
        {"[1 /* c */]", head + "column 4: syntax error while parsing array - invalid literal; last read: "
                               "'1 /'; expected ']'"},
        {"// c\n[1]", head + "column 1: syntax error while parsing value - invalid literal; last read: '/'"},
        // An escaped quote does not end the string: its digits are no number.
        {R"(["\"1e400", 1e400])", R"(["\"1e400",inf])"},
        // Values keep their places, whatever stands before a big one.
        {"[-1, 1e400, 7, -" + d + ", 8, " + d + ".5e-2, -0]", "[-1,inf,7,-" + d + ",8,inf,0]"},
        {"[1e400, 7, 1e400, 8]", "[inf,7,inf,8]"},
        {R"({"a": -2, "b": [-1E999, 3], "c": 1e-400})", R"({"a":-2,"b":[-inf,3],"c":0})"},
    };
    for (const auto& r : rows) {
        // got holds either the compact text or the error message, so one want column covers both
        // outcomes.
        std::string got;
        try {
            got = telvo::json::to_string(telvo::json::parse(r.text));
        } catch (const telvo::json_error& e) {
            got = e.what();
        }
        EXPECT_EQ(got, r.want) << r.text.substr(0, 30);
    }
}
