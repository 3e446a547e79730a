#pragma once

#include <string>

namespace telvo::outpt {

/// The external solver a run hands its block to.
enum class slvr { Z3, BCLT, OMS };

/// The solver named exactly by the text; throws failure "Unknown solver." otherwise.
slvr slvr_of_string(const std::string& text);
std::string string_of_slvr(slvr s);

}  // namespace telvo::outpt
