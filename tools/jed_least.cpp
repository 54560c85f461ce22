/*
 * Holds text in editor objects that have no window, and posts a console message where a window
 * would have opened. Each editor made by jed_new owns a heap string, which the insert and paste
 * messages grow at its end. The live editors are listed in creation order, so the newest can be
 * asked for, and freeing one takes it off that list. The class is made on first use, by start-up
 * or by the first editor.
 */
#include "tools/jed_least.h"

#include <cstddef>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "patcher/clipboard.h"
#include "patcher/patchertext.h"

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
    t_symbol *title;
};

t_class *g_jed = nullptr;
std::vector<t_jed *> g_editors;  // alive, oldest first

// Appends the text; a missing text answers -1.
void *jed_inserttext(t_jed *x, const char *text, t_symbol *) {
    if (!text) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    x->text->append(text);
    return nullptr;
}

// The clipboard's text at the end; a compressed patcher goes in as its JSON text.
void *jed_paste(t_jed *x) {
    std::string text;
    if (!rux::clipboard_readtext(&text)) return nullptr;
    std::string json;
    if (rux::patchertext_unwrap(text.data(), static_cast<long>(text.size()), &json) != rux::t_unwrap::none)
        text = std::move(json);
    x->text->append(text);
    return nullptr;
}

void *jed_free(t_jed *x) {
    delete x->text;
    x->text = nullptr;
    // Erasing keeps the others in order, so the last entry is still the newest: with A, B and C
    // alive, freeing C makes jed_least_newest answer B.
    for (auto it = g_editors.begin(); it != g_editors.end(); ++it)
        if (*it == x) {
            g_editors.erase(it);
            break;
        }
    return nullptr;
}

t_class *jed_class() {
    if (!g_jed) {
        t_class *c = class_new("jed", nullptr, reinterpret_cast<t_method>(jed_free), sizeof(t_jed), nullptr, 0);
        class_addmethod(c, reinterpret_cast<t_method>(jed_inserttext), "inserttext", A_CANT, 0);
        class_addmethod(c, reinterpret_cast<t_method>(jed_paste), "paste", 0);
        class_addattr(c, attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(t_jed, title))));
        class_register(gensym("nobox"), c);
        g_jed = c;
    }
    return g_jed;
}

}  // namespace

void rux::jed_initclass() { jed_class(); }

extern "C" t_object *jed_new(t_object *owner, long) {
    auto *x = static_cast<t_jed *>(object_alloc(jed_class()));
    if (!x) return nullptr;
    x->owner = owner;
    x->text = new std::string;
    x->title = gensym("");
    g_editors.push_back(x);
    post("text editor windows cannot be opened yet: the text is kept");
    return &x->ob;
}

namespace rux {
const char *jed_least_text(t_object *editor) {
    // The class check comes before the cast, as an object of another class has no text field. The
    // pointer returned lies inside the editor's own string, so a later insert, paste or free can
    // invalidate it.
    if (!editor || !g_jed || editor->messlist == nullptr || object_class(editor) != g_jed) return "";
    return reinterpret_cast<t_jed *>(editor)->text->c_str();
}

t_object *jed_least_newest() { return g_editors.empty() ? nullptr : &g_editors.back()->ob; }
}  // namespace rux
