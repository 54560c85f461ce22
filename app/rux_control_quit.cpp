#include "app/rux_control_quit.h"

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_qelem.h"
#include "rux_symbol.h"
#include "app/ruxapplication.h"

namespace rux {

namespace {

void quitnow(void *, t_symbol *, short, t_atom *) { ruxapplication_requestquit(); }

// "quit" may come from the scheduler's thread: the request itself runs on the main thread.
void *rux_quit(t_object *x, t_symbol *, long, t_atom *) {
    defer(x, quitnow, nullptr, 0, nullptr);
    return nullptr;
}

void *rux_quitnow(t_object *, t_symbol *, long, t_atom *) {
    ruxapplication_requestquit();
    return nullptr;
}

// Accepted; the clue window and the jargon definitions have nothing to show or drop yet.
void *rux_nothing(t_object *) { return nullptr; }

template <typename F>
t_method m(F f) {
    return reinterpret_cast<t_method>(f);
}

}  // namespace

void rux_control_addquit(t_class *c) {
    if (!c) return;
    // 1 while a quit request is under way; windows read it to decide how to close.
    class_addattr(c, attribute_new("quitting", gensym("long"), 512, nullptr, nullptr));
    class_attr_addattr_parse(c, "quitting", "invisible", gensym("long"), 0, "1");
    class_addmethod(c, m(rux_quitnow), "quitnow", A_GIMME, 0);
    class_addmethod(c, m(rux_quit), "quit", A_GIMME, 0);
    class_addmethod(c, m(rux_nothing), "showclue", 0);
    class_addmethod(c, m(rux_nothing), "killjargon", 0);
}

}  // namespace rux
