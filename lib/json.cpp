#include "json.hpp"

#include "failure.hpp"
#include "file.hpp"
#include "ints.hpp"

#include <nlohmann/json.hpp>

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace telvo::json {

namespace {

void copy_scalars(value& to, const value& from) {
    to.k = from.k;
    to.b = from.b;
    to.i = from.i;
    to.f = from.f;
    to.s = from.s;
}

}  // namespace

// Trees come from the block file, whose nesting has no bound: copying and
// freeing keep their own work lists instead of recursing on the stack.

value::value() = default;

value::value(const value& other) {
    copy_scalars(*this, other);
    std::vector<std::pair<value*, const value*>> work{{this, &other}};
    while (!work.empty()) {
        auto [to, from] = work.back();
        work.pop_back();
        // Sized before any address is taken, so the addresses stay put.
        to->arr.resize(from->arr.size());
        for (std::size_t n = 0; n < from->arr.size(); ++n) {
            copy_scalars(to->arr[n], from->arr[n]);
            work.emplace_back(&to->arr[n], &from->arr[n]);
        }
        to->obj.resize(from->obj.size());
        for (std::size_t n = 0; n < from->obj.size(); ++n) {
            to->obj[n].first = from->obj[n].first;
            copy_scalars(to->obj[n].second, from->obj[n].second);
            work.emplace_back(&to->obj[n].second, &from->obj[n].second);
        }
    }
}

value::value(value&&) noexcept = default;

value& value::operator=(const value& other) {
    if (this != &other) *this = value(other);
    return *this;
}

value& value::operator=(value&&) noexcept = default;

value::~value() {
    if (arr.empty() && obj.empty()) return;
    std::vector<value> work;
    auto take_children = [&work](value& v) {
        for (auto& c : v.arr) work.push_back(std::move(c));
        for (auto& m : v.obj) work.push_back(std::move(m.second));
        v.arr.clear();
        v.obj.clear();
    };
    take_children(*this);
    while (!work.empty()) {
        value v = std::move(work.back());
        work.pop_back();
        take_children(v);
    }
}

namespace {

// A value of kind k, its one payload member set by fill.
template <class Fill>
value make(value::kind k, Fill fill) {
    value r;
    r.k = k;
    fill(r);
    return r;
}

}  // namespace

value value::null() { return {}; }
value value::boolean(bool v) {
    return make(kind::boolean, [&](value& r) { r.b = v; });
}
value value::integer(std::int64_t v) {
    return make(kind::integer, [&](value& r) { r.i = v; });
}
value value::big_integer(std::string d) {
    return make(kind::big_integer, [&](value& r) { r.s = std::move(d); });
}
value value::floating(double v) {
    return make(kind::floating, [&](value& r) { r.f = v; });
}
value value::string(std::string v) {
    return make(kind::string, [&](value& r) { r.s = std::move(v); });
}
value value::array(std::vector<value> v) {
    return make(kind::array, [&](value& r) { r.arr = std::move(v); });
}
value value::object(std::vector<std::pair<std::string, value>> v) {
    return make(kind::object, [&](value& r) { r.obj = std::move(v); });
}

namespace {

bool is_integer_literal(std::string_view raw) { return raw.find_first_of(".eE") == std::string_view::npos; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::size_t npos = std::string::npos;

// End of the number token that nlohmann's lexer reads from `at`, state by state as
// it reads it; npos where the lexer stops inside the token with an error.
std::size_t number_end(const std::string& text, std::size_t at) {
    const std::size_t n = text.size();
    std::size_t j = at;
    auto digit_at = [&](std::size_t k) { return k < n && is_digit(text[k]); };
    auto skip_digits = [&] {
        while (digit_at(j)) ++j;
    };
    if (text[j] == '-') ++j;
    if (j < n && text[j] == '0') {
        ++j;
    } else if (digit_at(j)) {
        skip_digits();
    } else {
        return npos;
    }
    if (j < n && text[j] == '.') {
        if (!digit_at(++j)) return npos;
        skip_digits();
    }
    if (j < n && (text[j] == 'e' || text[j] == 'E')) {
        ++j;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (!digit_at(j)) return npos;
        skip_digits();
    }
    return j;
}

// Whether nlohmann would reject the token as out of double range. Read in the C
// locale: nlohmann swaps the point for the current locale's before strtod.
bool beyond_double(const std::string& raw) {
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return std::isinf(::strtod_l(raw.c_str(), nullptr, c_locale));
}

// A number the library holds, of the token's length. Every token the lexer ends
// stops before a byte that is no digit, and a digit is all that continues an
// exponent: so the lexer ends the stand-in at the same byte, whatever follows.
std::string stand_in(std::string_view raw) {
    std::string s = raw[0] == '-' ? "-0e" : "0e";
    // A token beyond double range has at least five bytes ("2e308").
    s.append(raw.size() - s.size(), '0');
    return s;
}

// The lexer would take a NUL for the end of the input; this byte it rejects as
// it rejects a NUL, at the same place.
constexpr char nul_stand_in = '\x01';

// One number token, in the order the lexer meets them.
struct number_token {
    std::size_t at;
    std::size_t size;
    bool big;  // beyond double range: the lexer reads a stand-in
};

// The text the lexer reads: the file's bytes, with stand-ins of the same length
// where the file holds what the library cannot, so every position stays true.
struct prepared {
    std::string text;
    std::vector<number_token> numbers;
    bool changed = false;
};

// Finds the tokens by the lexer's own rules. Where the text breaks them, the lexer
// stops with an error, at the latest where the scan stops, and nothing after counts.
prepared prepare(const std::string& text) {
    prepared p{text, {}, false};
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
        } else if (c == '\0') {
            p.text[i] = nul_stand_in;
            p.changed = true;
            break;
        } else if (c == '-' || is_digit(c)) {
            const std::size_t end = number_end(text, i);
            if (end == npos) break;
            const std::string raw = text.substr(i, end - i);
            const bool big = beyond_double(raw);
            if (big) {
                p.text.replace(i, raw.size(), stand_in(raw));
                p.changed = true;
            }
            p.numbers.push_back({i, raw.size(), big});
            i = end;
        } else {
            ++i;
        }
    }
    return p;
}

// The lexer met a number other than the one the scan found: no value may land
// in another's place.
[[noreturn]] void out_of_step() {
    throw std::logic_error("JSON reader: the lexer's tokens are out of step with the reader's");
}

// nlohmann's rendering of the bytes read for an error message.
std::string shown(unsigned char c) {
    if (c > 0x1F) return std::string(1, static_cast<char>(c));
    char buf[16];
    std::snprintf(buf, sizeof buf, "<U+%.4X>", static_cast<unsigned>(c));
    return buf;
}

// Builds the value tree from nlohmann's SAX events; keeps repeated keys, which
// its DOM would merge.
class builder : public nlohmann::json_sax<nlohmann::json> {
public:
    value result;
    std::string error_text;

    builder(const std::string& original, const prepared& p) : original_(original), prepared_(p) {}

    bool null() override { return add(value::null()); }
    bool boolean(bool v) override { return add(value::boolean(v)); }
    bool number_integer(number_integer_t v) override {
        check_integer(v);
        if (v < int_min || v > int_max) return add(value::big_integer(std::to_string(v)));
        return add(value::integer(v));
    }
    bool number_unsigned(number_unsigned_t v) override {
        check_integer(v);
        if (v > static_cast<number_unsigned_t>(int_max)) return add(value::big_integer(std::to_string(v)));
        return add(value::integer(static_cast<std::int64_t>(v)));
    }
    bool number_float(number_float_t v, const string_t& raw) override {
        const number_token& t = next_number();
        if (raw != prepared_.text.substr(t.at, t.size)) out_of_step();
        if (t.big) return add_big(original_.substr(t.at, t.size));
        if (is_integer_literal(raw)) return add(value::big_integer(raw));
        return add(value::floating(v));
    }
    bool string(string_t& v) override { return add(value::string(v)); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        stack_.push_back(value::object({}));
        return true;
    }
    bool key(string_t& k) override {
        keys_.push_back(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        stack_.push_back(value::array({}));
        return true;
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string& last_read,
                     const nlohmann::json::exception& ex) override {
        error_text = ex.what();
        if (prepared_.changed) show_original(position, last_read);
        return false;
    }

    // After a whole text is read: every number the scan found was met.
    void check_all_met() const {
        if (numbers_ != prepared_.numbers.size()) out_of_step();
    }

private:
    const std::string& original_;
    const prepared& prepared_;
    std::size_t numbers_ = 0;
    std::vector<value> stack_;
    std::vector<std::string> keys_;

    const number_token& next_number() {
        if (numbers_ == prepared_.numbers.size()) out_of_step();
        return prepared_.numbers[numbers_++];
    }
    // An integer event is the literal itself: JSON allows no leading zero, so
    // its text is the value's, but for "-0".
    template <class I>
    void check_integer(I v) {
        const number_token& t = next_number();
        const std::string_view raw = std::string_view(prepared_.text).substr(t.at, t.size);
        const std::string text = std::to_string(v);
        if (t.big || !(raw == text || (raw == "-0" && text == "0"))) out_of_step();
    }
    bool add_big(const std::string& raw) {
        if (is_integer_literal(raw)) return add(value::big_integer(raw));
        const double inf = std::numeric_limits<double>::infinity();
        return add(value::floating(raw[0] == '-' ? -inf : inf));
    }

    // The bytes the message quotes may include a stand-in: quote the file's.
    void show_original(std::size_t position, const std::string& last_read) {
        // Only the lexer's own errors quote what it read.
        const std::string from = "; last read: '" + last_read + "'";
        const std::size_t at = error_text.find(from);
        if (at == npos) return;
        const std::string& text = prepared_.text;
        const std::size_t end = std::min(position, text.size());
        std::size_t start = end;
        std::size_t left = last_read.size();
        while (left > 0 && start > 0) {
            const std::string piece = shown(static_cast<unsigned char>(text[start - 1]));
            if (piece.size() > left || last_read.compare(left - piece.size(), piece.size(), piece) != 0)
                out_of_step();
            left -= piece.size();
            --start;
        }
        if (left != 0) out_of_step();
        std::string file_bytes;
        for (std::size_t n = start; n < end; ++n)
            file_bytes += shown(static_cast<unsigned char>(original_[n]));
        error_text.replace(at, from.size(), "; last read: '" + file_bytes + "'");
    }

    bool close() {
        value v = std::move(stack_.back());
        stack_.pop_back();
        return add(std::move(v));
    }
    bool add(value v) {
        if (stack_.empty()) {
            result = std::move(v);
        } else if (stack_.back().k == value::kind::array) {
            stack_.back().arr.push_back(std::move(v));
        } else {
            stack_.back().obj.emplace_back(std::move(keys_.back()), std::move(v));
            keys_.pop_back();
        }
        return true;
    }
};

}  // namespace

value parse(const std::string& text) {
    const prepared p = prepare(text);
    builder b(text, p);
    if (!nlohmann::json::sax_parse(p.text, &b))
        throw json_error(b.error_text.empty() ? "invalid JSON" : b.error_text);
    b.check_all_met();
    return std::move(b.result);
}

value read_file(const std::string& path) { return parse(file::read_all(path)); }

std::string quote(const std::string& text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 32 || c == 127) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

namespace {

std::string scalar_text(const value& v) {
    switch (v.k) {
    case value::kind::null: return "null";
    case value::kind::boolean: return v.b ? "true" : "false";
    case value::kind::integer: return std::to_string(v.i);
    case value::kind::big_integer: return v.s;
    case value::kind::floating: {
        std::ostringstream o;
        o.precision(17);
        o << v.f;
        return o.str();
    }
    case value::kind::string: return quote(v.s);
    case value::kind::array:
    case value::kind::object: break;
    }
    return "null";
}

}  // namespace

std::string to_string(const value& root) {
    std::string out;
    // The containers still open, each with the index of its next member.
    std::vector<std::pair<const value*, std::size_t>> open;
    auto put = [&](const value& v) {
        if (v.k == value::kind::array || v.k == value::kind::object) {
            out += v.k == value::kind::array ? '[' : '{';
            open.emplace_back(&v, 0);
        } else {
            out += scalar_text(v);
        }
    };
    put(root);
    while (!open.empty()) {
        const value& v = *open.back().first;
        const std::size_t n = open.back().second;
        const bool is_array = v.k == value::kind::array;
        if (n == (is_array ? v.arr.size() : v.obj.size())) {
            out += is_array ? ']' : '}';
            open.pop_back();
            continue;
        }
        ++open.back().second;
        if (n) out += ',';
        if (is_array) {
            put(v.arr[n]);
        } else {
            out += quote(v.obj[n].first) + ":";
            put(v.obj[n].second);
        }
    }
    return out;
}

}  // namespace telvo::json
