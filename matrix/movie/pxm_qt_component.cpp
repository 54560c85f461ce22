// "pxm_qt_component": an open instance of a movie-framework component shared by several users,
// each known by a key; it answers the instance, value, count and world that belong to a key,
// and which user last took it ("access").
#include <cstddef>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "pxm_object.h"
#include "matrix/movie/pxm_qt_component.h"
#include "matrix/movie/pxm_qt_framework.h"
#include "rux_notify.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_symbol.h"

using namespace pxm;

namespace {

// One user of an instance. The key is compared by address and not followed in this code, so it
// need not point to anything particular, but it must not be null. Entries come from
// qt_component_add_key and are freed with the object.
struct KeyEntry {
    void *key;
    intptr_t reserved;
    KeyEntry *next;
};

// One open instance with the users that share it. The node owns the instance and the key list;
// component_free closes the one and frees the other.
struct Node {
    t_pxm_qt_instance instance;
    // Identifies the instance towards users: access copies it into the object's owner, and
    // is_owner compares against it.
    intptr_t value;
    int32_t reserved;
    Node *next;
    KeyEntry *keys;
    int32_t count;
    // Null until getgworld first asks the framework; clear_misc sets it back to null.
    t_pxm_qt_gworld world;
};

struct t_pxm_qt_component_obj {
    t_object ob;
    t_pxm_qt_component component;
    Node *instances;
    int32_t count;
    t_symbol *name;
    intptr_t owner;
};

using Obj = t_pxm_qt_component_obj;

t_class *g_class = nullptr;

// Methods answer a pointer-sized word, so numbers such as -1 or a count travel as pointers and the
// caller casts them back.
void *word(intptr_t v) { return reinterpret_cast<void *>(v); }

bool holds(const Node *n, void *key) {
    for (const KeyEntry *k = n->keys; k; k = k->next)
        if (k->key == key) return true;
    return false;
}

// Null for a null object, a null key or a key nobody added; the methods below turn that into their
// own 0 or null answer.
Node *node_of(Obj *x, void *key) {
    if (!x || !key) return nullptr;
    for (Node *n = x->instances; n; n = n->next)
        if (holds(n, key)) return n;
    return nullptr;
}

// Makes the object only together with an open instance. The instance starts with no keys, so
// lookups find nothing until qt_component_add_key is called.
void *component_new(t_pxm_qt_component component, intptr_t value) {
    auto *x = static_cast<Obj *>(pxm_object_alloc(g_class));
    if (!x) return nullptr;
    x->component = component;
    Node *node = nullptr;
    mv::Instance instance = nullptr;
    if (component && qt().component_open(qt_of(component), &instance) == mv::kOk && instance) {
        node = static_cast<Node *>(pxm_newptr(sizeof(Node)));
        if (!node) {
            error("pxm.qt.qtcomponent: out of memory");
            // No node exists to own the instance, so component_free could not close it later; it
            // has to be closed here.
            qt().component_close(instance);
        } else {
            *node = Node{pxm_of(instance), value, 0, nullptr, nullptr, 0, nullptr};
        }
    }
    // Each failure ends up here: a null component, a refused open, a null instance or no memory
    // for the node.
    if (!node) {
        object_free(x);
        return nullptr;
    }
    x->instances = node;
    x->count = 1;
    return x;
}

// Closes the instances and frees the nodes and their keys.
void component_free(Obj *x) {
    if (!x) return;
    Node *n = x->instances;
    // The list is detached before anything is closed, so a lookup made during the teardown finds
    // no half-freed node.
    x->instances = nullptr;
    while (n) {
        Node *next = n->next;
        for (KeyEntry *k = n->keys; k;) {
            KeyEntry *after = k->next;
            pxm_disposeptr(k);
            k = after;
        }
        if (n->instance) qt().component_close(qt_of(n->instance));
        pxm_disposeptr(n);
        n = next;
    }
}

void *getowner(Obj *x) { return word(x ? x->owner : 0); }

// Answers -1 for a null object or key, 1 for the owner and 0 otherwise.
void *is_owner(Obj *x, void *key) {
    if (!x || !key) return word(-1);
    const Node *n = node_of(x, key);
    // A key that no node holds is taken as an instance value itself. With owner 7, a key whose
    // node has value 7 answers 1, and so does an unknown key that is the number 7.
    const intptr_t value = n ? n->value : reinterpret_cast<intptr_t>(key);
    return word(x->owner == value ? 1 : 0);
}

void *getinstance(Obj *x, void *key) {
    const Node *n = node_of(x, key);
    return n ? static_cast<void *>(n->instance) : nullptr;
}

void *getcount(Obj *x, void *key) {
    const Node *n = node_of(x, key);
    return word(n ? n->count : 0);
}

void *getinstancename(Obj *x, void *key) {
    const Node *n = node_of(x, key);
    return word(n ? n->value : 0);
}

void *getgworld(Obj *x, void *key) {
    Node *n = node_of(x, key);
    if (!n) return nullptr;
    // A null world is not remembered as an answer, so the next call asks the framework again.
    if (n->instance && !n->world) {
        mv::World w = nullptr;
        qt().component_call(qt_of(n->instance), mv::kCallGetWorld, &w);
        n->world = pxm_of(w);
    }
    return n->world;
}

void *access(Obj *x, void *key) {
    if (x && key) {
        for (Node *n = x->instances; n; n = n->next)
            for (KeyEntry *k = n->keys; k; k = k->next)
                if (k->key == key) x->owner = n->value;
    }
    static t_symbol *const accessed = gensym("qtcomponent_accessed");
    // Sent for any non-null object, even when the key matched no node and the owner did not
    // change.
    if (x) object_notify(x, accessed, nullptr);
    return nullptr;
}

void *clear_misc(Obj *x, void *key) {
    if (Node *n = node_of(x, key)) n->world = nullptr;
    return nullptr;
}

template <typename F> t_method as_method(F *f) { return reinterpret_cast<t_method>(f); }

}  // namespace

namespace pxm {

// Puts the entry at the head of the first node's list. Duplicates are not looked for: a key added
// twice gets two entries. The answered entry still belongs to the object and must not be freed by
// the caller.
void *qt_component_add_key(void *x, void *key) {
    auto *o = static_cast<Obj *>(x);
    if (!o || !o->instances || !key) return nullptr;
    auto *k = static_cast<KeyEntry *>(pxm_newptr(sizeof(KeyEntry)));
    if (!k) return nullptr;
    *k = KeyEntry{key, 0, o->instances->keys};
    o->instances->keys = k;
    return k;
}

}  // namespace pxm

extern "C" long pxm_qt_component_init(void) {
    // A second call leaves the registered class alone.
    if (g_class) return 0;
    t_class *c = pxm_class_new("pxm_qt_component", as_method(component_new), as_method(component_free), sizeof(Obj),
                               A_CANT, 0);
    if (!c) return 0;
    pxm_class_addattr(c, static_cast<t_object *>(pxm_object_new(gensym("pxm_attr_offset"), "name", gensym("symbol"),
                                                                0x300L, nullptr, nullptr,
                                                                static_cast<long>(offsetof(Obj, name)))));
    pxm_class_addmethod(c, as_method(pxm_method_true), "class_pxm_qt_component", A_CANT, 0);
    pxm_class_addmethod(c, as_method(pxm_object_register), "register", A_CANT, 0);
    pxm_class_addmethod(c, as_method(getowner), "getowner", A_CANT, 0);
    pxm_class_addmethod(c, as_method(is_owner), "is_owner", A_CANT, 0);
    pxm_class_addmethod(c, as_method(getinstance), "getinstance", A_CANT, 0);
    pxm_class_addmethod(c, as_method(getcount), "getcount", A_CANT, 0);
    pxm_class_addmethod(c, as_method(getinstancename), "getinstancename", A_CANT, 0);
    pxm_class_addmethod(c, as_method(getgworld), "getgworld", A_CANT, 0);
    pxm_class_addmethod(c, as_method(access), "access", 0);
    pxm_class_addmethod(c, as_method(clear_misc), "clear_misc", 0);
    pxm_class_register(c);
    g_class = c;
    return 0;
}
