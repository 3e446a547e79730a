#pragma once

// Checks shared by the tests of the strict record readers.

#include "json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace telvo::test {

// One field of a record reader: a value the reader refuses and one it takes.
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
