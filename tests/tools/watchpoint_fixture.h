// What the watchpoint tests share: a sender with an outlet connected to a receiver that
// understands every message, and watchpoints on that connection freed after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "rux_outlet.h"
#include "tools/watchpoints/wiretap.h"

namespace taptest {

// Connects two objects of one class through an outlet so that a test can watch messages on their
// way. The class has a single handler that counts arrivals, so heard on the receiver proves
// delivery. Wire builds a new pair for each test, tap() puts a watchpoint on the connection and
// notes it in taps, and TearDown frees what is still noted there. A test that frees a watchpoint
// itself has to use forget().
struct t_end {
    t_object ob;
    t_outlet *out;
    long heard;
};

// Registered by a cast for messages with different arguments; it reads none of them and only
// counts.
inline void *end_any(t_end *x) {
    ++x->heard;
    return nullptr;
}

inline t_class *end_class() {
    // The static initialiser runs once, so both ends and later tests share one registered class.
    static t_class *c = [] {
        t_class *k = class_new("tapsender", nullptr, nullptr, sizeof(t_end), nullptr, 0);
        auto m = reinterpret_cast<t_method>(end_any);
        class_addmethod(k, m, "int", A_LONG, 0);
        class_addmethod(k, m, "float", A_FLOAT, 0);
        class_addmethod(k, m, "bang", 0);
        class_addmethod(k, m, "list", A_GIMME, 0);
        class_addmethod(k, m, "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The atoms as text.
inline std::string text(const std::vector<t_atom> &atoms) {
    long length = 0;
    char *t = nullptr;
    if (atoms.empty()) return "";
    atom_gettext(static_cast<long>(atoms.size()), atoms.data(), &length, &t, 1);
    std::string out = t ? t : "";
    // The text is copied into out before its block is freed.
    sysmem_freeptr(t);
    return out;
}

// A sender connected to a receiver; `tap` puts watchpoints on the connection.
class Wire : public ::testing::Test {
protected:
    void SetUp() override {
        rux::wiretap_initclass();
        sender = static_cast<t_end *>(object_alloc(end_class()));
        receiver = static_cast<t_end *>(object_alloc(end_class()));
        sender->out = outlet_new(sender, nullptr);
        ASSERT_EQ(outlet_add(sender->out, receiver), 0);
    }
    void TearDown() override {
        // Watchpoints go first, since they were made with pointers to the outlet and both objects.
        for (t_object *t : taps) object_free(t);
        object_free(sender);
        object_free(receiver);
    }
    rux::t_wiretap *tap(long id = 0, long flags = rux::kWiretapWatch) {
        rux::t_wiretap *t = rux::wiretap_new(sender->out, &sender->ob, &receiver->ob, receiver, nullptr, nullptr, id, flags);
        if (t) taps.push_back(&t->ob);
        return t;
    }
    void forget(rux::t_wiretap *t) {
        for (auto it = taps.begin(); it != taps.end(); ++it)
            if (*it == &t->ob) {
                // Taken out of the list before it is freed, or TearDown would free it a second
                // time.
                taps.erase(it);
                break;
            }
        object_free(t);
    }
    void send_anything(const char *selector, std::vector<long> args) {
        std::vector<t_atom> av(args.size());
        for (size_t i = 0; i < args.size(); ++i) atom_setlong(&av[i], args[i]);
        outlet_anything(sender->out, gensym(selector), static_cast<short>(av.size()), av.data());
    }

    t_end *sender = nullptr;
    t_end *receiver = nullptr;
    std::vector<t_object *> taps;
};

}  // namespace taptest
