/*
 * Builds result records and renders them as text. mk_default_rslt starts a record from the block
 * id and the source cost in params. The set_* functions return changed copies, and their
 * one-argument forms capture the target program in an rslt_update to be applied later. show_csv
 * writes the nine columns in the header's order, while pp_rslt and show_rslt give a labelled
 * debugging form.
 */
#include "outpt.hpp"
#include "quoting.hpp"

#include <cmath>
#include <cstdio>
#include <sstream>

// The result record of a run and its CSV row.

namespace telvo::outpt {

rslt mk_default_rslt(const std::string& block_id, const params::t& p) {
    // The flags start false and every optional field starts absent, until an answer's update fills
    // them.
    rslt r;
    r.block_id = block_id;
    r.source_gas_cost = p.curr_cst;
    return r;
}

rslt set_target_gas_cost(const print_trgt::trgt_prgrm& tp, const rslt& r) {
    rslt out = r;
    // The cost, disasm and opcode always come together from one target program, and the input
    // record stays untouched.
    out.target_gas_cost = tp.cost;
    out.target_disasm = tp.disasm;
    out.target_opcode = tp.opcode;
    return out;
}

rslt_update set_target_gas_cost(const print_trgt::trgt_prgrm& tp) {
    // The target program is captured by copy, so the update stays valid after the argument is
    // gone.
    return [tp](const rslt& r) { return set_target_gas_cost(tp, r); };
}

rslt set_optimal(const print_trgt::trgt_prgrm& tp, const rslt& r) {
    // no_model_found keeps whatever value the input record had.
    rslt out = set_target_gas_cost(tp, r);
    out.shown_optimal = true;
    return out;
}

rslt_update set_optimal(const print_trgt::trgt_prgrm& tp) {
    return [tp](const rslt& r) { return set_optimal(tp, r); };
}

rslt set_no_model_found(const rslt& r) {
    rslt out = r;
    out.no_model_found = true;
    return out;
}

const std::string csv_header =
    "block_id,target_gas_cost,shown_optimal,no_model_found,source_gas_cost,saved_gas,"
    "solver_time_in_sec,target_disasm,target_opcode\n";

// 2.5 gives "2.5", 3.0 gives "3." and 1e20 gives "1e+20", which already counts as a float through
// its 'e'; NaN and the infinities are written as words.
std::string show_float(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "infinity" : "neg_infinity";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.12g", x);
    std::string text = buf;
    if (text.find_first_of(".eE") == std::string::npos) text += '.';
    return text;
}

namespace {

std::string show_bool(bool b) { return b ? "true" : "false"; }

std::string show_opt_int(const std::optional<std::int64_t>& v, const char* absent) {
    // Each column picks its own text for an absent value: empty for target_gas_cost and "0" for
    // saved_gas.
    return v ? std::to_string(*v) : absent;
}

// Present texts are passed through quote_escaped, and an absent one leaves the column empty.
std::string show_opt_string(const std::optional<std::string>& v) { return v ? quote_escaped(*v) : ""; }

}  // namespace

std::string show_csv(const rslt& r, bool omit_header, double time) {
    // block_id goes out as stored: it is the user's own path, never quoted.
    const std::string columns[] = {
        r.block_id,
        show_opt_int(r.target_gas_cost, ""),
        show_bool(r.shown_optimal),
        show_bool(r.no_model_found),
        std::to_string(r.source_gas_cost),
        show_opt_int(r.saved_gas, "0"),
        show_float(time),
        show_opt_string(r.target_disasm),
        show_opt_string(r.target_opcode),
    };
    std::string row;
    for (const std::string& c : columns) {
        // Comparing addresses puts a comma before every column except the first.
        if (&c != &columns[0]) row += ',';
        row += c;
    }
    // csv_header ends in a line feed, so the header and the row come out as two lines.
    return omit_header ? row : csv_header + row;
}

namespace {

template <typename T, typename Show>
std::string show_option(const std::optional<T>& v, Show show) {
    // For example, a present 5 prints as "(Some 5)" and an absent value as "None".
    return v ? "(Some " + show(*v) + ")" : "None";
}

}  // namespace

void pp_rslt(std::ostream& out, const rslt& r) {
    auto show_int = [](std::int64_t i) { return std::to_string(i); };
    auto show_str = [](const std::string& s) { return quote_escaped(s); };
    out << "{ Outpt.block_id = " << quote_escaped(r.block_id)
        << "; target_gas_cost = " << show_option(r.target_gas_cost, show_int)
        << "; shown_optimal = " << show_bool(r.shown_optimal)
        << "; no_model_found = " << show_bool(r.no_model_found) << "; source_gas_cost = " << r.source_gas_cost
        << "; saved_gas = " << show_option(r.saved_gas, show_int)
        << "; target_disasm = " << show_option(r.target_disasm, show_str)
        << "; target_opcode = " << show_option(r.target_opcode, show_str) << " }";
}

std::string show_rslt(const rslt& r) {
    std::ostringstream out;
    pp_rslt(out, r);
    return out.str();
}

}  // namespace telvo::outpt
