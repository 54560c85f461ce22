// The search field box.
#include <string>

#include "rux.h"
#include "rux_textfield.h"
#include "searchentry_class.h"

namespace ruxsearchentry {

namespace {

// The text is a pointer because object_alloc runs no constructor for a std::string member;
// searchentry_new makes it and searchentry_free deletes it.
struct t_searchentry {
    t_jbox box;
    long output_on_keypress;
    long repetitious;
    t_symbol *emptytext;
    std::string *text;  // the text as edited so far
    t_symbol *told;     // the text told last, or null
};

t_class *g_class = nullptr;

// The key codes of Return and the number pad's Enter.
constexpr long kReturnKey = -4;

// Equal texts share one symbol, so comparing pointers compares texts. Without "repetitious",
// Return pressed twice on "cat" tells once, but "cat", "dog", "cat" tells three times, as just the
// last text is remembered.
void tell(t_searchentry *x) {
    t_symbol *s = gensym(x->text->c_str());
    if (!x->repetitious && s == x->told) return;
    // Recorded before the clients hear of it: should one send the same text back while being
    // notified, the check above ends the exchange, unless "repetitious" is set.
    x->told = s;
    object_notify(x, gensym("searchtext"), s);
}

void *searchentry_new(t_symbol *, long ac, t_atom *av) {
    t_dictionary *d = reinterpret_cast<t_dictionary *>(object_dictionaryarg(ac, av));
    if (!d || !g_class) return nullptr;
    auto *x = static_cast<t_searchentry *>(object_alloc(g_class));
    if (!x) return nullptr;
    // All fields get their values before the box is set up and the dictionary read, because
    // attributes saved there overwrite these defaults.
    x->text = new std::string;
    x->told = nullptr;
    x->output_on_keypress = 0;
    x->repetitious = 0;
    x->emptytext = gensym("");
    jbox_new(&x->box, JBOX_TEXTFIELD | JBOX_FONTATTR | JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX, ac, av);
    x->box.object = &x->box.header;
    attr_dictionary_process(x, d);
    if (t_object *tf = jbox_get_textfield(&x->box.header)) {
        textfield_set_editonclick(tf, 1);
        textfield_set_wantsreturn(tf, 0);
        textfield_set_wordwrap(tf, 0);
        textfield_set_selectallonedit(tf, 1);
        // By now the field holds the dictionary's hint if there was one; set_emptytext passes on
        // later changes.
        textfield_set_emptytext(tf, x->emptytext);
        textfield_set_textmargins(tf, 4, 3, 4, 3);
    }
    jbox_ready(&x->box);
    return x;
}

void searchentry_free(t_searchentry *x) {
    jbox_free(&x->box);
    delete x->text;
    x->text = nullptr;
}

void *searchentry_paint(t_searchentry *x, t_object *view) {
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r;
    if (!g || jbox_get_rect_for_view(&x->box.header, view, &r) != RUX_ERR_NONE) return nullptr;
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0.6, 0.6, 0.6, 1);
    jgraphics_set_line_width(g, 1);
    // The half-pixel inset keeps the whole stroke inside the box: at a width of 100 the line runs
    // from 0.5 to 99.5 and covers 0 to 100.
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1, r.height - 1);
    jgraphics_stroke(g);
    return nullptr;
}

// "settext" (text): the editor's text changed.
void *searchentry_settext(t_searchentry *x, char *text) {
    *x->text = text ? text : "";
    // Otherwise the text is just kept until Return or "searchtext" tells it.
    if (x->output_on_keypress) tell(x);
    return nullptr;
}

// "keyfilter" (view, code, modifiers, character): Return tells the text; every key goes on to
// the editor (Return then ends the editing).
void *searchentry_keyfilter(t_searchentry *x, t_object *, long *code, long *, long *ch) {
    // Either the key code or the character is enough, and either pointer may be null; a key that
    // matches both still tells once. What is told is the text "settext" last stored, not one read
    // from the editor.
    if ((code && *code == kReturnKey) || (ch && (*ch == 13 || *ch == 3))) tell(x);
    return reinterpret_cast<void *>(1);
}

// "searchtext" (text): sets the text and tells it, as Return would.
void *searchentry_search(t_searchentry *x, t_symbol *s) {
    *x->text = s ? s->name : "";
    // Should the field report this back as "settext" while "output_on_keypress" is on, the text is
    // told there already, and the call below stays silent unless "repetitious" is set.
    if (t_object *tf = jbox_get_textfield(&x->box.header)) object_method(tf, gensym("settext"), x->text->c_str());
    tell(x);
    return nullptr;
}

t_rux_err set_emptytext(t_searchentry *x, t_object *, long ac, t_atom *av) {
    // A missing or non-symbol value clears the hint, so the field always holds a valid symbol.
    x->emptytext = ac > 0 && av && atom_gettype(av) == A_SYM ? atom_getsym(av) : gensym("");
    if (t_object *tf = jbox_get_textfield(&x->box.header)) textfield_set_emptytext(tf, x->emptytext);
    return RUX_ERR_NONE;
}

}  // namespace

void initclass() {
    if (g_class) return;
    t_class *c = class_new("searchentry", reinterpret_cast<t_method>(searchentry_new),
                           reinterpret_cast<t_method>(searchentry_free), sizeof(t_searchentry), nullptr, A_GIMME, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_TEXTFIELD | JBOX_FONTATTR);
    class_addmethod(c, reinterpret_cast<t_method>(searchentry_paint), "paint", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(searchentry_settext), "settext", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(searchentry_keyfilter), "keyfilter", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(searchentry_search), "searchtext", A_SYM, 0);
    class_addattr(c, attr_offset_new("output_on_keypress", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_searchentry, output_on_keypress))));
    class_addattr(c, attr_offset_new("repetitious", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_searchentry, repetitious))));
    // This attribute needs its own setter because the text field must be given the new hint too;
    // the two above are read from the struct whenever they matter.
    class_addattr(c, attr_offset_new("emptytext", gensym("symbol"), 0, nullptr,
                                     reinterpret_cast<t_method>(set_emptytext),
                                     static_cast<long>(offsetof(t_searchentry, emptytext))));
    class_register(gensym("box"), c);
    g_class = c;
}

}  // namespace ruxsearchentry
