// Messages of the expression engine, and the text of the atoms an expression is written in.
#include <cstdarg>
#include <cstdio>

#include "rux_post.h"
#include "kernel/text/utf8_cut.h"
#include "objects/expr/expr.h"

namespace rux {
namespace expr {

// Takes a printf format, so text from outside must be passed as an argument to "%s", never as fmt.
// A null poster sends the message through error, without an object.
void post_error(t_object *poster, const char *fmt, ...) {
    // Formatted whole first, then cut: a name or a text may be longer than a message.
    char whole[2048];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(whole, sizeof(whole), fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // vsnprintf returns the length the full text would have had, which can exceed the buffer; only
    // sizeof(whole) - 1 characters are really there.
    size_t length = static_cast<size_t>(n) < sizeof(whole) ? static_cast<size_t>(n) : sizeof(whole) - 1;
    whole[utf8_cutlength(whole, length, kMessageChars - 1)] = 0;
    if (poster)
        object_error(poster, "%s", whole);
    else
        error("%s", whole);
}

// Joins the atoms with a space after each: 3, 0.5 and foo give "3 0.500000 foo ". A null av gives
// an empty string.
std::string atoms_text(long ac, const t_atom *av, t_object *poster) {
    std::string text;
    bool truncated = false;
    char piece[64];
    for (long i = 0; av && i < ac && !truncated; ++i) {
        const t_atom &a = av[i];
        std::string item;
        switch (a.a_type) {
        case A_LONG:
        case A_DEFLONG:
            std::snprintf(piece, sizeof(piece), "%ld ", static_cast<long>(a.a_w.w_long));
            item = piece;
            break;
        case A_FLOAT:
        case A_DEFFLOAT:
            // %f writes no exponent, a form the tokenizer could not read; the price is that digits
            // beyond the sixth decimal are lost.
            std::snprintf(piece, sizeof(piece), "%f ", static_cast<double>(a.a_w.w_float));
            item = piece;
            break;
        case A_SYM:
            item = a.a_w.w_sym ? a.a_w.w_sym->name : "";
            item += ' ';
            break;
        case A_SEMI: item = "; "; break;
        case A_COMMA: item = ", "; break;
        case A_DOLLAR: item = "$ "; break;
        case A_NOTHING:
        case A_DEFSYM: continue;
        default: post_error(poster, "argstostr: wrong type %ld", static_cast<long>(a.a_type)); continue;
        }
        // text never grows past kTextChars, so the subtraction below cannot go under zero. The
        // item that does not fit is cut and ends the loop.
        if (text.size() + item.size() > kTextChars) {
            text += item.substr(0, utf8_cutlength(item.data(), item.size(), kTextChars - text.size()));
            truncated = true;
        } else {
            text += item;
        }
    }
    if (truncated) post_error(poster, "%s", "expr: args truncated");
    return text;
}

}  // namespace expr
}  // namespace rux

