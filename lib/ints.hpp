#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace telvo {

/// The bounds of the system's integers.
inline constexpr std::int64_t int_min = -(std::int64_t{1} << 62);
inline constexpr std::int64_t int_max = (std::int64_t{1} << 62) - 1;

/// a + b and a * b when they lie within int_min .. int_max; nullopt otherwise.
std::optional<std::int64_t> add_in_range(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> mul_in_range(std::int64_t a, std::int64_t b);

/// Reads a machine integer the way the system's integer readers do: an optional
/// sign, then decimal digits or 0x/0o/0b/0u with digits of that base, underscores
/// allowed after the first digit; the value must lie in int_min .. int_max.
std::optional<std::int64_t> int_of_string_opt(std::string_view text);

/// The failure of the integer readers: "Int.of_string: " and the text in double quotes.
[[noreturn]] void fail_int_of_string(std::string_view text);

/// The value of a digit of any base up to 36 (letters in either case); 99 for other bytes.
int digit_value(char c);
/// Steps i over a radix prefix "0x", "0o", "0b" (and "0u" when allowed), either
/// letter case, and returns the base it names; 10 without a prefix.
int read_radix_prefix(std::string_view s, std::size_t& i, bool allow_u);

}  // namespace telvo
