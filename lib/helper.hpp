#pragma once

#include <cstddef>
#include <vector>

namespace telvo::helper {

/// All orders of xs, xs itself first, in the fixed order of the encoder
/// (n! lists; equal elements are not merged).
template <class T>
std::vector<std::vector<T>> permutations(const std::vector<T>& xs);

// The order is that of the classic lazy permutation scheme: for each position p,
// with t = xs[p] and `seen` the elements before p in reverse order, every order q
// of `seen` gives the lists q[0, i) ++ [t] ++ q[i, end) ++ xs(p, end) for i from
// 0 to |q| - 1 (t never goes last: those orders come from other positions).
// Solvers see this order as the order of the input-match disjuncts, so it must
// not change.
template <class T>
std::vector<std::vector<T>> permutations(const std::vector<T>& xs) {
    std::vector<std::vector<T>> out{xs};
    std::vector<T> seen;
    for (std::size_t p = 0; p < xs.size(); ++p) {
        const T& t = xs[p];
        for (const std::vector<T>& q : permutations(seen)) {
            for (std::size_t i = 0; i < q.size(); ++i) {
                std::vector<T> o(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(i));
                o.push_back(t);
                o.insert(o.end(), q.begin() + static_cast<std::ptrdiff_t>(i), q.end());
                o.insert(o.end(), xs.begin() + static_cast<std::ptrdiff_t>(p + 1), xs.end());
                out.push_back(std::move(o));
            }
        }
        seen.insert(seen.begin(), t);
    }
    return out;
}

}  // namespace telvo::helper
