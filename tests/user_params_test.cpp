/*
 * Tests the strict JSON readers and writers of block parameters: a block object holding a list of
 * instructions, and stack words that are either a variable name or an integer. A reader returns a
 * result holding either a value or an error text, and the _exn form raises a failure instead.
 * Error texts name the record, or the record and one field. The tables pin down which error is
 * reported when several things are wrong: unknown keys come first, then fields in a fixed order,
 * and a repeated key counts with its last value.
 */
#include "user_params.hpp"

#include "failure.hpp"
#include "json.hpp"
#include "test_util.hpp"

#include <gtest/gtest.h>

#include <string>

namespace up = telvo::user_params;
using telvo::json::parse;

namespace {

// A good instruction and block, spliced into the cases below as text.
const std::string instr =
    R"j({"id":"ADD_0","opcode":"01","disasm":"ADD","inpt_sk":["s(0)",7],"outpt_sk":["s(2)"],"commutative":true,"gas":3})j";
// Builds the block's fields that follow its two sizes, without braces or a trailing comma, so that
// block can append the instruction list. The vars list may be replaced.
std::string rest(const std::string& vars = R"j(["s(0)","s(1)"])j") {
    return R"j("vars":)j" + vars +
           R"j(,"src_ws":["s(0)","s(1)"],"tgt_ws":["s(1)","s(0)"],"init_progr_len":2,)j"
           R"j("current_cost":6)j";
}

// Builds a whole block. head must supply the two size fields with a trailing comma, and an empty
// vars keeps the default list. For example, block with "max_progr_len":2,"max_sk_sz":3, gives a
// record that every reader takes.
std::string block(const std::string& head, const std::string& instrs = "[]", const std::string& vars = "") {
    return "{" + head + (vars.empty() ? rest() : rest(vars)) + R"j(,"user_instrs":)j" + instrs + "}";
}

// The reader reports this same text for every kind of bad word, with no record or field name.
const char* word_err = "Cannot parse word. Either variable (string) or value (int) required.";

}  // namespace

// Both texts hold the same block, the second with every key in reverse order, so each field is
// found by its key alone. JSON keys map to members with other names: max_progr_len to n, max_sk_sz
// to k, vars to ss and current_cost to curr_cst.
TEST(UserParams, ReadsAGoodBlockWhateverTheKeyOrder) {
    const std::string texts[] = {
        block(R"j("max_progr_len":2,"max_sk_sz":3,)j", "[" + instr + "]"),
        R"j({"user_instrs":[{"gas":3,"commutative":true,"outpt_sk":["s(2)"],"inpt_sk":["s(0)",7],"disasm":"ADD",)j"
        R"j("opcode":"01","id":"ADD_0"}],"current_cost":6,"init_progr_len":2,"tgt_ws":["s(1)","s(0)"],)j"
        R"j("src_ws":["s(0)","s(1)"],"vars":["s(0)","s(1)"],"max_sk_sz":3,"max_progr_len":2})j",
    };
    for (const auto& text : texts) {
        auto r = up::user_params_of_json(parse(text));
        ASSERT_TRUE(r.is_ok()) << text << ": " << r.error_text();
        const up::user_params& p = r.value();
        EXPECT_EQ(p.n, 2);
        EXPECT_EQ(p.k, 3);
        EXPECT_EQ(p.ss, (std::vector<std::string>{"s(0)", "s(1)"}));
        ASSERT_EQ(p.tgt_ws.size(), 2u);
        EXPECT_EQ(p.tgt_ws[0].name, "s(1)");
        EXPECT_EQ(p.init_progr_len, 2);
        EXPECT_EQ(p.curr_cst, 6);
        ASSERT_EQ(p.user_instrs.size(), 1u);
        const up::user_instr& ui = p.user_instrs[0];
        EXPECT_EQ(ui.id, "ADD_0");
        EXPECT_EQ(ui.opcode, "01");
        EXPECT_EQ(ui.disasm, "ADD");
        ASSERT_EQ(ui.inpt_sk.size(), 2u);
        EXPECT_EQ(ui.inpt_sk[1].k, up::user_word::kind::Val);
        EXPECT_EQ(ui.inpt_sk[1].val, 7);
        EXPECT_TRUE(ui.commutative);
        EXPECT_EQ(ui.gas, 3);
    }
}

// A JSON string is always a name, even "17". A JSON integer is a value kept exactly as its decimal
// reads, even one of 80 digits.
TEST(UserParams, Words) {
    struct row {
        const char* json;
        bool is_val;
        const char* want;  // the name, or the value in decimal
    };
    const row good[] = {
        {R"j("17")j", false, "17"},
        {R"j("s(0)")j", false, "s(0)"},
        {"-5", true, "-5"},
        {"4611686018427387904", true, "4611686018427387904"},
        {"-4611686018427387905", true, "-4611686018427387905"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", true,
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890"},
    };
    for (const auto& r : good) {
        auto w = up::user_word_of_json(parse(r.json));
        ASSERT_TRUE(w.is_ok()) << r.json;
        EXPECT_EQ(w.value().k == up::user_word::kind::Val, r.is_val) << r.json;
        EXPECT_EQ(r.is_val ? w.value().val.get_str() : w.value().name, r.want) << r.json;
    }
    // Booleans, null, a fraction, an array and an object are all refused with the same text.
    for (const char* bad : {"true", "null", "1.5", "[]", "{}"}) {
        auto w = up::user_word_of_json(parse(bad));
        ASSERT_FALSE(w.is_ok()) << bad;
        EXPECT_EQ(w.error_text(), word_err) << bad;
    }
}

// With no result to hold the error, it leaves as a failure. Its text is the bare record name, and
// its s-expression wraps that text in Failure.
TEST(UserParams, ExnRaisesTheBareText) {
    const auto read = [] { up::user_params_of_json_exn(parse(R"j({"x":1})j")); };
    EXPECT_EQ(telvo::test::error_text<telvo::failure>(read), "User_params.user_params");
    EXPECT_EQ(telvo::test::error_sexp<telvo::failure>(read), "(Failure User_params.user_params)");
}

// The writer emits keys in its own fixed order and writes every word as a JSON string, so -12 and
// the 30-digit number come out quoted, and 7 in inpt_sk becomes "7".
TEST(UserParams, WritersKeepOrderAndWriteWordsAsStrings) {
    const std::string text =
        R"j({"max_progr_len":2,"max_sk_sz":3,"vars":["s(0)"],"src_ws":["s(0)",-12,123456789012345678901234567890],)j"
        R"j("tgt_ws":[],"init_progr_len":2,"current_cost":6,"user_instrs":[)j" +
        instr + "]}";
    up::user_params p = up::user_params_of_json_exn(parse(text));
    const std::string written = telvo::json::to_string(up::user_params_to_json(p));
    EXPECT_EQ(
        written,
        R"j({"max_progr_len":2,"max_sk_sz":3,"vars":["s(0)"],"src_ws":["s(0)","-12","123456789012345678901234567890"],)j"
        R"j("tgt_ws":[],"init_progr_len":2,"current_cost":6,"user_instrs":[{"id":"ADD_0","opcode":"01",)j"
        R"j("disasm":"ADD","inpt_sk":["s(0)","7"],"outpt_sk":["s(2)"],"commutative":true,"gas":3}]})j");
    // Read back, every numeric word has become a variable of that name.
    up::user_params again = up::user_params_of_json_exn(parse(written));
    // The round trip is therefore not exact: "-12" reads back as a name, not as a value.
    EXPECT_EQ(again.src_ws[1].k, up::user_word::kind::Const);
    EXPECT_EQ(again.src_ws[1].name, "-12");
}

namespace {

using telvo::test::expect_error_order;
using telvo::test::expect_records;
using telvo::test::field_case;

// Fields are listed from the record's last key to its first. expect_error_order fixes them in this
// order, so the reader must report gas before commutative, and so on. Each bad value has the wrong
// JSON type for its field, such as a string for gas.
const std::vector<field_case> instr_fields = {
    {"gas", R"j("3")j", "3", "User_params.user_instr.gas"},
    {"commutative", "0", "false", "User_params.user_instr.commutative"},
    {"outpt_sk", R"j("s(2)")j", R"j(["s(2)"])j", "User_params.user_instr.outpt_sk"},
    {"inpt_sk", "{}", R"j(["s(0)",7])j", "User_params.user_instr.inpt_sk"},
    {"disasm", "null", R"j("ADD")j", "User_params.user_instr.disasm"},
    {"opcode", "1", R"j("01")j", "User_params.user_instr.opcode"},
    {"id", "[]", R"j("ADD_0")j", "User_params.user_instr.id"},
};

// The block follows the same pattern. Its errors name the member rather than the key, so a bad
// current_cost reports curr_cst and bad vars report ss. This large max_sk_sz is refused here,
// while the same number is accepted as a word.
const std::vector<field_case> block_fields = {
    {"user_instrs", "{}", "[]", "User_params.user_params.user_instrs"},
    {"current_cost", "6.0", "6", "User_params.user_params.curr_cst"},
    {"init_progr_len", "true", "2", "User_params.user_params.init_progr_len"},
    {"tgt_ws", R"j("s(1)")j", R"j(["s(1)"])j", "User_params.user_params.tgt_ws"},
    {"src_ws", "0", R"j(["s(0)",1])j", "User_params.user_params.src_ws"},
    {"vars", R"j({"a":1})j", R"j(["s(0)"])j", "User_params.user_params.ss"},
    {"max_sk_sz", "4611686018427387904", "3", "User_params.user_params.k"},
    {"max_progr_len", R"j("2")j", "2", "User_params.user_params.n"},
};

}  // namespace

// Besides field order, these rows check other cases. Anything that is not an object fails with the
// bare record name, and an empty object fails on gas first. A key the record lacks, such as x or
// Gas in another letter case, fails the whole record with its bare name, even when every field is
// also wrong.
TEST(UserParams, InstructionErrorsComeLastFieldFirst) {
    expect_error_order(up::user_instr_of_json, instr_fields);
    const std::string all_bad =
        R"j({"id":[],"opcode":1,"disasm":null,"inpt_sk":{},"outpt_sk":"s","commutative":0,"gas":"3"})j";
    // good lacks its closing brace so rows can append keys. Because a repeated key counts with its
    // last value, a bad first id or inpt_sk does no harm, but a bad last inpt_sk gives the word
    // error.
    const std::string good =
        R"j({"id":"A","opcode":"01","disasm":"A","inpt_sk":[],"outpt_sk":[],"commutative":false,"gas":3)j";
    expect_records(up::user_instr_of_json,
                   {
                       {"[]", "User_params.user_instr"},
                       {"3", "User_params.user_instr"},
                       {R"j("gas")j", "User_params.user_instr"},
                       {"null", "User_params.user_instr"},
                       {"{}", "User_params.user_instr.gas"},
                       {good + "}", ""},
                       {good + R"j(,"x":1})j", "User_params.user_instr"},
                       {good + R"j(,"Gas":3})j", "User_params.user_instr"},
                       {R"j({"x":1,)j" + all_bad.substr(1), "User_params.user_instr"},
                       {all_bad.substr(0, all_bad.size() - 1) + R"j(,"x":1})j", "User_params.user_instr"},
                       {good + R"j(,"gas":"3"})j", "User_params.user_instr.gas"},
                       {good + R"j(,"id":1,"id":"B"})j", ""},
                       {good + R"j(,"inpt_sk":[1.5],"inpt_sk":[]})j", ""},
                       {good + R"j(,"inpt_sk":[],"inpt_sk":[1.5]})j", word_err},
                       {good + R"j(,"outpt_sk":[{}],"inpt_sk":[null]})j", word_err},
                   });
}

TEST(UserParams, BlockErrorsComeLastFieldFirst) {
    expect_error_order(up::user_params_of_json, block_fields);
    const std::string head = R"j("max_progr_len":2,"max_sk_sz":3,)j";
    const std::string good = block(head);
    // open is good without its final brace, so rows can add or repeat keys at the end.
    const std::string open = good.substr(0, good.size() - 1);
    auto with_instrs = [&](const std::string& instrs) { return block(head, instrs); };
    // A key with a missing letter or a trailing blank, or the member name curr_cst used as a key,
    // fails with the bare record name whatever the key order. A missing max_sk_sz, 3.0 or "3"
    // reports k. A number among vars gives Consts.user_const, and only vars that are not a list
    // report ss. The instruction list is checked before max_progr_len, and of two bad instructions
    // the earlier one's error is reported.
    expect_records(
        up::user_params_of_json,
        {
            {"[]", "User_params.user_params"},
            {"1", "User_params.user_params"},
            {R"j("x")j", "User_params.user_params"},
            {"null", "User_params.user_params"},
            {good, ""},
            {open + R"j(,"user_instr":[]})j", "User_params.user_params"},
            {block(R"j("max_progr_len":2,"max_sk_sz ":3,)j"), "User_params.user_params"},
            {R"j({"curr_cst":6,"max_sk_sz":"x"})j", "User_params.user_params"},
            {R"j({"max_sk_sz":"x","curr_cst":6})j", "User_params.user_params"},
            {block(R"j("max_progr_len":2,)j"), "User_params.user_params.k"},
            {block(R"j("max_progr_len":2,"max_sk_sz":3.0,)j"), "User_params.user_params.k"},
            {block(R"j("max_progr_len":2,"max_sk_sz":"3",)j"), "User_params.user_params.k"},
            {block(R"j("max_progr_len":-4611686018427387905,"max_sk_sz":3,)j"), "User_params.user_params.n"},
            // A repeated key counts with its last value.
            {open + R"j(,"current_cost":6.5,"current_cost":7})j", ""},
            {block(R"j("max_progr_len":2,"max_sk_sz":"x","max_sk_sz":3,)j"), ""},
            {block(R"j("max_progr_len":2,"max_sk_sz":3,"max_sk_sz":"x",)j"), "User_params.user_params.k"},
            {open + R"j(,"vars":["a"],"vars":["a",1]})j", "Consts.user_const"},
            {block(head, "[]", R"j(["a",1])j"), "Consts.user_const"},
            {block(head, "[]", R"j(["a",123456789012345678901234567890])j"), "Consts.user_const"},
            {block(head, "[]", R"j([-123456789012345678901234567890])j"), "Consts.user_const"},
            {block(head, "[]", R"j("a")j"), "User_params.user_params.ss"},
            // An instruction's error stands for the whole list, which is read first; of two bad
            // instructions the earlier one's is reported.
            {open + R"j(,"user_instrs":[{"id":"A"}],"max_progr_len":null})j", "User_params.user_instr.gas"},
            {open + R"j(,"user_instrs":[[]],"max_progr_len":null})j", "User_params.user_instr"},
            {R"j({"max_progr_len":2,"max_sk_sz":3,"vars":[],"src_ws":[],"tgt_ws":[],"init_progr_len":0,)j"
             R"j("user_instrs":[{"id":"A","opcode":"01","disasm":"A","inpt_sk":[],"outpt_sk":[],)j"
             R"j("commutative":false,"gas":"3"}]})j",
             "User_params.user_instr.gas"},
            {with_instrs(R"j([{"id":"A","x":1}])j"), "User_params.user_instr"},
            {with_instrs(R"j([{"gas":"x"},{"id":"A","x":1}])j"), "User_params.user_instr.gas"},
            {with_instrs(R"j([{"commutative":1,"gas":3}])j"), "User_params.user_instr.commutative"},
            {with_instrs(
                 R"j([{"opcode":"01","disasm":"A","inpt_sk":[],"outpt_sk":[],"commutative":false,"gas":3}])j"),
             "User_params.user_instr.id"},
            {with_instrs(R"j([{"id":"A","opcode":"01","disasm":"A","inpt_sk":[null],"outpt_sk":[],)j"
                         R"j("commutative":false,"gas":3}])j"),
             word_err},
            // A bad word is reported before a missing field.
            {R"j({"max_sk_sz":3,"vars":[],"src_ws":[1.5],"tgt_ws":[],"init_progr_len":0,"current_cost":0,)j"
             R"j("user_instrs":[]})j",
             word_err},
            {R"j({"max_progr_len":1,"max_sk_sz":3,"vars":[],"src_ws":["a",true,{}],"tgt_ws":[],)j"
             R"j("init_progr_len":0,"current_cost":0,"user_instrs":[]})j",
             word_err},
            // Nothing is checked across fields or for meaning.
            {R"j({"max_progr_len":0,"max_sk_sz":0,"vars":[],"src_ws":[],"tgt_ws":[],"init_progr_len":0,)j"
             R"j("current_cost":0,"user_instrs":[]})j",
             ""},
            {block(
                 R"j("max_progr_len":-1,"max_sk_sz":-3,)j",
                 R"j([{"id":"PUSH","opcode":"zz","disasm":"","inpt_sk":["nope"],"outpt_sk":[],)j"
                 R"j("commutative":false,"gas":-1},)j"
                 R"j({"id":"PUSH","opcode":"zz","disasm":"","inpt_sk":[],"outpt_sk":[],"commutative":false,"gas":0}])j"),
             ""},
        });
}
