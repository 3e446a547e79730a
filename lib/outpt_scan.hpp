#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Answer scanning: the patterns that solver answers are matched against.

namespace telvo::outpt {

/// Character classes of the answer patterns; `lit` is one literal byte.
enum class cls : std::uint8_t { lit, ws, digit, any };
enum class rep : std::uint8_t { one, star, plus };

/// One item of a pattern: a literal text (cls::lit) or a class with its repetition.
struct item {
    cls c;
    rep r;
    std::string_view text;
};
constexpr item lit(std::string_view text) { return {cls::lit, rep::one, text}; }
inline constexpr item ws_star{cls::ws, rep::star, {}};
inline constexpr item digit{cls::digit, rep::one, {}};
inline constexpr item digit_plus{cls::digit, rep::plus, {}};
inline constexpr item any_star{cls::any, rep::star, {}};

bool is_ws(unsigned char c);

/// A sequence of items, kept as single-byte steps that may repeat.
class pattern {
public:
    pattern(std::initializer_list<item> items);

    struct step {
        cls c;
        unsigned char byte;  ///< for cls::lit
        bool starred;
        bool matches(unsigned char ch) const;
    };
    const std::vector<step>& steps() const { return steps_; }

private:
    std::vector<step> steps_;
};

/// The answer text and the position that each scan starts from.
class scan_buffer {
public:
    explicit scan_buffer(std::string_view text) : text_(text) {}
    std::string_view text() const { return text_; }
    std::size_t pos() const { return pos_; }
    void set_pos(std::size_t pos) { pos_ = pos; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

/// Longest match of the patterns at the buffer's position: the number of the pattern
/// matched (the position moves to its end), or nullopt (the position stays).
std::optional<std::size_t> scan(scan_buffer& buf, std::span<const pattern> patterns);
/// A run of digits, converted; throws "Failed to parse int." or the Int.of_string failure.
std::int64_t parse_int(scan_buffer& buf);
/// Everything from the position to the end of the text.
std::string parse_remainder(scan_buffer& buf);

/// One row of a scan table: its pattern and what a match of it means.
template <typename Outcome>
struct scan_row {
    pattern pat;
    Outcome outcome;
};

/// Patterns that carry their outcomes, so that a caller acts on what a match means and
/// never on where its row sits: rows may be added or moved without redirecting answers.
template <typename Outcome>
class scan_table {
public:
    scan_table(std::initializer_list<scan_row<Outcome>> rows) : rows_(rows) {
        patterns_.reserve(rows_.size());
        for (const scan_row<Outcome>& r : rows_) patterns_.push_back(r.pat);
    }

    const std::vector<scan_row<Outcome>>& rows() const { return rows_; }

    /// The outcome of the longest match, as outpt::scan finds it, or nullopt.
    std::optional<Outcome> scan(scan_buffer& buf) const {
        const std::optional<std::size_t> row = outpt::scan(buf, patterns_);
        if (!row) return std::nullopt;
        return rows_[*row].outcome;
    }

private:
    std::vector<scan_row<Outcome>> rows_;
    std::vector<pattern> patterns_;  // the rows' patterns side by side, as outpt::scan takes them
};

}  // namespace telvo::outpt
