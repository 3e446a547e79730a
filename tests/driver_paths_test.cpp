/*
 * Checks two helpers of the driver: the directory derived from an input path for output files, and
 * the command line started for each solver kind from its path and timeout.
 */
#include "driver.hpp"

#include <gtest/gtest.h>

using namespace telvo;

TEST(Driver, OutputDirectory) {
    const std::pair<const char*, const char*> rows[] = {
        {"a.json", "."},
        {"/x.json", "/"},
        {"d/x.json", "d"},
        {"d//x.json", "d"},
        {"a//b/x.json", "a//b"},
        {"./x.json", "."},
        {"../x.json", ".."},
        {"", "."},
        {"///", "/"},
        {"d/", "."},
        {"/d/", "/"},
        {"a/b//", "a"},
    };
    // Trailing slashes are dropped before the last part is cut, so "a/b//" gives "a", while inner
    // doubled slashes stay as written.
    for (const auto& [path, dir] : rows) EXPECT_EQ(main::output_dir(path), dir) << path;
}

TEST(Driver, SolverCommandLines) {
    using outpt::slvr;
    // Z3's line ignores the timeout, BCLT inserts it as given, negative too, and OMS uses the path
    // alone.
    EXPECT_EQ(main::solver_command(slvr::Z3, "z3", 5), "z3 -in ");
    EXPECT_EQ(main::solver_command(slvr::BCLT, "z3", 0), "z3 -tlimit 0 -success false ");
    EXPECT_EQ(main::solver_command(slvr::BCLT, "barcelogic", -5), "barcelogic -tlimit -5 -success false ");
    EXPECT_EQ(main::solver_command(slvr::OMS, "optimathsat -optimization=true", 10),
              "optimathsat -optimization=true");
}
