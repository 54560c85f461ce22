// "find": the boxes of a patcher, and the counts of its subpatchers, whose class name, text or
// scripting name holds (or is) a search text.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "rux_atom.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "jpatcher_boxlist.h"
#include "patcher/files/jpatcher_help.h"
#include "patcher/objectbox/textfield.h"

namespace rux {

namespace {

constexpr size_t kSearchChars = 2048;
constexpr size_t kTextChars = 2047;

struct Search {
    t_jpatcher *top;
    std::string text;  // cut and, unless the case must match, lower-cased
    long flags;
    std::vector<t_jbox *> found;
    std::vector<std::pair<t_jpatcher *, long>> subs;  // in order of first match
    t_symbol *lastclass = nullptr;                    // most boxes share a few classes
    bool lastclasshit = false;
};

// The case folding of every byte, as std::tolower folds them.
const unsigned char *fold_table() {
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<unsigned char>(std::tolower(i));
        return t;
    }();
    return table.data();
}

// The text cut to `most` characters, lower-cased unless the case must match, into `out`.
void prepare(std::string &out, const char *text, size_t most, long flags) {
    out.assign(text, std::min(std::strlen(text), most));
    if (!(flags & JPATCHER_FIND_MATCHCASE))
        for (char &c : out) c = static_cast<char>(fold_table()[static_cast<unsigned char>(c)]);
}

// Whether the text, cut to its first kTextChars characters, holds (or is) the search text: the
// box texts are read where they are, folded a byte at a time as they are compared.
bool matches(const Search &q, const char *text) {
    if (!text || !text[0]) return false;
    const size_t n = strnlen(text, kTextChars), m = q.text.size();
    const auto *t = reinterpret_cast<const unsigned char *>(text);
    const auto *s = reinterpret_cast<const unsigned char *>(q.text.data());
    const bool fold = !(q.flags & JPATCHER_FIND_MATCHCASE);
    const unsigned char *f = fold_table();
    auto same_from = [&](size_t at) {
        for (size_t k = 0; k < m; ++k)
            if ((fold ? f[t[at + k]] : t[at + k]) != s[k]) return false;
        return true;
    };
    if (q.flags & JPATCHER_FIND_WHOLE) return n == m && same_from(0);
    if (m > n) return false;
    if (!fold) return std::string_view(text, n).find(q.text) != std::string_view::npos;
    const unsigned char first = s[0];
    for (size_t i = 0; i + m <= n; ++i)
        if (f[t[i]] == first && same_from(i)) return true;
    return false;
}

bool class_matches(Search &q, t_symbol *name) {
    if (name != q.lastclass) {
        q.lastclass = name;
        q.lastclasshit = matches(q, name->name);
    }
    return q.lastclasshit;
}

// The box's text: read from its text field directly, or asked of any other kind of field.
const char *box_text(t_jbox *b) {
    static t_symbol *const textfield = gensym("textfield"), *const gettextptr = gensym("gettextptr");
    if (!b->textfield) return nullptr;
    if (object_classname(b->textfield) == textfield) return reinterpret_cast<t_textfield *>(b->textfield)->text;
    char *text = nullptr;
    object_method(b->textfield, gettextptr, &text, nullptr);
    return text;
}

long visit(void *arg, t_object *target) {
    auto &q = *static_cast<Search *>(arg);
    auto *b = reinterpret_cast<t_jbox *>(target);
    const bool hit = ((q.flags & JPATCHER_FIND_CLASSNAME) && class_matches(q, object_classname(b->object ? b->object : target))) ||
                     ((q.flags & JPATCHER_FIND_TEXT) && matches(q, box_text(b))) ||
                     ((q.flags & JPATCHER_FIND_VARNAME) && b->varname && matches(q, b->varname->name));
    if (!hit) return 0;
    auto *holder = reinterpret_cast<t_jpatcher *>(b->patcher);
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
    if (count) *count = 0;
    if (results) *results = nullptr;
    if (subcount) *subcount = 0;
    if (subresults) *subresults = nullptr;
    if (!x || !text || !count || !results || !subcount || !subresults) return -1;
    Search q{x, std::string(), flags, {}, {}};
    prepare(q.text, text, kSearchChars, flags);
    if (q.text.empty()) return 0;
    jpatcher_iterate(x, visit, &q, 7, nullptr);
    if (!q.found.empty()) {
        if (!(*results = new_atoms(q.found.size()))) return -1;
        for (size_t i = 0; i < q.found.size(); ++i) atom_setsym(*results + i, q.found[i]->id);
        *count = static_cast<long>(q.found.size());
    }
    if (!q.subs.empty()) {
        if (!(*subresults = new_atoms(2 * q.subs.size()))) {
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
