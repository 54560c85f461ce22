/*
 * Lets C++ tests overhear a matrix through a small registered runtime class. Listener allocates a
 * t_listener, points it back at itself and attaches it to the subject under a unique name;
 * notifications then reach listener_notify, which appends to both vectors.
 */
#include "pxm_matrix_util.h"

#include "rux_notify.h"

namespace pxmtest {

namespace {

struct t_listener {
    t_object ob;
    Listener *owner;
};

void *listener_notify(t_listener *x, t_symbol *, t_symbol *msg, void *sender, void *) {
    if (!x->owner || !msg) return nullptr;
    x->owner->heard.push_back(msg->name);
    char *data = nullptr;
    // A sender that does not answer class_pxm_matrix leaves data null, and the null is still
    // recorded, so heard and data_seen stay index for index.
    if (sender && pxm_object_method(sender, gensym("class_pxm_matrix"))) pxm_object_method(sender, gensym("getdata"), &data);
    x->owner->data_seen.push_back(data);
    return nullptr;
}

t_class *listener_class() {
    static t_class *const c = [] {
        t_class *k = pxm_class_new("pxmtest_matrix_listener", nullptr, nullptr, sizeof(t_listener), A_CANT, 0);
        pxm_class_addmethod(k, reinterpret_cast<t_method>(listener_notify), "notify", A_CANT, 0);
        pxm_class_register(k);
        return k;
    }();
    return c;
}

}  // namespace

Listener::Listener(void *subject) : name_(symbol_unique()) {
    auto *x = static_cast<t_listener *>(object_alloc(listener_class()));
    x->owner = this;
    client_ = &x->ob;
    pxm_object_register(subject, name_);
    pxm_object_attach(name_, client_);
}

Listener::~Listener() {
    pxm_object_detach(name_, client_);
    object_free(client_);
}

}  // namespace pxmtest
