#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace telvo::helper {

/// All orders of xs, xs itself first, in the fixed order of the encoder.
template <class T>
std::vector<std::vector<T>> permutations(const std::vector<T>& xs);

}  // namespace telvo::helper
