/*
 * Checks the driver's command table: make_command ties each flag to a field of command_values,
 * which parse fills. It also checks that body stores the options, which current_options reads
 * back, even when the run then stops with an error.
 */
#include "driver.hpp"

#include "failure.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace drv = telvo::main;

TEST(Command, FlagsReachTheirValues) {
    struct row {
        std::vector<std::string> words;
        // A plain function pointer, so the row lambdas must not capture anything.
        void (*check)(const drv::command_values&);
    };
    // The first row shows the defaults: no solver, path z3, timeout 0 and both scales 100. The
    // second row uses a unique prefix for every flag, and reads "0x10" as 16 and "-1_5" as -15.
    const row rows[] = {
        {{"x.json"},
         [](const drv::command_values& v) {
             EXPECT_FALSE(v.write_only);
             EXPECT_FALSE(v.solver.has_value());
             EXPECT_EQ(v.path, "z3");
             EXPECT_EQ(v.timeout, 0);
             EXPECT_EQ(v.scale_progr_len, 100);
             EXPECT_EQ(v.scale_sk_sz, 100);
             EXPECT_FALSE(v.omit_csv_header || v.print_solver_output || v.rm_tgt_instr || v.add_tgt_instr);
         }},
        {{"-w", "-so", "OMS", "-pa", "optimathsat -optimization=true", "-t", "0x10", "-o", "-pr", "-scale-p",
          "-1_5", "-scale-s", "0", "-r", "-a", "x.json"},
         [](const drv::command_values& v) {
             EXPECT_TRUE(v.write_only);
             EXPECT_EQ(v.solver, telvo::outpt::slvr::OMS);
             EXPECT_EQ(v.path, "optimathsat -optimization=true");
             EXPECT_EQ(v.timeout, 16);
             EXPECT_EQ(v.scale_progr_len, -15);
             EXPECT_EQ(v.scale_sk_sz, 0);
             EXPECT_TRUE(v.omit_csv_header && v.print_solver_output && v.rm_tgt_instr && v.add_tgt_instr);
         }},
        {{"-solver", "BCLT", "-timeout", "-5", "x.json"},
         [](const drv::command_values& v) {
             EXPECT_EQ(v.solver, telvo::outpt::slvr::BCLT);
             EXPECT_EQ(v.timeout, -5);
         }},
        {{"-solver", "Z3", "x.json"},
         [](const drv::command_values& v) { EXPECT_EQ(v.solver, telvo::outpt::slvr::Z3); }},
    };
    for (const auto& r : rows) {
        // v is read after parse returns, so the command's actions must write into this object.
        drv::command_values v;
        std::ostringstream out, err;
        telvo::cmdline::outcome o = telvo::cmdline::parse(drv::make_command(v), r.words, "p", out, err);
        ASSERT_TRUE(o.run) << err.str();
        EXPECT_EQ(o.anon, "x.json");
        r.check(v);
    }
}

// The body records the options before it reads the block file: a missing file stops it
// right after, with the record already replaced.
TEST(Command, BodyRecordsTheOptionsFirst) {
    struct row {
        std::vector<std::string> words;
        drv::options want;
    };
    // Each wanted record lists write_only, solver and omit_csv_header in the order the checks
    // below read them.
    const row rows[] = {
        {{"-omit-csv-header", "/no-such-dir/none.json"}, {false, std::nullopt, true}},
        {{"-write-only", "-solver", "BCLT", "/no-such-dir/none.json"},
         {true, telvo::outpt::slvr::BCLT, false}},
    };
    for (const auto& r : rows) {
        drv::command_values v;
        std::ostringstream out, err;
        const telvo::cmdline::outcome o = telvo::cmdline::parse(drv::make_command(v), r.words, "p", out, err);
        ASSERT_TRUE(o.run) << err.str();
        // The anonymous word becomes user_params, as in a real run, before body is called.
        v.user_params = o.anon;
        EXPECT_THROW(drv::body(v), telvo::sys_error) << r.words[0];
        // Read after the throw: the second row's values differ from the first's, so a record left
        // over from the first row would fail here.
        const drv::options& got = drv::current_options();
        EXPECT_EQ(got.write_only, r.want.write_only) << r.words[0];
        EXPECT_EQ(got.solver, r.want.solver) << r.words[0];
        EXPECT_EQ(got.omit_csv_header, r.want.omit_csv_header) << r.words[0];
    }
}
