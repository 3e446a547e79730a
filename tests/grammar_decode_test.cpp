// Solver answers decoded against the parameters of a real block, and the scripts
// built from the problem text that Z3 really prints.

#include "enc.hpp"
#include "failure.hpp"
#include "instruction.hpp"
#include "json.hpp"
#include "outpt.hpp"
#include "params.hpp"
#include "test_util.hpp"
#include "user_params.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace telvo;
using outpt::slvr;

namespace {

// Four steps; numbers PUSH 0, POP 1, NOP 2, SWAP1 3, SWAP2 4, DUP1 5, DUP2 6, EXP 7.
const char* const block_json = R"json({
  "max_progr_len": 4, "max_sk_sz": 3, "vars": ["s(0)", "s(1)", "s(2)"],
  "src_ws": ["s(0)", "s(1)"], "tgt_ws": ["s(2)"], "init_progr_len": 4, "current_cost": 20,
  "user_instrs": [{"id": "EXP_0", "opcode": "0a", "disasm": "EXP", "inpt_sk": ["s(0)", "s(1)"],
                   "outpt_sk": ["s(2)"], "commutative": false, "gas": 10}]
})json";

// Parameters of block_json; at 100 the block keeps the four steps the rows decode, at 50 it gets
// p.n == 0, as BlockOfNoStepsNeedsNoValues checks.
params::t block_params(std::int64_t scale_progr_len = 100) {
    const user_params::user_params up = user_params::user_params_of_json_exn(json::parse(block_json));
    return params::mk(scale_progr_len, 100, instruction::predef, up);
}

using entries = std::vector<std::pair<std::string, std::string>>;

// The optimum form of each solver's answer around a model holding the entries.
std::string answer(slvr s, const entries& model) {
    // OMS lists each entry as (name value); Z3 and BCLT wrap it in a define-fun.
    std::string text;
    for (const auto& [name, value] : model) {
        text += s == slvr::OMS ? "  (" + name + " " + value + ")\n"
                               : "  (define-fun " + name + " () Int\n    " + value + ")\n";
    }
    // The objective values in these heads match no program here; the rows' cost column comes from
    // the decoded program (12 for EXP POP NOP NOP), not from the head.
    switch (s) {
    case slvr::Z3: return "sat\n(objectives\n (gas 5)\n)\n(model\n" + text + ")\n";
    case slvr::BCLT: return "\n(optimal 11)\n(model\n" + text + ")\n";
    case slvr::OMS: return "sat\n(objectives\n (gas 7)\n)\n(\n" + text + ")\n";
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

// The entries of a program given as instruction numbers and pushed values.
entries program(const std::vector<std::pair<std::string, std::string>>& steps) {
    // Entries come in step order, t_j then a_j: {{"7","0"}} gives t_0 = 7 and a_0 = 0.
    entries out;
    for (std::size_t j = 0; j < steps.size(); ++j) {
        out.emplace_back("t_" + std::to_string(j), steps[j].first);
        out.emplace_back("a_" + std::to_string(j), steps[j].second);
    }
    return out;
}

// The entries without the one of that name.
entries without(entries es, const std::string& name) {
    // Removes every entry of that name, not just the first.
    std::erase_if(es, [&](const auto& e) { return e.first == name; });
    return es;
}

class GrammarDecode : public test::Z3Test {};

TEST_F(GrammarDecode, AnswersOfEverySolverDecodeAgainstTheBlock) {
    struct row {
        const char* name;
        entries model;
        std::string want;  ///< the CSV row with time 0, or the failure's text
    };
    // The text of a lookup that finds no entry, reported for a missing t_ or a_, an unknown
    // instruction number and a negative value.
    const std::string not_found = "List.Assoc.find_exn: not found";
    entries duplicate = program({{"7", "0"}, {"1", "0"}, {"2", "0"}, {"2", "0"}});
    // Index 1 puts a second t_0, of 1, right after t_0 = 7 and before a_0.
    duplicate.insert(duplicate.begin() + 1, {"t_0", "1"});
    entries missing_a = program({{"7", "0"}, {"1", "0"}, {"2", "0"}, {"2", "0"}});
    missing_a.erase(missing_a.begin() + 3);  // a_1, of a POP step
    // Against current_cost 20, EXP POP NOP NOP costs 12 and saves 8, while PUSH2 256 EXP EXP POP
    // costs 25 and shows a saving of 0, not -5. 256 needs two bytes, hence PUSH2 and 610100; NOP
    // adds no byte to the hex. 4611686018427387904 is 2^62, one past the range the reader accepts,
    // and 2^64 + 3 is refused rather than wrapped to 3.
    const row rows[] = {
        {"saves 8", program({{"7", "0"}, {"1", "0"}, {"2", "0"}, {"2", "0"}}),
         "b.json,12,true,false,20,8,0.,\"EXP POP NOP NOP\",\"0a50\""},
        {"saves exactly 1", program({{"7", "0"}, {"0", "1"}, {"5", "0"}, {"3", "0"}}),
         "b.json,19,true,false,20,1,0.,\"EXP PUSH1 1 DUP1 SWAP1\",\"0a60018090\""},
        {"costlier than the source", program({{"0", "256"}, {"7", "9"}, {"7", "0"}, {"1", "0"}}),
         "b.json,25,true,false,20,0,0.,\"PUSH2 256 EXP EXP POP\",\"6101000a0a50\""},
        {"as costly as the source", program({{"7", "0"}, {"2", "0"}, {"7", "0"}, {"2", "0"}}),
         "b.json,20,true,false,20,0,0.,\"EXP NOP EXP NOP\",\"0a0a\""},
        {"first of two t_0 wins", duplicate, "b.json,12,true,false,20,8,0.,\"EXP POP NOP NOP\",\"0a50\""},
        {"a negative value is no pair", program({{"7", "0"}, {"1", "(- 5)"}, {"2", "0"}, {"2", "0"}}),
         not_found},
        {"a_ missing for a POP step", missing_a, not_found},
        {"t_ names no instruction", program({{"8", "0"}, {"1", "0"}, {"2", "0"}, {"2", "0"}}), not_found},
        {"t_ not an integer", program({{"7", "0"}, {"1", "0"}, {"x7", "0"}, {"2", "0"}}),
         "Int.of_string: \"x7\""},
        {"t_ out of range", program({{"7", "0"}, {"4611686018427387904", "0"}, {"2", "0"}, {"2", "0"}}),
         "Int.of_string: \"4611686018427387904\""},
        {"t_ of 2^64 + 3", program({{"7", "0"}, {"18446744073709551619", "0"}, {"2", "0"}, {"2", "0"}}),
         "Int.of_string: \"18446744073709551619\""},
        // The cost pass reads every t_ before any a_: the bad t_3 is reported, not the a_.
        {"t_ fails before a_", program({{"7", "x"}, {"1", "0"}, {"2", "0"}, {"9", "0"}}), not_found},
        // Two steps that fail differently: the higher step's failure is the one reported.
        {"bad t_1, unknown t_3", program({{"7", "0"}, {"x", "0"}, {"2", "0"}, {"9", "0"}}), not_found},
        {"unknown t_1, bad t_3", program({{"7", "0"}, {"9", "0"}, {"2", "0"}, {"x", "0"}}),
         "Int.of_string: \"x\""},
        {"bad a_1, missing a_3", without(program({{"7", "0"}, {"1", "x"}, {"2", "0"}, {"2", "0"}}), "a_3"),
         not_found},
        {"missing a_1, bad a_3", without(program({{"7", "0"}, {"1", "0"}, {"2", "0"}, {"2", "x"}}), "a_1"),
         "Z.of_substring_base: invalid digit"},
    };
    const params::t p = block_params();
    // The same rows run for every solver's answer form, so each grammar must decode a model to the
    // same row or the same failure.
    for (slvr s : {slvr::Z3, slvr::BCLT, slvr::OMS}) {
        for (const row& r : rows) {
            const std::string where = outpt::string_of_slvr(s) + ": " + r.name;
            // text_or_error yields the CSV row or, if an error is thrown, its text, so good and
            // failing rows compare alike.
            EXPECT_EQ(test::text_or_error<error>([&] {
                          return outpt::show_csv(outpt::parse_slvr_outpt(answer(s, r.model), s, "b.json", p),
                                                 true, 0.0);
                      }),
                      r.want)
                << where;
        }
    }
}

TEST_F(GrammarDecode, CostOutsideTheIntegersIsRefused) {
    // Three steps of the dearest instruction the reader accepts: the sum leaves -2^62 .. 2^62-1.
    const user_params::user_params up = user_params::user_params_of_json_exn(json::parse(R"json({
      "max_progr_len": 3, "max_sk_sz": 3, "vars": ["s(0)"], "src_ws": [], "tgt_ws": ["s(0)"],
      "init_progr_len": 3, "current_cost": 20,
      "user_instrs": [{"id": "X_0", "opcode": "fe", "disasm": "X", "inpt_sk": [], "outpt_sk": ["s(0)"],
                       "commutative": false, "gas": 4611686018427387903}]
    })json"));
    const params::t p = params::mk(100, 100, instruction::predef, up);
    for (slvr s : {slvr::Z3, slvr::BCLT, slvr::OMS}) {
        // t = 7 is X, the first number after the seven predefined instructions; three steps cost 3
        // × (2^62 − 1), beyond 2^62 − 1.
        const std::string text = answer(s, program({{"7", "0"}, {"7", "0"}, {"7", "0"}}));
        EXPECT_EQ(test::error_text<error>([&] { outpt::parse_slvr_outpt(text, s, "b.json", p); }),
                  "Target gas cost out of range.")
            << outpt::string_of_slvr(s);
    }
}

TEST_F(GrammarDecode, BlockOfNoStepsNeedsNoValues) {
    const params::t p = block_params(50);
    ASSERT_EQ(p.n, 0);
    for (slvr s : {slvr::Z3, slvr::BCLT, slvr::OMS}) {
        // With no steps an empty model decodes to cost 0, saving the full 20, with empty program
        // and bytes.
        const outpt::rslt got = outpt::parse_slvr_outpt(answer(s, {}), s, "b.json", p);
        EXPECT_EQ(outpt::show_csv(got, true, 0.0), "b.json,0,true,false,20,20,0.,\"\",\"\"")
            << outpt::string_of_slvr(s);
    }
}

// What a run ends in: the CSV row, or the kind and text of its error up to the first byte
// position, which moves with the length of the model text.
std::string report(const std::string& answer, slvr s, const params::t& p) {
    std::string csv;
    const auto run = [&] {
        csv = outpt::show_csv(outpt::parse_slvr_outpt(answer, s, "b.json", p), true, 0.0);
    };
    // caught returns the handler's text when run throws an error; with no throw the optional is
    // empty and value_or gives the CSV.
    return test::caught<error>(run,
                               [](const error& e) {
                                   const std::string what = e.what();
                                   // A sexp_error's text is cut at " at byte" since that position
                                   // grows with the nesting; other errors keep their whole text.
                                   if (dynamic_cast<const sexp_error*>(&e))
                                       return "sexp_error: " + what.substr(0, what.find(" at byte"));
                                   return "error: " + what;
                               })
        .value_or(csv);
}

TEST_F(GrammarDecode, MillionLevelModelsEndAsShallowOnes) {
    struct row {
        slvr s;
        std::string head;   ///< the answer up to its model
        std::string open;   ///< how the model opens; it closes with ")\n"
        std::string entry;  ///< one entry, with a %N and %V for the name and value
    };
    const row rows[] = {
        {slvr::Z3, "sat\n(objectives\n (gas 5)\n)\n", "(model\n", "(define-fun %N () Int %V)"},
        {slvr::BCLT, "\n(optimal 11)\n", "(model\n", "(define-fun %N () Int %V)"},
        {slvr::OMS, "sat\n(objectives\n (gas 7)\n)\n", "(\n", "(%N %V)"},
    };
    const entries good = program({{"7", "0"}, {"1", "0"}, {"2", "0"}, {"2", "0"}});
    const params::t p = block_params();
    for (const row& r : rows) {
        std::string body;
        for (const auto& [name, value] : good) {
            std::string e = r.entry;
            e.replace(e.find("%N"), 2, name);
            e.replace(e.find("%V"), 2, value);
            body += e + "\n";
        }
        // The entries wrapped in depth lists; without closing, the lists and the model stay open.
        auto answer_at = [&](std::size_t depth, const std::string& inner, bool closed) {
            // For Z3 at depth 1, closed gives the head, "(model\n", one "(", the entries, ")" and
            // ")\n"; unclosed stops after the entries.
            const std::string opened = r.head + r.open + std::string(depth, '(') + inner;
            return closed ? opened + std::string(depth, ')') + ")\n" : opened;
        };
        struct shape {
            const char* name;
            std::string inner;
            bool closed;
            std::string shallow_report;
        };
        const shape shapes[] = {
            {"entries deep inside", body, true, "b.json,12,true,false,20,8,0.,\"EXP POP NOP NOP\",\"0a50\""},
            {"no entries", "", true, "error: List.Assoc.find_exn: not found"},
            {"never closed", body, false,
             "sexp_error: Sexp reader: unexpected end of text inside a list opened"},
        };
        for (const shape& sh : shapes) {
            const std::string where = outpt::string_of_slvr(r.s) + ": " + sh.name;
            EXPECT_EQ(report(answer_at(1, sh.inner, sh.closed), r.s, p), sh.shallow_report) << where;
            // A depth of a million must give the same report as depth 1 for all three shapes.
            EXPECT_EQ(report(answer_at(1000000, sh.inner, sh.closed), r.s, p), sh.shallow_report) << where;
        }
    }
}

// Each Barcelogic soft assertion, opened and closed as one annotated term.
std::string bclt_rewrite(const std::string& l) {
    // Expects every line, the last one too, to end in a line feed. "(assert-soft (x) :id gas)\n"
    // becomes "(assert-soft (! (x) :id gas))\n".
    std::string out;
    std::size_t at = 0;
    while (at < l.size()) {
        std::size_t end = l.find('\n', at);
        std::string line = l.substr(at, end - at + 1);
        at = end + 1;
        const std::string soft = "(assert-soft (";
        if (line.compare(0, soft.size(), soft) == 0) {
            const std::string tail = " :id gas)\n";
            EXPECT_EQ(line.compare(line.size() - tail.size(), tail.size(), tail), 0) << line;
            // substr starts at the "(" after "(assert-soft " and takes the rest of the line but
            // its line feed.
            line = "(assert-soft (! " + line.substr(soft.size() - 1, line.size() - soft.size()) + ")\n";
        }
        out += line;
    }
    return out;
}

TEST_F(GrammarDecode, ScriptsFromTheProblemTextThatZ3Prints) {
    const params::t p = block_params();
    // The block's hard constraints and gas weights, printed by show_smt; this text is the core
    // that all three scripts share.
    const z3util::term hard = enc::enc_block(false, false, p);
    const z3util::soft_constraints soft = enc::enc_weight(p);
    const std::string e = z3util::show_smt(hard, soft);
    const std::string check = "(check-sat)\n";
    ASSERT_EQ(e.substr(e.size() - check.size()), check);
    ASSERT_EQ(e.find(check), e.size() - check.size());
    ASSERT_EQ(e.find("gas)"), e.find(":id gas)") + 4);  // no "gas)" but the soft ids

    // Every script starts by setting QF_LIA; OMS also asks to minimize gas right before check-sat.
    const std::string l = "(set-logic QF_LIA)\n" + e;
    const std::string oms_l = l.substr(0, l.size() - check.size()) + "(minimize gas)\n" + check;
    struct row {
        std::int64_t timeout;
        std::string z3_limit, oms_limit;
    };
    // z3's script takes the timeout in milliseconds and OMS's in seconds, negatives unchanged: 10
    // gives 10000.0 and 10.0. Barcelogic's script carries no limit whatever the timeout.
    const row rows[] = {{0, "0.0", "0.0"}, {10, "10000.0", "10.0"}, {-5, "-5000.0", "-5.0"}};
    for (const row& r : rows) {
        EXPECT_EQ(outpt::show_smt(slvr::Z3, hard, soft, r.timeout),
                  "(set-option :timeout " + r.z3_limit + ")\n" + l + "(get-objectives)\n(get-model)\n")
            << r.timeout;
        EXPECT_EQ(outpt::show_smt(slvr::BCLT, hard, soft, r.timeout), bclt_rewrite(l) + "(get-model)\n")
            << r.timeout;
        EXPECT_EQ(outpt::show_smt(slvr::OMS, hard, soft, r.timeout),
                  "(set-option :timeout " + r.oms_limit + ")\n(set-option :produce-models true)\n" + oms_l +
                      "(get-objectives)\n(load-objective-model -1)\n(get-model)\n")
            << r.timeout;
    }
    // One "(! " and one ")" more per soft assertion.
    using test::count;
    const std::size_t softs = count(e, "(assert-soft ");
    // The counts below would prove nothing without a soft assertion.
    ASSERT_GT(softs, 0u);
    const std::string bclt = outpt::show_smt(slvr::BCLT, hard, soft, 0);
    EXPECT_EQ(count(bclt, "(! "), count(l, "(! ") + softs);
    EXPECT_EQ(count(bclt, ")"), count(l + "(get-model)\n", ")") + softs);
}

}  // namespace

TEST_F(GrammarDecode, UnprovedZ3AnswerInEitherModelForm) {
    const params::t p = block_params();
    std::string entries_text;
    for (const auto& [name, value] : program({{"7", "0"}, {"1", "0"}, {"2", "0"}, {"2", "0"}}))
        entries_text += "  (define-fun " + name + " () Int\n    " + value + ")\n";
    // An unknown answer whose objective is an interval: the model still decodes, but the third
    // column, which marks a proved optimum, stays false.
    const std::string head = "unknown\n(objectives\n (gas  (interval 3 12))\n)\n";
    // Both the "(model" and the bare "(" openings must decode to the same row.
    for (const std::string& model : {"(model\n" + entries_text + ")\n", "(\n" + entries_text + ")\n"}) {
        const outpt::rslt got = outpt::parse_slvr_outpt(head + model, slvr::Z3, "b.json", p);
        EXPECT_EQ(outpt::show_csv(got, true, 0.0),
                  "b.json,12,false,false,20,8,0.,\"EXP POP NOP NOP\",\"0a50\"");
    }
}
