// The documentation window's object: it makes the window patcher with the web view and the
// search field, reuses the current window for the next page, keeps the window's rectangle in
// its style's preference, lays the boxes out when the view changes size and runs the search.
#include "tools/docwindow/docwindow.h"

#include <cstdio>
#include <cstring>

#include "rux_atom.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_dictionary.h"
#include "rux_newobject.h"
#include "rux_notify.h"
#include "rux_path.h"
#include "kernel/attributes/attr_defaults.h"
#include "kernel/containers/dictionary.h"
#include "patcher/interface/classattr.h"
#include "system/preferences/preferences.h"
#include "system/info/strings_zero.h"
#include "tools/docwindow/docindex.h"
#include "tools/docwindow/docsearch.h"
#include "tools/service_patcher.h"

namespace rux {

void docstyle_init();
void docwindow_addcommands(t_class *c);

namespace {

#define DW_SYM(text) PATCHER_SYM(text)

t_class *g_class = nullptr;
t_docwindow *g_current = nullptr;

bool view_rect(t_object *view, double r[4]) {
    return view && object_attr_getdouble_array(view, DW_SYM("rect"), 4, r) == 4;
}

t_symbol *style_or_document(t_symbol *style) { return style && style->name[0] ? style : DW_SYM("document"); }

// A page's address: an address stays as it is, a file name becomes the file:// address of the
// file found on the search path (empty when none is found).
t_symbol *page_url(t_symbol *page) {
    if (!page) return gensym("");
    if (std::strstr(page->name, "://")) return page;
    char url[MAX_PATH_CHARS] = "";
    if (std::strlen(page->name) >= MAX_PATH_CHARS || path_tofileurl(url, page->name) != 0) return gensym("");
    return gensym(url);
}

// A box made from a dictionary; the texts go in as single atoms, so no text of a page address
// or label is read as attributes.
t_object *make_box(t_object *patcher, const char *attributes, const char *textkey, t_symbol *text) {
    t_dictionary *box = dictionary_fromstring(attributes);
    t_dictionary *outer = box ? dictionary_new() : nullptr;
    t_object *made = nullptr;
    if (box && outer) {
        dictionary_appendsym(box, gensym(textkey), text);
        dictionary_appenddictionary(outer, DW_SYM("box"), reinterpret_cast<t_object *>(box));
        box = nullptr;
        made = newobject_fromdictionary(patcher, outer);
    }
    if (box) object_free(box);
    if (outer) object_free(outer);
    return made;
}

void make_boxes(t_docwindow *x) {
    // Both box classes may still wait in their files; without the search field's plug-in the
    // window has no search.
    const bool web = class_findorload(DW_SYM("box"), DW_SYM("jweb")) != nullptr;
    const bool field = class_findorload(DW_SYM("box"), DW_SYM("searchentry")) != nullptr;
    char text[512];
    const double w = x->rect[2], h = x->rect[3];
    std::snprintf(text, sizeof(text),
                  "@ruxclass jweb @patching_rect %.2f %.2f %.2f %.2f @scrollbars 1 @mirroractive 1 @patcher_title 1 "
                  "@patcher_title_prefix Documentation @enablefind 1",
                  0.0, 24.0, w, h - 24);
    if (web) x->web = make_box(x->patcher, text, "url", x->url);
    std::snprintf(text, sizeof(text),
                  "@ruxclass searchentry @patching_rect %.6f %.6f %.6f %.6f @fontsize 11.6 @output_on_keypress 0 "
                  "@repetitious 1",
                  1.0, 1.0, w - 2, 22.0);
    if (field) x->search = make_box(x->patcher, text, "emptytext", gensym("Search Documentation"));
    if (x->search) {
        object_attr_setsym(x->search, DW_SYM("fontname"), service_fontname());
        object_attach_byptr_register(x, x->search, DW_SYM("box"));
    }
}

void *docwindow_new(t_symbol *, long argc, t_atom *argv) {
    t_symbol *page = argc > 0 && argv[0].a_type == A_SYM ? argv[0].a_w.w_sym : gensym("");
    t_symbol *style = argc > 1 && argv[1].a_type == A_SYM ? argv[1].a_w.w_sym : nullptr;
    const bool fresh = argc > 2 && atom_getlong(argv + 2) != 0;
    style = style_or_document(style);
    if (!fresh && g_current && g_current->patcher) {
        t_docwindow *x = g_current;
        docwindow_storerect(x);
        x->style = style;
        object_method(x->patcher, DW_SYM("vis"));
        x->url = page_url(page);
        if (x->web) object_method(x->web, DW_SYM("read"), x->url);
        return nullptr;
    }
    auto *x = static_cast<t_docwindow *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->patcher = x->view = x->web = x->search = nullptr;
    x->style = style;
    const t_docstyle *s = docstyle_find(style);
    if (!s) s = docstyle_find(DW_SYM("document"));
    std::memcpy(x->rect, s->rect, sizeof(x->rect));
    x->url = page_url(page);
    char text[512];
    std::snprintf(text, sizeof(text),
                  "@defrect %.6f %.6f %.6f %.6f @title Documentation @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
                  "@toolbarid docwindow",
                  x->rect[0], x->rect[1], x->rect[2], x->rect[3], s->bgcolor[0], s->bgcolor[1], s->bgcolor[2],
                  s->bgcolor[3]);
    x->patcher = service_patcher_new(text);
    if (!x->patcher) return x;
    object_attach_byptr_register(x, x->patcher, DW_SYM("nobox"));
    object_method(x->patcher, DW_SYM("vis"));
    make_boxes(x);
    if (t_object *view = object_attr_getobj(x->patcher, DW_SYM("firstview"))) {
        x->view = view;
        object_attach_byptr(x, view);
        object_attr_setobj(view, DW_SYM("owner"), &x->ob);
    }
    if (!fresh) g_current = x;
    return x;
}

void forget(t_docwindow *x) {
    if (x->patcher) object_detach_byptr(x, x->patcher);
    if (x->view) {
        // The view outlives this object while its patcher goes: it must not call on it then.
        if (object_attr_getobj(x->view, DW_SYM("owner")) == &x->ob) object_attr_setobj(x->view, DW_SYM("owner"), nullptr);
        object_detach_byptr(x, x->view);
    }
    if (x->search) object_detach_byptr(x, x->search);
    x->patcher = x->view = x->search = x->web = nullptr;
}

void docwindow_free(t_docwindow *x) {
    docwindow_storerect(x);
    t_object *patcher = x->patcher;
    forget(x);
    if (g_current == x) g_current = nullptr;
    if (patcher) object_free(patcher);
}

// The web view under the search field, both across the whole view.
void layout(t_docwindow *x) {
    double r[4];
    if (!view_rect(x->view, r)) return;
    std::memcpy(x->rect, r, sizeof(r));
    t_symbol *attr =
        object_attr_getlong(x->view, DW_SYM("presentation")) ? DW_SYM("presentation_rect") : DW_SYM("patching_rect");
    const double web[4] = {0, 24, r[2], r[3] - 24};
    const double search[4] = {0, 0, r[2], 24};
    if (x->web) object_attr_setdouble_array(x->web, attr, 4, web);
    if (x->search) object_attr_setdouble_array(x->search, attr, 4, search);
}

void search(t_docwindow *x, t_symbol *text) {
    std::string url;
    if (!text || !text->name[0] || !docsearch_run(text, url)) return;
    x->url = gensym(url.c_str());
    if (x->web) object_attr_setsym(x->web, DW_SYM("url"), x->url);
}

void *m_notify(t_docwindow *x, t_symbol *, t_symbol *msg, void *sender, void *data) {
    if (msg == DW_SYM("free") && sender && sender == x->patcher) {
        // The window closes: its place is kept while the view still exists.
        docwindow_storerect(x);
        forget(x);
        object_free(x);
        return nullptr;
    }
    if (msg == DW_SYM("free") && sender && sender == x->search) {
        object_detach_byptr(x, x->search);
        x->search = nullptr;
        return nullptr;
    }
    if (msg == DW_SYM("attr_modified") && sender && sender == x->view) {
        t_symbol *name = data ? static_cast<t_symbol *>(object_method(static_cast<t_object *>(data), DW_SYM("getname")))
                              : nullptr;
        if (name == DW_SYM("rect")) layout(x);
    } else if (msg == DW_SYM("searchtext") && sender && sender == x->search) {
        search(x, static_cast<t_symbol *>(data));
    }
    return nullptr;
}

void *m_patcherview_invis(t_docwindow *, t_object *) { return nullptr; }

}  // namespace

void docwindow_storerect(t_docwindow *x) {
    if (!x) return;
    t_symbol *style = style_or_document(x->style);
    if (!docstyle_find(style)) x->style = style = DW_SYM("search");
    t_docstyle *s = docstyle_find(style);
    double r[4];
    if (!s || !view_rect(x->view, r)) return;
    for (int i = 0; i < 4; ++i) s->prefrect[i] = static_cast<float>(r[i]);
    std::memcpy(s->rect, s->prefrect, sizeof(s->rect));
}

t_docwindow *docwindow_current() { return g_current; }

void docwindow_initclass() {
    if (g_class) return;
    docstyle_init();
    t_class *c = class_new("docwindow", as_method(docwindow_new), as_method(docwindow_free), sizeof(t_docwindow),
                           nullptr, A_GIMME, 0);
    if (!c) return;
    class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
    class_addmethod(c, as_method(m_patcherview_invis), "patcherview_invis", A_CANT, 0);
    docwindow_addcommands(c);
    class_register(DW_SYM("nobox"), c);
    g_class = c;
    short docs = 0;
    char full[MAX_PATH_CHARS] = "";
    if (path_sysnameinpath("docs", &docs) == 0 && path_topathname(docs, "", full) == 0) docindex_build(full);
}

}  // namespace rux
