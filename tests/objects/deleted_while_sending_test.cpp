// A box deleted while it is still sending: the objects that send from several outlets, or several
// times from one, in one call, each in a patcher where what its first output reaches deletes its
// box - by a scripting message to thispatcher, or as the editor deletes a box. The object's method
// goes on with a live object, nothing more comes out of the deleted box, the box is gone from its
// patcher at once, and the object is freed once its method has returned.
#include "objects_test_util.h"

#include <string>
#include <vector>

#include "rux_jpatcher.h"
#include "rux_loader.h"
#include "app/startup/main_idletick.h"
#include "common/patcher_probe.h"
#include "patcher/document/jpatcher.h"
#include "patcher/editing/jpatchercontroller.h"

namespace objtest {
namespace {

// How the chain deletes the box.
enum class Route { Script, Editor };

rux::t_jpatcher *g_patcher = nullptr;
t_object *g_victim = nullptr;  // the deleted box's object

// Passes every message on to its outlet: the object under test is reached through a cord, as a
// box upstream reaches it.
struct t_relay {
    t_object ob;
    t_outlet *out;
};

// Deletes the box "victim" when it first hears anything: with "script" it sends "script delete
// victim" out of its outlet (to thispatcher), with "editor" it removes the box as the editor does.
struct t_killer {
    t_object ob;
    t_outlet *out;
    t_symbol *route;
};

// Hears what the box under test sends.
struct t_ear {
    t_object ob;
};

void *relay_new() {
    auto *x = static_cast<t_relay *>(object_alloc(class_findbyname(gensym("box"), gensym("lifetest_relay"))));
    x->out = outlet_new(x, nullptr);
    return x;
}
void *relay_bang(t_relay *x) { return outlet_bang(x->out); }
void *relay_int(t_relay *x, long n) { return outlet_int(x->out, n); }
void *relay_list(t_relay *x, t_symbol *s, long ac, t_atom *av) {
    return outlet_list(x->out, s, static_cast<short>(ac), av);
}
void *relay_anything(t_relay *x, t_symbol *s, long ac, t_atom *av) {
    return outlet_anything(x->out, s, static_cast<short>(ac), av);
}

void *killer_new(t_symbol *route) {
    auto *x = static_cast<t_killer *>(object_alloc(class_findbyname(gensym("box"), gensym("lifetest_killer"))));
    x->out = outlet_new(x, nullptr);
    x->route = route;
    return x;
}
void kill(t_killer *x) {
    heard().push_back("deleted");
    if (x->route == gensym("script")) {
        t_atom av[2];
        atom_setsym(av, gensym("delete"));
        atom_setsym(av + 1, gensym("victim"));
        outlet_anything(x->out, gensym("script"), 2, av);
    } else {
        t_atom a;
        atom_setobj(&a, rux::jpatcher_boxwithid(g_patcher, gensym("v")));
        rux::jpatchercontroller_removeobjects(reinterpret_cast<rux::t_jpatchercontroller *>(g_patcher->controller),
                                              nullptr, 1, &a);
    }
}
void *killer_bang(t_killer *x) {
    kill(x);
    return nullptr;
}
void *killer_int(t_killer *x, long) { return killer_bang(x); }
void *killer_anything(t_killer *x, t_symbol *, long, t_atom *) { return killer_bang(x); }

void *ear_new() { return object_alloc(class_findbyname(gensym("box"), gensym("lifetest_ear"))); }
void *ear_bang(t_ear *) {
    heard().push_back("heard");
    return nullptr;
}
void *ear_int(t_ear *x, long) { return ear_bang(x); }
void *ear_anything(t_ear *x, t_symbol *, long, t_atom *) { return ear_bang(x); }

void define_classes() {
    static bool done = false;
    if (done) return;
    done = true;
    auto m = [](auto f) { return reinterpret_cast<t_method>(f); };
    t_class *r = class_new("lifetest_relay", m(relay_new), nullptr, sizeof(t_relay), nullptr, 0);
    class_addmethod(r, m(relay_bang), "bang", 0);
    class_addmethod(r, m(relay_int), "int", A_LONG, 0);
    class_addmethod(r, m(relay_list), "list", A_GIMME, 0);
    class_addmethod(r, m(relay_anything), "anything", A_GIMME, 0);
    class_register(gensym("box"), r);
    t_class *k = class_new("lifetest_killer", m(killer_new), nullptr, sizeof(t_killer), nullptr, A_SYM, 0);
    class_addmethod(k, m(killer_bang), "bang", 0);
    class_addmethod(k, m(killer_int), "int", A_LONG, 0);
    class_addmethod(k, m(killer_anything), "anything", A_GIMME, 0);
    class_addmethod(k, m(killer_anything), "list", A_GIMME, 0);
    class_register(gensym("box"), k);
    t_class *e = class_new("lifetest_ear", m(ear_new), nullptr, sizeof(t_ear), nullptr, 0);
    class_addmethod(e, m(ear_bang), "bang", 0);
    class_addmethod(e, m(ear_int), "int", A_LONG, 0);
    class_addmethod(e, m(ear_anything), "anything", A_GIMME, 0);
    class_addmethod(e, m(ear_anything), "list", A_GIMME, 0);
    class_register(gensym("box"), e);
}

struct Message {
    const char *selector;
    std::vector<t_atom> args;
};

struct Case {
    const char *text;  // the box under test
    int outlets;
    std::vector<Message> setup;  // sent to it first, straight to the object
    Message go;                  // sent through the relay
    bool clock = false;          // its output comes from its clock
};

std::vector<Case> cases() {
    return {
        {"t b b", 2, {}, {"bang", {}}},
        {"t i i i", 3, {}, {"int", {num(4)}}},
        {"route a a", 3, {}, {"a", {num(1), num(2)}}},
        {"sel 1 1", 3, {}, {"int", {num(1)}}},
        {"unpack 0 0 0", 3, {}, {"list", {num(1), num(2), num(3)}}},
        {"bangbang 3", 3, {}, {"bang", {}}},
        {"gate 2 1", 2, {}, {"bang", {}}},
        {"swap", 2, {}, {"list", {num(1), num(2)}}},
        {"bag", 1, {{"in1", {num(1)}}, {"int", {num(1)}}, {"int", {num(2)}}, {"int", {num(3)}}}, {"bang", {}}},
        {"seq", 2,
         {{"record", {}}, {"int", {num(144)}}, {"int", {num(60)}}, {"int", {num(100)}}, {"int", {num(144)}},
          {"int", {num(62)}}, {"int", {num(100)}}, {"stop", {}}},
         {"start", {num(1024)}}, true},
    };
}

std::string victim_json(const char *text) {
    std::string box = ruxtest::newobj_json("v", text, 10, 60);
    const std::string id = "\"id\":\"v\"";
    box.replace(box.find(id), id.size(), id + ",\"varname\":\"victim\"");
    return box;
}

class DeletedWhileSending : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        define_classes();
    }
    void TearDown() override {
        if (g_patcher) freeobject(g_patcher);
        g_patcher = nullptr;
        main_idletick();
        ObjectsTest::TearDown();
    }

    // The relay feeds the box under test; each of its outlets leads to the ear and the killer;
    // the killer's outlet leads to thispatcher.
    void load(const Case &c, Route route) {
        std::string boxes = ruxtest::newobj_json("r", "lifetest_relay", 10, 10) + "," + victim_json(c.text) + "," +
                            ruxtest::newobj_json("k", route == Route::Script ? "lifetest_killer script"
                                                                              : "lifetest_killer editor",
                                                 200, 120) +
                            "," + ruxtest::newobj_json("e", "lifetest_ear", 10, 120) + "," +
                            ruxtest::newobj_json("tp", "thispatcher", 200, 170);
        std::string lines = ruxtest::line_json("r", 0, "v", 0) + "," + ruxtest::line_json("k", 0, "tp", 0);
        for (int i = 0; i < c.outlets; ++i)
            lines += "," + ruxtest::line_json("v", i, "k", 0) + "," + ruxtest::line_json("v", i, "e", 0);
        const std::string json = ruxtest::patcher_json(boxes, lines);
        g_patcher = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        ASSERT_NE(g_patcher, nullptr) << c.text;
        t_jbox *v = rux::jpatcher_boxwithid(g_patcher, gensym("v"));
        ASSERT_NE(v, nullptr) << c.text;
        g_victim = v->object;
        ASSERT_NE(g_victim, nullptr) << c.text;
    }

    void run(const Case &c, Route route) {
        rux::SchedHarness harness;
        ASSERT_NO_FATAL_FAILURE(load(c, route));
        for (const Message &m : c.setup)
            typedmess(g_victim, gensym(m.selector), static_cast<long>(m.args.size()),
                      const_cast<t_atom *>(m.args.data()));
        heard().clear();
        t_object *relay = rux::jpatcher_boxwithid(g_patcher, gensym("r"))->object;
        typedmess(relay, gensym(c.go.selector), static_cast<long>(c.go.args.size()), const_cast<t_atom *>(c.go.args.data()));
        if (c.clock) harness.run(4, 10);
        // Deleted once, at its first output; nothing came out of it after that.
        ASSERT_FALSE(heard().empty()) << c.text;
        EXPECT_EQ(heard(), Heard{"deleted"}) << c.text;
        // Gone from the patcher at once, and freed once its method returned.
        EXPECT_EQ(rux::jpatcher_boxwithid(g_patcher, gensym("v")), nullptr) << c.text;
        EXPECT_FALSE(rux_object_isalive(g_victim)) << c.text;
        freeobject(g_patcher);
        g_patcher = nullptr;
        main_idletick();
    }
};

TEST_F(DeletedWhileSending, ByAScriptingMessage) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.text);
        run(c, Route::Script);
    }
}

TEST_F(DeletedWhileSending, AsTheEditorDeletesIt) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.text);
        run(c, Route::Editor);
    }
}

}  // namespace
}  // namespace objtest
