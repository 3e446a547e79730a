/*
 * Writes text in the quoted form the model reader's read_quoted decodes, and chooses bare or
 * quoted form for printed atoms.
 */
#include "quoting.hpp"

namespace telvo {

std::string quote_escaped(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\b': out += "\\b"; break;
        default:
            // Byte 7 becomes \007 and byte 200 becomes \200. There are always three digits, so a
            // following digit can't join the escape.
            if (c < 32 || c > 126) {
                out += '\\';
                out += static_cast<char>('0' + c / 100);
                out += static_cast<char>('0' + c / 10 % 10);
                out += static_cast<char>('0' + c % 10);
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string sexp_atom(std::string_view text) {
    // An empty atom, or one holding "#|" or "|#", is quoted, since the reader can't read either
    // back as a bare word.
    bool bare = !text.empty() && text.find("#|") == std::string_view::npos &&
                text.find("|#") == std::string_view::npos;
    for (unsigned char c : text) {
        if (!bare) break;
        if (c <= 32 || c > 126 || c == '(' || c == ')' || c == '"' || c == ';' || c == '\\') bare = false;
    }
    return bare ? std::string(text) : quote_escaped(text);
}

}  // namespace telvo
