// Proxy inlets in their least form: an additional inlet whose messages reach the owner's own
// methods unchanged, while proxy_getinlet tells the owner, per thread, which inlet they came
// through. Each thread keeps its own stack of the deliveries in progress, so a message arriving
// through inlet 1 on the main thread and one through inlet 2 on the scheduler thread at the same
// time each see their own number; a nested delivery sees the innermost.
#include <vector>

#include "rux_class.h"
#include "rux_inlet.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "rux_symbol.h"

namespace {

struct t_proxy {
    t_object ob;
    long *stuffloc;
    t_object *owner;
    long id;
};

struct Delivery {
    t_proxy *proxy;
};

std::vector<Delivery> &deliveries() {
    thread_local std::vector<Delivery> stack;
    return stack;
}

// Delivers one message to the owner as if it had come through its own inlet.
class Through {
public:
    explicit Through(t_proxy *x) : x_(x) {
        if (x_->stuffloc) {
            saved_ = *x_->stuffloc;
            *x_->stuffloc = x_->id;
        }
        deliveries().push_back({x_});
    }
    ~Through() {
        auto &stack = deliveries();
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (it->proxy == x_) {
                stack.erase(std::next(it).base());
                break;
            }
        if (x_->stuffloc) *x_->stuffloc = saved_;
    }
    Through(const Through &) = delete;
    Through &operator=(const Through &) = delete;

private:
    t_proxy *x_;
    long saved_ = 0;
};

void proxy_anything(t_proxy *x, t_symbol *s, long ac, t_atom *av) {
    Through through(x);
    typedmess(x->owner, s, ac, av);
}

void proxy_bang(t_proxy *x) { proxy_anything(x, gensym("bang"), 0, nullptr); }

void proxy_int(t_proxy *x, long n) {
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = static_cast<t_atom_long>(n);
    proxy_anything(x, gensym("int"), 1, &a);
}

void proxy_float(t_proxy *x, double f) {
    t_atom a;
    a.a_type = A_FLOAT;
    a.a_w.w_float = static_cast<t_atom_float>(f);
    proxy_anything(x, gensym("float"), 1, &a);
}

t_class *proxy_class() {
    static t_class *c = [] {
        t_class *made = class_new("proxy", nullptr, nullptr, sizeof(t_proxy), nullptr, 0);
        if (!made) return made;
        made->flags |= CLASS_FLAG_NOATTRIBUTES;
        class_addmethod(made, reinterpret_cast<t_method>(proxy_bang), "bang", 0);
        class_addmethod(made, reinterpret_cast<t_method>(proxy_int), "int", A_LONG, 0);
        class_addmethod(made, reinterpret_cast<t_method>(proxy_float), "float", A_FLOAT, 0);
        class_addmethod(made, reinterpret_cast<t_method>(proxy_anything), "list", A_GIMME, 0);
        class_addmethod(made, reinterpret_cast<t_method>(proxy_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}

}  // namespace

extern "C" {

RUX_API void *proxy_new(void *owner, long id, long *stuffloc) {
    t_class *c = proxy_class();
    if (!owner || !c) return nullptr;
    auto *x = static_cast<t_proxy *>(object_alloc(c));
    if (!x) return nullptr;
    x->owner = static_cast<t_object *>(owner);
    x->id = id;
    x->stuffloc = stuffloc;
    if (stuffloc) *stuffloc = 0;
    inlet4(owner, x, nullptr, nullptr);
    return x;
}

RUX_API long proxy_getinlet(void *owner) {
    const auto &stack = deliveries();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->proxy->owner == owner) return it->proxy->id;
    return 0;
}

}  // extern "C"
