// The find of a patcher view: the find bar of its window sends the view what the user does; the
// view searches its patcher once a tick (through its qelem: typing many keys in one tick runs
// one search, and boxes coming and going set it again), keeps the matches, writes the result
// lines into the bar, steps through the matches, selects or flashes them all, and opens the
// subpatchers that hold further matches.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jfont.h"
#include "rux_jgraphics.h"
#include "rux_jpopupmenu.h"
#include "rux_patcherview.h"
#include "rux_preferences.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "graphics/findbar/find_component.h"
#include "graphics/input/jpopupmenu.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/text/utf8_cut.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/files/jpatcher_help.h"
#include "view/canvas/patcher_component.h"
#include "patcherview.h"
#include "patcherview_find.h"
#include "view/windows/patcher_frame_component.h"

namespace rux {

namespace {

using View = t_patcherview;

PatcherViewFindMenuShower g_menushower = nullptr;

// The find bar of the view's frame, or null.
FindComponent *findbar_of(View *x) {
    if (!x->frame) return nullptr;
    for (juce::Component *c : x->frame->getChildren())
        if (auto *bar = dynamic_cast<FindComponent *>(c)) return bar;
    return nullptr;
}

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

void set_line(View *x, int which, const std::string &text) {
    if (!x->extras) return;
    (which == 2 ? x->extras->findresult2 : x->extras->findresult1) = text;
    if (FindComponent *bar = findbar_of(x)) bar->setResultText(which, juce::String::fromUTF8(text.c_str()));
}

void set_enablement(View *x, bool on) {
    if (FindComponent *bar = findbar_of(x)) bar->setStepButtonsEnabled(on);
}

// The box a kept match names, only while it is still a live box of this patcher: the matches
// are kept from one search to the next and their boxes may go in between.
t_jbox *live_match(View *x, long i) {
    t_jpatcher *p = patcherview_livepatcher(x);
    if (!p || !x->findresults || i < 0 || i >= x->findcount) return nullptr;
    t_jbox *b = jpatcher_boxfromatom(p, x->findresults + i);
    return b && rux_object_isalive(b) ? b : nullptr;
}

std::vector<t_atom> live_matches(View *x) {
    std::vector<t_atom> out;
    for (long i = 0; i < x->findcount; ++i)
        if (t_jbox *b = live_match(x, i)) {
            t_atom a;
            atom_setobj(&a, b);
            out.push_back(a);
        }
    return out;
}

// Selects the boxes, scrolls them into view (animated) and gives the canvas the keys.
void select_and_show(View *x, std::vector<t_atom> &boxes) {
    if (boxes.empty()) return;
    object_attr_setvalueof(x, gensym("selectedboxes"), static_cast<long>(boxes.size()), boxes.data());
    object_method(x, gensym("scrollselectedobjectsintoview"), patcherview_answer(1));
    if (x->patchercomponent && x->patchercomponent->isShowing()) x->patchercomponent->grabKeyboardFocus();
}

void *m_updatefind(View *x) {
    if (x->findqelem) qelem_set(x->findqelem);
    return nullptr;
}

void *m_findtextchanged(View *x) {
    if (FindComponent *bar = findbar_of(x); bar && x->extras) x->extras->findtext = bar->getText().toStdString();
    return m_updatefind(x);
}

void set_text(View *x, const char *text) {
    if (!x->extras) return;
    x->extras->findtext = text ? text : "";
    if (FindComponent *bar = findbar_of(x)) bar->setText(juce::String::fromUTF8(x->extras->findtext.c_str()));
}

// Opens the find bar with that text and searches (an unlocked view with a frame only).
void *m_executefind(View *x, const char *text) {
    if (!x->frame || x->locked || !x->extras) return nullptr;
    const bool selectall = object_method(x, gensym("find_enableselectall")) != nullptr;
    x->frame->showFindBar(true, selectall);
    x->findbarshown = 1;
    if (FindComponent *bar = findbar_of(x)) bar->setOwner(&x->ob);
    set_text(x, text);
    return m_updatefind(x);
}

void *m_finddoneclicked(View *x) {
    x->findbarshown = 0;
    if (x->frame) x->frame->showFindBar(false, true);
    return nullptr;
}

// Steps by one match, wrapping at both ends; matches whose boxes went are passed over.
void step(View *x, long by) {
    const long n = x->findcount;
    if (n <= 0) return;
    for (long tries = 0; tries < n; ++tries) {
        long i = x->currentfind + by;
        if (i >= n) i = 0;
        if (i < 0) i = n - 1;
        x->currentfind = static_cast<int32_t>(i);
        if (t_jbox *b = live_match(x, i)) {
            std::vector<t_atom> one(1);
            atom_setobj(one.data(), b);
            select_and_show(x, one);
            return;
        }
    }
}

void *m_findnextclicked(View *x) {
    step(x, 1);
    return nullptr;
}
void *m_findprevclicked(View *x) {
    step(x, -1);
    return nullptr;
}

void *m_findselectallclicked(View *x) {
    std::vector<t_atom> boxes = live_matches(x);
    select_and_show(x, boxes);
    return nullptr;
}

// A fresh search follows in the next tick; every match held now flashes and fades.
void *m_findreturnkeypressed(View *x) {
    m_updatefind(x);
    for (t_atom &a : live_matches(x))
        object_method(x, gensym("tinge"), patcherview_answer(1), &a, patcherview_answer(0), patcherview_answer(1),
                      patcherview_answer(0));
    return nullptr;
}

void *m_findresults1clicked(View *) { return nullptr; }

// Opens the subpatcher of one result entry unlocked, searching the same text.
void open_entry(View *x, long entry) {
    if (!x->subfindresults || entry < 0 || entry >= x->subfindcount || !x->extras) return;
    const t_atom *key = x->subfindresults + 2 * entry;
    if (key->a_type != A_SYM) return;
    t_jpatcher *p = jpatcher_findbyid(key->a_w.w_sym);
    if (!p || !rux_object_isalive(p)) return;
    object_method(p, gensym("vis"));
    t_object *view = object_attr_getobj(p, gensym("firstview"));
    if (!view) return;
    const std::string text = x->extras->findtext;
    patcherview_set_locked(view, 0);
    object_method(view, gensym("executefind"), text.c_str());
}

std::string entry_text(View *x, long entry) {
    const t_atom *pair = x->subfindresults + 2 * entry;
    t_jpatcher *p = pair->a_type == A_SYM ? jpatcher_findbyid(pair->a_w.w_sym) : nullptr;
    char description[512] = "";
    if (p) jpatcher_describesubpatcher(p, description);
    const long count = static_cast<long>(atom_getlong(pair + 1));
    char suffix[64];
    std::snprintf(suffix, sizeof(suffix), " (%ld match%s)", count, count == 1 ? "" : "es");
    // The menu text is kept within 256 bytes, cut at a whole character.
    return utf8_cut(std::string(description) + suffix, 255);
}

int show_menu(t_jpopupmenu *menu, double x, double y) {
    if (g_menushower) return g_menushower(menu, x, y);
    return jpopupmenu_popup(menu, t_pt{x, y}, 0);
}

void *m_findresults2clicked(View *x, double sx, double sy) {
    const long n = x->subfindresults ? x->subfindcount : 0;
    if (n <= 0) return nullptr;
    if (n == 1) {
        open_entry(x, 0);
        return nullptr;
    }
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return nullptr;
    t_symbol *fontname = preferences_getsym("system_fontname");
    if (t_jfont *font = jfont_create(fontname && fontname->name[0] ? fontname->name : "Arial",
                                     JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL,
                                     11.5 * jgraphics_getfontscale())) {
        jpopupmenu_setfont(menu, font);
        jfont_destroy(font);
    }
    jpopupmenu_setheadercolor(menu, t_jrgba{0.5, 0.5, 0.5, 1.0});
    for (long i = 0; i < n; ++i)
        jpopupmenu_additem(menu, static_cast<int>(i + 1), entry_text(x, i).c_str(), nullptr, 0, 0, nullptr);
    const int chosen = show_menu(menu, sx, sy);
    jpopupmenu_destroy(menu);
    if (chosen > 0) open_entry(x, chosen - 1);
    return nullptr;
}

// A copy of the find bar's text in a new block the caller frees; nothing without a frame.
void *m_getfindtext(View *x, char **out) {
    if (!out) return nullptr;
    *out = nullptr;
    if (!x->frame || !x->extras) return nullptr;
    // The bar may talk to another object (a web box), which asks for the text it typed.
    if (FindComponent *bar = findbar_of(x)) x->extras->findtext = bar->getText().toStdString();
    const std::string &t = x->extras->findtext;
    *out = static_cast<char *>(sysmem_newptr(static_cast<t_ptr_size>(t.size() + 1)));
    if (*out) std::memcpy(*out, t.c_str(), t.size() + 1);
    return nullptr;
}

void *m_setfindtext(View *x, const char *text) {
    set_text(x, text);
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

void *m_setfindresult1text(View *x, const char *text) {
    set_line(x, 1, text ? text : "");
    return nullptr;
}
void *m_setfindresult2text(View *x, const char *text) {
    set_line(x, 2, text ? text : "");
    return nullptr;
}
void *m_setfindenablement(View *x, long on) {
    set_enablement(x, on != 0);
    return nullptr;
}

void *m_findenableselectall(View *) { return patcherview_answer(1); }

}  // namespace

void patcherview_find_setmenushower(PatcherViewFindMenuShower shower) { g_menushower = shower; }

t_object *patcherview_find_lockedowner(t_patcherview *x) {
    t_object *master = x ? x->findmaster : nullptr;
    if (!master || !rux_object_isalive(master)) return nullptr;
    return object_attr_getlong(master, gensym("enablefind")) ? master : nullptr;
}

void patcherview_find_openfor(t_patcherview *x, t_object *owner) {
    if (!x->frame || !x->extras || !owner) return;
    const bool selectall = object_method(owner, gensym("find_enableselectall")) != nullptr;
    x->frame->showFindBar(true, selectall);
    x->findbarshown = 1;
    if (FindComponent *bar = findbar_of(x)) {
        bar->setOwner(owner);
        bar->setResultText(1, {});
        bar->setResultText(2, {});
        bar->setStepButtonsEnabled(true);
    }
}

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
    if (x->frame) set_enablement(x, count != 0);
    set_line(x, 1, matches_line(count));
    set_line(x, 2, subcount > 0 && subresults ? subpatchers_line(subcount, static_cast<long>(atom_getlong(subresults + 1)))
                                              : std::string());
}

void patcherview_addfindmethods(t_class *c) {
    const struct {
        const char *name;
        t_method fn;
    } methods[] = {{"updatefind", as_method(m_updatefind)},
                   {"executefind", as_method(m_executefind)},
                   {"findnextclicked", as_method(m_findnextclicked)},
                   {"findprevclicked", as_method(m_findprevclicked)},
                   {"findselectallclicked", as_method(m_findselectallclicked)},
                   {"findtextchanged", as_method(m_findtextchanged)},
                   {"findreturnkeypressed", as_method(m_findreturnkeypressed)},
                   {"findresults1clicked", as_method(m_findresults1clicked)},
                   {"findresults2clicked", as_method(m_findresults2clicked)},
                   {"finddoneclicked", as_method(m_finddoneclicked)},
                   {"find_enableselectall", as_method(m_findenableselectall)},
                   {"getfindtext", as_method(m_getfindtext)},
                   {"setfindtext", as_method(m_setfindtext)},
                   {"getfindflags", as_method(m_getfindflags)},
                   {"setfindflags", as_method(m_setfindflags)},
                   {"setfindresult1text", as_method(m_setfindresult1text)},
                   {"setfindresult2text", as_method(m_setfindresult2text)},
                   {"setfindenablement", as_method(m_setfindenablement)}};
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, A_CANT, 0);
}

}  // namespace rux
