#include "outpt_scan.hpp"

#include "failure.hpp"
#include "ints.hpp"

#include <algorithm>
#include <array>
#include <utility>

// The answer scanner: longest match of byte patterns at a position.

namespace telvo::outpt {

namespace {

constexpr std::array<bool, 256> ws_table = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0}) t[c] = true;
    return t;
}();

}  // namespace

bool is_ws(unsigned char c) { return ws_table[c]; }

bool pattern::step::matches(unsigned char ch) const {
    switch (c) {
    case cls::lit: return ch == byte;
    case cls::ws: return is_ws(ch);
    case cls::digit: return ch >= '0' && ch <= '9';
    case cls::any: return true;
    }
    return false;
}

pattern::pattern(std::initializer_list<item> items) {
    for (const item& it : items) {
        if (it.c == cls::lit) {
            for (unsigned char b : it.text) steps_.push_back({cls::lit, b, false});
            continue;
        }
        if (it.r != rep::star) steps_.push_back({it.c, 0, false});
        if (it.r != rep::one) steps_.push_back({it.c, 0, true});
    }
}

// The scan runs all patterns side by side as sets of (pattern, step) states. Every time
// some pattern is complete the position and the pattern are remembered; the scan goes on
// while any state can take the next byte, and at the end returns to the last remembered
// match, giving back whatever was read past it.
std::optional<std::size_t> scan(scan_buffer& buf, std::span<const pattern> patterns) {
    using state = std::pair<std::size_t, std::size_t>;  // pattern number, next step
    std::vector<state> cur, next;
    // A starred step may be skipped, so the states after it are live too.
    auto add = [&](std::vector<state>& set, std::size_t p, std::size_t s) {
        const auto& steps = patterns[p].steps();
        for (;; ++s) {
            if (std::find(set.begin(), set.end(), state{p, s}) == set.end()) set.push_back({p, s});
            if (s == steps.size() || !steps[s].starred) break;
        }
    };
    auto complete = [&](const std::vector<state>& set) -> std::optional<std::size_t> {
        std::optional<std::size_t> found;
        for (auto [p, s] : set)
            if (s == patterns[p].steps().size() && (!found || p < *found)) found = p;
        return found;
    };

    const std::string_view text = buf.text();
    const std::size_t start = buf.pos();
    for (std::size_t p = 0; p < patterns.size(); ++p) add(cur, p, 0);
    std::optional<std::size_t> best = complete(cur);
    std::size_t best_end = start;

    for (std::size_t i = start; i < text.size() && !cur.empty(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        next.clear();
        for (auto [p, s] : cur) {
            const auto& steps = patterns[p].steps();
            if (s == steps.size() || !steps[s].matches(ch)) continue;
            add(next, p, steps[s].starred ? s : s + 1);
        }
        std::swap(cur, next);
        if (auto done = complete(cur)) {
            best = done;
            best_end = i + 1;
        }
    }
    if (best) buf.set_pos(best_end);
    return best;
}

namespace {

const pattern digits_pattern[] = {{digit_plus}};
const pattern remainder_pattern[] = {{any_star}};

}  // namespace

std::int64_t parse_int(scan_buffer& buf) {
    const std::size_t start = buf.pos();
    if (!scan(buf, digits_pattern)) throw failure("Failed to parse int.");
    const std::string_view run = buf.text().substr(start, buf.pos() - start);
    const std::optional<std::int64_t> value = int_of_string_opt(run);
    if (!value) fail_int_of_string(run);
    return *value;
}

std::string parse_remainder(scan_buffer& buf) {
    const std::size_t start = buf.pos();
    scan(buf, remainder_pattern);
    return std::string(buf.text().substr(start, buf.pos() - start));
}

}  // namespace telvo::outpt
