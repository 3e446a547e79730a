#include "json.hpp"

#include "failure.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace telvo::json {

value::value() = default;
value::value(const value&) = default;
value::value(value&&) noexcept = default;
value& value::operator=(const value&) = default;
value& value::operator=(value&&) noexcept = default;
value::~value() = default;

value value::null() { return {}; }
value value::boolean(bool v) { value r; r.k = kind::boolean; r.b = v; return r; }
value value::integer(std::int64_t v) { value r; r.k = kind::integer; r.i = v; return r; }
value value::big_integer(std::string digits) { value r; r.k = kind::big_integer; r.s = std::move(digits); return r; }
value value::floating(double v) { value r; r.k = kind::floating; r.f = v; return r; }
value value::string(std::string v) { value r; r.k = kind::string; r.s = std::move(v); return r; }
value value::array(std::vector<value> v) { value r; r.k = kind::array; r.arr = std::move(v); return r; }
value value::object(std::vector<std::pair<std::string, value>> v) { value r; r.k = kind::object; r.obj = std::move(v); return r; }

namespace {

bool is_integer_literal(const std::string& raw) {
    return raw.find_first_of(".eE") == std::string::npos;
}

// Builds the value tree from nlohmann's SAX events; keeps repeated keys, which
// its DOM would merge.
class builder : public nlohmann::json_sax<nlohmann::json> {
public:
    value result;
    std::string error_text;

    bool null() override { return add(value::null()); }
    bool boolean(bool v) override { return add(value::boolean(v)); }
    bool number_integer(number_integer_t v) override {
        if (v < int_min || v > int_max) return add(value::big_integer(std::to_string(v)));
        return add(value::integer(v));
    }
    bool number_unsigned(number_unsigned_t v) override {
        if (v > static_cast<number_unsigned_t>(int_max)) return add(value::big_integer(std::to_string(v)));
        return add(value::integer(static_cast<std::int64_t>(v)));
    }
    bool number_float(number_float_t v, const string_t& raw) override {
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
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error_text = ex.what();
        return false;
    }

private:
    std::vector<value> stack_;
    std::vector<std::string> keys_;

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
    builder b;
    bool ok = nlohmann::json::sax_parse(text, &b);
    if (!ok) throw json_error(b.error_text.empty() ? "invalid JSON" : b.error_text);
    return std::move(b.result);
}

value read_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw sys_error(path + ": " + std::strerror(errno));
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int err = errno;
            ::close(fd);
            throw sys_error(path + ": " + std::strerror(err));
        }
        if (got == 0) break;
        text.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return parse(text);
}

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

std::string to_string(const value& v) {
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
    case value::kind::array: {
        std::string out = "[";
        for (std::size_t n = 0; n < v.arr.size(); ++n) out += (n ? "," : "") + to_string(v.arr[n]);
        return out + "]";
    }
    case value::kind::object: {
        std::string out = "{";
        for (std::size_t n = 0; n < v.obj.size(); ++n)
            out += (n ? "," : "") + quote(v.obj[n].first) + ":" + to_string(v.obj[n].second);
        return out + "}";
    }
    }
    return "null";
}

}  // namespace telvo::json
