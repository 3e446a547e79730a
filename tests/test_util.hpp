#pragma once

#include "z3util.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace telvo::test {

/// Makes the run's contexts once for every test that needs Z3.
class Z3Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { z3util::init(); }
};

// Z3's default printer flattens nested and/or and abbreviates deep terms with
// let; switch both off while printing so the nesting the encoder built is what
// gets compared. Line breaks and indentation collapse into single blanks.
inline std::string show(z3util::term t) {
    struct setting {
        const char* name;
        const char* value;
        const char* fallback;
    };
    const setting settings[] = {{"pp.flat_assoc", "false", "true"},
                                {"pp.max_depth", "1000000", "5"},
                                {"pp.min_alias_size", "1000000", "10"}};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const setting& s : settings) {
        Z3_string old = nullptr;
        saved.emplace_back(s.name, Z3_global_param_get(s.name, &old) && old != nullptr ? old : s.fallback);
        Z3_global_param_set(s.name, s.value);
    }
    std::istringstream in(z3util::show_term(t));
    for (const auto& [name, value] : saved) Z3_global_param_set(name.c_str(), value.c_str());
    std::string word, out;
    while (in >> word) out += (out.empty() ? "" : " ") + word;
    return out;
}

/// The text of the E that f throws, or a note that it threw none.
template <class E, class F>
std::string error_text(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace telvo::test
