#include "tools/jed_least.h"

#include <string>

#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"

// Until there are text windows, the user learns on the console why nothing opened.
extern "C" void jed_openfile(const char *name, short) {
    post("%s is text, not a patcher: text windows cannot be opened yet", name ? name : "");
}
extern "C" void jed_openbinbuf(t_binbuf *) { post("a text that is not a patcher: text windows cannot be opened yet"); }

namespace {

struct t_jed {
    t_object ob;
    t_object *owner;
    std::string *text;
};

t_class *g_jed = nullptr;

// Appends the text; a missing text answers -1.
void *jed_inserttext(t_jed *x, const char *text, t_symbol *) {
    if (!text) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    x->text->append(text);
    return nullptr;
}

void *jed_free(t_jed *x) {
    delete x->text;
    x->text = nullptr;
    return nullptr;
}

t_class *jed_class() {
    if (!g_jed) {
        t_class *c = class_new("jed", nullptr, reinterpret_cast<t_method>(jed_free), sizeof(t_jed), nullptr, 0);
        class_addmethod(c, reinterpret_cast<t_method>(jed_inserttext), "inserttext", A_CANT, 0);
        class_register(gensym("nobox"), c);
        g_jed = c;
    }
    return g_jed;
}

}  // namespace

extern "C" t_object *jed_new(t_object *owner, long) {
    auto *x = static_cast<t_jed *>(object_alloc(jed_class()));
    if (!x) return nullptr;
    x->owner = owner;
    x->text = new std::string;
    post("text editor windows cannot be opened yet: the text is kept");
    return &x->ob;
}

namespace rux {
const char *jed_least_text(t_object *editor) {
    if (!editor || !g_jed || editor->messlist == nullptr || object_class(editor) != g_jed) return "";
    return reinterpret_cast<t_jed *>(editor)->text->c_str();
}
}  // namespace rux
