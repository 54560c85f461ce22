// Connections: a channel symbol ("<name>.connect") whose thing is a small record holding the
// server, the first client and the clients' link function.
#include <string>

#include "rux_class.h"
#include "rux_connection.h"
#include "rux_mess.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/tinyclass.h"

namespace rux {

namespace {

struct t_connection {
    t_tinyobject header;
    t_symbol *channel;
    t_object *server;
    void *first;              // the first client
    t_connection_link link;   // supplied by the clients' side
};

// The longest part of a name that goes into a channel symbol.
constexpr size_t kNameCut = 246;

t_class *g_class = nullptr;

void connection_free(t_connection *x) {
    if (x->channel && x->channel->thing == x) x->channel->thing = nullptr;
}

t_class *connection_class() {
    return tinyclass_define(&g_class, "connection", sizeof(t_connection), reinterpret_cast<t_method>(connection_free),
                            true, {});
}

t_symbol *channel_of(t_symbol *name) {
    std::string text(name && name->name ? name->name : "");
    if (text.size() > kNameCut) text.resize(kNameCut);
    text += ".connect";
    return gensym(text.c_str());
}

// The connection bound to the channel, or null when its thing is anything else.
t_connection *find(t_symbol *channel) {
    void *thing = channel->thing;
    if (!object_isalive_valid(thing) || object_class_of(thing) != g_class) return nullptr;
    return static_cast<t_connection *>(thing);
}

t_connection *make(t_symbol *channel) {
    t_class *c = connection_class();
    auto *x = c ? static_cast<t_connection *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    x->channel = channel;
    x->server = nullptr;
    x->first = nullptr;
    x->link = nullptr;
    channel->thing = x;
    return x;
}

// The link field of a client that was freed without leaving is gone with it: the chain ends
// there.
bool alive(void *client) { return object_isalive_valid(client); }

// Calls selector (client, server, arg) on every client in chain order.
void tell_clients(t_connection *x, t_symbol *selector, t_object *server, void *arg) {
    if (!x->link) return;
    void *client = x->first;
    while (client && alive(client)) {
        void **slot = nullptr;
        void *next = x->link(client, &slot);
        t_method m = getfn(static_cast<t_object *>(client), selector);
        m(client, server, arg);
        client = next;
    }
}

}  // namespace

}  // namespace rux

using namespace rux;

extern "C" {

RUX_API void *connection_server(t_object *x, t_symbol *name) {
    t_symbol *channel = channel_of(name);
    t_connection *c = find(channel);
    if (!c) {
        c = make(channel);
        if (c) c->server = x;
        return c;
    }
    if (c->server) tell_clients(c, gensym("freeserver"), c->server, nullptr);
    c->server = x;
    tell_clients(c, gensym("newserver"), x, nullptr);
    return c;
}

RUX_API void *connection_client(t_object *x, t_symbol *name, t_symbol *classname, t_connection_link link) {
    t_symbol *channel = channel_of(name);
    t_connection *c = find(channel);
    if (c && c->server && object_classname(c->server) != classname) return reinterpret_cast<void *>(intptr_t{-1});
    if (!c) c = make(channel);
    if (!c) return nullptr;
    c->link = link;
    if (!alive(c->first)) {
        c->first = x;
    } else if (link) {
        void *client = c->first;
        while (alive(client)) {
            if (client == x) break;  // already in the chain
            void **slot = nullptr;
            void *next = link(client, &slot);
            if (!next) {
                if (slot) *slot = x;
                break;
            }
            client = next;
        }
    }
    return c->server;
}

RUX_API void connection_send(t_object *x, t_symbol *name, t_symbol *selector, void *arg) {
    t_connection *c = find(channel_of(name));
    if (!c || !x || c->server != x) return;
    tell_clients(c, selector, x, arg);
}

RUX_API void connection_delete(t_object *x, t_symbol *name) {
    t_connection *c = find(channel_of(name));
    if (!c || !x) return;
    if (c->server == x) {
        if (!alive(c->first)) {
            freeobject(c);
            return;
        }
        tell_clients(c, gensym("freeserver"), x, nullptr);
        c->server = nullptr;
        return;
    }
    if (c->first == x) {
        void **slot = nullptr;
        void *next = c->link && alive(x) ? c->link(x, &slot) : nullptr;
        c->first = alive(next) ? next : nullptr;
        return;
    }
    if (!c->link) return;
    void *client = c->first;
    while (client && alive(client)) {
        void **slot = nullptr;
        void *next = c->link(client, &slot);
        if (next == x) {
            void **own = nullptr;
            void *after = alive(x) ? c->link(x, &own) : nullptr;
            if (slot) *slot = after;
            return;
        }
        client = next;
    }
}

}  // extern "C"
