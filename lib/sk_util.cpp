/*
 * Builds per-step terms over mk_u and mk_x for a stack of k slots, each a conj of per-slot parts.
 * sk_init and enc_sk_utlz_init fix one step. From j to j + 1, enc_sk_utlz sets slots 0..alpha-1 to
 * top, moves slot i from delta up to i - delta + alpha, and sets the leftover far slots to btm.
 * enc_prsv carries values along the same shift.
 */
#include "sk_util.hpp"

#include "consts.hpp"

namespace telvo::sk_util {

namespace {

using consts::mk_u;
using consts::mk_x;
using z3util::band;
using z3util::conj;
using z3util::eq;

// [lo, hi), empty when lo >= hi; never clipped to the stack.
std::vector<std::int64_t> range(std::int64_t lo, std::int64_t hi) {
    std::vector<std::int64_t> r;
    for (std::int64_t i = lo; i < hi; ++i) r.push_back(i);
    return r;
}

}  // namespace

term sk_init(std::int64_t k, std::int64_t j, const std::vector<term>& ws) {
    std::vector<term> parts;
    const auto len = static_cast<std::int64_t>(ws.size());
    for (std::int64_t i = 0; i < len; ++i)
        parts.push_back(band(eq(mk_x(i, j), ws[static_cast<std::size_t>(i)]), eq(mk_u(i, j), z3util::top())));
    // With k 3 and two words, slots 0 and 1 get values and slot 2 gets btm. With k or more words
    // this range is empty.
    for (std::int64_t i : range(len, k)) parts.push_back(eq(mk_u(i, j), z3util::btm()));
    return conj(parts);
}

std::vector<std::int64_t> idx_to_add(std::int64_t alpha) { return range(0, alpha); }

std::vector<std::int64_t> idx_to_del(std::int64_t k, std::int64_t alpha, std::int64_t delta) {
    return range(k - delta + alpha, k);
}

std::vector<std::int64_t> idxs_to_shift(std::int64_t k, std::int64_t alpha, std::int64_t delta) {
    // For k 4, alpha 1, delta 2, the shifted slots are 2 and 3, landing on 1 and 2, and idx_to_del
    // gives 3. For alpha 2, delta 1, they are 1 and 2, landing on 2 and 3, and nothing is deleted.
    return range(delta, alpha > delta ? k - alpha + delta : k);
}

term enc_sk_utlz_add(std::int64_t j, std::int64_t alpha) {
    std::vector<term> parts;
    for (std::int64_t i : idx_to_add(alpha)) parts.push_back(eq(mk_u(i, j + 1), z3util::top()));
    return conj(parts);
}

term enc_sk_utlz_prsv(std::int64_t k, std::int64_t j, std::int64_t alpha, std::int64_t delta) {
    std::vector<term> parts;
    for (std::int64_t i : idxs_to_shift(k, alpha, delta))
        parts.push_back(eq(mk_u(i - delta + alpha, j + 1), mk_u(i, j)));
    return conj(parts);
}

term enc_sk_utlz_del(std::int64_t k, std::int64_t j, std::int64_t alpha, std::int64_t delta) {
    std::vector<term> parts;
    for (std::int64_t i : idx_to_del(k, alpha, delta)) parts.push_back(eq(mk_u(i, j + 1), z3util::btm()));
    return conj(parts);
}

term enc_sk_utlz(std::int64_t k, std::int64_t j, std::int64_t alpha, std::int64_t delta) {
    term add = enc_sk_utlz_add(j, alpha);
    term prsv = enc_sk_utlz_prsv(k, j, alpha, delta);
    term del = enc_sk_utlz_del(k, j, alpha, delta);
    return band(add, band(prsv, del));
}

term enc_prsv(std::int64_t k, std::int64_t j, std::int64_t alpha, std::int64_t delta) {
    std::vector<term> parts;
    for (std::int64_t i : idxs_to_shift(k, alpha, delta))
        parts.push_back(z3util::imp(mk_u(i, j), eq(mk_x(i - delta + alpha, j + 1), mk_x(i, j))));
    return conj(parts);
}

term enc_sk_utlz_init(std::int64_t k, std::int64_t m) {
    std::vector<term> parts;
    for (std::int64_t i : range(0, k)) parts.push_back(eq(mk_u(i, 0), i < m ? z3util::top() : z3util::btm()));
    return conj(parts);
}

}  // namespace telvo::sk_util
