/*
 * Text helpers for failure reports and a strict integer reader. ocaml_quote escapes a string;
 * sexp_atom leaves a text bare when it can stand as one atom and quotes it otherwise.
 * int_of_string_opt reads an optional sign, an optional base prefix and digits with underscores in
 * the 63-bit range, returning nullopt on any bad text; fail_int_of_string throws the matching
 * failure.
 */
#include "failure.hpp"

namespace telvo {

std::string ocaml_quote(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\b': out += "\\b"; break;
        default:
            // Other bytes become three decimal digits: byte 7 gives \007, byte 200 gives \200.
            if (c < 32 || c > 126) {
                out += '\\';
                out += static_cast<char>('0' + c / 100);
                out += static_cast<char>('0' + c / 10 % 10);
                out += static_cast<char>('0' + c % 10);
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string sexp_atom(std::string_view text) {
    // Empty text, or text holding a block comment marker, is always quoted.
    bool bare = !text.empty() && text.find("#|") == std::string_view::npos &&
                text.find("|#") == std::string_view::npos;
    for (unsigned char c : text) {
        if (!bare) break;
        // Spaces, control bytes, non-ASCII, parentheses, quotes, semicolons and backslashes force
        // quoting: "a b" is written "\"a b\"".
        if (c <= 32 || c > 126 || c == '(' || c == ')' || c == '"' || c == ';' || c == '\\') bare = false;
    }
    return bare ? std::string(text) : ocaml_quote(text);
}

void fail_int_of_string(std::string_view text) {
    throw failure("Int.of_string: " + ocaml_quote(text));
}

}  // namespace telvo

namespace telvo {

namespace {

constexpr std::uint64_t two62 = std::uint64_t{1} << 62;

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is above every base, so any non-digit fails the base check.
    return 99;
}

// Wraps into the 63-bit range -2^62 .. 2^62-1.
std::int64_t wrap63(std::uint64_t v) {
    // Keeps the low 63 bits; a value with bit 62 set is negative, so 2^62 becomes -2^62.
    v &= (two62 << 1) - 1;
    // Subtract 2^63 in two halves: 2^63 itself is no int64 and v + 2^63 overflows.
    const auto half = static_cast<std::int64_t>(two62);
    return v >= two62 ? static_cast<std::int64_t>(v) - half - half : static_cast<std::int64_t>(v);
}

}  // namespace

std::optional<std::int64_t> int_of_string_opt(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    bool signed_decimal = true;
    // "0x", "0o" and "0b" change the base and "0u" keeps base 10; each lifts the signed range,
    // while "07" stays a signed decimal. "0x" alone passes here and is refused below for lacking a
    // digit.
    if (i + 1 < s.size() && s[i] == '0') {
        switch (s[i + 1]) {
        case 'x': case 'X': base = 16; break;
        case 'o': case 'O': base = 8; break;
        case 'b': case 'B': base = 2; break;
        case 'u': case 'U': base = 10; break;
        default: base = 0;
        }
        if (base != 0) {
            signed_decimal = false;
            i += 2;
        } else {
            base = 10;
        }
    }
    // At least one digit must follow the sign and prefix, so "", "-" and "_1" are refused.
    if (i >= s.size() || digit_value(s[i]) >= base) return std::nullopt;
    // Signed decimals must fit the range; other forms may use all 63 bits and wrap.
    const std::uint64_t limit = signed_decimal ? (negative ? two62 : two62 - 1) : (two62 << 1) - 1;
    std::uint64_t r = 0;
    for (; i < s.size(); ++i) {
        if (s[i] == '_') continue;
        const int d = digit_value(s[i]);
        if (d >= base) return std::nullopt;
        // r*base + d stays within limit exactly when r <= (limit - d) / base, checked before
        // multiplying so nothing overflows.
        if (r > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) return std::nullopt;
        r = r * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    // A minus is applied as 64-bit two's complement before wrapping: "-0x1" gives all ones, masked
    // to 2^63-1, which wraps to -1.
    return wrap63(negative ? (~r + 1) : r);
}

}  // namespace telvo
