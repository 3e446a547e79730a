#pragma once

#include <string>
#include <string_view>

namespace telvo {

/// The text in double quotes with backslash escapes: \" \\ \n \t \r \b, and every
/// other byte outside 32..126 as a backslash and three decimal digits.
std::string quote_escaped(std::string_view text);

/// An atom as the failure report writes it: bare when it is a plain word,
/// otherwise quoted as quote_escaped does.
std::string sexp_atom(std::string_view text);

}  // namespace telvo
