// The text typed into a box is the text it shows and saves, as typed, for as long as it is what
// the box's atoms were read from; once the atoms change the box shows and saves their text.
#include "patcher_test_util.h"
#include "patcher_load_util.h"

#include <signal.h>

#include <string>

#include "rux_atomarray.h"
#include "rux_atombuf.h"
#include "rux_jbox.h"
#include "rux_loader.h"
#include "rux_mess.h"
#include "common/json_value_util.h"
#include "common/patcher_probe.h"
#include "patcher/files/jpatcher_save.h"
#include "patcher/editing/jpatchercontroller.h"
#include "platform/threads/plat_signalpipe.h"

namespace {

using rux::t_jpatcher;

std::string shown(t_jbox *b) {
    const char *t = b ? static_cast<const char *>(object_method(b->textfield, gensym("getptr"))) : nullptr;
    return t ? t : "";
}

// The "text" its one box writes when the patcher is saved.
std::string saved(t_jpatcher *p) {
    t_dictionary *d = dictionary_new();
    EXPECT_EQ(rux::jpatcher_appendtodictionary(p, d), 0);
    std::string text;
    t_object *entry = nullptr, *boxes = nullptr, *box = nullptr;
    long n = 0;
    t_atom *av = nullptr;
    const char *s = nullptr;
    if (dictionary_getdictionary(d, gensym("patcher"), &entry) == RUX_ERR_NONE &&
        dictionary_getatomarray(reinterpret_cast<t_dictionary *>(entry), gensym("boxes"), &boxes) == RUX_ERR_NONE &&
        atomarray_getatoms(reinterpret_cast<t_atomarray *>(boxes), &n, &av) == RUX_ERR_NONE && n == 1 &&
        dictionary_getdictionary(static_cast<t_dictionary *>(atom_getobj(av)), gensym("box"), &box) == RUX_ERR_NONE &&
        dictionary_getstring(reinterpret_cast<t_dictionary *>(box), gensym("text"), &s) == RUX_ERR_NONE && s)
        text = s;
    object_free(d);
    return text;
}

t_jpatcher *load(const std::string &json) {
    return static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
}

t_jbox *only_box(t_jpatcher *p) { return static_cast<t_jbox *>(linklist_getindex(p->boxes, 0)); }

TEST(BoxTypedText, TypedTextIsShownAndSavedAsTypedThroughASaveAndAnOpen) {
    ruxtest::probe_class();
    const char *typed[] = {"lprobe 7 % 2.9 + 0x1F", "lprobe $i1 + 1", "lprobe 1.50 2.", "lprobe  two   spaces"};
    for (const char *text : typed) {
        t_jpatcher *p = load(ruxtest::patcher_json(ruxtest::newobj_json("a", "lprobe a")));
        ASSERT_NE(p, nullptr);
        t_object *controller = object_attr_getobj(p, gensym("controller"));
        ASSERT_NE(controller, nullptr);
        object_method(only_box(p), gensym("settext"), const_cast<char *>(text));
        rux::jpatchercontroller_entertext(&only_box(p)->header,
                                          reinterpret_cast<rux::t_jpatchercontroller *>(controller), 0);
        EXPECT_EQ(shown(only_box(p)), text) << "shown after typing";
        const std::string written = saved(p);
        EXPECT_EQ(written, text) << "saved";
        // Opened again.
        t_dictionary *d = dictionary_new();
        rux::jpatcher_appendtodictionary(p, d);
        const std::string json = ruxtest::json_text(d);
        object_free(d);
        freeobject(p);
        t_jpatcher *q = load(json);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(shown(only_box(q)), text) << "shown when opened again";
        EXPECT_EQ(saved(q), text) << "saved again";
        freeobject(q);
    }
}

TEST(BoxTypedText, ABoxWhoseAtomsChangeShowsAndSavesTheirText) {
    ruxtest::probe_class();
    t_jpatcher *p = load(ruxtest::patcher_json(ruxtest::newobj_json("a", "lprobe 0x10 1.50")));
    ASSERT_NE(p, nullptr);
    t_jbox *b = only_box(p);
    EXPECT_EQ(shown(b), "lprobe 0x10 1.50");
    EXPECT_EQ(saved(p), "lprobe 0x10 1.50");
    // The object puts other atoms in the box, as a message box's "set" does.
    char text[] = "lprobe 7 x", *at = text;
    ASSERT_EQ(atombuf_text(&b->textatoms, &at, static_cast<long>(sizeof(text) - 1)), RUX_ERR_NONE);
    jbox_updatetextfield(b);
    EXPECT_EQ(shown(b), "lprobe 7 x");
    EXPECT_EQ(saved(p), "lprobe 7 x");
    freeobject(p);
}

// Text typed while the program is asked to quit makes no box (a quit stops making boxes): the box
// keeps its place and text instead of giving way to nothing. The signal handler is the process's
// for good.
TEST(BoxTypedTextQuitIsolated, TextEnteredWhileAQuitWaitsLeavesTheBoxAsItWas) {
    ruxtest::probe_class();
    t_jpatcher *p = load(ruxtest::patcher_json(ruxtest::newobj_json("a", "lprobe a")));
    ASSERT_NE(p, nullptr);
    auto *controller = reinterpret_cast<rux::t_jpatchercontroller *>(object_attr_getobj(p, gensym("controller")));
    ASSERT_NE(controller, nullptr);
    const int pipe = plat::signalpipe_install();
    ASSERT_GE(pipe, 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(plat::signalpipe_pending());
    object_method(only_box(p), gensym("settext"), const_cast<char *>("lprobe b"));
    rux::jpatchercontroller_entertext(&only_box(p)->header, controller, 1);
    EXPECT_EQ(linklist_getsize(p->boxes), 1);
    while (plat::signalpipe_next(pipe) != 0) {
    }
    if (linklist_getsize(p->boxes) == 1) EXPECT_EQ(saved(p), "lprobe a");
    freeobject(p);
}

}  // namespace
