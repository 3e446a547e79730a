/*
 * Makes the named Z3 constants of the encoding: integer x_i_j and boolean u_i_j per slot i and
 * step j, integer t_j and a_j per step, and the block's own variables as integers under their own
 * names. The list builders give one step's k slots in order, and the primed forms are the same
 * names one step later, so step j's primes are step j+1's plain terms. The rest prints and quotes
 * user constants and reads them from JSON.
 */
#include "consts.hpp"

#include "failure.hpp"
#include "quoting.hpp"

namespace telvo::consts {

namespace {

// slot_name("x_", 2, 5) gives "x_2_5".
std::string slot_name(const char* prefix, std::int64_t i, std::int64_t j) {
    return prefix + std::to_string(i) + "_" + std::to_string(j);
}

template <class Make>
std::vector<z3util::term> slots(std::int64_t k, std::int64_t j, Make make) {
    // A negative count throws "List.init -1" and the like before reserve, whose size_t cast would
    // turn it into a huge size.
    if (k < 0) fail_list_init(k);
    std::vector<z3util::term> out;
    out.reserve(static_cast<std::size_t>(k));
    for (std::int64_t i = 0; i < k; ++i) out.push_back(make(i, j));
    return out;
}

}  // namespace

void pp_pc(std::ostream& os, pc v) { os << v; }
void pp_si(std::ostream& os, si v) { os << v; }
std::string show_pc(pc v) { return std::to_string(v); }
std::string show_si(si v) { return std::to_string(v); }

z3util::term mk_x(std::int64_t i, std::int64_t j) { return z3util::intconst(slot_name("x_", i, j)); }
z3util::term mk_u(std::int64_t i, std::int64_t j) { return z3util::boolconst(slot_name("u_", i, j)); }
z3util::term mk_t(std::int64_t j) { return z3util::intconst("t_" + std::to_string(j)); }
z3util::term mk_a(std::int64_t j) { return z3util::intconst("a_" + std::to_string(j)); }
z3util::term mk_user_const(const user_const& s) { return z3util::intconst(s); }
z3util::term mk_x_prime(std::int64_t i, std::int64_t j) { return mk_x(i, j + 1); }
z3util::term mk_u_prime(std::int64_t i, std::int64_t j) { return mk_u(i, j + 1); }

std::vector<z3util::term> xs(std::int64_t k, std::int64_t j) { return slots(k, j, mk_x); }
// Passing j+1 here gives exactly the names mk_x_prime(i, j) would.
std::vector<z3util::term> x_primes(std::int64_t k, std::int64_t j) { return slots(k, j + 1, mk_x); }
std::vector<z3util::term> us(std::int64_t k, std::int64_t j) { return slots(k, j, mk_u); }
std::vector<z3util::term> u_primes(std::int64_t k, std::int64_t j) { return slots(k, j + 1, mk_u); }

void pp_user_const(std::ostream& os, const user_const& s) { os << quote_escaped(s); }
std::string show_user_const(const user_const& s) { return quote_escaped(s); }

json::value user_const_to_json(const user_const& s) { return json::value::string(s); }

// Any JSON string is taken as it stands; every other kind is refused with the error text
// "Consts.user_const".
json::result<user_const> user_const_of_json(const json::value& v) {
    if (v.k == json::value::kind::string) return json::result<user_const>::ok(v.s);
    return json::result<user_const>::error("Consts.user_const");
}

// The one shared text of a negative length, used by the list builders and by the encoder's step
// checks.
void fail_list_init(std::int64_t count) { throw invalid_argument("List.init " + std::to_string(count)); }

}  // namespace telvo::consts
