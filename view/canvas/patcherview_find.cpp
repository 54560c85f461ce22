// The find of a patcher view: the search text and flags it keeps, the search its qelem runs over
// the patcher once a tick (boxes coming and going set it again), the matches it keeps and the two
// result lines. There is no find bar yet: the text is set by message and the lines are only kept.
#include <cstdio>
#include <cstring>
#include <string>

#include "rux_class.h"
#include "kernel/attr_defaults.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "patcher/jpatcher_help.h"
#include "view/canvas/patcherview.h"

namespace rux {

namespace {

using View = t_patcherview;

// The result lines, formatted within 256 bytes.
std::string matches_line(long n) {
    char buf[256];
    std::snprintf(buf, sizeof(buf), "%ld match%s", n, n == 1 ? "" : "es");
    return buf;
}
std::string subpatchers_line(long subcount, long onlycount) {
    char buf[256];
    if (subcount == 1)
        std::snprintf(buf, sizeof(buf), "(%ld in a subpatcher)", onlycount);
    else
        std::snprintf(buf, sizeof(buf), "(%ld subpatchers have matches)", subcount);
    return buf;
}

void *m_updatefind(View *x) {
    if (x->findqelem) qelem_set(x->findqelem);
    return nullptr;
}

// Opens the find with that text and searches (an unlocked view with a frame only).
void *m_executefind(View *x, const char *text) {
    if (!x->frame || x->locked || !x->extras) return nullptr;
    x->findbarshown = 1;
    x->extras->findtext = text ? text : "";
    return m_updatefind(x);
}

void *m_finddoneclicked(View *x) {
    x->findbarshown = 0;
    return nullptr;
}

// A copy of the find text in a new block the caller frees; nothing without a frame.
void *m_getfindtext(View *x, char **out) {
    if (!out) return nullptr;
    *out = nullptr;
    if (!x->frame || !x->extras) return nullptr;
    const std::string &t = x->extras->findtext;
    *out = static_cast<char *>(sysmem_newptr(static_cast<t_ptr_size>(t.size() + 1)));
    if (*out) std::memcpy(*out, t.c_str(), t.size() + 1);
    return nullptr;
}

void *m_setfindtext(View *x, const char *text) {
    if (x->extras) x->extras->findtext = text ? text : "";
    return nullptr;
}

void *m_getfindflags(View *x, long *out) {
    if (out) *out = x->extras ? x->extras->findflags : 0;
    return nullptr;
}

void *m_setfindflags(View *x, long flags) {
    if (x->extras) x->extras->findflags = flags;
    return nullptr;
}

void *m_findenableselectall(View *) { return patcherview_answer(1); }

}  // namespace

void patcherview_find_clear(t_patcherview *x) {
    if (x->findresults) sysmem_freeptr(x->findresults);
    if (x->subfindresults) sysmem_freeptr(x->subfindresults);
    x->findresults = x->subfindresults = nullptr;
    x->findcount = x->subfindcount = 0;
}

void patcherview_find_run(t_patcherview *x) {
    if (!x->extras) return;
    ++x->extras->findupdates;
    t_jpatcher *p = patcherview_livepatcher(x);
    if (x->locked || !p) return;
    const std::string text = x->extras->findtext;
    const long flags = x->frame ? x->extras->findflags : 0;
    patcherview_find_clear(x);
    long count = 0, subcount = 0;
    t_atom *results = nullptr, *subresults = nullptr;
    jpatcher_find(p, text.c_str(), flags, &count, &results, &subcount, &subresults);
    x->findresults = results;
    x->findcount = static_cast<int32_t>(count);
    x->subfindresults = subresults;
    x->subfindcount = static_cast<int32_t>(subcount);
    x->extras->findresult1 = matches_line(count);
    x->extras->findresult2 = subcount > 0 && subresults ? subpatchers_line(subcount, static_cast<long>(atom_getlong(subresults + 1)))
                                                        : std::string();
}

void patcherview_addfindmethods(t_class *c) {
    class_addmethod(c, as_method(m_updatefind), "updatefind", A_CANT, 0);
    class_addmethod(c, as_method(m_executefind), "executefind", A_CANT, 0);
    class_addmethod(c, as_method(m_updatefind), "findtextchanged", A_CANT, 0);
    class_addmethod(c, as_method(m_finddoneclicked), "finddoneclicked", A_CANT, 0);
    class_addmethod(c, as_method(m_findenableselectall), "find_enableselectall", A_CANT, 0);
    class_addmethod(c, as_method(m_getfindtext), "getfindtext", A_CANT, 0);
    class_addmethod(c, as_method(m_setfindtext), "setfindtext", A_CANT, 0);
    class_addmethod(c, as_method(m_getfindflags), "getfindflags", A_CANT, 0);
    class_addmethod(c, as_method(m_setfindflags), "setfindflags", A_CANT, 0);
}

}  // namespace rux
