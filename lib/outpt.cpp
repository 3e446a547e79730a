#include "outpt.hpp"

#include "failure.hpp"

namespace telvo::outpt {

slvr slvr_of_string(const std::string& text) {
    if (text == "Z3") return slvr::Z3;
    if (text == "BCLT") return slvr::BCLT;
    if (text == "OMS") return slvr::OMS;
    throw failure("Unknown solver.");
}

std::string string_of_slvr(slvr s) {
    switch (s) {
    case slvr::Z3: return "Z3";
    case slvr::BCLT: return "BCLT";
    case slvr::OMS: return "OMS";
    }
    return "Z3";
}

}  // namespace telvo::outpt
