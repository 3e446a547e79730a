#pragma once

#include "json.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace telvo::json {

/// What a field reader gives: nothing when the value went into the record, else the error text.
using field_error = std::optional<std::string>;

/// One field of a record read strictly from a JSON object.
template <class Rec>
struct field {
    std::string_view key;  ///< the JSON key
    const char* error;     ///< reported when the key is absent or its value does not fit
    /// Reads the value into the record, or gives the error: the row's own text
    /// (passed in as error) or the more precise one of a list element.
    field_error (*read)(Rec& rec, const value& v, const char* error);
};

/// Reads the object's members once, in document order. A repeated key is read
/// again, so its last occurrence decides; a key outside the table refuses the
/// whole record with record_error at once. Of the fields still wrong at the end
/// (absent or not fitting), the one latest in the table is reported: the error
/// order the block files have always been checked in.
template <class Rec, std::size_t N>
result<Rec> read_record(const value& v, const std::array<field<Rec>, N>& fields, const char* record_error) {
    if (v.k != value::kind::object) return result<Rec>::error(record_error);
    Rec rec{};
    std::array<field_error, N> errors;
    for (std::size_t i = 0; i < N; ++i) errors[i] = fields[i].error;
    for (const auto& [key, val] : v.obj) {
        std::size_t i = 0;
        while (i < N && fields[i].key != key) ++i;
        if (i == N) return result<Rec>::error(record_error);
        errors[i] = fields[i].read(rec, val, fields[i].error);
    }
    for (std::size_t i = N; i-- > 0;)
        if (errors[i]) return result<Rec>::error(std::move(*errors[i]));
    return result<Rec>::ok(std::move(rec));
}

namespace detail {
template <class M>
struct member_of;
template <class R, class T>
struct member_of<T R::*> {
    using record = R;
};
template <auto M>
using record_of = typename member_of<decltype(M)>::record;
}  // namespace detail

// Field readers into the record's member M. A value of another kind leaves the
// member as it was and gives the row's error.

template <auto M>
field_error int_field(detail::record_of<M>& rec, const value& v, const char* error) {
    if (v.k != value::kind::integer) return error;
    rec.*M = v.i;
    return std::nullopt;
}

template <auto M>
field_error string_field(detail::record_of<M>& rec, const value& v, const char* error) {
    if (v.k != value::kind::string) return error;
    rec.*M = v.s;
    return std::nullopt;
}

template <auto M>
field_error bool_field(detail::record_of<M>& rec, const value& v, const char* error) {
    if (v.k != value::kind::boolean) return error;
    rec.*M = v.b;
    return std::nullopt;
}

/// An array whose elements ReadElem reads; the first bad element's own error
/// is given instead of the row's. The member changes only when all elements fit.
template <auto M, auto ReadElem>
field_error list_field(detail::record_of<M>& rec, const value& v, const char* error) {
    if (v.k != value::kind::array) return error;
    std::remove_reference_t<decltype(rec.*M)> out;
    out.reserve(v.arr.size());
    for (const auto& e : v.arr) {
        auto r = ReadElem(e);
        if (!r.is_ok()) return r.error_text();
        out.push_back(std::move(r.value()));
    }
    rec.*M = std::move(out);
    return std::nullopt;
}

}  // namespace telvo::json
