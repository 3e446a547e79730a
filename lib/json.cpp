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
#include <cstring>
#include <limits>
#include <sstream>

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

bool is_integer_literal(const std::string& raw) { return raw.find_first_of(".eE") == std::string::npos; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// End of the JSON number token starting at `at` (longest match), or `at` if none.
std::size_t number_end(const std::string& text, std::size_t at) {
    const std::size_t n = text.size();
    std::size_t j = at;
    if (text[j] == '-') ++j;
    if (j < n && text[j] == '0') {
        ++j;
    } else if (j < n && is_digit(text[j])) {
        while (j < n && is_digit(text[j])) ++j;
    } else {
        return at;
    }
    if (j + 1 < n && text[j] == '.' && is_digit(text[j + 1])) {
        j += 2;
        while (j < n && is_digit(text[j])) ++j;
    }
    if (j < n && (text[j] == 'e' || text[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
        if (k < n && is_digit(text[k])) {
            j = k;
            while (j < n && is_digit(text[j])) ++j;
        }
    }
    return j;
}

// Whether nlohmann would reject the token as out of double range. Read in the C
// locale: nlohmann swaps the point for the current locale's before strtod.
bool beyond_double(const std::string& raw) {
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return std::isinf(::strtod_l(raw.c_str(), nullptr, c_locale));
}

// A number token nlohmann would reject for its magnitude, hidden from it behind
// a placeholder of the same length so that every position stays true.
struct big_number {
    std::size_t ordinal;  // among all number tokens, in document order
    std::size_t at;
    std::string raw;
};

// What the lexer must not see of the file, and the text it gets instead.
struct prepared {
    std::string text;  // with placeholders; set only if there are big numbers
    std::vector<big_number> big;
    std::size_t nul_at = std::string::npos;  // first NUL outside string literals
};

// Finds the tokens by the lexer's own rules; where the text breaks them, the
// lexer stops with an error before the two readings part.
prepared prepare(const std::string& text) {
    prepared p;
    const std::size_t n = text.size();
    std::size_t ordinal = 0;
    for (std::size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
        } else if (c == '\0') {
            // Read as an error at the latest here, so nothing after it counts.
            p.nul_at = i;
            break;
        } else if (c == '-' || is_digit(c)) {
            const std::size_t end = number_end(text, i);
            if (end == i) {
                ++i;
                continue;
            }
            std::string raw = text.substr(i, end - i);
            if (beyond_double(raw)) p.big.push_back({ordinal, i, std::move(raw)});
            ++ordinal;
            i = end;
        } else {
            ++i;
        }
    }
    if (!p.big.empty()) {
        p.text = text;
        for (const auto& b : p.big) {
            // At least "1e309" long, so both forms fit.
            const bool minus = b.raw[0] == '-';
            std::string stand_in = minus ? "-0." : "0.";
            stand_in.append(b.raw.size() - stand_in.size(), '0');
            p.text.replace(b.at, b.raw.size(), stand_in);
        }
    }
    return p;
}

// Gives the text byte by byte, but the NUL at `nul_at` as a character code that
// is no byte: the lexer takes a NUL byte for the end of the input, and any
// other code for a character out of place, shown as <U+0000> all the same.
class text_input {
public:
    using char_type = char;

    text_input(const std::string& text, std::size_t nul_at) : text_(text), nul_at_(nul_at) {}

    std::char_traits<char>::int_type get_character() {
        if (at_ >= text_.size()) return std::char_traits<char>::eof();
        const std::size_t n = at_++;
        if (n == nul_at_) return 0x100;
        return std::char_traits<char>::to_int_type(text_[n]);
    }

private:
    const std::string& text_;
    std::size_t nul_at_;
    std::size_t at_ = 0;
};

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
        if (const big_number* b = next_number()) return add_big(*b);
        if (v < int_min || v > int_max) return add(value::big_integer(std::to_string(v)));
        return add(value::integer(v));
    }
    bool number_unsigned(number_unsigned_t v) override {
        if (const big_number* b = next_number()) return add_big(*b);
        if (v > static_cast<number_unsigned_t>(int_max)) return add(value::big_integer(std::to_string(v)));
        return add(value::integer(static_cast<std::int64_t>(v)));
    }
    bool number_float(number_float_t v, const string_t& raw) override {
        if (const big_number* b = next_number()) return add_big(*b);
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
                     const nlohmann::detail::exception& ex) override {
        error_text = ex.what();
        if (!prepared_.big.empty()) show_original(position, last_read);
        return false;
    }

private:
    const std::string& original_;
    const prepared& prepared_;
    std::size_t numbers_ = 0;
    std::size_t next_big_ = 0;
    std::vector<value> stack_;
    std::vector<std::string> keys_;

    const big_number* next_number() {
        const std::size_t ordinal = numbers_++;
        if (next_big_ < prepared_.big.size() && prepared_.big[next_big_].ordinal == ordinal)
            return &prepared_.big[next_big_++];
        return nullptr;
    }
    bool add_big(const big_number& b) {
        if (is_integer_literal(b.raw)) return add(value::big_integer(b.raw));
        const double inf = std::numeric_limits<double>::infinity();
        return add(value::floating(b.raw[0] == '-' ? -inf : inf));
    }

    // The bytes the message quotes may include a placeholder: quote the file's.
    void show_original(std::size_t position, const std::string& last_read) {
        const std::string& text = prepared_.text;
        const std::size_t end = std::min(position, text.size());
        std::size_t start = end;
        std::size_t left = last_read.size();
        while (left > 0 && start > 0) {
            const std::string piece = shown(static_cast<unsigned char>(text[start - 1]));
            if (piece.size() > left || last_read.compare(left - piece.size(), piece.size(), piece) != 0)
                return;
            left -= piece.size();
            --start;
        }
        if (left != 0) return;
        std::string file_bytes;
        for (std::size_t n = start; n < end; ++n)
            file_bytes += shown(static_cast<unsigned char>(original_[n]));
        const std::string from = "; last read: '" + last_read + "'";
        const std::size_t at = error_text.find(from);
        if (at == std::string::npos) return;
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
    const std::string& input = p.big.empty() ? text : p.text;
    // The library's parser itself: its front door reads a NUL byte as the end.
    nlohmann::detail::parser<nlohmann::json, text_input> reader(text_input(input, p.nul_at));
    const bool ok = reader.sax_parse(&b, true);
    if (!ok) throw json_error(b.error_text.empty() ? "invalid JSON" : b.error_text);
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
