// The block file's JSON reader against nlohmann's own parser. A text whose numbers
// the library holds must read the same (acceptance, every value in its place, the
// error message); a text with numbers beyond double range must read like its twin,
// the same text with each such number made small in the same shape, but for the
// values at those places. Any difference aborts.
#include "common.hpp"
#include "failure.hpp"
#include "ints.hpp"
#include "json.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using telvo::json::value;

bool is_integer_literal(const std::string& raw) { return raw.find_first_of(".eE") == std::string::npos; }

std::string float_event(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "f:%a", v);
    return buf;
}

std::string big_event(const std::string& digits) { return "b:" + digits; }

template <class I>
std::string integer_event(I v) {
    const bool small =
        v <= static_cast<I>(telvo::int_max) && (v >= 0 || static_cast<std::int64_t>(v) >= telvo::int_min);
    return (small ? "i:" : "b:") + std::to_string(v);
}

// The reader's tree as the events of its document order, without recursion: the
// inputs nest half a million levels deep.
std::vector<std::string> events_of(const value& root) {
    std::vector<std::string> out;
    std::vector<std::pair<const value*, std::size_t>> open;
    auto put = [&](const value& v) {
        switch (v.k) {
        case value::kind::null: out.push_back("null"); break;
        case value::kind::boolean: out.push_back(v.b ? "true" : "false"); break;
        case value::kind::integer: out.push_back(integer_event(v.i)); break;
        case value::kind::big_integer: out.push_back(big_event(v.s)); break;
        case value::kind::floating: out.push_back(float_event(v.f)); break;
        case value::kind::string: out.push_back("s:" + v.s); break;
        case value::kind::array:
        case value::kind::object:
            out.push_back(v.k == value::kind::array ? "[" : "{");
            open.emplace_back(&v, 0);
            break;
        }
    };
    put(root);
    while (!open.empty()) {
        auto& [v, n] = open.back();
        const bool is_array = v->k == value::kind::array;
        if (n == (is_array ? v->arr.size() : v->obj.size())) {
            out.push_back(is_array ? "]" : "}");
            open.pop_back();
            continue;
        }
        const std::size_t at = n++;
        if (is_array) {
            put(v->arr[at]);
        } else {
            out.push_back("k:" + v->obj[at].first);
            put(v->obj[at].second);
        }
    }
    return out;
}

// nlohmann's events, with where it stopped.
class recorder : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<std::string> events;
    std::string message;
    bool overflow = false;
    std::size_t position = 0;
    std::string token;

    bool null() override { return put("null"); }
    bool boolean(bool v) override { return put(v ? "true" : "false"); }
    bool number_integer(number_integer_t v) override { return put(integer_event(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(integer_event(v)); }
    bool number_float(number_float_t v, const string_t& raw) override {
        return put(is_integer_literal(raw) ? big_event(raw) : float_event(v));
    }
    bool string(string_t& v) override { return put("s:" + v); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return put("{"); }
    bool key(string_t& k) override { return put("k:" + k); }
    bool end_object() override { return put("}"); }
    bool start_array(std::size_t) override { return put("["); }
    bool end_array() override { return put("]"); }
    bool parse_error(std::size_t pos, const std::string& last, const nlohmann::json::exception& ex) override {
        message = ex.what();
        overflow = ex.id == 406;
        position = pos;
        token = last;
        return false;
    }

private:
    bool put(std::string e) {
        events.push_back(std::move(e));
        return true;
    }
};

// The number made small in the same shape: sign, integer part, fraction and
// exponent as they were, so the lexer passes the same states and ends it alike.
std::string small_twin(const std::string& raw) {
    std::string out;
    std::size_t i = 0;
    if (raw[i] == '-') out += raw[i++];
    out += raw[i] == '0' ? '0' : '1';
    while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9') ++i;
    for (; i < raw.size(); ++i) out += raw[i] >= '0' && raw[i] <= '9' ? '0' : raw[i];
    return out;
}

// A message without what depends on the lengths of the numbers: the position
// and the bytes last read.
std::string without_place(std::string m) {
    const std::string at = " at line ";
    const std::size_t a = m.find(at);
    if (a != std::string::npos) m.erase(a, m.find(':', a) - a);
    const std::string lr = "; last read: '";
    const std::size_t l = m.find(lr);
    if (l != std::string::npos) {
        const std::size_t e = m.rfind("'; expected ");
        m.erase(l, (e == std::string::npos || e < l + lr.size() ? m.size() - 1 : e) - l);
    }
    return m;
}

[[noreturn]] void differ(const char* what, const std::string& ours, const std::string& theirs) {
    std::fprintf(stderr, "%s\n  reader:   %.300s\n  nlohmann: %.300s\n", what, ours.c_str(), theirs.c_str());
    std::abort();
}

constexpr int max_big = 32;  // beyond this many, the twin costs too much to find

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = telvo::fuzz::text_of(data, size);
    std::optional<std::vector<std::string>> ours;
    std::string our_error;
    try {
        ours = events_of(telvo::json::parse(text));
    } catch (const telvo::json_error& e) {
        our_error = e.what();
    }
    // nlohmann would take a NUL for the end; no JSON text holds one.
    if (text.find('\0') != std::string::npos) {
        if (ours) differ("a text with a NUL was read", "accepted", "-");
        return 0;
    }

    // The big numbers' places among the events and their texts, found by
    // nlohmann itself, one at a time.
    std::vector<std::pair<std::size_t, std::string>> big;
    std::string twin = text;
    recorder r;
    for (;;) {
        r = recorder();
        if (nlohmann::json::sax_parse(twin, &r) || !r.overflow) break;
        if (big.size() == max_big) return 0;
        const std::size_t start = r.position - r.token.size();
        if (r.position < r.token.size() || twin.compare(start, r.token.size(), r.token) != 0)
            differ("nlohmann's overflow is not where it says", "-", r.message);
        big.emplace_back(r.events.size(), r.token);
        twin.replace(start, r.token.size(), small_twin(r.token));
    }
    const bool their_ok = r.message.empty();

    if (ours.has_value() != their_ok) differ("acceptance", ours ? "accepted" : our_error, r.message);
    if (!their_ok) {
        if (big.empty() ? our_error != r.message : without_place(our_error) != without_place(r.message))
            differ("error", our_error, r.message);
        return 0;
    }
    if (ours->size() != r.events.size()) differ("number of values", "", "");
    std::size_t next_big = 0;
    for (std::size_t n = 0; n < ours->size(); ++n) {
        std::string want = r.events[n];
        if (next_big < big.size() && big[next_big].first == n) {
            const std::string& raw = big[next_big++].second;
            const double inf = std::numeric_limits<double>::infinity();
            want = is_integer_literal(raw) ? big_event(raw) : float_event(raw[0] == '-' ? -inf : inf);
        }
        if ((*ours)[n] != want) differ("value", (*ours)[n], want);
    }
    return 0;
}
