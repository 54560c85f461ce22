// A matrix operator box class from a plug-in that links pxmlib, in a started runtime: the
// plug-in defines its class as the loader has it do, boxes pass matrices by name, and the
// runtime's bridge reaches the wrapper's functions by name.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rux.h"
#include "common/test_atoms.h"

extern "C" void main_startup(void);

namespace {

using ruxtest::L;
using ruxtest::S;

struct Recorder {
    t_object ob;
    std::vector<std::string> *lines;
    const char *tag;
};

void recorder_anything(Recorder *x, t_symbol *s, long ac, t_atom *av) {
    std::string line = std::string(x->tag) + " " + s->name;
    for (long i = 0; i < ac; ++i)
        line += " " + (av[i].a_type == A_LONG ? std::to_string(av[i].a_w.w_long) : std::string(atom_getsym(&av[i])->name));
    x->lines->push_back(line);
}

t_class *recorder_class() {
    static t_class *c = [] {
        t_class *made = class_new("pxmplugin_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(made, reinterpret_cast<t_method>(recorder_anything), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}

using t_newfn = void *(*)(short, t_atom *);
using t_freefn = void (*)(void *);

struct Plugin {
    void *handle = nullptr;
    t_newfn make = nullptr;
    t_freefn free = nullptr;
};

const Plugin &plugin() {
    static Plugin p = [] {
        Plugin made;
        made.handle = dlopen(PXM_BOX_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (!made.handle) return made;
        auto entry = reinterpret_cast<void (*)(void *)>(dlsym(made.handle, "main"));
        // As the loader runs a plug-in: inside a class definition whose constructor entry is
        // the object name's.
        static t_messlist ctor{};
        ctor.sym = gensym("pxmtestop");
        oldclass_begin(&ctor, ctor.sym, 0, gensym("pxmtestop.vqe"));
        if (entry) entry(made.handle);
        oldclass_finish(nullptr);
        made.make = reinterpret_cast<t_newfn>(dlsym(made.handle, "pxmtest_plugin_new"));
        made.free = reinterpret_cast<t_freefn>(dlsym(made.handle, "pxmtest_plugin_free"));
        return made;
    }();
    return p;
}

TEST(PxmBoxPlugin, BoxesPassMatricesByNameAndTheBridgeReachesTheWrapper) {
    const Plugin &p = plugin();
    ASSERT_NE(p.handle, nullptr) << dlerror();
    ASSERT_NE(p.make, nullptr);
    std::vector<t_atom> args = {L(4), S("char"), S("@dim"), L(320), L(240)};
    void *box = p.make(static_cast<short>(args.size()), args.data());
    ASSERT_NE(box, nullptr);

    std::vector<std::string> lines;
    std::vector<void *> recorders;
    const char *tags[] = {"out", "out2", "dump"};
    for (long n = 0; n < 3; ++n) {
        auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
        r->lines = &lines;
        r->tag = tags[n];
        recorders.push_back(r);
        outlet_add(outlet_nth(box, n), r);
    }
    typedmess(static_cast<t_object *>(box), gensym("getdim"), 0, nullptr);
    typedmess(static_cast<t_object *>(box), gensym("bang"), 0, nullptr);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "dump dim 320 240");
    EXPECT_EQ(lines[1].rfind("out2 pxm_matrix ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("out pxm_matrix ", 0), 0u) << lines[2];

    // The second output's matrix, sent into the left inlet, is calculated and sent on.
    const std::string out2 = lines[1].substr(std::string("out2 pxm_matrix ").size());
    lines.clear();
    t_atom name = S(out2.c_str());
    typedmess(static_cast<t_object *>(box), gensym("pxm_matrix"), 1, &name);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "out2 pxm_matrix " + out2);

    // The runtime's bridge: all ten functions, and the wrapper's answer through them.
    ASSERT_EQ(pixmo_bridge_resolve(), 1);
    auto *kernel = static_cast<t_object *>(gensym("pixmo")->thing);
    t_method pxmob_get = zgetfn(kernel, gensym("exp_rux_pxm_obex_pxmob_get"));
    t_method classex_get = zgetfn(kernel, gensym("exp_rux_pxm_classex_get"));
    t_method is_attr = zgetfn(kernel, gensym("exp_rux_pxm_method_is_attr"));
    ASSERT_TRUE(pxmob_get && classex_get && is_attr);
    EXPECT_NE(pxmob_get(box), nullptr);
    EXPECT_NE(classex_get(box), nullptr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(is_attr(box, gensym("getdim"))), 1);

    p.free(box);
    for (void *r : recorders) freeobject(r);
}

// Through the shared libraries, as a plug-in's box meets the runtime: the standard replies leave
// through dumpout, and the runtime reaches the library object's attribute through the box.
TEST(PxmBoxPlugin, TheStandardMessagesAndTheBoxsAttributesReachTheRuntime) {
    const Plugin &p = plugin();
    ASSERT_NE(p.make, nullptr);
    void *box = p.make(0, nullptr);
    ASSERT_NE(box, nullptr);
    std::vector<std::string> lines;
    auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
    r->lines = &lines;
    r->tag = "dump";
    outlet_add(outlet_nth(box, 2), r);
    typedmess(static_cast<t_object *>(box), gensym("getattributes"), 0, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("dump attributes outputmode adapt ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " foo") << lines[0];
    EXPECT_EQ(object_attr_setlong(box, gensym("foo"), 41), 0);
    EXPECT_EQ(object_attr_getlong(box, gensym("foo")), 41);
    lines.clear();
    typedmess(static_cast<t_object *>(box), gensym("getfoo"), 0, nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"dump foo 41"}));
    p.free(box);
    freeobject(r);
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char config[] = "/tmp/rux-pxm-box-config-XXXXXX";
    if (mkdtemp(config)) setenv("XDG_CONFIG_HOME", config, 1);
    main_startup();
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return result;
}
