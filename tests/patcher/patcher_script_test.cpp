// Scripting: boxes made, named, connected, moved and deleted by "script", name paths through
// nested patchers, and unique names.
#include "patcher_test_util.h"

#include <thread>

#include "rux_sched.h"
#include "system/scheduling/sched.h"

#include <string>
#include <vector>

#include "rux_jpatcher.h"
#include "rux_loader.h"
#include "rux_mess.h"
#include "rux_typedcall.h"
#include "common/patcher_probe.h"
#include "kernel/kernel_test_util.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/cords/jpatchline.h"
#include "patcher/objectbox/textfield.h"

namespace {

using rux::t_jpatcher;
using ruxtest::newobj_json;
using ruxtest::patcher_json;

// The parser allocates the atom list, which is copied into the vector and freed here. The symbols
// in the atoms are interned and outlive it. "move a 5 6" becomes two symbols and two numbers.
std::vector<t_atom> atoms(const std::string &text) {
    t_atom *av = nullptr;
    long ac = 0;
    atom_setparse(&ac, &av, text.c_str());
    std::vector<t_atom> out(av, av + ac);
    sysmem_freeptr(av);
    return out;
}

// The first word of the text is the script command and the rest are its arguments. What the
// message answers is passed on, so a test can cast it to the box or cord the command made.
void *script(t_jpatcher *p, const std::string &text) {
    std::vector<t_atom> av = atoms(text);
    return typedmess(&p->ob, gensym("script"), static_cast<long>(av.size()), av.data());
}

// The inner text goes in unquoted as the value of "patcher", so it must be a complete JSON object.
std::string sub_json(const std::string &id, const std::string &inner) {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"" + id + "\",\"text\":\"p " + id +
           "\",\"patching_rect\":[10,10,60,20],\"patcher\":" + inner + "}}";
}

// Patchers loaded here are freed at the end of the test. Boxes can be looked up by their file id
// through box() or by their scripting name through named(), and the tests use both to tell the two
// apart.
class Scripting : public ::testing::Test {
protected:
    void SetUp() override { ruxtest::probe_class(); }
    void TearDown() override {
        for (t_jpatcher *p : made) freeobject(p);
    }
    // Takes just the box entries and wraps them in a patcher, so empty text gives a patcher
    // without boxes.
    t_jpatcher *load(const std::string &boxes) {
        const std::string json = patcher_json(boxes);
        auto *p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
        if (p) made.push_back(p);
        return p;
    }
    // Probes a (10, 10) and b (100, 50), named a and b.
    t_jpatcher *two() {
        t_jpatcher *p = load(newobj_json("a", "lprobe a", 10, 10) + "," + newobj_json("b", "lprobe b", 100, 50));
        if (!p) return nullptr;
        // The ids come from the file text, but script commands find boxes by "varname", which
        // therefore has to be set as well.
        object_attr_setsym(box(p, "a"), gensym("varname"), gensym("a"));
        object_attr_setsym(box(p, "b"), gensym("varname"), gensym("b"));
        return p;
    }
    static t_jbox *box(t_jpatcher *p, const char *id) { return rux::jpatcher_boxwithid(p, gensym(id)); }
    static t_jbox *named(t_jpatcher *p, const char *name) {
        return static_cast<t_jbox *>(object_method(p, gensym("getnamedbox"), gensym(name)));
    }
    std::vector<t_jpatcher *> made;
};

TEST_F(Scripting, NewdefaultMakesANamedObjectBoxAtThePlaceWithItsText) {
    t_jpatcher *p = load("");
    ASSERT_NE(p, nullptr);
    // After the command come the name, the x and y position, and then the text of the object, here
    // "lprobe 440".
    auto *made = static_cast<t_jbox *>(script(p, "newdefault osc 10 20 lprobe 440"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(named(p, "osc"), made);
    EXPECT_EQ(object_classname(made), gensym("newobj"));
    EXPECT_EQ(made->patching_rect.x, 10);
    EXPECT_EQ(made->patching_rect.y, 20);
    EXPECT_EQ(made->hidden, 0);
    // Probes are found by their argument, so this shows that the box holds the very object its
    // text describes.
    EXPECT_EQ(reinterpret_cast<ruxtest::t_lprobe *>(made->object), ruxtest::find_probe("440"));
    // Without a position the box is made all the same.
    EXPECT_NE(script(p, "newdefault plain lprobe 441"), nullptr);
    EXPECT_NE(ruxtest::find_probe("441"), nullptr);

    // "hidden" is a prefix to the command proper, and the box it makes starts out hidden.
    auto *hidden = static_cast<t_jbox *>(script(p, "hidden newdefault quiet lprobe q"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->hidden, 1);
}

TEST_F(Scripting, NewMakesABoxFromABoxMessageAndNamesIt) {
    t_jpatcher *p = load("");
    ASSERT_NE(p, nullptr);
    // Box messages are evaluated against the patcher bound to "#P". The binding has to be the same
    // afterwards, or later messages would reach the wrong patcher.
    void *current = gensym("#P")->thing;
    // The name is followed by an ordinary box message, whose first two numbers are the position.
    script(p, "new counter newex 30 40 60 196617 lprobe made");
    t_jbox *b = named(p, "counter");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<ruxtest::t_lprobe *>(b->object), ruxtest::find_probe("made"));
    EXPECT_EQ(b->patching_rect.x, 30);
    EXPECT_EQ(gensym("#P")->thing, current);
}

TEST_F(Scripting, NamingABoxTakesTheNameFromTheBoxThatHeldIt) {
    t_jpatcher *p = load(newobj_json("x", "lprobe x") + "," + newobj_json("y", "lprobe y") + "," +
                         newobj_json("z", "lprobe z"));
    ASSERT_NE(p, nullptr);
    // The name comes first and the object text to look for second, so box x receives the name a.
    script(p, "class a lprobe x");
    EXPECT_EQ(named(p, "a"), box(p, "x"));
    script(p, "class a lprobe y");
    EXPECT_EQ(named(p, "a"), box(p, "y"));
    EXPECT_EQ(box(p, "x")->varname, gensym(""));
    // "nth" counts boxes of the class in list order, from 1.
    script(p, "nth third lprobe 3");
    // Counting from 1, the third lprobe is box z, which has index 2 in the list.
    EXPECT_EQ(named(p, "third"), static_cast<t_jbox *>(linklist_getindex(p->boxes, 2)));
    // Text that differs in one atom names nothing.
    script(p, "class none lprobe x 1");
    EXPECT_EQ(named(p, "none"), nullptr);
}

TEST_F(Scripting, UniqueNamesCountUpFromOne) {
    t_jpatcher *p = load(newobj_json("x", "lprobe x") + "," + newobj_json("y", "lprobe y"));
    ASSERT_NE(p, nullptr);
    // A free name comes back unchanged, and asking for it does not reserve it.
    EXPECT_EQ(jpatcher_uniqueboxname(&p->ob, gensym("osc")), gensym("osc"));
    object_attr_setsym(box(p, "x"), gensym("varname"), gensym("osc"));
    object_attr_setsym(box(p, "y"), gensym("varname"), gensym("osc[1]"));
    // With "osc" and "osc[1]" both held, the next free number is 2.
    EXPECT_EQ(jpatcher_uniqueboxname(&p->ob, gensym("osc")), gensym("osc[2]"));
}

TEST_F(Scripting, PlacingBoxes) {
    // Object boxes are as high as their text: h.
    t_jpatcher *first = two();
    ASSERT_NE(first, nullptr);
    // Taken from a real box because the height follows from the font and cannot be written down as
    // a number.
    const double h = box(first, "a")->patching_rect.height;
    // "offsetfrom" measures from box b: with 1 from its bottom right corner, x = 100 + 60 + 5 =
    // 165 and y = 50 + h + 5, and with 0 from its top left corner, x = 105 and y = 55. "size"
    // changes the width to 80, but the height asked for gives way to h.
    struct {
        const char *command;
        t_rect want;  // of box a, which starts at 10, 10, 60 x h (b: 100, 50, 60 x h)
    } cases[] = {
        {"move a 5 6", {5, 6, 60, h}},
        {"offset a 5 -5", {15, 5, 60, h}},
        {"size a 80 30", {10, 10, 80, h}},
        {"offsetfrom a b 1 5 5", {165, 55 + h, 60, h}},
        {"offsetfrom a b 0 5 5", {105, 55, 60, h}},
        {"move a 5", {10, 10, 60, h}},        // too few arguments: nothing
        {"move a five 6", {10, 10, 60, h}},   // a symbol for a number: nothing
    };
    for (const auto &c : cases) {
        // A new patcher for each case, so that one command's move does not shift the start of the
        // next.
        t_jpatcher *p = two();
        ASSERT_NE(p, nullptr);
        script(p, c.command);
        const t_rect &r = box(p, "a")->patching_rect;
        EXPECT_EQ(r.x, c.want.x) << c.command;
        EXPECT_EQ(r.y, c.want.y) << c.command;
        EXPECT_EQ(r.width, c.want.width) << c.command;
        EXPECT_EQ(r.height, c.want.height) << c.command;
    }
}

TEST_F(Scripting, FlagsSendingAndDeleting) {
    t_jpatcher *p = two();
    ASSERT_NE(p, nullptr);
    script(p, "hide a");
    EXPECT_EQ(box(p, "a")->hidden, 1);
    script(p, "show a");
    EXPECT_EQ(box(p, "a")->hidden, 0);
    script(p, "ignoreclick b");
    EXPECT_EQ(box(p, "b")->ignoreclick, 1);
    script(p, "respondtoclick b");
    EXPECT_EQ(box(p, "b")->ignoreclick, 0);
    script(p, "background a 1");
    EXPECT_EQ(box(p, "a")->background, 1);

    // The probes share one log, so it is emptied before the message whose arrival is checked.
    ruxtest::probe_heard().clear();
    // The message goes to the object inside the box and not to the box, so it is the probe that
    // reports it.
    script(p, "send a 7");
    EXPECT_EQ(ruxtest::probe_heard(), (std::vector<std::string>{"a int 7"}));

    script(p, "delete b");
    // Box b is looked up afresh by id and by name, since pointers to it are no good after the
    // delete.
    EXPECT_EQ(box(p, "b"), nullptr);
    EXPECT_EQ(named(p, "b"), nullptr);
    EXPECT_EQ(linklist_getsize(p->boxes), 1);
}

TEST_F(Scripting, ConnectMakesOneCordAndReportsWhatCannotBeMade) {
    t_jpatcher *p = two();
    ASSERT_NE(p, nullptr);
    // Outlet 0 of a to inlet 1 of b. The answer is the cord itself, kept to compare with the
    // second attempt.
    auto *cord = static_cast<t_object *>(script(p, "connect a 0 b 1"));
    ASSERT_NE(cord, nullptr);
    EXPECT_EQ(linklist_getsize(p->lines), 1);
    {
        // The capture lasts for this block, so the two attempts are judged on separate output.
        ruxtest::ConsoleCapture console;
        EXPECT_EQ(script(p, "connect a 0 b 1"), cord) << "the existing cord answers";
        EXPECT_FALSE(console.contains("script connect"));
    }
    {
        ruxtest::ConsoleCapture console;
        // The probe has no outlet numbered 3, so there is no cord, and the console names both ends
        // that were asked for.
        EXPECT_EQ(script(p, "connect a 3 b 0"), nullptr);
        EXPECT_TRUE(console.contains("script connect: can't make connection (a 3 -> b 0)"));
    }
    EXPECT_EQ(linklist_getsize(p->lines), 1);
    // This frees the cord, so the pointer kept above must not be used from here on.
    script(p, "disconnect a 0 b 1");
    EXPECT_EQ(linklist_getsize(p->lines), 0);
    // "connectcolor" takes a colour index after the two ends. The "hidden" prefix works on cords
    // as it does on boxes.
    script(p, "hidden connectcolor a 0 b 0 3");
    ASSERT_EQ(linklist_getsize(p->lines), 1);
    EXPECT_EQ(object_attr_getlong(linklist_getindex(p->lines, 0), gensym("hidden")), 1);
}

TEST_F(Scripting, ReplaceGivesTheNewObjectTheOldBoxsNameAndCords) {
    t_jpatcher *p = two();
    ASSERT_NE(p, nullptr);
    script(p, "connect a 0 b 0");
    // Replacing must leave the number of boxes as it was, which shows that the old box went when
    // the new one came.
    const long before = linklist_getsize(p->boxes);
    // The message gives 300 300 as the position, but the new box has to take the old one's place
    // at 10.
    script(p, "replace a newex 300 300 50 196617 lprobe fresh");
    t_jbox *a = named(p, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<ruxtest::t_lprobe *>(a->object), ruxtest::find_probe("fresh"));
    EXPECT_EQ(a->patching_rect.x, 10) << "the new box stands where the old one stood";
    EXPECT_EQ(linklist_getsize(p->boxes), before);
    ASSERT_EQ(linklist_getsize(p->lines), 1);
    // The cord now starts at the new box, so it did not vanish along with the old one.
    EXPECT_EQ(static_cast<rux::t_jpatchline *>(linklist_getindex(p->lines, 0))->box1, a);
}

TEST_F(Scripting, ObjectnameNamesTheBoxMadeLast) {
    t_jpatcher *p = two();
    ASSERT_NE(p, nullptr);
    auto *made = static_cast<t_jbox *>(script(p, "newdefault c lprobe c"));
    ASSERT_NE(made, nullptr);
    t_atom name;
    atom_setsym(&name, gensym("renamed"));
    // No box is given: the name goes to the box made last, which is the one from "newdefault" and
    // not one of the two that were loaded. Its earlier name c becomes free.
    typedmess(&p->ob, gensym("objectname"), 1, &name);
    EXPECT_EQ(named(p, "renamed"), made);
    EXPECT_EQ(named(p, "c"), nullptr);
}

TEST_F(Scripting, NamePathsLeadThroughSubpatchers) {
    t_jpatcher *p = load(sub_json("s", patcher_json(newobj_json("o", "lprobe inner"))) + "," + newobj_json("a", "lprobe a"));
    ASSERT_NE(p, nullptr);
    t_jbox *s = box(p, "s");
    // The object of a "p" box is the subpatcher itself, so it can serve as a starting point for
    // paths.
    auto *inner = reinterpret_cast<t_jpatcher *>(s->object);
    ASSERT_EQ(object_classname(inner), gensym("jpatcher"));
    t_jbox *o = box(inner, "o");
    object_attr_setsym(s, gensym("varname"), gensym("sub"));
    object_attr_setsym(o, gensym("varname"), gensym("osc"));
    object_attr_setsym(box(p, "a"), gensym("varname"), gensym("gain"));
    object_attr_setsym(inner, gensym("globalpatchername"), gensym("voicebank"));
    // A null of symbol type, for the cases where no attribute is expected.
    const t_symbol *none = nullptr;
    // A step goes into the named box's patcher, "parent" goes one level out, and a leading colon
    // starts from a patcher's global name. A last step that names an attribute returns the box
    // before it together with that attribute. The holder is the patcher the box lies in. A path
    // that breaks off anywhere, as with "parent" beyond the outermost patcher, gives null for box,
    // holder and attribute alike.
    struct {
        t_jpatcher *from;
        const char *path;
        t_jbox *box;
        t_jpatcher *holder;
        const char *attr;
    } cases[] = {
        {p, "sub::osc", o, inner, nullptr},
        {p, "sub:::osc", o, inner, nullptr},
        {inner, "parent::gain", box(p, "a"), p, nullptr},
        {p, ":voicebank::osc", o, inner, nullptr},
        {p, "gain::patching_rect", box(p, "a"), p, "patching_rect"},
        {p, "sub::nothing", nullptr, nullptr, nullptr},
        {p, "nothing::osc", nullptr, nullptr, nullptr},
        {inner, "parent::parent::gain", nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        t_symbol *attr = nullptr;
        t_object *holder = nullptr;
        EXPECT_EQ(jpatcher_resolvebox_ex(&c.from->ob, gensym(c.path), &attr, &holder), reinterpret_cast<t_object *>(c.box))
            << c.path;
        EXPECT_EQ(holder, reinterpret_cast<t_object *>(c.holder)) << c.path;
        EXPECT_EQ(attr, c.attr ? gensym(c.attr) : none) << c.path;
    }
    // This gives the object inside the box, where the calls above gave the box.
    EXPECT_EQ(jpatcher_resolveobj(&p->ob, gensym("sub::osc"), nullptr), o->object);
    EXPECT_EQ(jpatcher_resolvepatcher(&p->ob, gensym("sub")), &inner->ob);
    EXPECT_EQ(jpatcher_resolvepatcher(&inner->ob, gensym("parent")), &p->ob);
    EXPECT_EQ(jpatcher_resolvepatcher(&p->ob, gensym(":voicebank")), &inner->ob);
}

// A stand-in for the polyphonic holder "poly~": it loads three voices, each a patcher holding a
// box named osc, and names the patcher it was made in as their parent.
struct t_polystandin {
    // Has to come first, because the kernel handles the whole struct through a pointer to this
    // header.
    t_object ob;
    // Owned by the holder and freed with it. A slot is null if its voice could not be loaded.
    t_object *voices[3];
    // Borrowed, since the parent patcher contains this object and outlives it.
    t_object *parent;
};

t_class *polystandin_class() {
    // The class is built on the first call and reused afterwards. The constructor below calls this
    // function again and then gets the finished class.
    static t_class *c = nullptr;
    if (c) return c;
    c = class_new("poly~", reinterpret_cast<t_method>(+[](t_symbol *, long, t_atom *) -> void * {
                      auto *x = static_cast<t_polystandin *>(object_alloc(polystandin_class()));
                      if (!x) return nullptr;
                      // At this moment "#P" holds the patcher the object is being made in. It is
                      // kept for the "parentpatcher" answer.
                      x->parent = static_cast<t_object *>(gensym("#P")->thing);
                      for (int i = 0; i < 3; ++i) {
                          // The voices differ in their text, lprobe v1 to v3, but the box is named
                          // osc in all three, so a wrong voice shows up as a different box under
                          // the same name.
                          const std::string json = patcher_json(
                              "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"o\",\"text\":\"lprobe v" + std::to_string(i + 1) +
                              "\",\"varname\":\"osc\",\"patching_rect\":[10,10,60,20]}}");
                          x->voices[i] = static_cast<t_object *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
                          // Ties the voice to its holder, from where a path can go on outward
                          // through "parentpatcher".
                          if (x->voices[i]) reinterpret_cast<t_jpatcher *>(x->voices[i])->assoc = &x->ob;
                      }
                      intin(x, 1);
                      return x;
                  }),
                  reinterpret_cast<t_method>(+[](t_polystandin *x) {
                      for (t_object *v : x->voices)
                          if (v) freeobject(v);
                  }),
                  sizeof(t_polystandin), nullptr, A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_polystandin *x, long index, void *) -> void * {
                        // Indices run from 0 here while paths count from 1. Out of range the
                        // answer is null, not a neighbouring voice.
                        return index >= 0 && index < 3 ? x->voices[index] : nullptr;
                    }),
                    "subpatcher", A_CANT, 0);
    class_addmethod(c, reinterpret_cast<t_method>(+[](t_polystandin *x, t_object **out) -> void * {
                        // The patcher is handed back through the pointer, and the return value
                        // carries nothing.
                        if (out) *out = x->parent;
                        return nullptr;
                    }),
                    "parentpatcher", A_CANT, 0);
    class_register(gensym("box"), c);
    return c;
}

// The stand-in stays registered as "poly~": its test runs in a process of its own.
class ScriptingPolyIsolated : public Scripting {};

TEST_F(ScriptingPolyIsolated, NumberedStepsReachTheVoicesOfAPolyphonicHolder) {
    polystandin_class();
    t_jpatcher *p = load(newobj_json("v", "poly~ voice 3") + "," + newobj_json("g", "lprobe gain", 100, 10));
    ASSERT_NE(p, nullptr);
    t_jbox *v = box(p, "v");
    ASSERT_EQ(object_classname(v->object), gensym("poly~"));
    object_attr_setsym(v, gensym("varname"), gensym("voices"));
    object_attr_setsym(box(p, "g"), gensym("varname"), gensym("gain"));
    auto *poly = reinterpret_cast<t_polystandin *>(v->object);
    // Takes the number as written in a path, so voice 1 is slot 0.
    auto voice = [&](int n) { return reinterpret_cast<t_jpatcher *>(poly->voices[n - 1]); };
    auto osc = [&](int n) { return reinterpret_cast<t_object *>(named(voice(n), "osc")); };
    // Without this check, a missing box would compare equal to a path that resolved to null, and
    // the loop would prove nothing.
    ASSERT_NE(osc(3), nullptr);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        t_object *holder = nullptr;
        const std::string path = "voices." + std::to_string(n) + "::osc";
        EXPECT_EQ(jpatcher_resolvebox_ex(&p->ob, gensym(path.c_str()), nullptr, &holder), osc(n));
        EXPECT_EQ(holder, &voice(n)->ob);
        const std::string numbered = "voices." + std::to_string(n);
        EXPECT_EQ(jpatcher_resolvepatcher(&p->ob, gensym(numbered.c_str())), &voice(n)->ob);
    }
    // Without a number the first voice; past the last, or 0, nothing.
    EXPECT_EQ(jpatcher_resolvebox(&p->ob, gensym("voices::osc"), nullptr), osc(1));
    // Voice 4 would be slot 3 and voice 0 would be slot -1, and the holder has neither.
    EXPECT_EQ(jpatcher_resolvebox(&p->ob, gensym("voices.4::osc"), nullptr), nullptr);
    EXPECT_EQ(jpatcher_resolvebox(&p->ob, gensym("voices.0::osc"), nullptr), nullptr);
    // A voice finds its way out through the holder's parent.
    EXPECT_EQ(jpatcher_resolvebox(&voice(2)->ob, gensym("parent::gain"), nullptr), reinterpret_cast<t_object *>(box(p, "g")));
}

// Freed off the main thread, a box leaves the name table at once; the patcher's clients hear
// the name go in the next tick, though the box is gone by then.
TEST_F(Scripting, ABoxFreedOffTheMainThreadLeavesItsNameAtOnce) {
    t_jpatcher *p = two();
    ASSERT_NE(p, nullptr);
    patchertest::heard().clear();
    t_object *client = patchertest::new_recorder();
    ASSERT_EQ(object_attach_byptr(client, p), RUX_ERR_NONE);
    // Fetched on the main thread before the free. After the join the pointer is stale, and the
    // checks below go by name.
    t_jbox *a = box(p, "a");
    std::thread scheduler([&] {
        // Marks the thread as running at scheduler level while it frees the box, so that the free
        // takes the path used off the main thread.
        isr_set(1);
        freeobject(a);
        isr_set(0);
    });
    // Joining first means that the patcher is not read while the other thread is still changing
    // it.
    scheduler.join();
    EXPECT_EQ(named(p, "a"), nullptr);
    EXPECT_NE(named(p, "b"), nullptr);
    // The name is gone from the table already, but the notification still waits in the queue,
    // which has not been run yet.
    EXPECT_FALSE(patchertest::heard_line("notify varname_unset a"));
    // Runs the queue until it reports nothing more to do. The limit of ten rounds keeps work that
    // requeues itself from hanging the test.
    for (int i = 0; i < 10 && rux::sched_runqueue(); ++i) {
    }
    EXPECT_TRUE(patchertest::heard_line("notify varname_unset a"));
    // A new box may take the name.
    EXPECT_NE(script(p, "newdefault a 10 10 lprobe again"), nullptr);
    EXPECT_NE(named(p, "a"), nullptr);
    // Detached before it is freed, so that the patcher does not notify a dead client when TearDown
    // frees it.
    object_detach_byptr(client, p);
    freeobject(client);
}

}  // namespace
