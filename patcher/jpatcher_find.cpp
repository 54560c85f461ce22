// "find": the boxes of a patcher, and the counts of its subpatchers, whose class name, text or
// scripting name holds (or is) a search text.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/jpatcher_boxlist.h"
#include "patcher/jpatcher_help.h"

namespace rux {

namespace {

constexpr size_t kSearchChars = 2048;
constexpr size_t kTextChars = 2047;

// The state of one search, handed to visit through the untyped argument of jpatcher_iterate. It
// lives on the stack of jpatcher_find, and the patchers and boxes in it are only pointed to.
struct Search {
    t_jpatcher *top;
    std::string text;
    long flags;
    std::vector<t_jbox *> found;
    std::vector<std::pair<t_jpatcher *, long>> subs;  // in order of first match
    std::string scratch;                              // each box's text, prepared
};

// The text cut to `most` characters, lower-cased unless the case must match, into `out`.
void prepare(std::string &out, const char *text, size_t most, long flags) {
    // strlen needs a zero-terminated, non-null text, which both callers check beforehand.
    out.assign(text, std::min(std::strlen(text), most));
    if (!(flags & JPATCHER_FIND_MATCHCASE))
        for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// q.text went through prepare with the same flags, so both sides have the same case when they are
// compared. The scratch string is kept in q so that its storage can serve again for the next box.
bool matches(Search &q, const char *text) {
    if (!text || !text[0]) return false;
    prepare(q.scratch, text, kTextChars, q.flags);
    return (q.flags & JPATCHER_FIND_WHOLE) ? q.scratch == q.text : q.scratch.find(q.text) != std::string::npos;
}

// Gives null for a box without a text field, which matches then counts as no match.
const char *box_text(t_jbox *b) {
    char *text = nullptr;
    if (b->textfield) object_method(b->textfield, gensym("gettextptr"), &text, nullptr);
    return text;
}

long visit(void *arg, t_object *target) {
    auto &q = *static_cast<Search *>(arg);
    auto *b = reinterpret_cast<t_jbox *>(target);
    // The tests are joined with ||, so a box that matches by class name and by text is still
    // counted once. The class name is that of the object inside the box, or of the box itself when
    // it holds none.
    const bool hit = ((q.flags & JPATCHER_FIND_CLASSNAME) && matches(q, object_classname(b->object ? b->object : target)->name)) ||
                     ((q.flags & JPATCHER_FIND_TEXT) && matches(q, box_text(b))) ||
                     ((q.flags & JPATCHER_FIND_VARNAME) && b->varname && matches(q, b->varname->name));
    if (!hit) return 0;
    auto *holder = reinterpret_cast<t_jpatcher *>(b->patcher);
    // Boxes directly in the searched patcher are listed one by one, as are those with no holder. A
    // deeper box only adds one to the count of the patcher that directly holds it.
    if (!holder || holder == q.top) {
        q.found.push_back(b);
        return 0;
    }
    auto it = std::find_if(q.subs.begin(), q.subs.end(), [holder](const auto &e) { return e.first == holder; });
    if (it == q.subs.end())
        q.subs.emplace_back(holder, 1);
    else
        ++it->second;
    return 0;
}

t_atom *new_atoms(size_t n) {
    return n ? reinterpret_cast<t_atom *>(sysmem_newptr(static_cast<t_ptr_size>(n * sizeof(t_atom)))) : nullptr;
}

}  // namespace

long jpatcher_find(t_jpatcher *x, const char *text, long flags, long *count, t_atom **results, long *subcount,
                   t_atom **subresults) {
    // The outputs are cleared before the arguments are checked, so a return of -1 never leaves old
    // counts or pointers in those that were given.
    if (count) *count = 0;
    if (results) *results = nullptr;
    if (subcount) *subcount = 0;
    if (subresults) *subresults = nullptr;
    if (!x || !text || !count || !results || !subcount || !subresults) return -1;
    Search q{x, std::string(), flags, {}, {}, std::string()};
    prepare(q.text, text, kSearchChars, flags);
    // An empty text would be found at the start of every string, so it ends here with no results
    // and no error.
    if (q.text.empty()) return 0;
    jpatcher_iterate(x, visit, &q, 7, nullptr);
    if (!q.found.empty()) {
        // One symbol atom per box, its id. The array passes to the caller, and the count is set
        // only once the array is filled.
        if (!(*results = new_atoms(q.found.size()))) return -1;
        for (size_t i = 0; i < q.found.size(); ++i) atom_setsym(*results + i, q.found[i]->id);
        *count = static_cast<long>(q.found.size());
    }
    if (!q.subs.empty()) {
        // Each subpatcher takes two atoms, its id and then its number of matches. With 3 matches
        // in pat-2 and 1 in pat-5 the array is pat-2, 3, pat-5, 1, and *subcount is 2, the number
        // of pairs and not of atoms.
        if (!(*subresults = new_atoms(2 * q.subs.size()))) {
            // The first array is already with the caller at this point, so it is taken back to
            // keep a failure from returning half a result.
            sysmem_freeptr(*results);
            *results = nullptr;
            *count = 0;
            return -1;
        }
        for (size_t i = 0; i < q.subs.size(); ++i) {
            atom_setsym(*subresults + 2 * i, q.subs[i].first->patcherid);
            atom_setlong(*subresults + 2 * i + 1, q.subs[i].second);
        }
        *subcount = static_cast<long>(q.subs.size());
    }
    return 0;
}

}  // namespace rux
