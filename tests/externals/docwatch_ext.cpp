// Defines "docwatch TAG", which watches a document the way plug-ins do: "watch NAME" registers
// the patcher bound to NAME under a unique name of its own and attaches to it; each "free" notice
// it hears is posted as "docwatch TAG: free".
#include "ext_common.h"

namespace {

struct t_docwatch {
    t_object ob;
    t_object *watched;
    t_symbol *tag;
};

t_class *g_docwatch = nullptr;

void *docwatch_new(t_symbol *, long argc, t_atom *argv) {
    auto *x = static_cast<t_docwatch *>(object_alloc(g_docwatch));
    if (!x) return nullptr;
    x->watched = nullptr;
    x->tag = argc > 0 && argv[0].a_type == A_SYM ? argv[0].a_w.w_sym : gensym("");
    return x;
}

void docwatch_watch(t_docwatch *x, t_symbol *name) {
    auto *patcher = static_cast<t_object *>(name->thing);
    if (!patcher) {
        post("docwatch: nothing bound to %s", name->name);
        return;
    }
    object_register(gensym("nobox"), symbol_unique(), patcher);
    if (object_attach_byptr(x, patcher) == 0) x->watched = patcher;
}

void *docwatch_notify(t_docwatch *x, t_symbol *, t_symbol *msg, void *sender, void *) {
    if (msg != gensym("free")) return nullptr;
    post("docwatch %s: free", x->tag->name);
    if (sender == x->watched) x->watched = nullptr;
    return nullptr;
}

void docwatch_free(t_docwatch *x) {
    if (x->watched) object_detach_byptr(x, x->watched);
}

}  // namespace

TEST_EXTERNAL_MAIN(docwatch_entry);

void docwatch_entry(void *) {
    g_docwatch = class_new("docwatch", reinterpret_cast<t_method>(docwatch_new), reinterpret_cast<t_method>(docwatch_free),
                           sizeof(t_docwatch), nullptr, A_GIMME, 0);
    class_addmethod(g_docwatch, reinterpret_cast<t_method>(docwatch_watch), "watch", A_SYM, 0);
    class_addmethod(g_docwatch, reinterpret_cast<t_method>(docwatch_notify), "notify", A_CANT, 0);
    class_register(gensym("box"), g_docwatch);
}
