/*
 * Tests the three solver answer classifiers: classify_z3, classify_bclt and classify_oms. Each
 * reads a solver's text and returns a form (optimal, feasible, no_model or unmatched) plus the
 * text left over as the model. After a recognised head, a bad number or bad structure throws
 * failure with a fixed message. check_table checks that the scan tables behind the heads give one
 * meaning for each longest match. The OutptDispatch fixture runs parse_slvr_outpt from answer to
 * CSV record for blocks of zero steps.
 */
#include "outpt_grammar.hpp"

#include "failure.hpp"
#include "outpt.hpp"
#include "outpt_scan.hpp"
#include "test_util.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace telvo::outpt;

struct form_row {
    std::string answer;
    form f;
    std::string model;
};

struct failure_row {
    std::string answer;
    std::string failure;
};

using classifier = answer_form (*)(std::string_view);

// Any telvo::error thrown by classify shows up as a mismatch against no_exception. got is set only
// when classify returned, so the form comparison is skipped after a throw.
void check_forms(classifier classify, std::initializer_list<form_row> rows) {
    for (const form_row& r : rows) {
        std::optional<answer_form> got;
        EXPECT_EQ(telvo::test::error_text<telvo::error>([&] { got = classify(r.answer); }),
                  telvo::test::no_exception)
            << r.answer;
        if (got) {
            EXPECT_EQ(*got, (answer_form{r.f, r.model})) << r.answer;
        }
    }
}

// Compares the text of the failure thrown for each answer with the expected message.
void check_failures(classifier classify, std::initializer_list<failure_row> rows) {
    for (const failure_row& r : rows) {
        EXPECT_EQ(telvo::test::error_text<telvo::failure>([&] { classify(r.answer); }), r.failure)
            << r.answer;
    }
}

const std::string z3_model = "(model\n  (define-fun t_0 () Int\n    1)\n)\n";

TEST(OutptGrammar, Z3Forms) {
    // For Z3: the leading "sat", "unknown" or "timeout" must come first and in lower case. Between
    // tokens, whitespace may be absent or any of tab, \x0B, \x0C, \r, \x85 and \xA0. The model is
    // everything after the objectives' closing paren, leading newline included. "timeout" matches
    // as a prefix, whatever bytes follow. An (error after the interval gives no_model, and an
    // interval lower bound too large to be an int is still feasible.
    check_forms(
        classify_z3,
        {
            {"sat\n(objectives\n (gas 5)\n)\n" + z3_model, form::optimal, "\n" + z3_model},
            {"sat(objectives(gas5))" + z3_model, form::optimal, z3_model},
            {"sat\t\x0B\x85\xA0(objectives\x0C\r(gas\xA0"
             "5\x85)\x0B)M",
             form::optimal, "M"},
            {"sat (objectives (gas 5))", form::optimal, ""},
            {"", form::unmatched, ""},
            {"unsat", form::unmatched, ""},
            {"\nsat (objectives (gas 5)) M", form::unmatched, ""},
            {"Sat (objectives (gas 5)) M", form::unmatched, ""},
            {"(error \"line 1\")\nsat\n(objectives (gas 5)) M", form::unmatched, ""},
            {"sat\n", form::unmatched, ""},
            {"unknown (objectives (gas 5)) M", form::unmatched, ""},
            {"unknown (objectives (gas (interval -1 5))) (model)", form::unmatched, ""},
            {"timeout", form::no_model, ""},
            {std::string("timeout\0\xFFjunk", 12), form::no_model, ""},
            {"timeou", form::unmatched, ""},
            {"unknown\n(objectives\n (gas (interval 3 5))\n)\n" + z3_model, form::feasible, z3_model},
            {"unknown(objectives(gas(interval3\t5)))(model)", form::feasible, "(model)"},
            {"unknown (objectives (gas (interval 99999999999999999999999 5))) (model)", form::feasible,
             "(model)"},
            {"unknown (objectives (gas (interval 3 5))) (models x)", form::feasible, "(models x)"},
            {"unknown (objectives (gas (interval 3 5))) (error \"out of memory\")", form::no_model, ""},
            {"unknown (objectives (gas (interval 3 5)))\n(error", form::no_model, ""},
            // The model form of newer Z3 executables: a list of entries without a leading word.
            {"unknown\n(objectives\n (gas  (interval 3 5))\n)\n(\n  (define-fun t_0 () Int\n    3)\n)\n",
             form::feasible, "(\n  (define-fun t_0 () Int\n    3)\n)\n"},
            {"unknown (objectives (gas (interval 3 5)))((define-fun t_0 () Int 3))", form::feasible,
             "((define-fun t_0 () Int 3))"},
        });
}

TEST(OutptGrammar, Z3Failures) {
    check_failures(
        classify_z3,
        {
            {"sat (objectives (gas -5)) (model)", "Failed to parse int."},
            {"sat (objectives (gas (- 5))) (model)", "Failed to parse int."},
            {"sat (objectives (gas", "Failed to parse int."},
            {"sat (objectives (gas 4611686018427387904)) (model)", "Int.of_string: \"4611686018427387904\""},
            {"sat (objectives (gas 5) (model)", "Parse error."},
            {"unknown (objectives (gas (interval 35))) (model)", "Failed to parse int."},
            {"unknown (objectives (gas (interval 3 oo))) (model)", "Failed to parse int."},
            {"unknown (objectives (gas (interval 3 5))) ( model)", "Parse error."},
            {"unknown (objectives (gas (interval 3 5))) (modem)", "Parse error."},
            {"unknown (objectives (gas (interval 3 5))) ()", "Parse error."},
            {"unknown (objectives (gas (interval 3 5))) ( x (define-fun t_0 () Int 3))", "Parse error."},
            {"unknown (objectives (gas (interval 3 5)) (model)", "Parse error."},
        });
}

TEST(OutptGrammar, BarcelogicForms) {
    // For Barcelogic, leading whitespace is allowed, and "unknown" matches as a prefix even when
    // letters follow it. Keywords are case-sensitive, and optimal or cost may be glued to their
    // number.
    check_forms(classify_bclt, {
                                   {"\n(optimal 11)\n" + z3_model, form::optimal, z3_model},
                                   {"(cost 11)\n" + z3_model, form::feasible, z3_model},
                                   {"(optimal11)M", form::optimal, "M"},
                                   {"(optimal   11  )M", form::optimal, "M"},
                                   {"\x85(cost\x0B"
                                    "11\xA0)\t M",
                                    form::feasible, "M"},
                                   {"(optimal 3)", form::optimal, ""},
                                   {"unknown", form::no_model, ""},
                                   {"\nunknown", form::no_model, ""},
                                   {"unknownXYZ", form::no_model, ""},
                                   {"sat", form::unmatched, ""},
                                   {"unsat", form::unmatched, ""},
                                   {"Unknown", form::unmatched, ""},
                                   {"(Optimal 3)", form::unmatched, ""},
                                   {"", form::unmatched, ""},
                               });
}

TEST(OutptGrammar, BarcelogicFailures) {
    check_failures(classify_bclt,
                   {
                       {"(optimal x)", "Failed to parse int."},
                       {"(cost -3) M", "Failed to parse int."},
                       {"(optimal 3]", "Parse error."},
                       {"(optimal 3", "Parse error."},
                       {"(cost 9999999999999999999) M", "Int.of_string: \"9999999999999999999\""},
                   });
}

const std::string oms_model = "((t_0 1)\n (a_0 0))\n";

TEST(OutptGrammar, OptiMathSATForms) {
    // For OptiMathSAT, "sat" must start the text, but whitespace may come before a bare
    // (objectives head. The partial-search and unknown lines must match their fixed spacing
    // exactly: a double space, a tab, or lower-case +inf gives unmatched. Inside the range
    // brackets the whitespace may vary, but "4 ," fails.
    check_forms(
        classify_oms,
        {
            {"sat\n(objectives\n (gas 7)\n)\n" + oms_model, form::optimal, oms_model},
            {"sat(objectives(gas7))" + oms_model, form::optimal, oms_model},
            {"sat\t\x0B(objectives\x85(gas\xA0"
             "7\n)\n)\n \t" +
                 oms_model,
             form::optimal, oms_model},
            {"sat (objectives (gas 7))", form::optimal, ""},
            {"\n(objectives\n (gas 9), partial search, range: [ 4, 9 ]\n)\n" + oms_model, form::feasible,
             oms_model},
            {"(objectives(gas 9), partial search, range: [4,9])M", form::feasible, "M"},
            {"\x0B(objectives (gas 9), partial search, range: [\t4,\n9\n]\n)\nM", form::feasible, "M"},
            {" (objectives (gas unknown), range: [ 0, +INF ]", form::no_model, ""},
            {"(objectives\n (gas unknown), range: [ 0, +INF ]\n)\n(error x", form::no_model, ""},
            {"", form::unmatched, ""},
            {"unsat", form::unmatched, ""},
            {"unknown", form::unmatched, ""},
            {" sat (objectives (gas 7)) M", form::unmatched, ""},
            {"\nsat (objectives (gas 7)) M", form::unmatched, ""},
            {"sat", form::unmatched, ""},
            {"unknown\n(objectives\n (gas 9), partial search, range: [ 4, 9 ]\n)\nM", form::unmatched, ""},
            {"unknown\n(objectives (gas unknown), range: [ 0, +INF ]", form::unmatched, ""},
            {"(objectives (gas unknown), range: [0, +INF]", form::unmatched, ""},
            {"(objectives (gas unknown), range: [ 0, +inf ]", form::unmatched, ""},
            {"(objectives (gas  9), partial search, range: [ 4, 9 ]) M", form::unmatched, ""},
            {"(objectives (gas\t9), partial search, range: [ 4, 9 ]) M", form::unmatched, ""},
            {"(objectives (gas 9),  partial search, range: [ 4, 9 ]) M", form::unmatched, ""},
            {"(objectives (gas 9), partial search, range: [ (- 5), 9 ]) M", form::unmatched, ""},
            {"(objectives (gas 9), partial search, range: [ ", form::unmatched, ""},
        });
}

TEST(OutptGrammar, OptiMathSATFailures) {
    // A sat head followed by partial-search text, or by gas unknown, fails instead of becoming
    // feasible or no_model. So does an unknown range bound.
    check_failures(classify_oms,
                   {
                       {"sat (objectives (gas (- 5))) M", "Failed to parse int."},
                       {"sat (objectives (gas", "Failed to parse int."},
                       {"sat (objectives (gas 7) M", "Parse error."},
                       {"sat (objectives (gas 9), partial search, range: [ 4, 9 ]) M", "Parse error."},
                       {"sat (objectives (gas unknown), range: [ 0, +INF ]) M", "Failed to parse int."},
                       {"(objectives (gas 9), partial search, range: [ 4 , 9 ]) M", "Parse error."},
                       {"(objectives (gas 9), partial search, range: [ 4", "Parse error."},
                       {"(objectives (gas 9), partial search, range: [ 4, +INF ]) M", "Failed to parse int."},
                       {"(objectives (gas 9), partial search, range: [ 4, 9 ) M", "Parse error."},
                       {"(objectives (gas 9), partial search, range: [ 4, 9 ] M", "Parse error."},
                       {"(objectives (gas 9), partial search, range: [ 4, 4611686018427387904 ]) M",
                        "Int.of_string: \"4611686018427387904\""},
                   });
}

template <typename Outcome>
struct table_case {
    // Scanning starts at the beginning of this text, not at the beginning of a whole answer.
    std::string text;  ///< from where the table is scanned in an answer
    Outcome want;
};

// Every row that gives a text's longest match must mean what the text stands for: then
// no two rows of different meaning tie, and the order of the rows cannot decide an
// answer. Every row must be reached by some text, so a row without one is noticed.
template <typename Outcome>
void check_table(const char* name, const scan_table<Outcome>& table,
                 std::initializer_list<table_case<Outcome>> cases) {
    const auto& rows = table.rows();
    std::vector<bool> reached(rows.size(), false);
    for (const table_case<Outcome>& c : cases) {
        // ends[i] is where row i's pattern stops when it is scanned alone from the start, or empty
        // if it does not match.
        std::vector<std::optional<std::size_t>> ends(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            scan_buffer alone(c.text);
            if (scan(alone, std::span(&rows[i].pat, 1))) ends[i] = alone.pos();
        }
        // An empty optional compares less than any value, so max_element gives the furthest end,
        // and it is empty only when no row matches.
        const auto longest = *std::max_element(ends.begin(), ends.end());
        if (!longest) {
            ADD_FAILURE() << name << ": no row matches " << c.text;
            continue;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (ends[i] != longest) continue;
            reached[i] = true;
            EXPECT_EQ(rows[i].outcome, c.want) << name << " row " << i << " on " << c.text;
        }
        // The full table scan must agree on both the outcome and the stopping position with the
        // longest single-row match.
        scan_buffer buf(c.text);
        EXPECT_EQ(table.scan(buf), c.want) << name << " on " << c.text;
        EXPECT_EQ(buf.pos(), *longest) << name << " on " << c.text;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(reached[i]) << name << ": no text for row " << i;
}

TEST(OutptGrammar, EachRowMeansItsOwnOutcome) {
    using namespace telvo::outpt::grammar;
    // z3_after_upper starts after the interval's upper bound. Its three texts reach the (model
    // form, the (error form and the bare list-of-entries form.
    check_table("z3_head", z3_head,
                {
                    {"sat (objectives (gas 5)) (model)", form::optimal},
                    {"unknown (objectives (gas (interval 3 5))) (model)", form::feasible},
                    {"timeout", form::no_model},
                });
    check_table("z3_after_upper", z3_after_upper,
                {
                    {")))\n(model (define-fun t_0 () Int 3))", form::feasible},
                    {"))) (error \"out of memory\")", form::no_model},
                    {")\n)\n)\n(\n  (define-fun t_0 () Int 3))", form::feasible},
                });
    check_table("bclt_head", bclt_head,
                {
                    {"(optimal 11) M", form::optimal},
                    {"(cost 11) M", form::feasible},
                    {"\nunknown", form::no_model},
                });
    check_table("oms_head", oms_head,
                {
                    {"sat (objectives (gas 7)) M", form::optimal},
                    {"(objectives (gas 9), partial search, range: [ 4, 9 ]) M", form::feasible},
                    {"(objectives (gas unknown), range: [ 0, +INF ]", form::no_model},
                });
}

// A block of no steps decodes to the empty program of cost 0 without looking at the
// model's values, so these cases run the whole road from answer to record.
class OutptDispatch : public ::testing::Test {
protected:
    // With n = 0 the block has no steps, so decoding gives the empty program of cost 0 without
    // reading the model's values.
    telvo::params::t p;
    void SetUp() override { p.n = 0; }

    rslt run(slvr s, const std::string& answer, std::int64_t source_gas) {
        p.curr_cst = source_gas;
        // The block id contains a comma and a doubled slash and must appear unchanged in the CSV
        // row.
        return parse_slvr_outpt(answer, s, "./blocks//b,1.json", p);
    }
};

TEST_F(OutptDispatch, RecordsPerAnswer) {
    struct row {
        slvr s;
        std::string answer;
        std::int64_t source_gas;
        const char* csv;
    };
    // The target gas column is 0 even when the answer's objective says 5, because it comes from
    // the decoded empty program. With non-negative source gas the saved gas equals the source gas;
    // with a source of -5 it prints 0. An empty answer, or one in another solver's grammar, gives
    // the default record, while timeout for Z3 or unknown for Barcelogic sets no_model_found.
    const row rows[] = {
        {slvr::Z3, "", 20, "./blocks//b,1.json,,false,false,20,0,1.,,"},
        {slvr::Z3, "sat (objectives (gas 5)) (model)", 20,
         "./blocks//b,1.json,0,true,false,20,20,1.,\"\",\"\""},
        {slvr::Z3, "unknown (objectives (gas (interval 0 3))) (model )", -5,
         "./blocks//b,1.json,0,false,false,-5,0,1.,\"\",\"\""},
        {slvr::Z3, "timeout", 20, "./blocks//b,1.json,,false,true,20,0,1.,,"},
        {slvr::BCLT, "(optimal 0)\n(model)", 0, "./blocks//b,1.json,0,true,false,0,0,1.,\"\",\"\""},
        {slvr::BCLT, "unknown", 3, "./blocks//b,1.json,,false,true,3,0,1.,,"},
        {slvr::OMS, "sat (objectives (gas 0)) ()", 4, "./blocks//b,1.json,0,true,false,4,4,1.,\"\",\"\""},
        {slvr::OMS, "sat (objectives (gas 0)) (model)", 4,
         "./blocks//b,1.json,0,true,false,4,4,1.,\"\",\"\""},
        // Each answer is judged by its own solver's grammar alone.
        {slvr::OMS, "timeout", 4, "./blocks//b,1.json,,false,false,4,0,1.,,"},
        {slvr::BCLT, "sat (objectives (gas 0)) (model)", 4, "./blocks//b,1.json,,false,false,4,0,1.,,"},
    };
    for (const row& r : rows) {
        const rslt got = run(r.s, r.answer, r.source_gas);
        EXPECT_EQ(show_csv(got, true, 1.0), r.csv) << r.answer;
        // A saved gas must be present exactly when a target gas is.
        EXPECT_EQ(got.saved_gas.has_value(), got.target_gas_cost.has_value()) << r.answer;
    }
}

TEST_F(OutptDispatch, UnreadableModelsEndTheRun) {
    // A model that is missing, followed by trailing text, or left unclosed throws sexp_error
    // rather than giving a record.
    EXPECT_THROW(run(slvr::Z3, "sat (objectives (gas 5))", 1), telvo::sexp_error);
    EXPECT_THROW(run(slvr::Z3, "sat (objectives (gas 5)) (model) (error \"x\")", 1), telvo::sexp_error);
    EXPECT_THROW(run(slvr::BCLT, "(optimal 3)", 1), telvo::sexp_error);
    EXPECT_THROW(run(slvr::OMS, "sat (objectives (gas 5)) (model (t_0 1)", 1), telvo::sexp_error);
}

}  // namespace
