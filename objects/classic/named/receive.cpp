// "receive" (alias "r"): its outlet is one of the connections of its name's binding object, so
// it puts out whatever reaches the name. An unnamed receive has an inlet for "set".
#include "rux_atom.h"
#include "rux_outlet.h"
#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "objects/classic/classic.h"
#include "objects/classic/named/named.h"

namespace rux {

namespace {

struct t_receive {
    t_object ob;
    t_through *binding;  // null while unnamed
    int16_t unnamed;
};

t_classhandle g_receive = nullptr;

void unbind(t_receive *x) {
    if (!x->binding) return;
    outlet_rm(x->binding->ob.outlets, x->ob.outlets);
    through_release(x->binding);
    x->binding = nullptr;
}

bool bind(t_receive *x, t_through *binding) {
    x->binding = binding;
    return outlet_add(binding->ob.outlets, x->ob.outlets) == 0;
}

// The name change, on the main thread.
void receive_doset(void *object, t_symbol *, short ac, t_atom *av) {
    auto *x = static_cast<t_receive *>(object);
    t_symbol *name = ac > 0 ? atom_getsym(av) : gensym("");
    if (x->binding && x->binding->name == name) return;
    if (!name->name[0]) {
        unbind(x);
        return;
    }
    t_through *binding = through_acquire(name);
    if (!binding) {
        object_error(&x->ob, "%s: already exists", name->name);
        return;
    }
    unbind(x);
    bind(x, binding);
}

void *receive_set(t_receive *x, t_symbol *name) {
    t_atom a;
    atom_setsym(&a, name);
    defer(x, receive_doset, gensym("set"), 1, &a);
    return nullptr;
}

void *receive_dblclick(t_receive *x) {
    if (x->binding) namemenu_show(x->binding);
    return nullptr;
}

void *receive_assist(t_receive *x, void *, long kind, long, char *dst) {
    if (kind == 1)
        classic_assist(dst, "set Changes Receive Source (currently %s)",
                       x->binding ? x->binding->name->name : "not assigned");
    else if (x->binding)
        classic_assist(dst, "Message Received from send %s", x->binding->name->name);
    else
        classic_assist(dst, "%s", "");
    return nullptr;
}

void *receive_free(t_receive *x) {
    namedobject_remove(&x->ob);
    unbind(x);
    return nullptr;
}

void define() {
    classic_defineclass("receive", reinterpret_cast<t_method>(receive_free), sizeof(t_receive));
    classic_addflags(CLASS_FLAG_DO_NOT_PURGE);
    classic_addmess(receive_set, "set", "\x07");
    classic_addmess(receive_dblclick, "dblclick", "\x09");
    classic_addmess(receive_assist, "assist", "\x09");
}

}  // namespace

void *receive_new(t_symbol *name) {
    bool named = name && name->name[0];
    t_through *binding = nullptr;
    if (named) {
        binding = through_acquire(name);
        if (!binding) {
            classic_boxerror("%s: already exists", name->name);
            return nullptr;
        }
    }
    auto *x = static_cast<t_receive *>(classic_newobject(&g_receive, define));
    if (!x) {
        through_release(binding);
        return nullptr;
    }
    // The box reads the inlet count of the class when the object is made.
    classic_setnoinlet(g_receive, named);
    x->unnamed = named ? 0 : 1;
    outlet_new(x, nullptr);
    if (binding) bind(x, binding);
    namedobject_add(&x->ob);
    return x;
}

}  // namespace rux
