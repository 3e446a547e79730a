#pragma once

#include "json.hpp"
#include "z3util.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace telvo::consts {

using pc = std::int64_t;
using si = std::int64_t;
/// The name of one of the block's variables.
using user_const = std::string;

void pp_pc(std::ostream& os, pc v);
void pp_si(std::ostream& os, si v);
std::string show_pc(pc v);
std::string show_si(si v);

z3util::term mk_x(std::int64_t i, std::int64_t j);        ///< x_i_j, Int
z3util::term mk_u(std::int64_t i, std::int64_t j);        ///< u_i_j, Bool
z3util::term mk_t(std::int64_t j);                        ///< t_j, Int
z3util::term mk_a(std::int64_t j);                        ///< a_j, Int
z3util::term mk_user_const(const user_const& s);          ///< s unchanged, Int
z3util::term mk_x_prime(std::int64_t i, std::int64_t j);  ///< mk_x'
z3util::term mk_u_prime(std::int64_t i, std::int64_t j);  ///< mk_u'
/// Throw invalid_argument "List.init <k>" for a negative count.
std::vector<z3util::term> xs(std::int64_t k, std::int64_t j);
std::vector<z3util::term> x_primes(std::int64_t k, std::int64_t j);  ///< x's
std::vector<z3util::term> us(std::int64_t k, std::int64_t j);
std::vector<z3util::term> u_primes(std::int64_t k, std::int64_t j);  ///< u's

void pp_user_const(std::ostream& os, const user_const& s);
std::string show_user_const(const user_const& s);
json::value user_const_to_json(const user_const& s);
json::result<user_const> user_const_of_json(const json::value& v);

/// The invalid_argument failure of a negative list length.
[[noreturn]] void fail_list_init(std::int64_t count);

}  // namespace telvo::consts
