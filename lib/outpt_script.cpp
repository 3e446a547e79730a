#include "failure.hpp"
#include "outpt.hpp"

// The solver names and the SMT-LIB script that each solver is given.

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

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
        out.append(text, at, hit - at);
        out.append(to);
    }
    out.append(text, at);
    return out;
}

std::string show_smt_Z3(const std::string& text) { return text + "(get-objectives)\n" + "(get-model)\n"; }

std::string show_smt_BCLT(const std::string& text) {
    // Barcelogic's form of a weighted soft assertion is one annotated term: "(! " opens
    // it and a second ")" after ":id gas" closes it. Only that closing gains the ")", so
    // a variable whose name ends in "gas" keeps its parentheses balanced. A soft formula
    // that is a lone constant is not opened, yet its closing still gains the ")".
    const std::string opened = replace_all(text, "assert-soft (", "assert-soft (! (");
    return replace_all(opened, ":id gas)", ":id gas))") + "(get-model)\n";
}

std::string show_smt_OMS(const std::string& text) {
    return "(set-option :produce-models true)\n" +
           replace_all(text, "(check-sat)", "(minimize gas)\n(check-sat)") + "(get-objectives)\n" +
           "(load-objective-model -1)\n" + "(get-model)\n";
}

namespace {

std::string timeout_line(std::int64_t value, bool millis) {
    // Appending the zeros keeps 1000 * timeout exact for every timeout.
    std::string digits = std::to_string(value);
    if (millis && value != 0) digits += "000";
    return "(set-option :timeout " + digits + ".0)\n";
}

}  // namespace

std::string show_smt_text(slvr s, const std::string& problem, std::int64_t timeout) {
    const std::string l = "(set-logic QF_LIA)\n" + problem;
    switch (s) {
    case slvr::Z3: return timeout_line(timeout, true) + show_smt_Z3(l);
    case slvr::BCLT: return show_smt_BCLT(l);
    case slvr::OMS: return timeout_line(timeout, false) + show_smt_OMS(l);
    }
    return {};
}

std::string show_smt(slvr s, z3util::term hard, const z3util::soft_constraints& soft, std::int64_t timeout) {
    return show_smt_text(s, z3util::show_smt(hard, soft), timeout);
}

}  // namespace telvo::outpt
