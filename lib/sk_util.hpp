/*
 * Declares seven functions that return terms of the z3util context, built from 64-bit integer
 * parameters, and three that return vectors of 64-bit integers instead of terms. Only sk_init also
 * takes a vector of terms, as its last argument.
 */
#pragma once

#include "z3util.hpp"

#include <cstdint>
#include <vector>

namespace telvo::sk_util {

using z3util::term;

term sk_init(std::int64_t k, std::int64_t j, const std::vector<term>& ws);
std::vector<std::int64_t> idx_to_add(std::int64_t alpha);
std::vector<std::int64_t> idx_to_del(std::int64_t k, std::int64_t alpha, std::int64_t delta);
std::vector<std::int64_t> idxs_to_shift(std::int64_t k, std::int64_t alpha, std::int64_t delta);
term enc_sk_utlz_add(std::int64_t j, std::int64_t alpha);
term enc_sk_utlz_prsv(std::int64_t k, std::int64_t j, std::int64_t alpha, std::int64_t delta);
term enc_sk_utlz_del(std::int64_t k, std::int64_t j, std::int64_t alpha, std::int64_t delta);
term enc_sk_utlz(std::int64_t k, std::int64_t j, std::int64_t alpha, std::int64_t delta);
term enc_prsv(std::int64_t k, std::int64_t j, std::int64_t alpha, std::int64_t delta);
term enc_sk_utlz_init(std::int64_t k, std::int64_t m);

}  // namespace telvo::sk_util
