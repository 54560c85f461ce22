// The older patcher text evaluated into a patcher that exists: its boxes and cords, the settings
// lines that follow them, and the legacy default font.
#include "patcher_test_util.h"

#include <cstring>
#include <string>

#include "rux_binbuf.h"
#include "rux_jpatcher.h"
#include "rux_loader.h"
#include "rux_mess.h"
#include "rux_object.h"
#include "app/fonttable.h"
#include "common/patcher_probe.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/files/jpatcher_legacy.h"
#include "patcher/cords/jpatchline.h"

namespace {

using rux::t_jpatcher;

t_binbuf *text_of(const std::string &text) {
    t_binbuf *b = binbuf_new();
    std::string copy = text;
    char *p = copy.data();
    binbuf_text(b, &p, static_cast<long>(copy.size()));
    return b;
}

void paste(t_jpatcher *p, const std::string &text, bool reuse = false) {
    t_binbuf *b = text_of(text);
    rux::jpatcher_legacypaste(p, b, reuse);
    freeobject(b);
}

t_jpatcher *empty_patcher() {
    const std::string json = ruxtest::patcher_json("");
    return static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
}

t_jbox *box_at(t_jpatcher *p, long i) { return static_cast<t_jbox *>(linklist_getindex(p->boxes, i)); }

t_jrgba cord_colour(t_jpatcher *p) {
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(p->lastcord, gensym("color"), &ac, &av);
    t_jrgba c{};
    if (ac >= 4) c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    sysmem_freeptr(av);
    return c;
}

const char *kTwoBoxes =
    "#P newex 10 20 50 196617 lprobe first; #P newex 10 80 50 196617 lprobe second; #P connect 1 0 0 0;";

TEST(LegacyText, PastedTextMakesBoxesAndACordInTheGivenPatcher) {
    ruxtest::probe_class();
    t_jpatcher *p = empty_patcher();
    ASSERT_NE(p, nullptr);
    void *current = gensym("#P")->thing;
    paste(p, std::string(kTwoBoxes) + " #P background; #P noclick;");
    ASSERT_EQ(linklist_getsize(p->boxes), 2);
    ASSERT_EQ(linklist_getsize(p->lines), 1);
    auto *cord = static_cast<rux::t_jpatchline *>(linklist_getindex(p->lines, 0));
    // Indices count from the box made last: 1 is the first box made.
    EXPECT_EQ(ruxtest::find_probe("first"), reinterpret_cast<ruxtest::t_lprobe *>(cord->box1->object));
    EXPECT_EQ(ruxtest::find_probe("second"), reinterpret_cast<ruxtest::t_lprobe *>(cord->box2->object));
    // "background" and "noclick" act on the box made last.
    t_jbox *second = cord->box2;
    EXPECT_EQ(second->background, 1);
    EXPECT_EQ(second->ignoreclick, 1);
    EXPECT_EQ(cord->box1->background, 0);
    EXPECT_EQ(cord->box1->ignoreclick, 0);
    EXPECT_EQ(gensym("#P")->thing, current) << "the paste leaves no current patcher behind";
    freeobject(p);
}

TEST(LegacyText, LcolorColoursTheLastCord) {
    ruxtest::probe_class();
    t_jpatcher *p = empty_patcher();
    ASSERT_NE(p, nullptr);
    paste(p, kTwoBoxes);
    ASSERT_NE(p->lastcord, nullptr);
    const t_jrgba table3 = rux::jbox_boxcolour_index(3);
    struct {
        long n;
        t_jrgba want;
    } cases[] = {
        {1, {0.6667, 0.6667, 0.6667, 1}},
        {3, table3},
        {0, p->default_plcolor},
    };
    for (const auto &c : cases) {
        t_atom a;
        atom_setlong(&a, c.n);
        object_method_typed(p, gensym("lcolor"), 1, &a, nullptr);
        const t_jrgba got = cord_colour(p);
        EXPECT_NEAR(got.red, c.want.red, 1e-4) << "lcolor " << c.n;
        EXPECT_NEAR(got.green, c.want.green, 1e-4) << "lcolor " << c.n;
        EXPECT_NEAR(got.blue, c.want.blue, 1e-4) << "lcolor " << c.n;
        EXPECT_NEAR(got.alpha, c.want.alpha, 1e-4) << "lcolor " << c.n;
    }
    // Without a cord, nothing happens.
    t_jpatcher *bare = empty_patcher();
    ASSERT_NE(bare, nullptr);
    t_atom a;
    atom_setlong(&a, 1);
    object_method_typed(bare, gensym("lcolor"), 1, &a, nullptr);
    EXPECT_EQ(bare->lastcord, nullptr);
    freeobject(bare);
    freeobject(p);
}

TEST(LegacyText, SetfontChoosesTheBoxFontOfTheLinesThatFollow) {
    t_jpatcher *p = patchertest::new_patcher();
    ASSERT_NE(p, nullptr);
    rux::fontmap_add(gensym("Legacy Face"), gensym("Mapped Face"), false);
    rux::fonttable_add(97, gensym("Numbered Face"));
    struct {
        const char *name;
        std::string want_name;
        int want_number;
    } cases[] = {
        {"Sans Serif", p->default_fontname->name, rux::fonttable_number(p->default_fontname)},
        {"Legacy Face", "Mapped Face", -200},
        {"Numbered Face", "Numbered Face", 97},
        {"Unheard Of Face", "Unheard Of Face", -100},
    };
    for (const auto &c : cases) {
        t_atom av[3];
        atom_setsym(av, gensym("setfont"));
        atom_setsym(av + 1, gensym(c.name));
        atom_setfloat(av + 2, 10.5);
        object_method_typed(p, gensym("window"), 3, av, nullptr);
        EXPECT_EQ(std::string(p->legacyfont->name->name), c.want_name) << c.name;
        EXPECT_EQ(p->legacyfont->number, c.want_number) << c.name;
        // Boxes made now take that font, the size cut to a whole number.
        double size = 0;
        t_symbol *name = nullptr;
        EXPECT_EQ(jpatcher_getboxfont(&p->ob, 0, &size, &name), 0) << c.name;
        EXPECT_EQ(name, p->legacyfont->name);
        EXPECT_EQ(size, 10);
    }
    // "window linecount" is what "getlinecount" answers.
    t_atom av[2];
    atom_setsym(av, gensym("linecount"));
    atom_setlong(av + 1, 3);
    object_method_typed(p, gensym("window"), 2, av, nullptr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(p, gensym("getlinecount"))), 3);
    object_method(p, gensym("pop"));
    freeobject(p);
}

TEST(LegacyText, PastingWithReuseTakesThePatcherForVpatcher) {
    ruxtest::probe_class();
    t_jpatcher *p = empty_patcher();
    ASSERT_NE(p, nullptr);
    paste(p, std::string("#N vpatcher 10 10 200 200; ") + kTwoBoxes, true);
    EXPECT_EQ(linklist_getsize(p->boxes), 2);
    EXPECT_EQ(gensym("#PO")->thing, nullptr);
    freeobject(p);
}

TEST(LegacyText, AVpatcherInsideABoxNeverTakesThePastedIntoPatcher) {
    ruxtest::probe_class();
    t_jpatcher *p = empty_patcher();
    ASSERT_NE(p, nullptr);
    paste(p, "#P newex 10 20 50 #N vpatcher 10 20 300 196617 400; #P newex 10 80 50 196617 lprobe after;", true);
    ASSERT_EQ(linklist_getsize(p->boxes), 2);
    EXPECT_NE(box_at(p, 0)->object, &p->ob) << "the box does not hold the patcher it lies in";
    freeobject(p);  // freed once, not again through its own box
}

}  // namespace

// A legacy "newobj" line wraps the object an earlier "#N" line made. When something else was made
// in between (a box, a cord, a box's object, a patcher's own objects remade by an undo), or the
// object made last is gone, the line gets a placeholder: a second holder of another box, of a cord
// or of a freed object would free it a second time with the patcher.
TEST(LegacyText, ANewobjLineNeverTakesWhatThePatcherHolds) {
    ruxtest::probe_class();
    const std::string json = ruxtest::patcher_json(
        ruxtest::newobj_json("a", "lprobe a", 10, 10) + "," + ruxtest::newobj_json("b", "lprobe b", 10, 60),
        ruxtest::line_json("a", 0, "b", 0));
    auto *p = static_cast<t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
    ASSERT_NE(p, nullptr);
    auto newobj = [&] { typedmess(&p->ob, gensym("newobj"), 0, nullptr); };
    newobj();
    newobj();  // the box just made is the object maker's newest
    t_atom line[6];
    atom_setlong(line, 10);
    atom_setlong(line + 1, 100);
    atom_setlong(line + 2, 50);
    atom_setlong(line + 3, 196617);
    atom_setsym(line + 4, gensym("lprobe"));
    atom_setsym(line + 5, gensym("gone"));
    auto *made = static_cast<t_jbox *>(typedmess(&p->ob, gensym("newex"), 6, line));
    ASSERT_NE(made, nullptr);
    freeobject(made);
    newobj();  // the newest was freed
    // Retyping box b and undoing it remakes b and its cord: the cord is made last.
    t_object *controller = jpatcher_get_controller(&p->ob);
    ASSERT_NE(controller, nullptr);
    t_atom enter[2];
    atom_setsym(enter, gensym("b"));
    atom_setlong(enter + 1, 0);
    typedmess(controller, gensym("entertext"), 2, enter);
    object_method(controller, gensym("undo"));
    newobj();
    ASSERT_EQ(linklist_getsize(p->boxes), 6);
    ASSERT_EQ(linklist_getsize(p->lines), 1);
    long placeholders = 0;
    for (long i = 0; i < 6; ++i) {
        t_jbox *b = box_at(p, i);
        ASSERT_NE(b->object, nullptr) << "box " << i;
        EXPECT_EQ(linklist_objptr2index(p->boxes, b->object), -1) << "box " << i << " holds a box of the patcher";
        EXPECT_EQ(linklist_objptr2index(p->lines, b->object), -1) << "box " << i << " holds a cord of the patcher";
        placeholders += b->bogus;
    }
    EXPECT_EQ(placeholders, 4);
    freeobject(p);
}
