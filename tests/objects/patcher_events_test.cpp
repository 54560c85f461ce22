// The loadbang queue and the objects that report patcher events; thispatcher, pcontrol and pvar,
// which act on patchers.
#include "objects_test_util.h"

#include <fstream>

#include "rux_loader.h"
#include "platform/plat_file.h"

#include "app/startup/main_idletick.h"
#include "objects/classic/patchers/loadbang_queue.h"
#include "objects/classic/patchers/patcher_events.h"
#include "patcher/document/jpatcher.h"
#include "patcher/patcher_test_util.h"

namespace objtest {
namespace {

// An object that keeps its own loadbang link and records what it is sent.
struct t_queued {
    t_object ob;
    // Written and read through the "setnextloadbang" and "getnextloadbang" methods, which let the
    // queue chain its objects without knowing this struct.
    t_object *next;
    // Held by pointer because object_alloc runs no C++ constructors. queued() allocates the string
    // and queued_free deletes it.
    std::string *name;
    t_object *freeme;  // freed by this object's "loadbang"
};

// Freeing takes the object out of the queue, as freeing a patcher does.
void *queued_free(t_queued *x) {
    loadbang_removeobject(&x->ob);
    delete x->name;
    return nullptr;
}

t_class *queued_class() {
    static t_class *c = [] {
        t_class *k = class_new("events_test_queued", nullptr, reinterpret_cast<t_method>(queued_free),
                               sizeof(t_queued), nullptr, 0);
        // Hands the link back through the out pointer and leaves the return value unused.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_queued *x, t_object **out) -> void * {
                            *out = x->next;
                            return nullptr;
                        }),
                        "getnextloadbang", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_queued *x, t_object *next) -> void * {
                            x->next = next;
                            return nullptr;
                        }),
                        "setnextloadbang", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_queued *x) -> void * {
                            // Logged before the other object is freed, so the entry is there
                            // whatever that freeing sets off.
                            heard().push_back(*x->name + ":loadbang");
                            if (x->freeme) {
                                freeobject(x->freeme);
                                // Cleared so that a second loadbang cannot free the same object
                                // twice.
                                x->freeme = nullptr;
                            }
                            return nullptr;
                        }),
                        "loadbang", 0);
        // The queue sends this to each object after its loadbang, so a complete turn logs two
        // entries per object.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_queued *x) -> void * {
                            heard().push_back(*x->name + ":clean");
                            return nullptr;
                        }),
                        "clean", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The caller owns the result and must release it with freeobject, unless another object's freeme
// does so first.
t_queued *queued(const char *name) {
    auto *x = static_cast<t_queued *>(object_alloc(queued_class()));
    x->name = new std::string(name);
    return x;
}

class PatcherEvents : public ObjectsTest {
protected:
    // The queue and the modifier query are global. Both are reset before the base class tears
    // down, so that no queued pointer or fake key state reaches the next test.
    void TearDown() override {
        rux::loadbang_clearqueue();
        rux::loadbang_setmodifierquery(nullptr);
        ObjectsTest::TearDown();
    }
};

TEST_F(PatcherEvents, TheQueueRunsInTheOrderObjectsWereQueued) {
    t_queued *a = queued("a"), *b = queued("b"), *c = queued("c");
    for (t_queued *x : {a, b, c}) loadbang_queueobject(&x->ob);
    EXPECT_EQ(rux::loadbang_queuesize(), 3);
    // Takes an object out of the middle of the chain, so a's link has to be joined to c for c to
    // be reached.
    loadbang_removeobject(&b->ob);
    loadbang_dequeue();
    EXPECT_EQ(heard(), (std::vector<std::string>{"a:loadbang", "a:clean", "c:loadbang", "c:clean"}));
    EXPECT_EQ(rux::loadbang_queuesize(), 0);
    heard().clear();
    // A second run finds the queue empty and sends nothing, which shows that each object is served
    // once.
    loadbang_dequeue();
    EXPECT_TRUE(heard().empty());
    // These objects have already left the queue, so the removal in queued_free also has to accept
    // an object that is not in it.
    for (t_queued *x : {a, b, c}) freeobject(x);
}

// While the queue is running, a's loadbang frees b, and b's free method takes it out of the chain.
// The next object must therefore be looked up after the loadbang returns, because a link read
// beforehand would point at freed memory.
TEST_F(PatcherEvents, AnObjectFreedByAnEarlierLoadbangIsPassedOver) {
    t_queued *a = queued("a"), *b = queued("b"), *c = queued("c");
    a->freeme = &b->ob;
    for (t_queued *x : {a, b, c}) loadbang_queueobject(&x->ob);
    loadbang_dequeue();
    EXPECT_EQ(heard(), (std::vector<std::string>{"a:loadbang", "a:clean", "c:loadbang", "c:clean"}));
    // Only a and c are freed here, since b went during the run.
    freeobject(a);
    freeobject(c);
}

// Goes through the object bound to the symbol "rux", as a typed message would. The option applies
// to the whole application, so a test that turns it on has to turn it off again.
void set_noloadbangdisable(long on) {
    t_atom av[2] = {sym("noloadbangdisable"), num(on)};
    object_method_typed(gensym("rux")->thing, gensym("setoption"), 2, av, nullptr);
}

// Four loadbangs or clicks give three bangs. The first loadbang is held back because control and
// shift are both down, the double click ignores the keys, the next loadbang passes because the
// setting is on, and the last passes because shift alone is not enough.
TEST_F(PatcherEvents, ControlAndShiftHoldLoadbangBackUnlessTheSettingIsOn) {
    t_object *x = make("loadbang");
    probe(x, 0, "out");
    // Command is reported as well, so an extra key beside control and shift does not lift the
    // hold.
    rux::loadbang_setmodifierquery([]() -> long { return JKEYBOARD_MOD_SHIFT | JKEYBOARD_MOD_CONTROL | JKEYBOARD_MOD_COMMAND; });
    send(x, 0, "loadbang");
    object_method(x, gensym("dblclick"));
    set_noloadbangdisable(1);
    EXPECT_EQ(noloadbangdisable_get(), 1);
    send(x, 0, "loadbang");
    // The setting goes off again before the shift-only case, so that case passes on its keys alone
    // and the global option is left as 0.
    set_noloadbangdisable(0);
    rux::loadbang_setmodifierquery([]() -> long { return JKEYBOARD_MOD_SHIFT; });
    send(x, 0, "loadbang");
    EXPECT_EQ(heard(), (std::vector<std::string>{"out:bang", "out:bang", "out:bang"}));
}

TEST_F(PatcherEvents, FreebangClosebangAndActive) {
    t_object *f = make("freebang");
    t_object *c = make("closebang");
    t_object *a = make("active");
    // With no inlets there is nothing for send() to go through, so the messages below are given to
    // the objects directly.
    for (t_object *x : {f, c, a}) EXPECT_EQ(inlet_count(x), 0) << object_classname(x)->name;
    probe(f, 0, "free");
    probe(c, 0, "close");
    probe(a, 0, "active");
    object_method(f, gensym("freebang"));
    typedmess(c, gensym("bang"), 0, nullptr);
    // The number is reduced to on or off: -4 comes out as 1, and 0 stays 0.
    t_atom n = num(-4);
    typedmess(a, gensym("int"), 1, &n);
    n = num(0);
    typedmess(a, gensym("int"), 1, &n);
    EXPECT_EQ(heard(), (std::vector<std::string>{"free:bang", "close:bang", "active:int 1", "active:int 0"}));
}

// A stand-in patcher: it records the messages thispatcher and pcontrol send, answers "getinfo"
// through the thispatcher's left outlet and "savewindow" into the binbuf.
struct t_fakepatcher {
    t_object ob;
};

t_class *fakepatcher_class() {
    static t_class *c = [] {
        t_class *k = class_new("events_test_patcher", nullptr, nullptr, sizeof(t_fakepatcher), nullptr, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_fakepatcher *) -> void * {
                            heard().push_back("patcher:wclose");
                            return nullptr;
                        }),
                        "wclose", 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_fakepatcher *) -> void * {
                            heard().push_back("patcher:dblclick");
                            return nullptr;
                        }),
                        "dblclick", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_fakepatcher *, long n, long m) -> void * {
                            heard().push_back("patcher:setrock " + std::to_string(n) + " " + std::to_string(m));
                            return nullptr;
                        }),
                        "setrock", A_CANT, 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_fakepatcher *) -> void * {
                            // The symbol's thing holds the address of an outlet pointer, not the
                            // outlet itself. Both levels are checked because the inner pointer is
                            // null except while a thispatcher is waiting for an answer.
                            auto **slot = static_cast<t_outlet **>(gensym("g_thispatcher_out")->thing);
                            if (slot && *slot) outlet_int(*slot, 99);
                            return nullptr;
                        }),
                        "getinfo", 0);
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_fakepatcher *, t_binbuf *b, t_symbol *to) -> void * {
                            // The values carry an L suffix because the "l" codes read long
                            // arguments from a variable argument list. With "#Q" as the target
                            // this gives the line "#Q window 1 2;".
                            binbuf_vinsert(b, "ssll", to, gensym("window"), 1L, 2L);
                            return nullptr;
                        }),
                        "savewindow", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Makes p the patcher that new objects find through "#P" while this lives. The destructor puts the
// earlier one back, even when an ASSERT leaves the scope early.
struct CurrentPatcher {
    // Member initialisers run before the constructor's body, so the old value is read before it is
    // replaced.
    void *saved = gensym("#P")->thing;
    explicit CurrentPatcher(void *p) { gensym("#P")->thing = p; }
    ~CurrentPatcher() { gensym("#P")->thing = saved; }
};

TEST_F(PatcherEvents, ThispatcherAnswersNowAndClosesOnALaterTurn) {
    t_object *patcher = own(static_cast<t_object *>(object_alloc(fakepatcher_class())));
    t_object *x = nullptr;
    {
        // The patcher is current only while the object is made. What follows works after "#P" is
        // restored, so thispatcher must have kept its own reference.
        CurrentPatcher current(patcher);
        x = make("thispatcher");
    }
    ASSERT_NE(x, nullptr);
    // A new thispatcher binds itself to "#Q", so that the lines saved after it can address it. The
    // "end" message at the bottom undoes this.
    EXPECT_EQ(gensym("#Q")->thing, x);
    probe(x, 0, "info");
    send(x, 0, "getinfo");
    EXPECT_EQ(heard(), (std::vector<std::string>{"info:int 99"}));
    // The outlet pointer is cleared once the answer is in, so a "getinfo" sent by anyone else
    // finds no outlet to use.
    EXPECT_EQ(*static_cast<t_outlet **>(gensym("g_thispatcher_out")->thing), nullptr);
    heard().clear();
    send(x, 0, "wclose");
    // "getinfo" was answered at once, but "wclose" waits for the idle tick, so the patcher is not
    // closed from inside the message that asked for it.
    EXPECT_TRUE(heard().empty());
    main_idletick();
    EXPECT_EQ(heard(), (std::vector<std::string>{"patcher:wclose"}));
    send(x, 0, "end");
    EXPECT_EQ(gensym("#Q")->thing, nullptr);
}

TEST_F(PatcherEvents, ThispatcherPathSendsTheFolderOfThePatchersFileOutOfItsRightOutlet) {
    const std::string folder = plat::private_temp_folder("thispatcher-path");
    ASSERT_FALSE(folder.empty());
    // The temporary stream is destroyed at the end of this statement, so the file exists and is
    // closed before its path is looked up.
    std::ofstream(folder + "/synth.ruxpat") << "{}";
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname((folder + "/synth.ruxpat").c_str(), &path, name), 0);
    const std::string json = "{\"patcher\":{\"boxes\":[],\"lines\":[]}}";
    t_object *patcher = static_cast<t_object *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    ASSERT_NE(patcher, nullptr);
    t_object *x = nullptr;
    {
        CurrentPatcher current(patcher);
        x = make("thispatcher");
    }
    ASSERT_NE(x, nullptr);
    probe(x, 1, "path");
    // Without a file of its own the patcher has no folder to tell.
    send(x, 0, "path");
    EXPECT_TRUE(heard().empty());
    // Ties the patcher to the file by its name and path number. The same "path" message that was
    // silent before now has a folder to report.
    object_method(patcher, gensym("filename"), "synth.ruxpat", reinterpret_cast<void *>(static_cast<long>(path)), nullptr);
    send(x, 0, "path");
    // The result is the folder alone, without the file name and with a closing slash.
    EXPECT_EQ(heard(), (std::vector<std::string>{"path:" + folder + "/"}));
    EXPECT_EQ(*static_cast<t_outlet **>(gensym("g_thispatcher_out2")->thing), nullptr);
    freeobject(patcher);
    plat::folder_remove_all(folder);
}

TEST_F(PatcherEvents, ThispatcherWritesItselfForTheOlderTextFormat) {
    t_object *patcher = own(static_cast<t_object *>(object_alloc(fakepatcher_class())));
    CurrentPatcher current(patcher);
    t_object *x = make("thispatcher");
    // The argument is remembered and written out later as "#Q savewindow 1;".
    send(x, 0, "savewindow", {num(1)});
    t_binbuf *b = binbuf_new();
    object_method(x, gensym("save"), b);
    // The handle starts empty and binbuf_totext grows it. The string is then built from the
    // returned size, so it does not rely on a terminator.
    t_handle text = sysmem_newhandle(0);
    t_ptr_size size = 0;
    binbuf_totext(b, text, &size);
    std::string written(*text, size);
    // The order matters when the text is read back: the first line creates the object and binds
    // "#Q", the next two are addressed to it, and "end" releases the name.
    EXPECT_EQ(written, "#N thispatcher;\r\n#Q window 1 2;\r\n#Q savewindow 1;\r\n#Q end;\r\n");
    sysmem_freehandle(text);
    freeobject(b);
}

TEST_F(PatcherEvents, PcontrolActsOnConnectedSubpatchersLater) {
    t_object *outer = own(static_cast<t_object *>(object_alloc(fakepatcher_class())));
    t_object *sub = own(static_cast<t_object *>(object_alloc(fakepatcher_class())));
    t_object *other = make("int");
    inlet4(sub, sub, nullptr, nullptr);
    // A connected object that is not a patcher has to be passed over while its neighbour still
    // gets the messages.
    inlet4(other, other, nullptr, nullptr);
    CurrentPatcher current(outer);
    t_object *x = make("pcontrol");
    outlet_add(outlet_nth(x, 0), inlet_nth(sub, 1));
    outlet_add(outlet_nth(x, 0), inlet_nth(other, 1));
    send(x, 0, "enable", {num(0)});
    send(x, 0, "open");
    send(x, 0, "close");
    send(x, 0, "help", {sym("x")});
    // Nothing reaches the subpatcher during the sends. The idle tick then delivers the messages in
    // the order sent: "enable 0" as setrock 0 0, "open" as a double click and "close" as wclose.
    EXPECT_TRUE(heard().empty());
    main_idletick();
    EXPECT_EQ(heard(), (std::vector<std::string>{"patcher:setrock 0 0", "patcher:dblclick", "patcher:wclose"}));
}

// A box of the usual kind with three outlets, recording what its object receives.
void *threebox_new(t_symbol *, long argc, t_atom *argv);
void threebox_free(t_jbox *b) { jbox_free(b); }

t_class *threebox_class() {
    static t_class *c = [] {
        t_class *k = class_new("events_test_threebox", reinterpret_cast<t_method>(threebox_new),
                               reinterpret_cast<t_method>(threebox_free), sizeof(t_jbox), nullptr, A_GIMME, 0);
        jbox_initclass(k, 0);
        // Logs the box's scripting name with the value, so the tests can tell which box was
        // reached. It needs varname to be set.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_jbox *b, long n) -> void * {
                            heard().push_back(std::string(b->varname->name) + ":int " + std::to_string(n));
                            return nullptr;
                        }),
                        "int", A_LONG, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *threebox_new(t_symbol *, long argc, t_atom *argv) {
    auto *b = static_cast<t_jbox *>(object_alloc(threebox_class()));
    jbox_new(b, 0, argc, argv);
    // The box serves as its own object, so messages meant for the box's object arrive at the "int"
    // method above. This is set before jbox_ready completes the box.
    b->object = &b->header;
    for (int i = 0; i < 3; ++i) outlet_new(b, nullptr);
    jbox_ready(b);
    return b;
}

// The patcher travels as an object atom, the only argument jbox_new gets here. The name is set
// after the box is complete, so a listening pvar learns of it from the change of varname and not
// from the creation.
t_jbox *threebox(rux::t_jpatcher *p, const char *name) {
    t_atom a;
    atom_setobj(&a, p);
    auto *b = static_cast<t_jbox *>(threebox_new(nullptr, 1, &a));
    object_attr_setsym(b, gensym("varname"), gensym(name));
    return b;
}

// Sends 10, 11 and 12 from the three outlets, so the number tells which outlet it came from.
void emit(t_jbox *b) {
    for (long i = 0; i < 3; ++i) outlet_int(outlet_nth(b, i), 10 + i);
}

TEST_F(PatcherEvents, PvarFollowsTheNamedBox) {
    rux::t_jpatcher *p = patchertest::new_patcher();
    ASSERT_NE(p, nullptr);
    t_jbox *first = threebox(p, "foo");
    t_object *x = nullptr;
    {
        CurrentPatcher current(p);
        // Two outlets are asked for on a box that has three, so the 12 sent by emit() never shows
        // up in the log.
        x = objtest::make("pvar", {sym("foo"), num(2)});
    }
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(outlet_count(x), 2);
    probe_all(x);
    // The connection is made at loadbang, when the boxes of a patcher being loaded already exist.
    send(x, 0, "loadbang");
    emit(first);
    send_int(x, 0, 5);
    EXPECT_EQ(heard(), (std::vector<std::string>{"0:int 10", "1:int 11", "foo:int 5"}));
    // Renamed, the box is no longer heard.
    heard().clear();
    object_attr_setsym(first, gensym("varname"), gensym("bar"));
    // The rename takes effect on a later turn. After it neither direction works: the box's outlets
    // are not heard, and the 6 sent to pvar reaches nobody.
    main_idletick();
    emit(first);
    send_int(x, 0, 6);
    EXPECT_TRUE(heard().empty());
    // The next box named foo is.
    t_jbox *second = threebox(p, "foo");
    // No second loadbang is needed. The pvar is still listed in the patcher, and one idle tick
    // connects it to the new box.
    main_idletick();
    emit(second);
    EXPECT_EQ(heard(), (std::vector<std::string>{"0:int 10", "1:int 11"}));
    EXPECT_EQ(linklist_getsize(p->pvarlisteners), 1);
    freeobject(x);
    // Freeing the pvar has to take it off the list while the patcher is still alive, or the list
    // would keep a dead pointer.
    EXPECT_EQ(linklist_getsize(p->pvarlisteners), 0);
    freeobject(p);
}

TEST_F(PatcherEvents, PvarWithABadCountHasNoOutletsAndStillLeaves) {
    rux::t_jpatcher *p = patchertest::new_patcher();
    t_object *x = nullptr;
    {
        CurrentPatcher current(p);
        // A negative count is reported and gives no outlets, but the object is still made and
        // listed, so it also has to leave the list when freed.
        x = objtest::make("pvar", {sym("foo"), num(-1)});
    }
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(posted("pvar: bad outlet count argument"));
    EXPECT_EQ(outlet_count(x), 0);
    EXPECT_EQ(linklist_getsize(p->pvarlisteners), 1);
    freeobject(x);
    EXPECT_EQ(linklist_getsize(p->pvarlisteners), 0);
    // A count alone names nothing: three outlets that never connect.
    CurrentPatcher current(p);
    // With the number first there is no name to look for, so the loadbang and the int below must
    // pass without a target.
    t_object *y = objtest::make("pvar", {num(3)});
    EXPECT_EQ(outlet_count(y), 3);
    send(y, 0, "loadbang");
    send_int(y, 0, 1);
    freeobject(y);
    freeobject(p);
}

// A box freed while a pvar listens: the pvar lets go without touching the box's outlets.
TEST_F(PatcherEvents, PvarOutlivesItsTarget) {
    rux::t_jpatcher *p = patchertest::new_patcher();
    t_jbox *box = threebox(p, "gone");
    t_object *x = nullptr;
    {
        CurrentPatcher current(p);
        x = objtest::make("pvar", {sym("gone"), num(3)});
    }
    send(x, 0, "loadbang");
    // The box leaves the patcher's list before it is freed, so freeing the patcher at the end does
    // not meet it again.
    linklist_chuckobject(p->boxes, box);
    freeobject(box);
    // Runs anything deferred by the box's removal before the next message, which must then find no
    // target.
    main_idletick();
    send_int(x, 0, 1);
    EXPECT_TRUE(heard().empty());
    freeobject(x);
    freeobject(p);
}

}  // namespace
}  // namespace objtest
