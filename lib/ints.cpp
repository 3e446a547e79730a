/*
 * Gives checked 64-bit arithmetic and a text-to-integer reader, both confined to int_min ..
 * int_max, which is -2^62 .. 2^62 - 1. in_range joins the overflow flag of the builtins with the
 * range test, so a sum that fits in 64 bits but leaves the range still gives nullopt.
 * int_of_string_opt uses digit_value and read_radix_prefix.
 */
#include "ints.hpp"

#include "failure.hpp"
#include "quoting.hpp"

namespace telvo {

namespace {
std::optional<std::int64_t> in_range(bool overflow, std::int64_t r) {
    if (overflow || r < int_min || r > int_max) return std::nullopt;
    return r;
}
}  // namespace

std::optional<std::int64_t> add_in_range(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    const bool overflow = __builtin_add_overflow(a, b, &r);
    return in_range(overflow, r);
}

std::optional<std::int64_t> mul_in_range(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    const bool overflow = __builtin_mul_overflow(a, b, &r);
    return in_range(overflow, r);
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is above every base, so any other byte fails the digit test.
    return 99;
}

int read_radix_prefix(std::string_view s, std::size_t& i, bool allow_u) {
    if (i + 1 >= s.size() || s[i] != '0') return 10;
    switch (s[i + 1]) {
    case 'x':
    case 'X': i += 2; return 16;
    case 'o':
    case 'O': i += 2; return 8;
    case 'b':
    case 'B': i += 2; return 2;
    case 'u':
    case 'U':
        // When not allowed, i stays put, so the 0 is read as a digit and the u then fails.
        if (allow_u) i += 2;
        return 10;
    default: return 10;
    }
}

std::optional<std::int64_t> int_of_string_opt(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    const int base = read_radix_prefix(s, i, true);
    // The first byte after the sign and prefix must be a digit, so "_1", "0x" and "-" give
    // nullopt.
    if (i >= s.size() || digit_value(s[i]) >= base) return std::nullopt;
    // Values outside the range are rejected in every base rather than wrapped.
    const std::uint64_t limit = static_cast<std::uint64_t>(int_max) + (negative ? 1 : 0);
    // limit is 2^62 - 1, or 2^62 after a minus sign so that int_min itself reads back.
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (s[i] == '_') continue;
        const int d = digit_value(s[i]);
        if (d >= base) return std::nullopt;
        // Checked before the multiplication, so no length of text can wrap it.
        if (magnitude > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    // For a magnitude of 2^62, magnitude - 1 still fits, so -(2^62 - 1) - 1 gives int_min without
    // negating 2^62.
    return negative ? -static_cast<std::int64_t>(magnitude - 1) - 1 : static_cast<std::int64_t>(magnitude);
}

void fail_int_of_string(std::string_view text) { throw failure("Int.of_string: " + quote_escaped(text)); }

}  // namespace telvo
