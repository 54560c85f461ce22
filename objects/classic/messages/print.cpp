// "print": posts what it receives to the console under its name ("print" posts under the class
// name).
#include <cstdio>
#include <string>

#include "rux_atom.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "objects/classic/classic.h"
#include "objects/classic/messages/messages.h"
#include "tools/console/jruxwindow.h"

namespace rux {

namespace {

// Turns each message into one line of text and hands it to object_post. Bangs and numbers are
// formatted directly, while lists and other messages become text in atoms_text and are cut to a
// length limit first. The name is settled once in print_new; the printing handlers don't read it,
// and print_postname gives it out on request.
constexpr size_t kListChars = 2048;

struct t_print {
    t_object ob;
    t_atom name;
};

t_classhandle g_print = nullptr;

// Gives an empty string for no atoms or a failed conversion. Otherwise the text is copied, so that
// the buffer atom_gettext allocated can be freed here and callers own nothing.
std::string atoms_text(long ac, t_atom *av) {
    long size = 0;
    char *text = nullptr;
    if (ac <= 0 || atom_gettext(ac, av, &size, &text, 0) != RUX_ERR_NONE || !text) return "";
    std::string s(text);
    sysmem_freeptr(text);
    return s;
}

void *print_bang(t_print *x) {
    object_post(&x->ob, "bang");
    return nullptr;
}

void *print_int(t_print *x, long n) {
    object_post(&x->ob, "%ld", static_cast<long>(static_cast<t_atom_long>(n)));
    return nullptr;
}

void *print_float(t_print *x, double f) {
    object_post(&x->ob, "%f", f);
    return nullptr;
}

void *print_list(t_print *x, t_symbol *, long ac, t_atom *av) {
    std::string text = atoms_text(ac, av);
    // The limit counts bytes, not atoms: a text of 3000 bytes keeps its first 2048.
    if (text.size() > kListChars) text.resize(kListChars);
    // Passed as an argument, never as the format, so a percent sign in the text is printed as it
    // stands.
    object_post(&x->ob, "%s", text.c_str());
    return nullptr;
}

void *print_anything(t_print *x, t_symbol *s, long ac, t_atom *av) {
    std::string line = s ? s->name : "";
    if (ac > 0) line += " " + atoms_text(ac, av);
    // Selector, space and atoms share one limit here, a byte lower than for lists: 2047.
    if (line.size() > kListChars - 1) line.resize(kListChars - 1);
    object_post(&x->ob, "%s", line.c_str());
    return nullptr;
}

void *print_postname(t_print *x, t_symbol **out) {
    if (!out) return nullptr;
    // Comparing pointers is enough because gensym gives one symbol for each name. The name
    // "print", whether typed or the default, is reported as the empty symbol; a number used as a
    // name is reported as its text.
    if (x->name.a_type == A_SYM)
        *out = x->name.a_w.w_sym == gensym("print") ? gensym("") : x->name.a_w.w_sym;
    else
        *out = gensym(atom_string(&x->name));
    return nullptr;
}

void *print_dblclick(t_print *) {
    jruxwindow_show();
    return nullptr;
}

void *print_assist(t_print *, void *, long, long index, char *dst) {
    classic_assist(dst, "%s", index == 0 ? " Anything to be Printed in Rux Window" : "");
    return nullptr;
}

void define() {
    classic_defineclass("print", nullptr, sizeof(t_print));
    classic_addmess(print_bang, "bang");
    classic_addmess(print_int, "int", "\x01");
    classic_addmess(print_float, "float", "\x02");
    classic_addmess(print_list, "list", "\x08");
    classic_addmess(print_anything, "anything", "\x08");
    classic_addmess(print_postname, "postname", "\x09");
    classic_addmess(print_dblclick, "dblclick", "\x09");
    classic_addmess(print_assist, "assist", "\x09");
}

}  // namespace

void *print_new(t_symbol *, long ac, t_atom *av) {
    auto *x = static_cast<t_print *>(classic_newobject(&g_print, define));
    if (!x) return nullptr;
    // Only the first argument counts; one of another type gives the default name, as no argument
    // does.
    if (ac > 0 && (av[0].a_type == A_SYM || av[0].a_type == A_LONG || av[0].a_type == A_FLOAT))
        x->name = av[0];
    else
        atom_setsym(&x->name, gensym("print"));
    return x;
}

}  // namespace rux
