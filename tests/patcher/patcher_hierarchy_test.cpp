// A patcher's place among patchers and its file identity: holding boxes, the walk over
// subpatchers, the name and file name a file gives, and reopening the original file.
#include "patcher_test_util.h"

#include <string>
#include <vector>

#include "rux_jpatcher.h"
#include "rux_loader.h"
#include "rux_patcher.h"
#include "common/patcher_probe.h"
#include "kernel/kernel_test_util.h"

namespace {

using patchertest::new_patcher;
using ruxtest::newobj_json;
using ruxtest::patcher_json;
using rux::t_jpatcher;

// The inner text is pasted in as it stands, so it must be a complete JSON object. The id is not
// escaped and appears twice, as the box's id and, after "p ", as its text.
std::string sub_json(const std::string &id, const std::string &inner) {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"" + id + "\",\"text\":\"p " + id +
           "\",\"patching_rect\":[10,10,60,20],\"patcher\":" + inner + "}}";
}

// The length is passed without the terminating zero. The caller owns the returned patcher and has
// to free it, as the tests here do with freeobject.
t_jpatcher *load(const std::string &json) {
    return static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
}

TEST(Hierarchy, FileNamesOfDocumentsAndLegacyFiles) {
    t_jpatcher *doc = load(patcher_json(""));
    ASSERT_NE(doc, nullptr);
    // The 0L is cast to a pointer so that the untyped call gets an argument of full pointer width.
    object_method(doc, gensym("filename"), "synth.ruxpat", reinterpret_cast<void *>(0L), nullptr);
    EXPECT_STREQ(doc->name->name, "synth");
    ASSERT_NE(doc->filename, nullptr);
    EXPECT_STREQ(doc->filename->name, "synth.ruxpat");
    freeobject(doc);

    t_jpatcher *legacy = new_patcher();
    ASSERT_NE(legacy, nullptr);
    // This is the flag that sets the legacy case apart: for such a patcher the file name goes to
    // importedfilename, while the name still loses its extension.
    ASSERT_TRUE(legacy->madefromatoms);
    object_method(legacy, gensym("filename"), "synth.pat", reinterpret_cast<void *>(0L), nullptr);
    EXPECT_STREQ(legacy->name->name, "synth");
    // Either no symbol at all or an empty one counts as having no file name, so both forms pass.
    EXPECT_TRUE(!legacy->filename || !legacy->filename->name[0]);
    EXPECT_STREQ(legacy->importedfilename->name, "synth.pat");
    freeobject(legacy);
}

TEST(Hierarchy, OpenOriginalWithoutAnyFileAnswersMinusOne) {
    t_jpatcher *p = load(patcher_json(""));
    ASSERT_NE(p, nullptr);
    // The method's answer comes back as a pointer, so it is turned into an integer of the same
    // width before being compared with -1.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(p, gensym("openoriginal"))), -1);
    freeobject(p);
}

TEST(Hierarchy, ASecondHolderIsRefused) {
    t_jpatcher *p = load(patcher_json(newobj_json("a", "lprobe a") + "," + newobj_json("b", "lprobe b")));
    t_jpatcher *inner = load(patcher_json(""));
    ASSERT_TRUE(p && inner);
    t_jbox *a = rux::jpatcher_boxwithid(p, gensym("a")), *b = rux::jpatcher_boxwithid(p, gensym("b"));
    // The first box to claim the patcher becomes its holder, and the checks after the second
    // message show that this link survives.
    object_method(inner, gensym("imbed"), a);
    // The capture starts after the accepted imbed, so the message found in it can only come from
    // the second one.
    ruxtest::ConsoleCapture console;
    object_method(inner, gensym("imbed"), b);
    EXPECT_TRUE(console.contains("patcher: already in a box"));
    EXPECT_EQ(inner->box, &a->header);
    t_object *holder = nullptr;
    // The holder is written through the pointer argument. It starts as null, so a method that
    // wrote nothing would fail the comparison below.
    object_method(inner, gensym("getvnewobj"), &holder);
    EXPECT_EQ(holder, &a->header);
    // The link is cleared by hand so that inner no longer names a box of p when the two patchers
    // are freed, one after the other.
    inner->box = nullptr;
    freeobject(inner);
    freeobject(p);
}

TEST(Hierarchy, ObjectBoxIsClassNamesTheClassOfTheHoldingBox) {
    t_jpatcher *p = load(patcher_json(sub_json("s", patcher_json("")) + "," + newobj_json("a", "lprobe a")));
    ASSERT_NE(p, nullptr);
    t_jbox *s = rux::jpatcher_boxwithid(p, gensym("s"));
    ASSERT_NE(s, nullptr);
    // The index is passed by address and starts at 0, which asks for the first subpatcher of the
    // box's object.
    long index = 0;
    auto *inner = static_cast<t_object *>(object_subpatcher(s->object, &index, nullptr));
    ASSERT_NE(inner, nullptr);
    const struct {
        t_object *object;
        const char *classname;
        long is;
    } rows[] = {
        {inner, "newobj", 1},
        {inner, "bpatcher", 0},
        {&p->ob, "newobj", 0},  // a top-level patcher has no holding box
        {rux::jpatcher_boxwithid(p, gensym("a"))->object, "newobj", 0},  // no "box" attribute
        {nullptr, "newobj", 0},
    };
    for (const auto &r : rows) EXPECT_EQ(object_box_isclass(r.object, gensym(r.classname)), r.is) << r.classname;
    freeobject(p);
}

// The count is shared by both callbacks and is never reset by them, so each walk must set it to 0
// first.
long g_calls = 0;
// The count is raised before it is compared, so the calls answer 0, 0 and then 1. The patcher that
// starts the walk is call one, which makes call three the second subpatcher.
long stop_at_second(t_jpatcher *, void *) { return ++g_calls == 3 ? 1 : 0; }
long count_all(t_jpatcher *, void *) {
    ++g_calls;
    return 0;
}

TEST(Hierarchy, ATraverseThatAnswersOneStopsTheWalk) {
    const std::string empty = patcher_json("");
    t_jpatcher *p = load(patcher_json(sub_json("s1", empty) + "," + sub_json("s2", empty) + "," + sub_json("s3", empty)));
    ASSERT_NE(p, nullptr);
    // Starting at -1 makes the later check for 0 prove that the walk wrote its result.
    long out = -1;
    g_calls = 0;
    object_method(p, gensym("traverse"), reinterpret_cast<void *>(count_all), nullptr, &out);
    // Four calls are the top patcher and its three subpatchers.
    EXPECT_EQ(g_calls, 4);
    EXPECT_EQ(out, 0);
    // The top, the first subpatcher, then the second answers 1: nothing after it is visited.
    g_calls = 0;
    object_method(p, gensym("traverse"), reinterpret_cast<void *>(stop_at_second), nullptr, &out);
    EXPECT_EQ(g_calls, 3);
    // The first walk left 0 here, so a nonzero value must have been written by the stopped walk.
    EXPECT_NE(out, 0);
    freeobject(p);
}

}  // namespace

namespace {

// An owner of a patcher without a box, which names the patcher above it.
t_object *g_owner_parent = nullptr;
// The parent travels through the out pointer, and the return value is null whatever the parent is.
// The null check lets a caller pass no place for the answer.
void *owner_parentpatcher(t_object *, t_object **out) {
    if (out) *out = g_owner_parent;
    return nullptr;
}
t_class *owner_class() {
    // The static local runs the lambda once, so the class is made and registered on the first call
    // and later calls get the same pointer.
    static t_class *c = [] {
        // The instance is a bare t_object with no fields of its own, which is why the parent it
        // names is kept in g_owner_parent.
        t_class *made = class_new("hierarchy_owner", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        class_addmethod(made, reinterpret_cast<t_method>(owner_parentpatcher), "parentpatcher", A_CANT, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}

}  // namespace

// The exported lookups: a box by id, the parent through a holding box or an owning object,
// and the top of the chain.
TEST(Hierarchy, ExportedParentTopAndBoxById) {
    const std::string deepest = patcher_json(newobj_json("x", "lprobe x"));
    // This gives three levels: p holds box s, the patcher in s holds box t, and the patcher in t
    // holds box x.
    t_jpatcher *p = load(patcher_json(sub_json("s", "{\"boxes\":[" + sub_json("t", deepest) + "]}")));
    ASSERT_NE(p, nullptr);
    auto *top = reinterpret_cast<t_object *>(p);
    t_object *s = jpatcher_getboxbyid(top, gensym("s"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, reinterpret_cast<t_object *>(rux::jpatcher_boxwithid(p, gensym("s"))));
    EXPECT_EQ(jpatcher_getboxbyid(top, gensym("absent")), nullptr);
    // A null patcher is a valid argument and gives null, the same answer as an unknown id.
    EXPECT_EQ(jpatcher_getboxbyid(nullptr, gensym("s")), nullptr);
    // The object inside the box is the subpatcher itself, so it can be handed straight to the
    // lookups as a patcher.
    auto *middle = reinterpret_cast<t_object *>(reinterpret_cast<t_jbox *>(s)->object);
    t_object *t = jpatcher_getboxbyid(middle, gensym("t"));
    ASSERT_NE(t, nullptr);
    auto *inner = reinterpret_cast<t_object *>(reinterpret_cast<t_jbox *>(t)->object);
    EXPECT_NE(jpatcher_getboxbyid(inner, gensym("x")), nullptr);
    EXPECT_EQ(jpatcher_getparentpatcher(inner), middle);
    EXPECT_EQ(jpatcher_getparentpatcher(middle), top);
    // The two lookups differ at the end of the chain: the top patcher has no parent, but it is its
    // own top patcher.
    EXPECT_EQ(jpatcher_getparentpatcher(top), nullptr);
    EXPECT_EQ(jpatcher_gettoppatcher(inner), top);
    EXPECT_EQ(jpatcher_gettoppatcher(top), top);
    EXPECT_EQ(object_attr_getobj(inner, gensym("toppatcher")), top);

    // A patcher owned by an object, not by a box, has the parent its owner names.
    t_jpatcher *owned = load(patcher_json(""));
    ASSERT_NE(owned, nullptr);
    t_object *owner = static_cast<t_object *>(object_alloc(owner_class()));
    object_method(owned, gensym("setassoc"), owner);
    // The owner now names inner, so the chain runs from owned through its owner to inner, then
    // middle, then top. The top lookup below has to cross both kinds of link.
    g_owner_parent = inner;
    EXPECT_EQ(jpatcher_getparentpatcher(reinterpret_cast<t_object *>(owned)), inner);
    EXPECT_EQ(object_attr_getobj(owned, gensym("parentpatcher")), inner);
    EXPECT_EQ(jpatcher_gettoppatcher(reinterpret_cast<t_object *>(owned)), top);
    // Teardown runs from the outer end of the chain inwards. The owner stops naming inner, owned
    // lets go of its owner, and only then are owned, the owner and p freed, so that no link points
    // at a freed object.
    g_owner_parent = nullptr;
    object_method(owned, gensym("setassoc"), nullptr);
    freeobject(owned);
    freeobject(owner);
    freeobject(p);
}
