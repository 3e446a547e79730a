#pragma once

#include <string>
#include <string_view>
#include <vector>

// Models as s-expressions.

namespace telvo::outpt {

/// A model read from a solver may nest as deep as its text allows, so copying, comparing
/// and destroying an expression walk it with explicit stacks instead of recursion.
struct sexp {
    bool is_atom = true;
    std::string atom;
    std::vector<sexp> list;

    sexp() = default;
    sexp(const sexp& other);
    sexp(sexp&&) noexcept = default;
    sexp& operator=(const sexp& other);
    sexp& operator=(sexp&&) noexcept = default;
    ~sexp();

    static sexp of_atom(std::string text) { return sexp(true, std::move(text), {}); }
    static sexp of_list(std::vector<sexp> items) { return sexp(false, {}, std::move(items)); }
    friend bool operator==(const sexp& a, const sexp& b);

private:
    sexp(bool is_atom_, std::string atom_, std::vector<sexp> list_)
        : is_atom(is_atom_), atom(std::move(atom_)), list(std::move(list_)) {}
};

/// Reads the text as exactly one s-expression; throws sexp_error otherwise.
sexp sexp_of_string(std::string_view text);
/// The text of an expression, for messages and tests.
std::string string_of_sexp(const sexp& e);
}  // namespace telvo::outpt
