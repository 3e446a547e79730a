/*
 * Tests how the result record rslt is written out. mk_default_rslt seeds a record from the params'
 * current cost. set_optimal, set_target_gas_cost and set_no_model_found return updated copies, and
 * show_csv turns a record plus an elapsed time into a CSV line, with or without the header read
 * from a golden file. show_float, the number form of the time column, and the debug printer
 * show_rslt are tested as well.
 */
#include "e2e_util.hpp"
#include "outpt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using namespace telvo::outpt;
using telvo::print_trgt::trgt_prgrm;

// Read once at start-up. show_csv prepends exactly this text when its second argument is false.
const std::string header = telvo::test::slurp(std::string(TELVO_TESTS_DIR) + "/golden/csv_header.txt");

// Only curr_cst is set; it becomes the record's source gas.
rslt default_of(const std::string& id, std::int64_t source_gas) {
    telvo::params::t p;
    p.curr_cst = source_gas;
    return mk_default_rslt(id, p);
}

// The record as the answer dispatch hands it on, which fills in the saved gas.
rslt saving(rslt r, std::optional<std::int64_t> saved_gas) {
    r.saved_gas = saved_gas;
    return r;
}

TEST(OutptCsv, HeaderIsTheNineColumns) { EXPECT_EQ(csv_header, header); }

TEST(OutptCsv, Rows) {
    const rslt d = default_of("blocks/b1.json", 12);
    const trgt_prgrm pop{"50", "POP", 2};
    struct row {
        const char* name;
        rslt r;
        std::optional<std::int64_t> saved_gas;
        double time;
        std::string want;
    };
    const row rows[] = {
        {"default", d, std::nullopt, 0, "blocks/b1.json,,false,false,12,0,0.,,"},
        {"proved optimum", set_optimal(pop, default_of("blocks/b1.json", 5)), 3, 1.5,
         "blocks/b1.json,2,true,false,5,3,1.5,\"POP\",\"50\""},
        {"costlier than source", set_target_gas_cost({"", "", 9}, default_of("b", 7)), 0, 0,
         "b,9,false,false,7,0,0.,\"\",\"\""},
        {"no model", set_no_model_found(d), std::nullopt, 0, "blocks/b1.json,,false,true,12,0,0.,,"},
        {"negative gas", set_target_gas_cost({"x", "y", -2}, default_of("b", -7)), 0, 3,
         "b,-2,false,false,-7,0,3.,\"y\",\"x\""},
        {"escapes", set_target_gas_cost({"a,b", "q\"b\\t\tx\xE9\n\x01\x7f", 1}, default_of("b", 1)), 0, 0,
         "b,1,false,false,1,0,0.,\"q\\\"b\\\\t\\tx\\233\\n\\001\\127\",\"a,b\""},
        {"block_id as stored", default_of("./a,\"b\"\nc", 0), std::nullopt, 0,
         "./a,\"b\"\nc,,false,false,0,0,0.,,"},
    };
    for (const row& r : rows) {
        // true leaves out the header; false puts it in front of the same row.
        EXPECT_EQ(show_csv(saving(r.r, r.saved_gas), true, r.time), r.want) << r.name;
        EXPECT_EQ(show_csv(saving(r.r, r.saved_gas), false, r.time), header + r.want) << r.name;
    }
}

TEST(OutptCsv, UpdatesCopyEverythingElse) {
    const rslt d = default_of("id", 4);
    EXPECT_FALSE(d.target_gas_cost || d.saved_gas || d.target_disasm || d.target_opcode);
    // Called with one argument, each setter returns a function that is then applied to the record.
    // Rows uses the two-argument form.
    const rslt opt = set_optimal({"6001", "PUSH1 1", 3})(d);
    EXPECT_TRUE(opt.shown_optimal);
    EXPECT_FALSE(opt.no_model_found);
    EXPECT_EQ(opt.target_gas_cost, 3);
    EXPECT_EQ(opt.target_disasm, "PUSH1 1");
    EXPECT_EQ(opt.target_opcode, "6001");
    EXPECT_EQ(opt.block_id, "id");
    EXPECT_EQ(opt.source_gas_cost, 4);
    // set_target_gas_cost fills the same target fields as set_optimal but leaves shown_optimal
    // false.
    const rslt best = set_target_gas_cost({"6001", "PUSH1 1", 3})(d);
    EXPECT_FALSE(best.shown_optimal);
    EXPECT_EQ(best.target_gas_cost, 3);
    const rslt none = set_no_model_found(d);
    EXPECT_TRUE(none.no_model_found);
    EXPECT_FALSE(none.target_gas_cost);
}

TEST(OutptCsv, FloatForm) {
    struct row {
        double x;
        const char* want;
    };
    // Whole values end in a bare '.'. About twelve significant digits are kept: 0.1 + 0.2 prints
    // 0.3, 1234567890123 switches to exponent form, and 999999999999.5 rounds up to 1e+12. Values
    // below 0.0001 use exponent form. NaN prints as nan whatever its sign, and the infinities have
    // word names.
    const row rows[] = {
        {3.0, "3."},
        {0.0, "0."},
        {100.0, "100."},
        {0.25, "0.25"},
        {0.004, "0.004"},
        {0.1 + 0.2, "0.3"},
        {0.000015, "1.5e-05"},
        {0.0001, "0.0001"},
        {123456789012.0, "123456789012."},
        {1234567890123.0, "1.23456789012e+12"},
        {999999999999.5, "1e+12"},
        {-2.5, "-2.5"},
        {1e100, "1e+100"},
        {std::nan(""), "nan"},
        {-std::nan(""), "nan"},
        {std::numeric_limits<double>::infinity(), "infinity"},
        {-std::numeric_limits<double>::infinity(), "neg_infinity"},
    };
    for (const row& r : rows) EXPECT_EQ(show_float(r.x), r.want) << r.want;
}

TEST(OutptCsv, DebugPrinter) {
    // The printer names the first field with the Outpt. prefix. Optional fields print as None or
    // (Some v), and strings are quoted with their inner quotes escaped.
    EXPECT_EQ(show_rslt(default_of("b\"1", 12)),
              "{ Outpt.block_id = \"b\\\"1\"; target_gas_cost = None; shown_optimal = false; "
              "no_model_found = false; source_gas_cost = 12; saved_gas = None; target_disasm = None; "
              "target_opcode = None }");
    EXPECT_EQ(show_rslt(saving(set_optimal({"50", "POP", 2}, default_of("b", 5)), 3)),
              "{ Outpt.block_id = \"b\"; target_gas_cost = (Some 2); shown_optimal = true; "
              "no_model_found = false; source_gas_cost = 5; saved_gas = (Some 3); "
              "target_disasm = (Some \"POP\"); target_opcode = (Some \"50\") }");
}

}  // namespace
