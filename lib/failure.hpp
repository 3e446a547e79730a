#pragma once

#include "quoting.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace telvo {

/// Base of every failure that ends a run. Only the driver catches it; each kind
/// knows how the "Uncaught exception:" report writes it.
class error : public std::runtime_error {
public:
    explicit error(const std::string& text) : std::runtime_error(text) {}
    const char* text() const noexcept { return what(); }
    /// The failure written as an s-expression.
    virtual std::string sexp() const = 0;
};

namespace detail {
template <const char* Tag>
class tagged_error : public error {
public:
    using error::error;
    std::string sexp() const override { return std::string("(") + Tag + " " + sexp_atom(what()) + ")"; }
};
inline constexpr char failure_tag[] = "Failure";
inline constexpr char not_found_tag[] = "Not_found_s";
inline constexpr char sys_error_tag[] = "Sys_error";
inline constexpr char invalid_argument_tag[] = "Invalid_argument";
inline constexpr char z3_error_tag[] = "Z3_error";
inline constexpr char json_error_tag[] = "Json_error";
inline constexpr char sexp_error_tag[] = "Sexp_error";
}  // namespace detail

/// A plain failure with one of the system's fixed texts.
using failure = detail::tagged_error<detail::failure_tag>;
/// A lookup that found nothing.
using not_found = detail::tagged_error<detail::not_found_tag>;
/// A lookup by key (an instruction's number, a model's constant) that found nothing.
[[noreturn]] inline void fail_assoc_not_found() { throw not_found("List.Assoc.find_exn: not found"); }
/// Opening, reading or writing a file failed; the text is "<path>: <reason>".
using sys_error = detail::tagged_error<detail::sys_error_tag>;
using invalid_argument = detail::tagged_error<detail::invalid_argument_tag>;
/// The Z3 library reported an error; the text is the library's message.
using z3_error = detail::tagged_error<detail::z3_error_tag>;
/// The block file is not one JSON value.
using json_error = detail::tagged_error<detail::json_error_tag>;
/// A solver's model is not exactly one s-expression.
using sexp_error = detail::tagged_error<detail::sexp_error_tag>;

/// An error that carries its message and is reported as that message alone.
class message_error : public error {
public:
    using error::error;
    std::string sexp() const override { return sexp_atom(what()); }
};

/// A failure whose text is its whole report, written as it stands: a child's exit
/// status ("(Exit_non_zero 3)", "(Signal sigkill)") or the solver's time-out.
class verbatim_error : public error {
public:
    using error::error;
    std::string sexp() const override { return what(); }
};

}  // namespace telvo
