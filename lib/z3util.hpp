#pragma once

#include "failure.hpp"

#include <gmpxx.h>
#include <z3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace telvo::z3util {

/// A term of the run's one context. Every term handed out holds a reference that
/// is never released: terms live until the process ends.
using term = Z3_ast;
/// A model; like terms, held until the process ends.
using model = Z3_model;
/// Soft constraints: per step, (formula, weight) pairs.
using soft_constraints = std::vector<std::vector<std::pair<term, std::int64_t>>>;

/// Raised by solve_model_timeout when the check answers unknown.
inline verbatim_error Z3_Timeout() { return verbatim_error("Telvo_backend.Z3util.Z3_Timeout"); }

/// Makes the context, the optimisation context, the sorts, one, true and false.
/// Called once at start-up; throws z3_error.
void init();

Z3_context ctx();
Z3_optimize opt();
Z3_sort int_sort();
Z3_sort bool_sort();
term one();
term top();
term btm();

/// Throws z3_error with the library's message when the last call failed.
void check();
/// The SMT-LIB 2 text of a term or a model.
std::string show_term(term t);
std::string show_model(model m);
/// Term identity (the same term of the context), not an SMT equation.
bool same(term a, term b);
/// The decimal text of a numeral (Z3_get_numeral_string).
std::string numeral_string(term t);

// Term builders used by the encoder.
term num(std::int64_t i);
term bignum(const mpz_class& z);
term intconst(const std::string& name);
term boolconst(const std::string& name);
term conj(const std::vector<term>& ts);
term disj(const std::vector<term>& ts);
term band(term a, term b);  ///< <&>: always the and of exactly a and b
term eq(term a, term b);    ///< <==>
term imp(term a, term b);   ///< <->>: a true antecedent gives b, a false one true
term neg(term a);           ///< ~!: Bool or bit-vector only
using bin_op = Z3_ast (*)(Z3_context, Z3_ast, Z3_ast);
term mk_bin_op(bin_op bv_op, bin_op int_op, term a, term b);
term lt(term a, term b);
term le(term a, term b);
term gt(term a, term b);
term ge(term a, term b);

// Optimisation and evaluation.
unsigned add_soft_gas(term f, const std::string& weight);
void add_soft_gas_all(const soft_constraints& s);
std::string show_smt(term e, const soft_constraints& s);
term get_objectives(term e, const soft_constraints& s);
model solve_max_model_exn(term e, const soft_constraints& s);
term eval_const(model m, term t);
std::int64_t solve_objectives(model m, term t);

// Operations with no caller in the system.
Z3_sort bv_sort(unsigned width);
term bvnum(std::int64_t v, unsigned width);
term bvconst(const std::string& name, unsigned width);
Z3_func_decl func_decl(const std::string& name, const std::vector<Z3_sort>& domain, Z3_sort range);
term ite(term c, term t, term e);
term apply(Z3_func_decl f, const std::vector<term>& args);  ///< <@@>
term bor(term a, term b);                                   ///< <|>
term shl(term a, term b);                                   ///< <<<>
term ashr(term a, term b);                                  ///< <>>>
term add(term a, term b);
term sub(term a, term b);
term mul(term a, term b);
term udiv(term a, term b);
term sdiv(term a, term b);
term urem(term a, term b);
term srem(term a, term b);
term zeroext(unsigned i, term e);
term extract(unsigned high, unsigned low, term e);
enum class overflow_kind { Add, Sub, Mul };
term no_overflow(bool is_signed, term a, term b, overflow_kind k);
term nsw(term a, term b, overflow_kind k);
term nuw(term a, term b, overflow_kind k);
term distinct(const std::vector<term>& ts);
term ne(term a, term b);  ///< <!=>
struct quant_opts {
    std::optional<unsigned> weight;
    std::vector<Z3_pattern> patterns;
    std::vector<term> no_patterns;
    std::optional<std::string> quantifier_id;
    std::optional<std::string> skolem_id;
};
term foralls(const quant_opts& o, const std::vector<term>& xs, term body);
term forall(const quant_opts& o, term x, term body);
term existss(const quant_opts& o, const std::vector<term>& xs, term body);
term exists(const quant_opts& o, term x, term body);
term select(term a, term i);
std::optional<model> solve_model_timeout(const std::vector<term>& fs, unsigned timeout);
std::optional<model> solve_model(const std::vector<term>& fs);
model solve_model_exn(const std::vector<term>& fs);
bool is_sat(const std::vector<term>& fs);
bool is_unsat(const std::vector<term>& fs);
term eval_func_decl(model m, Z3_func_decl f, const std::vector<term>& args);
term implies(term a, term b);  ///< ==>, the same as imp

/// The sixteen operations offered again as a group.
namespace infix {
using z3util::add;
using z3util::apply;
using z3util::ashr;
using z3util::band;
using z3util::bor;
using z3util::eq;
using z3util::ge;
using z3util::gt;
using z3util::implies;
using z3util::le;
using z3util::lt;
using z3util::mul;
using z3util::ne;
using z3util::neg;
using z3util::shl;
using z3util::sub;
}  // namespace infix

}  // namespace telvo::z3util
