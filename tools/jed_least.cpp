#include "tools/jed_least.h"

#include <cstddef>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "kernel/attr_defaults.h"
#include "patcher/clipboard.h"
#include "patcher/patchertext.h"

namespace {

struct t_jed {
    t_object ob;
    void *obex;
    t_object *owner;
    t_symbol *title;
    std::string *text;
};

t_class *g_class = nullptr;
std::vector<t_jed *> g_editors;  // alive, oldest first

void *jed_make(t_object *owner, long) {
    auto *x = static_cast<t_jed *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->owner = owner;
    x->title = gensym("");
    x->text = new std::string;
    g_editors.push_back(x);
    return x;
}

void jed_free(t_jed *x) {
    delete x->text;
    x->text = nullptr;
    for (auto it = g_editors.begin(); it != g_editors.end(); ++it)
        if (*it == x) {
            g_editors.erase(it);
            break;
        }
}

void *m_inserttext(t_jed *x, const char *text) {
    if (text) x->text->append(text);
    return nullptr;
}

// The clipboard's text at the end; a compressed patcher goes in as its JSON text.
void *m_paste(t_jed *x) {
    std::string text;
    if (!rux::clipboard_readtext(&text)) return nullptr;
    std::string json;
    if (rux::patchertext_unwrap(text.data(), static_cast<long>(text.size()), &json)) text = std::move(json);
    x->text->append(text);
    return nullptr;
}

void jed_initclass() {
    if (g_class) return;
    t_class *c = class_new("jed", rux::as_method(jed_make), rux::as_method(jed_free), sizeof(t_jed), nullptr, A_CANT, 0);
    if (!c) return;
    class_obexoffset_set(c, static_cast<long>(offsetof(t_jed, obex)));
    class_addattr(c, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_jed, title))));
    class_addmethod(c, rux::as_method(m_inserttext), "inserttext", A_CANT, 0);
    class_addmethod(c, rux::as_method(m_paste), "paste", 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace

// Until there are text windows, the user learns on the console why nothing opened.
extern "C" void jed_openfile(const char *name, short) {
    post("%s is text, not a patcher: text windows cannot be opened yet", name ? name : "");
}
extern "C" void jed_openbinbuf(t_binbuf *) { post("a text that is not a patcher: text windows cannot be opened yet"); }

extern "C" t_object *jed_new(t_object *owner, long flags) {
    jed_initclass();
    return static_cast<t_object *>(
        object_new(gensym("nobox"), gensym("jed"), owner, reinterpret_cast<void *>(static_cast<intptr_t>(flags))));
}

namespace rux {

const char *jed_least_text(t_object *x) {
    for (t_jed *e : g_editors)
        if (&e->ob == x) return e->text->c_str();
    return "";
}

t_object *jed_least_newest() { return g_editors.empty() ? nullptr : &g_editors.back()->ob; }

}  // namespace rux
