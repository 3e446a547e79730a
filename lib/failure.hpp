#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace telvo {

/// An atom as the failure report writes it: bare when it is a plain word,
/// otherwise double-quoted with backslash escapes.
std::string sexp_atom(std::string_view text);

/// Base of every failure that ends a run. Only the driver catches it; each kind
/// knows how the "Uncaught exception:" report writes it.
class error : public std::runtime_error {
public:
    explicit error(const std::string& text) : std::runtime_error(text) {}
    const char* text() const noexcept { return what(); }
    /// The failure written as an s-expression.
    virtual std::string sexp() const = 0;
};

namespace detail {
template <const char* Tag>
class tagged_error : public error {
public:
    using error::error;
    std::string sexp() const override { return std::string("(") + Tag + " " + sexp_atom(what()) + ")"; }
};
inline constexpr char failure_tag[] = "Failure";
inline constexpr char not_found_tag[] = "Not_found_s";
inline constexpr char sys_error_tag[] = "Sys_error";
inline constexpr char invalid_argument_tag[] = "Invalid_argument";
inline constexpr char z3_error_tag[] = "Z3_error";
inline constexpr char json_error_tag[] = "Json_error";
inline constexpr char sexp_error_tag[] = "Sexp_error";
}  // namespace detail

/// A plain failure with one of the system's fixed texts.
using failure = detail::tagged_error<detail::failure_tag>;
/// A lookup that found nothing.
using not_found = detail::tagged_error<detail::not_found_tag>;
/// A lookup by key (an instruction's number, a model's constant) that found nothing.
[[noreturn]] inline void fail_assoc_not_found() { throw not_found("List.Assoc.find_exn: not found"); }
/// Opening, reading or writing a file failed; the text is "<path>: <reason>".
using sys_error = detail::tagged_error<detail::sys_error_tag>;
using invalid_argument = detail::tagged_error<detail::invalid_argument_tag>;
/// The Z3 library reported an error; the text is the library's message.
using z3_error = detail::tagged_error<detail::z3_error_tag>;
/// The block file is not one JSON value.
using json_error = detail::tagged_error<detail::json_error_tag>;
/// A solver's model is not exactly one s-expression.
using sexp_error = detail::tagged_error<detail::sexp_error_tag>;

/// An error that carries its message and is reported as that message alone.
class message_error : public error {
public:
    using error::error;
    std::string sexp() const override { return sexp_atom(what()); }
};

/// The failure of the integer readers: "Int.of_string: " and the text in double quotes.
[[noreturn]] void fail_int_of_string(std::string_view text);

/// Reads a machine integer the way the system's integer readers do: an optional
/// sign, then decimal digits or 0x/0o/0b/0u with digits of that base, underscores
/// allowed after the first digit; the value must lie in -2^62 .. 2^62-1.
std::optional<std::int64_t> int_of_string_opt(std::string_view text);

/// The bounds of the system's integers.
inline constexpr std::int64_t int_min = -(std::int64_t{1} << 62);
inline constexpr std::int64_t int_max = (std::int64_t{1} << 62) - 1;
/// a + b and a * b when they lie within int_min .. int_max; nullopt otherwise.
std::optional<std::int64_t> add_in_range(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> mul_in_range(std::int64_t a, std::int64_t b);

/// The value of a digit of any base up to 36 (letters in either case); 99 for other bytes.
int digit_value(char c);
/// Steps i over a radix prefix "0x", "0o", "0b" (and "0u" when allowed), either
/// letter case, and returns the base it names; 10 without a prefix.
int read_radix_prefix(std::string_view s, std::size_t& i, bool allow_u);

/// Quotes a text the way OCaml's %S does: double quotes, backslash escapes,
/// other bytes outside 32..126 as a backslash and three decimal digits.
std::string ocaml_quote(std::string_view text);

}  // namespace telvo
