/*
 * Wraps the Z3 C API around one process-wide context and optimisation context that init creates
 * and the accessors hand out; init must run first, since before it the accessors return null.
 * Errors are not delivered by callback: after library calls, check reads the context's error code
 * and throws z3_error. New objects pass through keep so they hold a reference for the rest of the
 * run. Optimisation goes through with_problem, a push and pop around the shared optimiser, while
 * satisfiability checks each make a fresh solver for that call alone.
 */
#include "z3util.hpp"

#include "failure.hpp"
#include "ints.hpp"
#include "quoting.hpp"

namespace telvo::z3util {

namespace {

// All null until init fills them; one, top and btm are the Int numeral 1, true and false.
struct state {
    Z3_context ctx = nullptr;
    Z3_optimize opt = nullptr;
    Z3_sort int_sort = nullptr;
    Z3_sort bool_sort = nullptr;
    term one = nullptr;
    term top = nullptr;
    term btm = nullptr;
};

// A function-local static, so the state is built on first use and shared by every caller.
state& st() {
    static state s;
    return s;
}

// Errors are read back after each call instead of being handled in a callback.
void ignore_errors(Z3_context, Z3_error_code) {}

// Every object handed out keeps one reference for the rest of the process: a
// term nothing references may be freed by the next library call.
term keep(term t) {
    // Checking first means a builder that failed and returned null raises its error here instead
    // of having a null handle referenced.
    check();
    Z3_inc_ref(ctx(), t);
    return t;
}

Z3_sort keep_sort(Z3_sort s) {
    check();
    Z3_inc_ref(ctx(), Z3_sort_to_ast(ctx(), s));
    return s;
}

model keep_model(model m) {
    check();
    // A null model is returned unreferenced so the caller can test for it and raise its own error.
    if (m != nullptr) Z3_model_inc_ref(ctx(), m);
    return m;
}

// A library object that lives only for one call (solver, parameter set, AST
// vector): referenced when made, released when the call ends, on error paths too.
template <class H, void (*Inc)(Z3_context, H), void (*Dec)(Z3_context, H)>
class scoped {
public:
    // If the creating call failed, check throws here, before Inc; the constructor has not
    // finished, so the destructor never releases the null handle.
    explicit scoped(H h) : h_(h) {
        check();
        Inc(ctx(), h_);
    }
    ~scoped() { Dec(ctx(), h_); }
    scoped(const scoped&) = delete;
    scoped& operator=(const scoped&) = delete;
    H get() const { return h_; }

private:
    H h_;
};

using scoped_solver = scoped<Z3_solver, Z3_solver_inc_ref, Z3_solver_dec_ref>;
using scoped_params = scoped<Z3_params, Z3_params_inc_ref, Z3_params_dec_ref>;
using scoped_ast_vector = scoped<Z3_ast_vector, Z3_ast_vector_inc_ref, Z3_ast_vector_dec_ref>;

// The library takes names as NUL-terminated text and makes the empty one its null
// symbol, so such names would be cut short or lost: they are refused instead.
Z3_symbol symbol(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos)
        throw failure("Not a usable SMT name: " + quote_escaped(name));
    Z3_symbol s = Z3_mk_string_symbol(ctx(), name.c_str());
    check();
    return s;
}

// Checked before the text is copied, so a failed call throws rather than copying from a bad
// pointer; a null that comes back anyway yields the empty string.
std::string copy_text(Z3_string s) {
    check();
    return s == nullptr ? std::string() : std::string(s);
}

Z3_sort_kind sort_kind(term t) {
    Z3_sort s = Z3_get_sort(ctx(), t);
    check();
    Z3_sort_kind k = Z3_get_sort_kind(ctx(), s);
    check();
    return k;
}

// The integer arithmetic builders take operand arrays; these give them the
// shape of the bit-vector builders so mk_bin_op can take either.
Z3_ast int_add(Z3_context c, Z3_ast a, Z3_ast b) {
    const Z3_ast args[] = {a, b};
    return Z3_mk_add(c, 2, args);
}
Z3_ast int_sub(Z3_context c, Z3_ast a, Z3_ast b) {
    const Z3_ast args[] = {a, b};
    return Z3_mk_sub(c, 2, args);
}
Z3_ast int_mul(Z3_context c, Z3_ast a, Z3_ast b) {
    const Z3_ast args[] = {a, b};
    return Z3_mk_mul(c, 2, args);
}

// Runs one optimisation sequence: the problem lives in its own scope so the
// context is empty again afterwards. A failure of the action leaves the scope open.
template <class Action>
auto with_problem(term e, const soft_constraints& s, Action action) {
    // Soft constraints go in before the hard formula e; both land inside the new scope, and pop
    // removes them together.
    Z3_optimize_push(ctx(), opt());
    check();
    add_soft_gas_all(s);
    Z3_optimize_assert(ctx(), opt(), e);
    check();
    auto result = action();
    Z3_optimize_pop(ctx(), opt());
    check();
    return result;
}

// Converts each bound term to the application form the quantifier builders take, checking after
// every conversion.
std::vector<Z3_app> apps_of(const std::vector<term>& xs) {
    std::vector<Z3_app> apps;
    apps.reserve(xs.size());
    for (term x : xs) {
        apps.push_back(Z3_to_app(ctx(), x));
        check();
    }
    return apps;
}

// With no bound variables the body comes back unchanged and no quantifier is built.
term quantifier(bool is_forall, const quant_opts& o, const std::vector<term>& xs, term body) {
    if (xs.empty()) return body;
    std::vector<Z3_app> bound = apps_of(xs);
    // The library's own default weight for a quantifier is 1.
    const unsigned weight = o.weight.value_or(1);
    const auto n_bound = static_cast<unsigned>(bound.size());
    const auto n_patterns = static_cast<unsigned>(o.patterns.size());
    // The plain builder is used only when no no-pattern terms and neither id are given; otherwise
    // the extended builder takes them, with null symbols for an absent id.
    if (o.no_patterns.empty() && !o.quantifier_id && !o.skolem_id) {
        return keep(Z3_mk_quantifier_const(ctx(), is_forall, weight, n_bound, bound.data(), n_patterns,
                                           o.patterns.data(), body));
    }
    Z3_symbol qid = o.quantifier_id ? symbol(*o.quantifier_id) : nullptr;
    Z3_symbol skid = o.skolem_id ? symbol(*o.skolem_id) : nullptr;
    return keep(Z3_mk_quantifier_const_ex(
        ctx(), is_forall, weight, qid, skid, n_bound, bound.data(), n_patterns, o.patterns.data(),
        static_cast<unsigned>(o.no_patterns.size()), o.no_patterns.data(), body));
}

}  // namespace

// A second call returns at once, so the context, optimiser and sorts are made only once.
void init() {
    state& s = st();
    if (s.ctx != nullptr) return;
    Z3_config cfg = Z3_mk_config();
    // The context counts references, which is why every handle this module keeps is explicitly
    // referenced; the config is needed only to create it.
    Z3_context c = Z3_mk_context_rc(cfg);
    Z3_del_config(cfg);
    if (c == nullptr) throw z3_error("could not create the Z3 context");
    // The empty handler leaves each error in the context for check to read.
    Z3_set_error_handler(c, ignore_errors);
    // Stored before the first check, since check reads the error code through ctx().
    s.ctx = c;
    Z3_set_ast_print_mode(c, Z3_PRINT_SMTLIB2_COMPLIANT);
    check();
    s.opt = Z3_mk_optimize(c);
    check();
    Z3_optimize_inc_ref(c, s.opt);
    s.int_sort = keep_sort(Z3_mk_int_sort(c));
    s.bool_sort = keep_sort(Z3_mk_bool_sort(c));
    s.one = keep(Z3_mk_int64(c, 1, s.int_sort));
    s.top = keep(Z3_mk_true(c));
    s.btm = keep(Z3_mk_false(c));
}

Z3_context ctx() { return st().ctx; }
Z3_optimize opt() { return st().opt; }
Z3_sort int_sort() { return st().int_sort; }
Z3_sort bool_sort() { return st().bool_sort; }
term one() { return st().one; }
term top() { return st().top; }
term btm() { return st().btm; }

// Only the code left by the most recent call is looked at, so check must run right after the call
// it guards.
void check() {
    Z3_error_code code = Z3_get_error_code(ctx());
    if (code != Z3_OK) throw z3_error(Z3_get_error_msg(ctx(), code));
}

std::string show_term(term t) { return copy_text(Z3_ast_to_string(ctx(), t)); }
std::string show_model(model m) { return copy_text(Z3_model_to_string(ctx(), m)); }

// Compares the two handles as ASTs, not their meaning: x + 0 and x are different terms.
bool same(term a, term b) {
    bool r = Z3_is_eq_ast(ctx(), a, b);
    check();
    return r;
}

std::string numeral_string(term t) { return copy_text(Z3_get_numeral_string(ctx(), t)); }

term num(std::int64_t i) { return keep(Z3_mk_int64(ctx(), i, int_sort())); }

// Goes through decimal text so values beyond 64 bits, such as 2^100, keep every digit.
term bignum(const mpz_class& z) { return keep(Z3_mk_numeral(ctx(), z.get_str(10).c_str(), int_sort())); }

term intconst(const std::string& name) { return keep(Z3_mk_const(ctx(), symbol(name), int_sort())); }

term boolconst(const std::string& name) { return keep(Z3_mk_const(ctx(), symbol(name), bool_sort())); }

// Empty input gives a new true and a single term is returned as it is, e.g. {a} gives a; only two
// or more build an and.
term conj(const std::vector<term>& ts) {
    if (ts.empty()) return keep(Z3_mk_true(ctx()));
    if (ts.size() == 1) return ts.front();
    return keep(Z3_mk_and(ctx(), static_cast<unsigned>(ts.size()), ts.data()));
}

term disj(const std::vector<term>& ts) {
    if (ts.empty()) return keep(Z3_mk_false(ctx()));
    if (ts.size() == 1) return ts.front();
    return keep(Z3_mk_or(ctx(), static_cast<unsigned>(ts.size()), ts.data()));
}

term band(term a, term b) { return conj({a, b}); }

term eq(term a, term b) { return keep(Z3_mk_eq(ctx(), a, b)); }

// The shortcuts test identity with the stored true and false only; any other antecedent, even one
// equivalent to true, gets a real implication.
term imp(term a, term b) {
    if (same(a, top())) return b;
    if (same(a, btm())) return keep(Z3_mk_true(ctx()));
    return keep(Z3_mk_implies(ctx(), a, b));
}

// Bool gets logical not and bit-vectors bitwise not; Int and every other sort throw failure.
term neg(term a) {
    switch (sort_kind(a)) {
    case Z3_BOOL_SORT: return keep(Z3_mk_not(ctx(), a));
    case Z3_BV_SORT: return keep(Z3_mk_bvnot(ctx(), a));
    default: throw failure("not implemented for this sort");
    }
}

// Both operands must share the sort kind: two Ints use int_op, two bit-vectors bv_op, and a mix
// such as Int with bit-vector throws.
term mk_bin_op(bin_op bv_op, bin_op int_op, term a, term b) {
    const Z3_sort_kind ka = sort_kind(a);
    const Z3_sort_kind kb = sort_kind(b);
    if (ka == Z3_INT_SORT && kb == Z3_INT_SORT) return keep(int_op(ctx(), a, b));
    if (ka == Z3_BV_SORT && kb == Z3_BV_SORT) return keep(bv_op(ctx(), a, b));
    throw failure("not implemented for these sorts");
}

term lt(term a, term b) { return mk_bin_op(Z3_mk_bvslt, Z3_mk_lt, a, b); }
term le(term a, term b) { return mk_bin_op(Z3_mk_bvsle, Z3_mk_le, a, b); }
term gt(term a, term b) { return mk_bin_op(Z3_mk_bvsgt, Z3_mk_gt, a, b); }
term ge(term a, term b) { return mk_bin_op(Z3_mk_bvsge, Z3_mk_ge, a, b); }

// Every soft constraint is grouped under the id "gas"; the weight goes in as decimal text and the
// returned index is the library's.
unsigned add_soft_gas(term f, const std::string& weight) {
    unsigned idx = Z3_optimize_assert_soft(ctx(), opt(), f, weight.c_str(), symbol("gas"));
    check();
    return idx;
}

// Steps are flattened: all pairs of every step are added in order, each weight turned into text,
// so 7 becomes "7".
void add_soft_gas_all(const soft_constraints& s) {
    for (const auto& step : s)
        for (const auto& [f, w] : step) add_soft_gas(f, std::to_string(w));
}

std::string show_smt(term e, const soft_constraints& s) {
    return with_problem(e, s, [] { return copy_text(Z3_optimize_to_string(ctx(), opt())); });
}

term get_objectives(term e, const soft_constraints& s) {
    return with_problem(e, s, [] {
        const scoped_ast_vector v(Z3_optimize_get_objectives(ctx(), opt()));
        const unsigned n = Z3_ast_vector_size(ctx(), v.get());
        check();
        // Each objective gets its own reference before the vector lets go of them.
        std::vector<term> objs;
        for (unsigned i = 0; i < n; ++i) objs.push_back(keep(Z3_ast_vector_get(ctx(), v.get(), i)));
        // The objectives are joined by conj, so none gives true and a single one comes back as it
        // is.
        return conj(objs);
    });
}

model solve_max_model_exn(term e, const soft_constraints& s) {
    return with_problem(e, s, [] {
        // No assumptions are passed; unsat and unknown both end in the same failure, so the caller
        // cannot tell them apart.
        Z3_lbool r = Z3_optimize_check(ctx(), opt(), 0, nullptr);
        check();
        if (r != Z3_L_TRUE) throw failure("Not satisfiable or unknown.");
        model m = keep_model(Z3_optimize_get_model(ctx(), opt()));
        if (m == nullptr) throw message_error("SAT but no model");
        return m;
    });
}

term eval_const(model m, term t) {
    Z3_ast v = nullptr;
    // Model completion is on, so a constant the model leaves unassigned gets a default value
    // instead of staying symbolic.
    bool ok = Z3_model_eval(ctx(), m, t, true, &v);
    check();
    if (!ok || v == nullptr) throw message_error("could not eval " + show_term(t));
    return keep(v);
}

// Evaluates t in the model, reads the numeral's decimal text and converts it to a 64-bit integer;
// text that does not convert goes to fail_int_of_string.
std::int64_t solve_objectives(model m, term t) {
    const std::string text = numeral_string(eval_const(m, t));
    const std::optional<std::int64_t> v = int_of_string_opt(text);
    if (!v) fail_int_of_string(text);
    return *v;
}

Z3_sort bv_sort(unsigned width) { return keep_sort(Z3_mk_bv_sort(ctx(), width)); }

term bvnum(std::int64_t v, unsigned width) { return keep(Z3_mk_int64(ctx(), v, bv_sort(width))); }

term bvconst(const std::string& name, unsigned width) {
    return keep(Z3_mk_const(ctx(), symbol(name), bv_sort(width)));
}

Z3_func_decl func_decl(const std::string& name, const std::vector<Z3_sort>& domain, Z3_sort range) {
    Z3_func_decl f =
        Z3_mk_func_decl(ctx(), symbol(name), static_cast<unsigned>(domain.size()), domain.data(), range);
    check();
    Z3_inc_ref(ctx(), Z3_func_decl_to_ast(ctx(), f));
    return f;
}

term ite(term c, term t, term e) { return keep(Z3_mk_ite(ctx(), c, t, e)); }

term apply(Z3_func_decl f, const std::vector<term>& args) {
    return keep(Z3_mk_app(ctx(), f, static_cast<unsigned>(args.size()), args.data()));
}

term bor(term a, term b) { return disj({a, b}); }
term shl(term a, term b) { return keep(Z3_mk_bvshl(ctx(), a, b)); }
term ashr(term a, term b) { return keep(Z3_mk_bvashr(ctx(), a, b)); }
term add(term a, term b) { return mk_bin_op(Z3_mk_bvadd, int_add, a, b); }
term sub(term a, term b) { return mk_bin_op(Z3_mk_bvsub, int_sub, a, b); }
term mul(term a, term b) { return mk_bin_op(Z3_mk_bvmul, int_mul, a, b); }
term udiv(term a, term b) { return keep(Z3_mk_bvudiv(ctx(), a, b)); }
term sdiv(term a, term b) { return keep(Z3_mk_bvsdiv(ctx(), a, b)); }
term urem(term a, term b) { return keep(Z3_mk_bvurem(ctx(), a, b)); }
term srem(term a, term b) { return keep(Z3_mk_bvsrem(ctx(), a, b)); }
term zeroext(unsigned i, term e) { return keep(Z3_mk_zero_ext(ctx(), i, e)); }
term extract(unsigned high, unsigned low, term e) { return keep(Z3_mk_extract(ctx(), high, low, e)); }

// Subtraction has no signedness flag in the library, so is_signed is ignored for Sub.
term no_overflow(bool is_signed, term a, term b, overflow_kind k) {
    switch (k) {
    case overflow_kind::Add: return keep(Z3_mk_bvadd_no_overflow(ctx(), a, b, is_signed));
    case overflow_kind::Sub: return keep(Z3_mk_bvsub_no_overflow(ctx(), a, b));
    case overflow_kind::Mul: return keep(Z3_mk_bvmul_no_overflow(ctx(), a, b, is_signed));
    }
    throw failure("unknown overflow kind");
}

term nsw(term a, term b, overflow_kind k) { return no_overflow(true, a, b, k); }
term nuw(term a, term b, overflow_kind k) { return no_overflow(false, a, b, k); }

term distinct(const std::vector<term>& ts) {
    return keep(Z3_mk_distinct(ctx(), static_cast<unsigned>(ts.size()), ts.data()));
}

term ne(term a, term b) { return distinct({a, b}); }

term foralls(const quant_opts& o, const std::vector<term>& xs, term body) {
    return quantifier(true, o, xs, body);
}
term forall(const quant_opts& o, term x, term body) { return foralls(o, {x}, body); }
term existss(const quant_opts& o, const std::vector<term>& xs, term body) {
    return quantifier(false, o, xs, body);
}
term exists(const quant_opts& o, term x, term body) { return existss(o, {x}, body); }

term select(term a, term i) { return keep(Z3_mk_select(ctx(), a, i)); }

// Each call makes its own solver, separate from the optimiser and its scopes, asserts every
// formula and checks once.
std::optional<model> solve_model_timeout(const std::vector<term>& fs, unsigned timeout) {
    // The model outlives the solver: it holds its own reference.
    const scoped_solver s(Z3_mk_solver(ctx()));
    {
        const scoped_params p(Z3_mk_params(ctx()));
        Z3_params_set_uint(ctx(), p.get(), symbol("timeout"), timeout);
        check();
        Z3_solver_set_params(ctx(), s.get(), p.get());
        check();
    }
    for (term f : fs) {
        Z3_solver_assert(ctx(), s.get(), f);
        check();
    }
    Z3_lbool r = Z3_solver_check(ctx(), s.get());
    check();
    // False gives no model; unknown, from the timeout or any other cause, throws Z3_Timeout.
    if (r == Z3_L_FALSE) return std::nullopt;
    if (r == Z3_L_UNDEF) throw Z3_Timeout();
    model m = keep_model(Z3_solver_get_model(ctx(), s.get()));
    if (m == nullptr) throw message_error("SAT but no model");
    return m;
}

std::optional<model> solve_model(const std::vector<term>& fs) { return solve_model_timeout(fs, 0); }

model solve_model_exn(const std::vector<term>& fs) {
    std::optional<model> m = solve_model(fs);
    if (!m) throw message_error("UNSAT");
    return *m;
}

// An unknown answer throws Z3_Timeout instead of returning false, and is_unsat inherits that.
bool is_sat(const std::vector<term>& fs) { return solve_model(fs).has_value(); }
bool is_unsat(const std::vector<term>& fs) { return !is_sat(fs); }

term eval_func_decl(model m, Z3_func_decl f, const std::vector<term>& args) {
    term app = apply(f, args);
    Z3_ast v = nullptr;
    bool ok = Z3_model_eval(ctx(), m, app, true, &v);
    check();
    if (!ok || v == nullptr)
        throw message_error("could not eval " + copy_text(Z3_func_decl_to_string(ctx(), f)));
    return keep(v);
}

term implies(term a, term b) { return imp(a, b); }

}  // namespace telvo::z3util
