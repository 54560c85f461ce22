// A box deleted or cut and brought back by undo is the same box to what referred to it: a
// preset's slots reach it and save its id, its scripting name is its own again, its parameter
// keeps its name. Undo makes the box anew from its saved form, with the id it had.
#include "preset_test_util.h"
#include "param_test_util.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rux_jpatcher.h"
#include "rux_loader.h"
#include "rux_newobject.h"
#include "common/json_value_util.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/editing/jpatchercontroller.h"
#include "patcher/files/jpatcher_save.h"

namespace presettest {
namespace {

using objtest::heard;
using objtest::num;
using ruxtest::line_json;
using ruxtest::newobj_json;
using ruxtest::patcher_json;

// How the box goes before undo brings it back, and whether a box of its kind is made meanwhile
// (which may take the place in memory the box had).
struct Gesture {
    const char *what;
    const char *message;  // of the patcher's controller, with the box's id
    bool another;
};
const Gesture kGestures[] = {
    {"Delete", "removeobjects", false},
    {"Cut", "cut", false},
    {"Delete, another made meanwhile", "removeobjects", true},
    {"Cut, another made meanwhile", "cut", true},
};

class UndoneBox : public PresetTest {
protected:
    // The box of the id goes as the gesture has it and comes back by undo; `kind` is the dictionary
    // text of the box made meanwhile.
    static void gone_and_back(rux::t_jpatcher *p, const Gesture &g, const char *id, const std::string &kind) {
        t_atom a;
        atom_setsym(&a, gensym(id));
        object_method_typed(p->controller, gensym(g.message), 1, &a, nullptr);
        ASSERT_EQ(box(p, id), nullptr) << "gone";
        main_idletick();  // what the box left to be freed later goes too
        if (g.another) {
            t_dictionary *d = ruxtest::parse_dictionary(kind);
            ASSERT_NE(d, nullptr);
            EXPECT_NE(newobject_fromdictionary(reinterpret_cast<t_object *>(p), d), nullptr);
            object_free(d);
        }
        ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(p->controller, gensym("undo"))), 0);
        ASSERT_NE(box(p, id), nullptr) << "back, under its id";
    }
    t_dictionary *jsave(rux::t_preset *x) {
        t_dictionary *d = dictionary_new();
        object_method(x, gensym("jsave"), d);
        saved_.push_back(d);
        return d;
    }
    void TearDown() override {
        for (t_dictionary *d : saved_) object_free(d);
        saved_.clear();
        PresetTest::TearDown();
    }

private:
    std::vector<t_dictionary *> saved_;
};

// Two slots of a preset wired to a pack, as a user stores them; the pack deleted and brought
// back: recall reaches it, and the saved slots name it by its id.
TEST_F(UndoneBox, APresetsSlotsReachAnObjectBoxAgainAndSaveItsId) {
    for (const Gesture &g : kGestures) {
        SCOPED_TRACE(g.what);
        rux::t_jpatcher *p = load(patcher_json(preset_json() + "," + newobj_json("k", "pack 1 2", 10, 100),
                                               line_json("p", 0, "k", 0)));
        ASSERT_NE(p, nullptr);
        rux::t_preset *x = preset(p);
        objtest::send(box(p, "k")->object, 0, "list", {num(5), num(6)});
        msg(x, "store", {num(1)});
        objtest::send(box(p, "k")->object, 0, "list", {num(7), num(8)});
        msg(x, "store", {num(2)});
        const std::vector<std::string> before = saved_slots(jsave(x));
        ASSERT_EQ(before, (std::vector<std::string>{"1: 6 k pack list 5 6", "2: 6 k pack list 7 8"}));

        gone_and_back(p, g, "k", newobj_json("other", "pack 3 4", 200, 100));
        objtest::probe(box(p, "k")->object, 0, "pack");
        if (g.another) objtest::probe(box(p, "other")->object, 0, "other");
        heard().clear();
        msg(x, "int", {num(1)});
        EXPECT_EQ(heard(), (objtest::Heard{"pack:list 5 6"})) << "recall reaches the pack brought back";
        EXPECT_EQ(saved_slots(jsave(x)), before) << "saved under its id, not \"<invalid>\"";
    }
}

// A user-interface box's slot, saved right after the undo, then recalled.
TEST_F(UndoneBox, APresetsSlotsReachAUserInterfaceBoxAgainAndSaveItsId) {
    for (const Gesture &g : kGestures) {
        SCOPED_TRACE(g.what);
        rux::t_jpatcher *p = load(patcher_json(preset_json() + "," + dial_json("d1")));
        ASSERT_NE(p, nullptr);
        rux::t_preset *x = preset(p);
        set_dial(p, "d1", 7);
        msg(x, "store", {num(3)});
        gone_and_back(p, g, "d1", dial_json("other", 180));
        EXPECT_EQ(saved_slots(jsave(x)), (std::vector<std::string>{"3: 5 d1 presettest_dial int 7"}));
        heard().clear();
        msg(x, "int", {num(3)});
        EXPECT_EQ(heard(), (objtest::Heard{"d1:int 7"}));
    }
}

// The scripting name: the box brought back holds it, and the patcher finds the box by it.
TEST_F(UndoneBox, ItsScriptingNameIsItsOwnAgain) {
    for (const Gesture &g : kGestures) {
        SCOPED_TRACE(g.what);
        rux::t_jpatcher *p = load(patcher_json(newobj_json("k", "pack 1 2", 10, 100)));
        ASSERT_NE(p, nullptr);
        object_attr_setsym(box(p, "k"), gensym("varname"), gensym("packer"));
        main_idletick();
        gone_and_back(p, g, "k", newobj_json("other", "pack 3 4", 200, 100));
        main_idletick();
        EXPECT_EQ(box(p, "k")->varname, gensym("packer"));
        EXPECT_EQ(jpatcher_resolvebox(reinterpret_cast<t_object *>(p), gensym("packer"), nullptr),
                  reinterpret_cast<t_object *>(box(p, "k")));
    }
}

}  // namespace
}  // namespace presettest

namespace objtest {
namespace {

class UndoneParameterBox : public ParamTest {};

// The parameter of the box brought back keeps the name given apart from its scripting name,
// whatever order its saved settings are read in (the order a dictionary lists its keys changes
// from run to run), as it does when its patcher is saved and read back.
TEST_F(UndoneParameterBox, ItsParameterKeepsItsName) {
    for (const char *way : {"removeobjects", "cut", "read back"}) {
        SCOPED_TRACE(way);
        t_object *p = fresh_patcher();
        t_object *o = tester(p);
        name(o, "level");
        settle({o});
        t_symbol *id = object_attr_getsym(box_of(o), S("id"));
        auto *x = reinterpret_cast<rux::t_jpatcher *>(p);
        std::unique_ptr<t_object, void (*)(t_object *)> reread(nullptr, [](t_object *r) { freeobject(r); });
        if (std::string(way) == "read back") {
            t_dictionary *d = dictionary_new();
            ASSERT_EQ(rux::jpatcher_appendtodictionary(x, d), 0);
            const std::string json = ruxtest::json_text(d);
            object_free(d);
            x = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(json.c_str(), static_cast<long>(json.size())));
            ASSERT_NE(x, nullptr);
            reread.reset(reinterpret_cast<t_object *>(x));
        } else {
            t_atom a;
            atom_setsym(&a, id);
            object_method_typed(x->controller, gensym(way), 1, &a, nullptr);
            ASSERT_EQ(rux::jpatcher_boxwithid(x, id), nullptr);
            ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(x->controller, gensym("undo"))), 0);
        }
        main_idletick();
        t_jbox *back = rux::jpatcher_boxwithid(x, id);
        ASSERT_NE(back, nullptr);
        t_object *again = jbox_get_object(reinterpret_cast<t_object *>(back));
        settle({again});
        EXPECT_EQ(longname(again), S("level")) << (longname(again) ? longname(again)->name : "(none)");
    }
}

}  // namespace
}  // namespace objtest
