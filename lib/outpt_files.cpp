/*
 * Gives each output file its name: every writer joins a directory or stem to a fixed suffix and
 * hands the whole text to file::write_all.
 */
#include "file.hpp"
#include "outpt.hpp"

// Output files: each is created or truncated and written whole.

namespace telvo::outpt {

void write_file(const std::string& path, const std::string& data) { file::write_all(path, data); }

void write_smt(const std::string& data, const std::string& dir, slvr s) {
    write_file(dir + "/encoding_" + string_of_slvr(s) + ".smt2", data);
}

void write_map(const std::string& stem, const params::t& p) {
    write_file(stem + ".map", params::show_instr_to_int(p));
}

void write_model(const std::string& stem, z3util::model m) {
    write_file(stem + ".smt2", z3util::show_model(m));
}

void write_objectives(const std::string& stem, z3util::term objective) {
    write_file(stem + ".smt2", z3util::show_term(objective));
}

void write_all(const std::string& dir, slvr s, const std::string& script, z3util::term objective,
               const params::t& p) {
    // For dir "out" and OMS, the files written are out/encoding_OMS.smt2, out/instruction.map and
    // out/objectives.smt2, in that order; a write that throws stops the later ones.
    write_smt(script, dir, s);
    write_map(dir + "/instruction", p);
    write_objectives(dir + "/objectives", objective);
}

}  // namespace telvo::outpt
