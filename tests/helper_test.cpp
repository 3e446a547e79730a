/*
 * Checks that permutations lists every ordering of its input in one fixed sequence and keeps equal
 * elements as separate entries. The orders helper turns letter strings into char vectors and back,
 * so the expected orderings read as words.
 */
#include "helper.hpp"

#include <gtest/gtest.h>

#include <string>

using telvo::helper::permutations;

namespace {

// An empty string still yields one empty ordering, so an n-letter input gives n! strings, such as
// 24 for abcd.
std::vector<std::string> orders(const std::string& letters) {
    std::vector<char> xs(letters.begin(), letters.end());
    std::vector<std::string> out;
    for (const auto& p : permutations(xs)) out.emplace_back(p.begin(), p.end());
    return out;
}

}  // namespace

TEST(Helper, PermutationOrder) {
    struct row {
        std::string in;
        std::vector<std::string> want;
    };
    const row rows[] = {
        {"", {""}},
        {"a", {"a"}},
        {"ab", {"ab", "ba"}},
        {"abc", {"abc", "bac", "cba", "bca", "cab", "acb"}},
        {"abcd",
         {"abcd", "bacd", "cbad", "bcad", "cabd", "acbd", "dcba", "cdba", "cbda", "dbca", "bdca", "bcda",
          "dabc", "adbc", "abdc", "dbac", "bdac", "badc", "dacb", "adcb", "acdb", "dcab", "cdab", "cadb"}},
    };
    for (const row& r : rows) EXPECT_EQ(orders(r.in), r.want) << "[" << r.in << "]";
}

TEST(Helper, EqualElementsAreNotMerged) {
    EXPECT_EQ(orders("ww"), (std::vector<std::string>{"ww", "ww"}));
    EXPECT_EQ(orders("abcde").size(), 120u);
}
