#include "failure.hpp"
#include "print_trgt.hpp"
#include "z3util.hpp"

#include <gtest/gtest.h>

using namespace telvo;
using print_trgt::pairs;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

}  // namespace

TEST(RenderList, Examples) {
    struct row {
        std::vector<std::string> texts;
        std::string want;
    };
    const std::vector<std::string> long_prog = {"PUSH1 5", "PUSH2 256", "DUP2", "SWAP1", "POP",
                                                "PUSH1 0", "DUP3",      "SWAP2", "NOP",  "NOP"};
    const row rows[] = {
        {{}, "[]"},
        {{"PUSH1 5", "SWAP1", "POP"}, R"(["PUSH1 5"; "SWAP1"; "POP"])"},
        {{"6005", "90", "50"}, R"(["6005"; "90"; "50"])"},
        {long_prog,
         R"(["PUSH1 5"; "PUSH2 256"; "DUP2"; "SWAP1"; "POP"; "PUSH1 0"; "DUP3"; "SWAP2";)"
         "\n"
         R"(  "NOP"; "NOP"])"},
        {{"6005", "610100", "81", "90", "50", "6000", "82", "91", "", ""},
         R"(["6005"; "610100"; "81"; "90"; "50"; "6000"; "82"; "91"; ""; ""])"},
        {{"PUSH1 5", "PUSH2 256", "DUP2", "SWAP1", "POP", "PUSH1 0", "DUP3", "MSTORE"},
         R"(["PUSH1 5"; "PUSH2 256"; "DUP2"; "SWAP1"; "POP"; "PUSH1 0"; "DUP3"; "MSTORE"])"},
        {{"PUSH1 5", "PUSH2 256", "DUP2", "SWAP1", "POP", "PUSH1 0", "DUP3", "MSTOREX"},
         R"(["PUSH1 5"; "PUSH2 256"; "DUP2"; "SWAP1"; "POP"; "PUSH1 0"; "DUP3"; "MSTOREX")"
         "\n  ]"},
        {{"a\"b\\c\td\x07\xc8"}, R"(["a\"b\\c\td\007\200"])"},
        {{"\r", "\b\f"}, R"(["\r"; "\b\012"])"},
    };
    for (const auto& r : rows) EXPECT_EQ(print_trgt::render_list(r.texts), r.want);

    auto two = lines_of(print_trgt::render_list(long_prog));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].size(), 76u);
    EXPECT_EQ(lines_of(print_trgt::render_list(rows[5].texts))[0].size(), 77u);

    std::string max_push = "PUSH32 " + mpz_class((mpz_class(1) << 256) - 1).get_str();
    auto big = lines_of(print_trgt::render_list({max_push}));
    ASSERT_EQ(big.size(), 2u);
    EXPECT_EQ(big[0].size(), 88u);
    EXPECT_EQ(big[1], "  ]");
}

TEST(RenderList, OverlongPieceStandsAloneAndNextStartsNewLine) {
    std::string longtext(90, 'x');
    auto lines = lines_of(print_trgt::render_list({"a", longtext, "b"}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"(["a";)");
    EXPECT_EQ(lines[1], "  \"" + longtext + "\";");
    EXPECT_EQ(lines[2], R"(  "b"])");
}

TEST(ResultJson, ExactText) {
    print_trgt::trgt_prgrm tp{print_trgt::render_list({"6005", "90", "50"}),
                              print_trgt::render_list({"PUSH1 5", "SWAP1", "POP"}), 8};
    std::string text = json::to_string(print_trgt::trgt_prgrm_to_json(tp));
    EXPECT_EQ(text, R"({"opcode":"[\"6005\"; \"90\"; \"50\"]","disasm":"[\"PUSH1 5\"; \"SWAP1\"; \"POP\"]","cost":8})");
    EXPECT_EQ(text.size(), 93u);

    tp.disasm = print_trgt::render_list({"PUSH1 5", "PUSH2 256", "DUP2", "SWAP1", "POP", "PUSH1 0", "DUP3",
                                         "SWAP2", "NOP", "NOP"});
    EXPECT_NE(json::to_string(print_trgt::trgt_prgrm_to_json(tp))
                  .find(R"("[\"PUSH1 5\"; \"PUSH2 256\"; \"DUP2\"; \"SWAP1\"; \"POP\"; \"PUSH1 0\"; \"DUP3\"; \"SWAP2\";\n  \"NOP\"; \"NOP\"]")"),
              std::string::npos);
}

TEST(ResultJson, StrictReader) {
    struct row {
        const char* text;
        const char* error;  // empty: read fine
    };
    const row rows[] = {
        {R"({"opcode":"60","disasm":"PUSH1 0","cost":3})", ""},
        {R"({"cost":3,"disasm":"d","opcode":"o"})", ""},
        {R"({"opcode":1,"disasm":"d","cost":3,"opcode":"o"})", ""},
        {R"([])", "Print_trgt.trgt_prgrm"},
        {R"({"opcode":"o","disasm":"d","cost":3,"x":1})", "Print_trgt.trgt_prgrm"},
        {R"({"opcode":1,"disasm":2,"cost":"3"})", "Print_trgt.trgt_prgrm.cost"},
        {R"({"opcode":1,"disasm":2,"cost":3})", "Print_trgt.trgt_prgrm.disasm"},
        {R"({"disasm":"d","cost":3})", "Print_trgt.trgt_prgrm.opcode"},
        {R"({"opcode":"o","disasm":"d","cost":1.0})", "Print_trgt.trgt_prgrm.cost"},
    };
    for (const auto& r : rows) {
        auto res = print_trgt::trgt_prgrm_of_json(json::parse(r.text));
        if (*r.error)
            EXPECT_EQ(res.error_text(), r.error) << r.text;
        else
            EXPECT_TRUE(res.is_ok()) << r.text;
    }
}
