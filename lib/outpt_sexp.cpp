/*
 * Parses model text into sexp trees and copies, compares, destroys and prints them, all with
 * explicit worklists instead of recursion. sexp_of_string runs one sexp_reader over the text. Its
 * read loop skips blanks and comments, opens a frame on "(" or "#;", and hands each finished atom
 * or list to deliver, which files it into the top frame or the result. Errors throw sexp_error
 * with byte offsets into the text. string_of_sexp writes atoms through sexp_atom, so words stay
 * bare and anything else is quoted in the escape form read_quoted decodes.
 */
#include "outpt_sexp.hpp"

#include "failure.hpp"
#include "quoting.hpp"

#include <optional>
#include <utility>

// Models as s-expressions: the reader, copying, comparing and printing.

namespace telvo::outpt {

namespace {

// Open lists and pending "#;" comments live on an explicit stack of frames, so a deeply
// nested model costs no call depth; a finished expression goes to the frame on top.
class sexp_reader {
public:
    explicit sexp_reader(std::string_view text) : s_(text) {}

    // Returns exactly one top-level expression. For "x #; y" the trailing comment frame swallows
    // y, so x is the result. For "a b" the check below fails at byte 2.
    sexp read() {
        std::optional<sexp> result;
        for (;;) {
            skip_blanks_and_comments();
            if (i_ == s_.size()) break;
            // The skip frame is pushed before the top-level check, so a "#;" may follow the
            // result; its frame then waits for the next expression, and deliver discards that
            // expression.
            if (starts("#;")) {
                frames_.push_back({frame_kind::skip, {}, i_});
                i_ += 2;
                continue;
            }
            if (result && frames_.empty()) {
                if (s_[i_] == ')')
                    fail("unexpected data after the expression at byte " + at(i_) + " of the model text");
                fail("several expressions where one was expected, the second at byte " + at(i_));
            }
            const char c = s_[i_];
            if (c == '(') {
                frames_.push_back({frame_kind::list, {}, i_});
                ++i_;
            } else if (c == ')') {
                if (frames_.empty()) fail("unmatched ')' at byte " + at(i_));
                // Catches "(a #;)": the pending skip frame has no expression to drop.
                if (frames_.back().kind == frame_kind::skip)
                    fail("')' at byte " + at(i_) + " where the expression after \"#;\" was expected");
                // The closed list goes to whatever frame lies beneath, so a list right after "#;"
                // is read fully and then thrown away.
                sexp e = sexp::of_list(std::move(frames_.back().items));
                frames_.pop_back();
                ++i_;
                deliver(std::move(e), result);
            } else if (c == '"') {
                deliver(sexp::of_atom(read_quoted()), result);
            } else {
                deliver(sexp::of_atom(read_plain()), result);
            }
        }
        // Only the innermost open frame is named. For "(a (b" that is the list at byte 3 with
        // depth 2; depth counts list frames and ignores skip frames.
        if (!frames_.empty()) {
            const frame& f = frames_.back();
            const std::string state =
                f.kind == frame_kind::list
                    ? "a list opened at byte " + at(f.start) + " (depth " + std::to_string(list_depth()) + ")"
                    : "the expression comment at byte " + at(f.start);
            fail("unexpected end of text inside " + state + " in " + quote_escaped(s_));
        }
        if (!result) fail("no expression in " + quote_escaped(s_));
        return std::move(*result);
    }

private:
    enum class frame_kind { list, skip };
    struct frame {
        frame_kind kind;
        std::vector<sexp> items;
        std::size_t start;
    };

    [[noreturn]] void fail(const std::string& what) const { throw sexp_error("Sexp reader: " + what); }

    bool starts(std::string_view t) const { return s_.substr(i_, t.size()) == t; }

    std::size_t list_depth() const {
        std::size_t n = 0;
        for (const frame& f : frames_) n += f.kind == frame_kind::list;
        return n;
    }

    // A skip frame consumes exactly one expression: it is popped instead of storing e. In "#; #; a
    // b" each skip takes one of a and b, leaving no result.
    void deliver(sexp e, std::optional<sexp>& result) {
        if (frames_.empty()) {
            result = std::move(e);
        } else if (frames_.back().kind == frame_kind::skip) {
            frames_.pop_back();
        } else {
            frames_.back().items.push_back(std::move(e));
        }
    }

    void skip_blanks_and_comments() {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (is_blank(c)) {
                ++i_;
            } else if (c == '\r') {
                if (i_ + 1 == s_.size() || s_[i_ + 1] != '\n')
                    fail("carriage return not followed by a line feed at byte " + at(i_));
                i_ += 2;
            } else if (c == ';') {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            } else if (starts("#|")) {
                skip_block_comment();
            } else {
                return;
            }
        }
    }

    // Block comments nest, and a quoted text inside one is skipped whole so that a "|#"
    // inside the quotes does not close the comment.
    void skip_block_comment() {
        // The caller stands on "#|", so the first pass raises depth to 1. "#| a #| b |# c |#"
        // returns only after the second "|#".
        const std::size_t start = i_;
        std::size_t depth = 0;
        while (i_ < s_.size()) {
            if (starts("#|")) {
                ++depth;
                i_ += 2;
            } else if (starts("|#")) {
                i_ += 2;
                if (--depth == 0) return;
            } else if (s_[i_] == '"') {
                read_quoted();
            } else {
                ++i_;
            }
        }
        fail("unterminated block comment opened at byte " + at(start));
    }

    std::string read_quoted() {
        const std::size_t start = i_++;
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and ends in the unterminated failure.
            if (i_ == s_.size()) break;
            const char e = s_[i_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'r': out += '\r'; break;
            case '\\':
            case '"':
            case '\'':
            case ' ': out += e; break;
            case '\n':
                // An escaped line break continues the text on the next line.
                while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
                break;
            default:
                // Three decimal digits give one byte: "\200" yields byte 200, while "\300" fails
                // and reports the byte of the backslash. Fewer than three digits fall through to
                // the literal case.
                if (is_digit(e) && i_ + 1 < s_.size() && is_digit(s_[i_]) && is_digit(s_[i_ + 1])) {
                    const int v = (e - '0') * 100 + (s_[i_] - '0') * 10 + (s_[i_ + 1] - '0');
                    if (v > 255) fail("escape out of range at byte " + at(i_ - 2));
                    out += static_cast<char>(v);
                    i_ += 2;
                } else if (e == 'x' && i_ + 1 < s_.size() && is_hex(s_[i_]) && is_hex(s_[i_ + 1])) {
                    out += static_cast<char>(hex(s_[i_]) * 16 + hex(s_[i_ + 1]));
                    i_ += 2;
                } else {
                    out += '\\';
                    out += e;
                }
            }
        }
        fail("unterminated quoted atom opened at byte " + at(start));
    }

    // Never returns an empty atom. Every byte that would stop the loop at once is consumed by
    // skip_blanks_and_comments or read first, and "|#" fails.
    std::string read_plain() {
        const std::size_t start = i_;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (is_blank(c) || c == '\r' || c == '(' || c == ')' || c == '"' || c == ';') break;
            if (starts("#|") || starts("|#"))
                fail("comment token \"" + std::string(s_.substr(i_, 2)) + "\" inside an atom at byte " +
                     at(i_));
            ++i_;
        }
        return std::string(s_.substr(start, i_ - start));
    }

    static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f'; }
    static std::string at(std::size_t i) { return std::to_string(i); }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    static bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    static int hex(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

    std::string_view s_;
    std::size_t i_ = 0;
    std::vector<frame> frames_;
};

}  // namespace

sexp sexp_of_string(std::string_view text) { return sexp_reader(text).read(); }

// The root's is_atom and atom are copied here. The loop then gives each list one shell per child,
// carrying is_atom and atom, and queues only children whose own lists are non-empty.
sexp::sexp(const sexp& other) : is_atom(other.is_atom), atom(other.atom) {
    // Each copied list is filled whole before its elements are visited, so the
    // pointers into it stay valid.
    std::vector<std::pair<const sexp*, sexp*>> todo{{&other, this}};
    while (!todo.empty()) {
        // The pair is copied out before pop_back, which would otherwise leave the binding
        // dangling.
        const auto [from, to] = todo.back();
        todo.pop_back();
        to->list.reserve(from->list.size());
        for (const sexp& x : from->list) to->list.push_back(sexp(x.is_atom, x.atom, {}));
        for (std::size_t i = 0; i < from->list.size(); ++i) {
            if (!from->list[i].list.empty()) todo.emplace_back(&from->list[i], &to->list[i]);
        }
    }
}

sexp& sexp::operator=(const sexp& other) {
    // Copying into a temporary first leaves *this unchanged if the copy throws; the temporary is
    // then moved in.
    if (this != &other) *this = sexp(other);
    return *this;
}

sexp::~sexp() {
    // Children move onto a worklist and are emptied there, so each one is destroyed
    // with no list of its own and the call depth stays at one whatever the nesting.
    if (list.empty()) return;
    std::vector<sexp> todo = std::move(list);
    while (!todo.empty()) {
        sexp e = std::move(todo.back());
        todo.pop_back();
        // The children of e are moved out before e dies, so every element destroyed here has an
        // empty list and returns at once.
        for (sexp& x : e.list) todo.push_back(std::move(x));
        e.list.clear();
    }
}

bool operator==(const sexp& a, const sexp& b) {
    std::vector<std::pair<const sexp*, const sexp*>> todo{{&a, &b}};
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        // Nodes must match in is_atom, atom text and list length, and then children are compared
        // pairwise. Two empty lists are equal, and an atom never equals a list.
        if (x->is_atom != y->is_atom || x->atom != y->atom || x->list.size() != y->list.size()) return false;
        for (std::size_t i = 0; i < x->list.size(); ++i) todo.emplace_back(&x->list[i], &y->list[i]);
    }
    return true;
}

std::string string_of_sexp(const sexp& e) {
    if (e.is_atom) return sexp_atom(e.atom);
    // Open lists with the number of their elements already written.
    std::vector<std::pair<const sexp*, std::size_t>> open{{&e, 0}};
    std::string out = "(";
    while (!open.empty()) {
        // l and next are references into open. next is advanced before emplace_back can reallocate
        // open, and neither is used after that call.
        auto& [l, next] = open.back();
        if (next == l->list.size()) {
            out += ')';
            open.pop_back();
            continue;
        }
        // Elements are separated by one blank, so an empty list prints as "()" and (a (b c))
        // prints back the same.
        if (next > 0) out += ' ';
        const sexp& x = l->list[next++];
        if (x.is_atom) {
            out += sexp_atom(x.atom);
        } else {
            out += '(';
            open.emplace_back(&x, 0);
        }
    }
    return out;
}

}  // namespace telvo::outpt
