#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace telvo::json {

/// A JSON value as the block reader sees it: integers within -2^62 .. 2^62-1,
/// other integer literals as their decimal text, objects as members in document
/// order with repeated keys kept.
struct value {
    enum class kind { null, boolean, integer, big_integer, floating, string, array, object };

    kind k = kind::null;
    bool b = false;
    std::int64_t i = 0;
    double f = 0.0;
    std::string s;  ///< string text, or the decimal text of a big integer
    std::vector<value> arr;
    std::vector<std::pair<std::string, value>> obj;

    // Out of line: clang cannot make these while the member pair type is incomplete.
    value();
    value(const value&);
    value(value&&) noexcept;
    value& operator=(const value&);
    value& operator=(value&&) noexcept;
    ~value();

    static value null();
    static value boolean(bool v);
    static value integer(std::int64_t v);
    static value big_integer(std::string digits);
    static value floating(double v);
    static value string(std::string v);
    static value array(std::vector<value> v);
    static value object(std::vector<std::pair<std::string, value>> v);
};

/// Reads exactly one JSON value followed by nothing but white space; throws json_error.
value parse(const std::string& text);

/// Reads the whole file as one JSON value; throws sys_error or json_error.
value read_file(const std::string& path);

/// A JSON string literal with the escapes of the result file.
std::string quote(const std::string& text);

/// The compact text of a value: no blanks, no line feed.
std::string to_string(const value& v);

}  // namespace telvo::json

namespace telvo::json {

/// What a strict reader gives: the value read, or one error text.
template <class T>
class result {
public:
    static result ok(T v) { return result(std::move(v), {}); }
    static result error(std::string text) { return result(std::nullopt, std::move(text)); }
    bool is_ok() const { return value_.has_value(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const std::string& error_text() const { return error_; }

private:
    result(std::optional<T> v, std::string e) : value_(std::move(v)), error_(std::move(e)) {}
    std::optional<T> value_;
    std::string error_;
};

}  // namespace telvo::json
