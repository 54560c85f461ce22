// The older class interface, and quit tasks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rux.h"
#include "app/objmaker.h"
#include "common/unique_name.h"
#include "kernel/kernel_test_util.h"
#include "kernel/objects/oldclass_context.h"

namespace {

// The header comes first, so that the pointer from oldclass_newobject serves as both t_object and
// t_old.
struct t_old {
    t_object ob;
    long value;
};

t_classhandle g_old_class = nullptr;

void *old_new(long v) {
    auto *x = static_cast<t_old *>(oldclass_newobject(&g_old_class, nullptr));
    if (x) x->value = v;
    return x;
}
void *old_int(t_old *x, long n) { x->value = n; return nullptr; }
void *old_bang(t_old *x) { ++x->value; return nullptr; }
void *old_in3(t_old *x, long n) { x->value = 300 + n; return nullptr; }

// An external's main, as the loader runs it inside a definition context.
void define_external(t_classhandle *handle) {
    // setup has to come first: it starts the class that the add calls below extend. The handle
    // passed here is filled by the time oldclass_finish has run.
    setup(handle, reinterpret_cast<t_method>(old_new), nullptr, sizeof(t_old), nullptr, A_DEFLONG, 0);
    addint(reinterpret_cast<t_method>(old_int));
    addbang(reinterpret_cast<t_method>(old_bang));
    addinx(reinterpret_cast<t_method>(old_in3), 3);
}

// Builds what oldclass_begin takes as the constructor entry: one zeroed message slot that carries
// only a name. The tests do not free it after handing it over.
t_messlist *loader_ctor_block(const char *name) {
    auto *block = reinterpret_cast<t_messlist *>(sysmem_newptrclear(sizeof(t_messlist)));
    block->sym = gensym(name);
    return block;
}

// A class stays registered under its name: each run defines classes of names of its own.
TEST(Oldclass, ExternalDefinitionBuildsARegisteredBoxClass) {
    t_classhandle handle = nullptr;
    const std::string name = ruxtest::unique_name("oldext");
    // The file's name without its extension equals the class name, so no alias is expected here.
    // The path number -3 has to come back from class_getpath.
    oldclass_begin(loader_ctor_block(name.c_str()), gensym(name.c_str()), -3, gensym((name + ".vqe").c_str()));
    define_external(&handle);
    oldclass_finish(nullptr);
    ASSERT_NE(handle, nullptr);
    // The handle points at the start of the message list, whose first slot is a header that leads
    // back to the class.
    t_class *c = reinterpret_cast<t_messlist_header *>(handle)->cls;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<t_messlist_header *>(handle)->tag, 0u);
    // Three methods were added by hand. With the header in slot 0 they take slots 1 to 3, the
    // added sendbox takes slot 4 and the end marker slot 5.
    EXPECT_EQ(c->messcount, 6) << "header, int, bang, in3, sendbox, end";
    EXPECT_EQ(c->messlist[4].sym, gensym("sendbox"));
    EXPECT_TRUE(c->flags & CLASS_FLAG_BOX);
    EXPECT_TRUE(c->flags & CLASS_FLAG_NOATTRIBUTES);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym(name.c_str())), c);
    EXPECT_EQ(class_getpath(c), -3);
    EXPECT_EQ(rux::oldclass_context_current(), nullptr) << "the context is closed";
}

TEST(Oldclass, ExternalFileNamedDifferentlyIsAnAlias) {
    t_classhandle handle = nullptr;
    // Both names are unique to the run, because the class and its alias each stay registered in
    // the process.
    const std::string name = ruxtest::unique_name("realname"), file = ruxtest::unique_name("otherfile");
    oldclass_begin(loader_ctor_block(name.c_str()), gensym(name.c_str()), -4, gensym((file + ".vqe").c_str()));
    define_external(&handle);
    oldclass_finish(nullptr);
    t_class *c = reinterpret_cast<t_messlist_header *>(handle)->cls;
    // The class keeps the name from its constructor entry, and the file's name leads to a separate
    // alias class. Sharing the message list gives both the same methods.
    t_class *alias = class_findbyname(gensym("box"), gensym(file.c_str()));
    ASSERT_NE(alias, nullptr);
    EXPECT_TRUE(alias->flags & CLASS_FLAG_ALIAS);
    EXPECT_EQ(alias->messlist, c->messlist);
}

TEST(Oldclass, InletMethodsOutOfRangeUseOne) {
    ruxtest::ConsoleCapture console;
    t_classhandle handle = nullptr;
    oldclass_begin(loader_ctor_block("inletrange"), gensym("inletrange"), 0, nullptr);
    setup(&handle, reinterpret_cast<t_method>(old_new), nullptr, sizeof(t_old), nullptr, 0);
    // 12 lies above the range and 0 below it. Each call reports and then defines the method for
    // inlet 1, as in1 and ft1, rather than dropping it.
    addinx(reinterpret_cast<t_method>(old_in3), 12);
    addftx(reinterpret_cast<t_method>(old_in3), 0);
    // The entries belong to the open context, so this reference may be used only before
    // oldclass_finish closes it.
    auto &entries = rux::oldclass_context_current()->entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].sym, gensym("in1"));
    EXPECT_EQ(entries[1].sym, gensym("ft1"));
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"inlet method out of range", "inlet method out of range"}));
    oldclass_finish(nullptr);
}

TEST(Oldclass, TheEntryTableGrowsByTen) {
    t_classhandle handle = nullptr;
    oldclass_begin(loader_ctor_block("manymess"), gensym("manymess"), 0, nullptr);
    setup(&handle, reinterpret_cast<t_method>(old_new), nullptr, sizeof(t_old), nullptr, 0);
    for (int i = 0; i < 11; ++i) {
        addmess(reinterpret_cast<t_method>(old_int), ("m" + std::to_string(i)).c_str(), A_LONG, 0);
        // Checked after every addition: the first ten methods fit in the initial 10 places, and
        // the eleventh, i = 10, raises the capacity to 20.
        EXPECT_EQ(rux::oldclass_context_current()->capacity, i < 10 ? 10 : 20) << i;
    }
    oldclass_finish(nullptr);
}

TEST(Oldclass, RefusedDefinitionsAreClosed) {
    ruxtest::ConsoleCapture console;
    t_classhandle handle = nullptr;
    oldclass_begin(loader_ctor_block("withmenu"), gensym("withmenu"), -9, gensym("withmenu.vqe"));
    // The fifth argument is a menu method. Its presence alone causes the refusal, so any function
    // will do.
    setup(&handle, reinterpret_cast<t_method>(old_new), nullptr, sizeof(t_old), reinterpret_cast<t_method>(old_bang), 0);
    EXPECT_TRUE(console.contains("withmenu: old user interface objects not supported"));
    // A refused definition still has to be finished. That call returns null, leaves the handle
    // null and closes the context for the next definition.
    EXPECT_EQ(oldclass_finish(nullptr), nullptr);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(rux::oldclass_context_current(), nullptr) << "no later class inherits its file and path";

    oldclass_begin(nullptr, gensym("noctor"), 0, nullptr);
    // Drops the earlier report, so the next check can only match text printed by the second setup.
    console.clear();
    setup(&handle, reinterpret_cast<t_method>(old_new), nullptr, sizeof(t_old), nullptr, 0);
    EXPECT_TRUE(console.contains("extern class install: no newmess defined"));
    oldclass_finish(nullptr);
    EXPECT_EQ(rux::oldclass_context_current(), nullptr);
}

// A built-in class defined on its first instantiation.
t_classhandle g_builtin = nullptr;

// Fills in the class of the open context directly instead of calling setup. It can run only while
// a definition is open, which oldclass_newobject sees to when it calls the setup function.
void define_builtin(const char *name) {
    t_class *c = rux::oldclass_context_class();
    c->name = gensym(name);
    c->filename = c->name;
    // The size has to cover t_old, because the tests write value behind the header.
    c->size = sizeof(t_old);
    oldclass_addmess(reinterpret_cast<t_method>(old_int), gensym("int"), A_LONG, 0);
}
void builtin_setup(void *) { define_builtin("lazybuiltin"); }

TEST(Oldclass, BuiltinClassesAreDefinedOnFirstUse) {
    // The handle is still null, so this call runs builtin_setup, registers the class and creates
    // the object. The later call with the same handle skips the definition.
    auto *x = static_cast<t_old *>(oldclass_newobject(&g_builtin, reinterpret_cast<t_method>(builtin_setup)));
    ASSERT_NE(x, nullptr);
    t_class *c = object_class(x);
    EXPECT_EQ(c->name, gensym("lazybuiltin"));
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("lazybuiltin")), c);
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = 11;
    // The typed call unpacks the atom into the long that old_int expects, so 11 ends up in value.
    typedmess(&x->ob, gensym("int"), 1, &a);
    EXPECT_EQ(x->value, 11);
    auto *y = static_cast<t_old *>(oldclass_newobject(&g_builtin, reinterpret_cast<t_method>(builtin_setup)));
    EXPECT_EQ(object_class(y), c) << "defined once";
    freeobject(x);
    freeobject(y);
}

// Constructors of the object maker get no receiver; their result is the newest object. Its class
// has a name of its own: the registry would answer the first class of a name.
void maker_setup(void *) { define_builtin("makerbuiltin"); }
// Keeps a handle of its own, so the class is defined at the first call and reused afterwards. The
// returned pointer is what the object maker records as the newest object.
void *maker_ctor(long v) {
    static t_classhandle h = nullptr;
    auto *x = static_cast<t_old *>(oldclass_newobject(&h, reinterpret_cast<t_method>(maker_setup)));
    x->value = v;
    return x;
}

TEST(Oldclass, ObjectMakerConstructorsSetTheNewestObject) {
    // The type string has one byte for each word the constructor takes: one here, six and seven in
    // the next test.
    rux::objmaker_addconstructor(gensym("makertest"), reinterpret_cast<t_method>(maker_ctor), "\x05");
    t_object *maker = static_cast<t_object *>(gensym("#N")->thing);
    ASSERT_NE(maker, nullptr);
    EXPECT_NE(zgetfn(maker, gensym("makertest")), nullptr);
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = 77;
    // Sending the constructor's name as a message to the maker creates the object, and the atom 77
    // becomes its value.
    auto *x = static_cast<t_old *>(typedmess(maker, gensym("makertest"), 1, &a));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->value, 77);
    // The symbol is bound to a variable that holds the newest object, not to the object itself,
    // hence the extra dereference.
    EXPECT_EQ(*static_cast<void **>(gensym("g_rux_newest")->thing), x);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("makertest")), nullptr) << "maker names are not loaded";
    freeobject(x);
}

// Constructors of six words (the argument registers of a call without receiver) and of seven (the
// last on the stack), given fewer atoms than words: the missing ones are 0.
long g_maker_words = -1;
// Packs the arguments as decimal digits, so 1 to 6 give 123456. A lost, swapped or shifted word
// changes a digit at its own place.
void *maker_ctor6(long a, long b, long c, long d, long e, long f) {
    g_maker_words = ((((a * 10 + b) * 10 + c) * 10 + d) * 10 + e) * 10 + f;
    return nullptr;
}
void *maker_ctor7(long a, long b, long c, long d, long e, long f, long g) {
    g_maker_words = (((((a * 10 + b) * 10 + c) * 10 + d) * 10 + e) * 10 + f) * 10 + g;
    return nullptr;
}

TEST(Oldclass, ObjectMakerConstructorsReceiveEveryWord) {
    rux::objmaker_addconstructor(gensym("makertest6"), reinterpret_cast<t_method>(maker_ctor6), "\x05\x05\x05\x05\x05\x05");
    rux::objmaker_addconstructor(gensym("makertest7"), reinterpret_cast<t_method>(maker_ctor7),
                                 "\x05\x05\x05\x05\x05\x05\x05");
    t_object *maker = static_cast<t_object *>(gensym("#N")->thing);
    ASSERT_NE(maker, nullptr);
    // With two atoms, a = 1 and b = 2 and the other four words are 0, which gives 120000. Three
    // atoms for seven words give 1230000.
    struct Case {
        const char *name;
        int atoms;
        long expect;
    } cases[] = {{"makertest6", 6, 123456}, {"makertest6", 2, 120000}, {"makertest7", 7, 1234567}, {"makertest7", 3, 1230000}};
    for (const Case &k : cases) {
        t_atom av[7];
        // All seven atoms are filled even when fewer are passed. A caller that read past the count
        // would then show up as 123456 in place of 120000.
        for (int i = 0; i < 7; ++i) {
            av[i].a_type = A_LONG;
            av[i].a_w.w_long = i + 1;
        }
        // No call with these atoms can produce -1, so a constructor that did not run cannot pass
        // on the result of the case before.
        g_maker_words = -1;
        typedmess(maker, gensym(k.name), k.atoms, av);
        EXPECT_EQ(g_maker_words, k.expect) << k.name << " with " << k.atoms;
    }
}

std::vector<std::string> g_ran;
void task_a(void *) { g_ran.push_back("A"); }
void task_b(void *) { g_ran.push_back("B"); }
// The argument tells two installations of the same function apart, which the removal by function
// and argument needs.
void task_c(void *arg) { g_ran.push_back(std::string("C") + static_cast<const char *>(arg)); }
// Installs another task while the tasks are being run, to show that the run picks it up.
void task_installing(void *) {
    g_ran.push_back("I");
    quittask_install(reinterpret_cast<t_method>(task_a), nullptr);
}

TEST(QuitTask, RunNewestFirstAndRemovable) {
    g_ran.clear();
    quittask_install(reinterpret_cast<t_method>(task_a), nullptr);
    quittask_install(reinterpret_cast<t_method>(task_b), nullptr);
    quittask_install(reinterpret_cast<t_method>(task_c), const_cast<char *>("1"));
    quittask_install(reinterpret_cast<t_method>(task_c), const_cast<char *>("2"));
    quittask_remove(reinterpret_cast<t_method>(task_b));
    quittask_remove2(reinterpret_cast<t_method>(task_c), const_cast<char *>("1"));
    quittask_install(reinterpret_cast<t_method>(task_installing), nullptr);
    quittask_runall();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"I", "A", "C2", "A"}));
    g_ran.clear();
    // The first run used the tasks up, so a second one finds nothing to do.
    quittask_runall();
    EXPECT_TRUE(g_ran.empty());
}

}  // namespace
