// Connections: a server sending to a chain of clients, server changes, leaving, and channel
// names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux_class.h"
#include "rux_connection.h"
#include "rux_oldclass.h"
#include "rux_symbol.h"
#include "kernel/kernel_test_util.h"

namespace {

// One message as a client received it. The label is copied into a string, so an event can be read
// after its client is freed; server and arg are kept for comparing addresses.
struct Event {
    std::string client;
    std::string selector;
    void *server;
    void *arg;
};

// The client methods have no context of their own to log into, so they share this one list. The
// fixture empties it.
std::vector<Event> &events() {
    static std::vector<Event> all;
    return all;
}

// The object header comes first because the object calls and the methods use the same address for
// the object and the struct. The connection rewrites next through the slot that client_link hands
// out.
struct t_client {
    t_object ob;
    t_client *next;  // the chain's link field
    const char *label;
};

void *record(t_client *x, const char *selector, void *server, void *arg) {
    events().push_back({x->label, selector, server, arg});
    return nullptr;
}
void *client_ping(t_client *x, void *server, void *arg) { return record(x, "ping", server, arg); }
void *client_freeserver(t_client *x, void *server, void *arg) { return record(x, "freeserver", server, arg); }
void *client_newserver(t_client *x, void *server, void *arg) { return record(x, "newserver", server, arg); }

// The link function given to connection_client. It returns the next client and stores the address
// of this client's link field in slot, so the connection can both walk the chain and relink it
// without knowing how a client is laid out.
void *client_link(void *client, void ***slot) {
    auto *c = static_cast<t_client *>(client);
    *slot = reinterpret_cast<void **>(&c->next);
    return c->next;
}

t_class *client_class() {
    // The static initialiser runs once, so the class is made and registered a single time however
    // many tests ask for it.
    static t_class *c = [] {
        t_class *k = class_new("conntest_client", nullptr, nullptr, sizeof(t_client), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(client_ping), "ping", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(client_freeserver), "freeserver", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(client_newserver), "newserver", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Looks the name up before making the class, because tests ask for the same name again and again
// and also use a second one, "conntest_foreign".
t_class *server_class(const char *name) {
    t_class *c = class_findbyname(gensym("nobox"), gensym(name));
    if (c) return c;
    c = class_new(name, nullptr, nullptr, sizeof(t_object), nullptr, 0);
    class_register(gensym("nobox"), c);
    return c;
}

t_client *new_client(const char *label) {
    auto *c = static_cast<t_client *>(object_alloc(client_class()));
    // A new client starts as the end of a chain. Walking goes on until the link is null, so a
    // stray value here would lead it to something that is no client.
    c->next = nullptr;
    // The pointer is kept, not the text, so the label must outlive the client; the tests pass
    // literals.
    c->label = label;
    return c;
}

t_object *new_server(const char *cls = "conntest_server") {
    return static_cast<t_object *>(object_alloc(server_class(cls)));
}

t_object *obj(t_client *c) { return &c->ob; }

// Gives the log as "client:selector" in the order of arrival, which makes order and receivers
// comparable in one step.
std::vector<std::string> seen() {
    std::vector<std::string> out;
    for (auto &e : events()) out.push_back(e.client + ":" + e.selector);
    return out;
}

class ConnectionTest : public ::testing::Test {
protected:
    // A new fixture is built for each test, so a test starts with an empty log whatever the one
    // before left in it.
    ConnectionTest() { events().clear(); }
};

using Seen = std::vector<std::string>;

TEST_F(ConnectionTest, ServerSendsToEveryClientInChainOrder) {
    t_symbol *name = gensym("conn_a");
    t_object *server = new_server();
    t_client *a = new_client("a"), *b = new_client("b"), *c = new_client("c");
    void *conn = connection_server(server, name);
    ASSERT_NE(conn, nullptr);
    // The connection is bound to the symbol "conn_a.connect", not to conn_a itself.
    EXPECT_EQ(gensym("conn_a.connect")->thing, conn);
    // Joining returns the current server. The chain takes the order of joining, which is the order
    // of delivery checked below.
    for (t_client *k : {a, b, c})
        EXPECT_EQ(connection_client(obj(k), name, gensym("conntest_server"), client_link), server);
    int payload = 3;
    connection_send(server, name, gensym("ping"), &payload);
    EXPECT_EQ(seen(), (Seen{"a:ping", "b:ping", "c:ping"}));
    EXPECT_EQ(events()[1].server, server);
    // The argument is passed on as the same address, without a copy.
    EXPECT_EQ(events()[1].arg, &payload);

    // Only the server sends.
    events().clear();
    connection_send(obj(a), name, gensym("ping"), nullptr);
    // The stranger has the same class as the server, so it is the object itself that must match
    // and not its class.
    t_object *stranger = new_server();
    connection_send(stranger, name, gensym("ping"), nullptr);
    EXPECT_TRUE(events().empty());

    // A client in the middle leaves; its own link field stays as it was.
    connection_delete(obj(b), name);
    // Leaving points a's link at c and does not clear b's, so a client that has left must not use
    // its old link.
    EXPECT_EQ(b->next, c);
    connection_send(server, name, gensym("ping"), nullptr);
    EXPECT_EQ(seen(), (Seen{"a:ping", "c:ping"}));
    // The first client leaves.
    events().clear();
    // No client stands before a, so the connection's own start of the chain has to move on to c.
    connection_delete(obj(a), name);
    connection_send(server, name, gensym("ping"), nullptr);
    EXPECT_EQ(seen(), (Seen{"c:ping"}));

    connection_delete(obj(c), name);
    connection_delete(server, name);  // no client left: the connection goes
    EXPECT_EQ(name->thing, nullptr);
    EXPECT_EQ(gensym("conn_a.connect")->thing, nullptr);
    // Everything has left by now. A client freed while still linked would cut the chain, as the
    // conn_h test shows.
    for (t_client *k : {a, b, c}) freeobject(k);
    freeobject(server);
    freeobject(stranger);
}

TEST_F(ConnectionTest, ServerChangesAreToldToClients) {
    t_symbol *name = gensym("conn_b");
    t_client *a = new_client("a"), *b = new_client("b");
    // Clients first: the connection exists without a server.
    EXPECT_EQ(connection_client(obj(a), name, gensym("conntest_server"), client_link), nullptr);
    // Null means that the client joined and there is no server yet. It differs from the -1 that a
    // refused client gets.
    EXPECT_EQ(connection_client(obj(b), name, gensym("conntest_server"), client_link), nullptr);
    t_object *first = new_server(), *second = new_server();
    connection_server(first, name);
    // The waiting clients learn of the server when it arrives, and need not join again.
    EXPECT_EQ(seen(), (Seen{"a:newserver", "b:newserver"}));
    events().clear();
    // The second server takes over without the first one leaving. The whole chain hears freeserver
    // before any client hears newserver.
    connection_server(second, name);
    EXPECT_EQ(seen(), (Seen{"a:freeserver", "b:freeserver", "a:newserver", "b:newserver"}));
    // Events 0 and 1 carry the old server and events 2 and 3 the new one, so a client can tell
    // which of them is meant.
    EXPECT_EQ(events()[0].server, first);
    EXPECT_EQ(events()[2].server, second);

    // The server leaves while clients remain: they are told, the connection stays.
    events().clear();
    connection_delete(second, name);
    EXPECT_EQ(seen(), (Seen{"a:freeserver", "b:freeserver"}));
    EXPECT_NE(gensym("conn_b.connect")->thing, nullptr);
    t_client *c = new_client("c");
    EXPECT_EQ(connection_client(obj(c), name, gensym("conntest_server"), client_link), nullptr);

    for (t_client *k : {a, b, c}) connection_delete(obj(k), name);
    // Clients gone without a server: the connection stays, empty, until a server leaves it.
    EXPECT_NE(gensym("conn_b.connect")->thing, nullptr);
    // The server replaced earlier can serve again under the same name.
    connection_server(first, name);
    connection_delete(first, name);
    EXPECT_EQ(gensym("conn_b.connect")->thing, nullptr);
    for (t_client *k : {a, b, c}) freeobject(k);
    freeobject(first);
    freeobject(second);
}

TEST_F(ConnectionTest, ClientOfAnotherServerClassIsRefused) {
    t_symbol *name = gensym("conn_c");
    t_object *server = new_server();
    connection_server(server, name);
    t_client *a = new_client("a"), *b = new_client("b");
    // The connection has a server of class conntest_server, so a client that asks for
    // conntest_other gets -1. A caller has to tell this from null and from a server's address
    // before using the result.
    EXPECT_EQ(connection_client(obj(a), name, gensym("conntest_other"), client_link),
              reinterpret_cast<void *>(intptr_t{-1}));
    EXPECT_EQ(connection_client(obj(b), name, gensym("conntest_server"), client_link), server);
    connection_send(server, name, gensym("ping"), nullptr);
    EXPECT_EQ(seen(), (Seen{"b:ping"}));
    connection_delete(obj(b), name);
    connection_delete(server, name);
    // The refused client was not linked, so it can be freed without leaving.
    freeobject(a);
    freeobject(b);
    freeobject(server);
}

TEST_F(ConnectionTest, AClientAddedTwiceIsInTheChainOnce) {
    t_symbol *name = gensym("conn_d");
    t_object *server = new_server();
    connection_server(server, name);
    t_client *a = new_client("a"), *b = new_client("b");
    // The second round adds a while it has a follower and b while it is last. Linking either one
    // again would close a loop of a and b, and a send would not come to an end.
    for (t_client *k : {a, b, a, b}) connection_client(obj(k), name, gensym("conntest_server"), client_link);
    connection_send(server, name, gensym("ping"), nullptr);
    EXPECT_EQ(seen(), (Seen{"a:ping", "b:ping"}));
    for (t_client *k : {a, b}) connection_delete(obj(k), name);
    connection_delete(server, name);
    freeobject(a);
    freeobject(b);
    freeobject(server);
}

TEST_F(ConnectionTest, WithoutALinkFunctionClientsAreNotTold) {
    t_symbol *name = gensym("conn_e");
    t_object *server = new_server();
    connection_server(server, name);
    t_client *a = new_client("a"), *b = new_client("b");
    // With no link function the connection has no way to find a client's link field, so it can
    // neither walk the chain nor extend it.
    connection_client(obj(a), name, gensym("conntest_server"), nullptr);
    connection_client(obj(b), name, gensym("conntest_server"), nullptr);
    connection_send(server, name, gensym("ping"), nullptr);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(a->next, nullptr);  // only a first client could be added
    connection_delete(obj(a), name);
    connection_delete(server, name);
    // Only a and the server left. That the connection is gone shows that b was not in it.
    EXPECT_EQ(gensym("conn_e.connect")->thing, nullptr);
    freeobject(a);
    freeobject(b);
    freeobject(server);
}

TEST_F(ConnectionTest, LongNamesAreCutAndForeignThingsAreReplaced) {
    std::string longname(300, 'q');
    t_symbol *name = gensym(longname.c_str());
    t_object *server = new_server();
    void *conn = connection_server(server, name);
    // 246 characters of the name and the 8 of ".connect" make 254. Names that agree in their first
    // 246 characters therefore share one channel.
    std::string channel = std::string(246, 'q') + ".connect";
    EXPECT_EQ(gensym(channel.c_str())->thing, conn);
    // Leaving has to cut the name in the same way as joining did, or the binding would not be
    // found and would stay behind.
    connection_delete(server, name);
    EXPECT_EQ(gensym(channel.c_str())->thing, nullptr);

    // Something else bound to the channel: send and delete leave it alone, a server replaces it.
    t_symbol *foreign = gensym("conn_f.connect");
    // A real object, but no connection, so the calls have to look at what is bound and not merely
    // whether something is.
    t_object *other = new_server("conntest_foreign");
    foreign->thing = other;
    connection_send(server, gensym("conn_f"), gensym("ping"), nullptr);
    connection_delete(server, gensym("conn_f"));
    EXPECT_EQ(foreign->thing, other);
    void *made = connection_server(server, gensym("conn_f"));
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(foreign->thing, made);
    connection_delete(server, gensym("conn_f"));
    EXPECT_EQ(foreign->thing, nullptr);
    // Replacing the binding did not free the foreign object; it still belongs to the test.
    freeobject(other);
    freeobject(server);
}

TEST_F(ConnectionTest, AClientFreedWithoutLeavingEndsTheChain) {
    t_symbol *name = gensym("conn_h");
    t_object *server = new_server();
    connection_server(server, name);
    t_client *a = new_client("a"), *b = new_client("b"), *c = new_client("c");
    for (t_client *k : {a, b}) connection_client(obj(k), name, gensym("conntest_server"), client_link);
    // a's link still holds the address of b.
    freeobject(b);  // never left
    connection_send(server, name, gensym("ping"), nullptr);
    // The send checks what the link leads to and stops after a instead of calling the freed b.
    EXPECT_EQ(seen(), (Seen{"a:ping"}));
    connection_client(obj(c), name, gensym("conntest_server"), client_link);  // cannot reach the end
    // c was not linked, so this also shows that leaving does no harm to a client that is not in
    // the chain.
    connection_delete(obj(c), name);
    connection_delete(obj(a), name);
    connection_delete(server, name);
    EXPECT_EQ(gensym("conn_h.connect")->thing, nullptr);
    freeobject(a);
    freeobject(c);
    freeobject(server);
}

TEST_F(ConnectionTest, AClientWithoutTheMethodIsReported) {
    // Made before the send, so that it is already catching console lines when the message is
    // posted.
    ruxtest::ConsoleCapture console;
    t_symbol *name = gensym("conn_g");
    t_object *server = new_server();
    connection_server(server, name);
    t_client *a = new_client("a");
    connection_client(obj(a), name, gensym("conntest_server"), client_link);
    // The class has no "pong" method. The client is reached through the chain as usual, and the
    // failure is reported on the console.
    connection_send(server, name, gensym("pong"), nullptr);
    EXPECT_TRUE(console.contains("doesn't understand \"pong\""));
    connection_delete(obj(a), name);
    connection_delete(server, name);
    freeobject(a);
    freeobject(server);
}

}  // namespace
