#pragma once

#include "instruction.hpp"
#include "json.hpp"
#include "user_params.hpp"
#include "z3util.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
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

/// A built term and the text it must print as (by show).
struct term_case {
    const char* name;
    z3util::term got;
    const char* want;
};

template <std::size_t N>
void expect_terms(const term_case (&rows)[N]) {
    for (const term_case& r : rows) EXPECT_EQ(show(r.got), r.want) << r.name;
}

/// What the catchers below give when f throws nothing: a text no test expects.
inline const std::string no_exception = "(no exception)";

/// describe(e) for the E that f throws; nothing when f throws none. Other
/// exceptions pass through and fail the test.
template <class E, class F, class Describe>
std::optional<std::string> caught(F&& f, Describe&& describe) {
    try {
        f();
    } catch (const E& e) {
        return describe(e);
    }
    return std::nullopt;
}

/// The text of the E that f throws, or no_exception.
template <class E, class F>
std::string error_text(F&& f) {
    return caught<E>(f, [](const E& e) { return std::string(e.what()); }).value_or(no_exception);
}

/// The E that f throws written as the report writes it, or no_exception.
template <class E, class F>
std::string error_sexp(F&& f) {
    return caught<E>(f, [](const E& e) { return e.sexp(); }).value_or(no_exception);
}

/// The text f returns, or the text of the E it throws.
template <class E, class F>
std::string text_or_error(F&& f) {
    std::string out;
    return caught<E>([&] { out = f(); }, [](const E& e) { return std::string(e.what()); }).value_or(out);
}

/// How many times what occurs in text, overlaps included.
inline std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

/// The ids of instrs, in order.
inline std::vector<std::string> ids(const std::vector<instruction::t>& instrs) {
    std::vector<std::string> out;
    for (const auto& i : instrs) out.push_back(i.id);
    return out;
}

// Stack words and the block's own instructions, written short in the tables.
inline user_params::user_word V(long v) { return user_params::user_word::Val(v); }
inline user_params::user_word C(const char* s) { return user_params::user_word::Const(s); }

/// A block instruction whose opcode is 01 and whose disassembly is its id.
inline user_params::user_instr instr(const char* id, std::vector<user_params::user_word> ins,
                                     std::vector<user_params::user_word> outs, std::int64_t gas = 3) {
    return {id, "01", id, std::move(ins), std::move(outs), false, gas};
}

/// A block of at most 5 steps at current cost 9.
inline user_params::user_params block(std::int64_t k, std::vector<user_params::user_word> tgt = {},
                                      std::vector<user_params::user_instr> uis = {},
                                      std::vector<user_params::user_word> src = {}, std::int64_t len = 2,
                                      std::vector<std::string> vars = {"s0", "s1"}) {
    return {5, k, std::move(vars), std::move(src), std::move(tgt), len, 9, std::move(uis)};
}

// Checks shared by the tests of the strict record readers.

/// One field of a record reader: a value the reader refuses and one it takes.
struct field_case {
    const char* key;
    const char* bad;
    const char* good;
    const char* error;  ///< what the reader reports while this field is the first one wrong
};

using members = std::vector<std::pair<std::string, json::value>>;

// Starting with every field wrong (bad, or absent), fixes them one at a time in
// the order given and checks that each time the reported error is the next
// field's. The fields are written in that order and in the reverse one: where a
// field stands in the document must not matter.
template <class Read>
void expect_error_order(Read read, const std::vector<field_case>& fields) {
    for (bool absent : {false, true}) {
        for (bool reversed : {false, true}) {
            std::vector<std::optional<json::value>> vals(fields.size());
            if (!absent)
                for (std::size_t i = 0; i < fields.size(); ++i) vals[i] = json::parse(fields[i].bad);
            auto object = [&] {
                members ms;
                for (std::size_t n = 0; n < fields.size(); ++n) {
                    const std::size_t i = reversed ? fields.size() - 1 - n : n;
                    if (vals[i]) ms.emplace_back(fields[i].key, *vals[i]);
                }
                return json::value::object(std::move(ms));
            };
            const std::string how = std::string(absent ? "absent" : "bad") + (reversed ? ", reversed" : "");
            for (std::size_t i = 0; i < fields.size(); ++i) {
                auto r = read(object());
                ASSERT_FALSE(r.is_ok()) << how << ", before fixing " << fields[i].key;
                EXPECT_EQ(r.error_text(), fields[i].error) << how << ", before fixing " << fields[i].key;
                vals[i] = json::parse(fields[i].good);
            }
            auto r = read(object());
            EXPECT_TRUE(r.is_ok()) << how << ": " << r.error_text();
        }
    }
}

// Whole records that the reader refuses as such (or takes, when want is empty).
template <class Read>
void expect_records(Read read, const std::vector<std::pair<std::string, std::string>>& rows) {
    for (const auto& [text, want] : rows) {
        auto r = read(json::parse(text));
        if (want.empty()) {
            EXPECT_TRUE(r.is_ok()) << text << ": " << r.error_text();
        } else {
            ASSERT_FALSE(r.is_ok()) << text;
            EXPECT_EQ(r.error_text(), want) << text;
        }
    }
}

}  // namespace telvo::test
