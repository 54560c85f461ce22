// Interfaces that take a count and a list of atoms together: a null list is an empty one,
// whatever the count says. Each call with a count of 2 and no list must do exactly what the
// same call with a count of 0 does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rux.h"
#include "rux_binbuf.h"
#include "rux_mess.h"
#include "rux_qelem.h"
#include "rux_sched.h"
#include "rux_typedcall.h"
#include "kernel/text/binbuf_test_util.h"
#include "kernel/kernel_test_util.h"
#include "system/scheduling/sched.h"

namespace {

// Runs each interface twice with a null list, first with a count of 0 and then with a count of 2,
// and expects the two runs to match. What a run did is gathered in three places: the messages
// noted in g_heard, the text the case returns, and the console lines. The hearer serves both as
// the object called and as the sink on its outlet, so direct and outgoing messages land in the
// same record. That record is shared by everything here, so it has to be emptied just before each
// call.
std::vector<std::string> g_heard;

// The object header comes first, so that one pointer serves both as a t_hearer and as a t_object.
struct t_hearer {
    t_object ob;
    t_outlet *out;
};

// Notes the selector and the count but never touches the atoms, since the list may be null. A
// count of 2 let through would show as "list 2" against "list 0". A null selector is noted as "?".
void *hear_gimme(t_hearer *, t_symbol *s, long ac, t_atom *) {
    g_heard.push_back(std::string(s ? s->name : "?") + " " + std::to_string(ac));
    return nullptr;
}
// Both arguments are declared A_DEFLONG, so they are 0 when the message leaves them out.
void *hear_pair(t_hearer *, long a, long b) {
    g_heard.push_back("pair " + std::to_string(a) + " " + std::to_string(b));
    return nullptr;
}
// Reads the name of s without a check, so each case that hands this function on must give a
// selector.
void hear_deferred(void *, t_symbol *s, short ac, t_atom *) {
    g_heard.push_back(std::string("deferred ") + s->name + " " + std::to_string(ac));
}

t_class *hearer_class() {
    // The static local makes and registers the class on the first call and hands back the same one
    // afterwards.
    static t_class *c = [] {
        t_class *k = class_new("atoms_given_hearer", nullptr, nullptr, sizeof(t_hearer), nullptr, 0);
        // "list" has a method of its own beside the catch-all, so the cases for a list and for foo
        // take different ways through the lookup.
        class_addmethod(k, reinterpret_cast<t_method>(hear_gimme), "list", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(hear_gimme), "anything", A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<t_method>(hear_pair), "pair", A_DEFLONG, A_DEFLONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A class made from atoms, that reports the count it was made with.
t_class *maker_class() {
    static t_class *c = [] {
        t_class *k = class_new("atoms_given_maker",
                               reinterpret_cast<t_method>(+[](t_symbol *s, long ac, t_atom *) -> void * {
                                   g_heard.push_back("made " + std::to_string(ac));
                                   // Calling maker_class() here does not re-enter its own
                                   // initialisation: this function runs only when an object is
                                   // made, and by then the static is set.
                                   return object_alloc(maker_class());
                               }),
                               nullptr, sizeof(t_object), nullptr, A_GIMME, 0);
        // The name space must be the one the object_new_typed case asks for.
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The message "list $1": evaluated, it uses the first argument given.
t_binbuf *message_of_first_argument() {
    t_binbuf *b = binbuf_new();
    // The dollar atom is what makes the count matter: to evaluate it, the call has to look for a
    // first argument, and a null list has none.
    binbuftest::fill(b, {binbuftest::S("list"), binbuftest::D(1), binbuftest::SEMI()});
    return b;
}

// One interface to try. The null list is written into each lambda, so the count is the only thing
// that differs between the two runs.
struct Case {
    const char *what;
    // Makes the call with the count given and no list; answers what can be seen of it besides
    // what the hearer heard.
    std::function<std::string(t_hearer *x, short ac)> call;
};

TEST(AtomsGiven, ANullListIsAnEmptyOne) {
    t_symbol *foo = gensym("foo");
    // Registers the class before the object_new_typed case looks it up by name; nothing else in
    // the test would do so in time.
    maker_class();
    std::vector<Case> cases = {
        {"typedmess to a whole-list method", [](t_hearer *x, short ac) {
             typedmess(&x->ob, gensym("list"), ac, nullptr);
             return std::string();
         }},
        {"typedmess to typed arguments", [](t_hearer *x, short ac) {
             typedmess(&x->ob, gensym("pair"), ac, nullptr);
             return std::string();
         }},
        {"typedmess to the catch-all", [foo](t_hearer *x, short ac) {
             typedmess(&x->ob, foo, ac, nullptr);
             return std::string();
         }},
        {"object_method_typed", [foo](t_hearer *x, short ac) {
             t_atom rv;
             // Only the error code is compared; whatever the call leaves in rv is not.
             return std::to_string(object_method_typed(x, foo, ac, nullptr, &rv));
         }},
        {"object_method_typed without a selector", [](t_hearer *x, short ac) {
             t_atom rv;
             return std::to_string(object_method_typed(x, nullptr, ac, nullptr, &rv));
         }},
        {"outlet_list", [](t_hearer *x, short ac) {
             // The result is reduced to null or not null, because a pointer value could differ
             // between runs for no reason that matters here.
             return std::to_string(outlet_list(x->out, nullptr, ac, nullptr) != nullptr);
         }},
        {"outlet_anything", [foo](t_hearer *x, short ac) {
             return std::to_string(outlet_anything(x->out, foo, ac, nullptr) != nullptr);
         }},
        {"outlet_atoms", [](t_hearer *x, short ac) {
             // No selector is given here, so what the sink notes also tells whether both runs
             // chose the same one.
             return std::to_string(outlet_atoms(x->out, ac, nullptr) != nullptr);
         }},
        {"stdlist", [](t_hearer *x, short ac) {
             stdlist(&x->ob, gensym("list"), ac, nullptr);
             return std::string();
         }},
        {"defer_low", [foo](t_hearer *x, short ac) {
             defer_low(x, hear_deferred, foo, ac, nullptr);
             // The call only waits in the queue until this runs it. Without this step both runs
             // would note nothing and agree without showing anything.
             rux::sched_runqueue();
             return std::string();
         }},
        {"schedule_delay", [foo](t_hearer *x, short ac) {
             // Far in the future: the clock goes with the object.
             schedule_delay(x, hear_deferred, 1000000, foo, ac, nullptr);
             return std::string();
         }},
        {"binbuf_append", [foo](t_hearer *, short ac) {
             t_binbuf *b = binbuf_new();
             binbuf_append(b, foo, ac, nullptr);
             binbuf_append(b, nullptr, ac, nullptr);
             binbuf_insert(b, foo, ac, nullptr);
             // The contents are read before binbuf_set replaces them; the bar keeps the two stages
             // apart in the text.
             std::string text = binbuftest::contents(b);
             binbuf_set(b, nullptr, ac, nullptr);
             text += "|" + binbuftest::contents(b);
             freeobject(b);
             return text;
         }},
        {"binbuf_eval", [](t_hearer *x, short ac) {
             t_binbuf *b = message_of_first_argument();
             // With x as the receiver, the first atom is the selector and not the name of a
             // target.
             binbuf_eval(b, ac, nullptr, &x->ob);
             freeobject(b);
             return std::string();
         }},
        {"call_method_typed", [](t_hearer *x, short ac) {
             t_atom rv;
             call_method_typed(reinterpret_cast<t_method>(hear_gimme), &x->ob, gensym("list"), ac, nullptr, &rv);
             return std::string();
         }},
        {"defer at once", [foo](t_hearer *x, short ac) {
             // The queue is not run here, unlike for defer_low: this is the case where the
             // function is called directly.
             defer(x, hear_deferred, foo, ac, nullptr);
             return std::string();
         }},
        {"object_new_typed", [](t_hearer *, short ac) {
             void *made = object_new_typed(gensym("nobox"), gensym("atoms_given_maker"), ac, nullptr);
             if (made) freeobject(made);
             return std::string();
         }},
        {"binbuf_make", [](t_hearer *x, short ac) {
             t_binbuf *b = message_of_first_argument();
             binbuf_make(b, ac, nullptr, &x->ob);
             freeobject(b);
             return std::string();
         }},
        {"atombuf_eval", [](t_hearer *x, short ac) {
             t_atom msg[2] = {binbuftest::S("list"), binbuftest::D(1)};
             t_atombuf *b = atombuf_new(2, msg);
             atombuf_eval(b, ac, nullptr, &x->ob);
             atombuf_free(b);
             return std::string();
         }},
        {"attr_args_process", [](t_hearer *x, short ac) {
             attr_args_process(x, ac, nullptr);
             return std::string();
         }},
    };
    for (const Case &c : cases) {
        ruxtest::ConsoleCapture console;
        std::vector<std::vector<std::string>> heard(2), lines(2);
        std::string seen[2];
        for (int i = 0; i < 2; ++i) {
            // Fresh objects for each run keep the first run from leaving anything behind for the
            // second.
            auto *x = static_cast<t_hearer *>(object_alloc(hearer_class()));
            x->out = outlet_new(x, nullptr);
            auto *sink = static_cast<t_hearer *>(object_alloc(hearer_class()));
            outlet_add(x->out, sink);
            // Cleared after the objects are made and connected, so that only the call itself is
            // recorded.
            g_heard.clear();
            console.clear();
            seen[i] = c.call(x, i == 0 ? 0 : 2);
            // Copied before the objects are freed, so that nothing their freeing causes gets into
            // the comparison.
            heard[i] = g_heard;
            lines[i] = console.lines();
            // The sender goes before the sink, so its outlet is never left connected to a freed
            // object.
            freeobject(x);
            freeobject(sink);
        }
        // The run with a count of 0 is the yardstick, so no case has to spell out the output it
        // expects.
        EXPECT_EQ(heard[1], heard[0]) << c.what;
        EXPECT_EQ(seen[1], seen[0]) << c.what;
        EXPECT_EQ(lines[1], lines[0]) << c.what << ": quietly";
    }
}

}  // namespace
