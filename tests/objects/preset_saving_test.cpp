// Preset slots outliving the process: saved with the patcher under "preset_data" with objects
// named by box id, preset files written and read, slots of older patchers converted, and slot
// data from outside refused when it is damaged.
#include "preset_test_util.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "rux_json.h"
#include "common/json_value_util.h"
#include "common/writer_targets.h"
#include "app/startup/main_idletick.h"
#include "patcher/document/jpatcher_boxes.h"
#include "patcher/files/jpatcher_save.h"
#include "tests/system/paths/path_test_util.h"

namespace presettest {
namespace {

using objtest::heard;
using objtest::num;
using ruxtest::line_json;
using ruxtest::newobj_json;
using ruxtest::patcher_json;

class PresetSaving : public PresetTest {
protected:
    void TearDown() override {
        for (t_dictionary *d : dicts_) object_free(d);
        dicts_.clear();
        PresetTest::TearDown();
    }
    t_dictionary *fresh() {
        dicts_.push_back(dictionary_new());
        return dicts_.back();
    }
    // What "jsave" writes into an empty box dictionary.
    t_dictionary *jsave(rux::t_preset *x) {
        t_dictionary *d = fresh();
        object_method(x, gensym("jsave"), d);
        return d;
    }
    // The saved slots as "number: data" lines.
    static std::vector<std::string> saved(t_dictionary *d) { return saved_slots(d); }
    // A patcher holding a preset connected to a pack and a dial, and a dial d2 it is not.
    rux::t_jpatcher *connected() {
        return load(patcher_json(preset_json() + "," + dial_json("d1") + "," + dial_json("d2", 180) + "," +
                                     newobj_json("k", "pack 1 2", 10, 100),
                                 line_json("p", 0, "k", 0) + "," + line_json("p", 0, "d1", 0)));
    }
    // The patcher saved and opened again.
    rux::t_jpatcher *reopen(rux::t_jpatcher *p) {
        t_dictionary *d = fresh();
        EXPECT_EQ(rux::jpatcher_appendtodictionary(p, d), 0);
        return load(ruxtest::json_text(d));
    }
    // A preset whose box dictionary holds the given "preset_data" JSON array.
    rux::t_jpatcher *with_data(const std::string &array) {
        return load(patcher_json(preset_json("p", "\"preset_data\":" + array) + "," + dial_json("d1")));
    }

private:
    std::vector<t_dictionary *> dicts_;
};

TEST_F(PresetSaving, NoUsedSlotWritesNothingAndEmptyUsedSlotsAnEmptyArray) {
    rux::t_jpatcher *p = load(patcher_json(preset_json()));
    rux::t_preset *x = preset(p);
    EXPECT_FALSE(dictionary_hasentry(jsave(x), gensym("preset_data")));
    msg(x, "store", {num(2)});  // nothing answers
    t_dictionary *d = jsave(x);
    ASSERT_TRUE(dictionary_hasentry(d, gensym("preset_data")));
    EXPECT_TRUE(saved(d).empty());
}

TEST_F(PresetSaving, ObjectsAreSavedByBoxIdAndComeBackAsThemselves) {
    rux::t_jpatcher *p = connected();
    rux::t_preset *x = preset(p);
    objtest::send(box(p, "k")->object, 0, "list", {num(5), num(6)});
    set_dial(p, "d1", 7);
    msg(x, "store", {num(2)});
    EXPECT_EQ(saved(jsave(x)), (std::vector<std::string>{"2: 5 d1 presettest_dial int 7 6 k pack list 5 6"}));
    EXPECT_EQ(slot_text(x, 2), "5 d1 presettest_dial int 7 6 k pack list 5 6") << "saving leaves the slot as it was";

    rux::t_jpatcher *q = reopen(p);
    ASSERT_NE(q, nullptr);
    rux::t_preset *y = preset(q);
    ASSERT_NE(y, nullptr);
    msg(y, "loadbang");
    rux::t_preobj *slot = rux::preset_slot_get(y->slots, 2);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->data->ac, 11);
    EXPECT_EQ(slot->data->av[1].a_w.w_obj, &box(q, "d1")->header);
    EXPECT_EQ(slot->data->av[6].a_w.w_obj, box(q, "k")->object) << "the pack, not its box";
    objtest::probe(box(q, "k")->object, 0, "pack");
    heard().clear();
    msg(y, "int", {num(2)});
    EXPECT_EQ(heard(), (objtest::Heard{"d1:int 7", "pack:list 5 6"}));
}

TEST_F(PresetSaving, ADeletedObjectIsSavedAsInvalidAndLoadsAsNothing) {
    rux::t_jpatcher *p = connected();
    rux::t_preset *x = preset(p);
    msg(x, "store", {num(1)});
    rux::jpatcher_deleteobj(p, box(p, "d1"));
    EXPECT_EQ(saved(jsave(x)), (std::vector<std::string>{"1: 5 <invalid> presettest_dial int 0 6 k pack list 1 2"}));
    rux::t_jpatcher *q = reopen(p);
    rux::t_preset *y = preset(q);
    msg(y, "loadbang");
    EXPECT_EQ(slot_text(y, 1), "5 null presettest_dial int 0 6 k pack list 1 2");
}

TEST_F(PresetSaving, SlotDictionariesWithoutANumberOrDataAreSkipped) {
    rux::t_jpatcher *p = with_data(
        "[{\"number\":0,\"data\":[5,\"d1\",\"presettest_dial\",\"int\",1]},{\"number\":3},"
        "{\"data\":[5,\"d1\",\"presettest_dial\",\"int\",1]},{\"number\":4,\"data\":[5,\"d1\",\"presettest_dial\",\"int\",4]}]");
    rux::t_preset *x = preset(p);
    EXPECT_EQ(x->slots->size(), 4u);
    EXPECT_FALSE(rux::preset_slot_used(x, 3));
    heard().clear();
    msg(x, "int", {num(4)});
    EXPECT_EQ(heard(), (objtest::Heard{"d1:int 4"}));
    EXPECT_TRUE(lines().empty());
}

// Slot data from files is outside input: a damaged slot is refused with a message and the
// others load.
TEST_F(PresetSaving, DamagedSlotsAreRefusedAndTheOthersLoad) {
    struct Case {
        const char *slot;
        const char *refused;
    };
    const Case cases[] = {
        {"{\"number\":2147483647,\"data\":[5,\"d1\",\"presettest_dial\",\"int\",1]}", "preset: bad data in slot 2147483647"},
        {"{\"number\":-3,\"data\":[5,\"d1\",\"presettest_dial\",\"int\",1]}", "preset: bad data in slot -3"},
        {"{\"number\":2,\"data\":[2,\"d1\",\"presettest_dial\",\"int\",1]}", "preset: bad data in slot 2"},
        {"{\"number\":2,\"data\":[9,\"d1\",\"presettest_dial\",\"int\",1]}", "preset: bad data in slot 2"},
        {"{\"number\":2,\"data\":[5,\"d1\",\"presettest_dial\",\"int\",1,0]}", "preset: bad data in slot 2"},
        {"{\"number\":2,\"data\":[5,\"d1\",\"presettest_dial\",\"int\",{\"a\":1}]}", "preset: bad data in slot 2"},
        {"{\"number\":2,\"data\":[5,\"d1\",\"presettest_dial\",\"int\",[1,2]]}", "preset: bad data in slot 2"},
    };
    for (const Case &c : cases) {
        console.clear();
        rux::t_jpatcher *p = with_data(std::string("[") + c.slot + ",{\"number\":4,\"data\":[5,\"d1\",\"presettest_dial\",\"int\",4]}]");
        ASSERT_NE(p, nullptr) << c.slot;
        rux::t_preset *x = preset(p);
        EXPECT_TRUE(posted(c.refused)) << c.slot;
        EXPECT_EQ(x->slots->size(), 4u) << c.slot;
        EXPECT_FALSE(rux::preset_slot_used(x, 2)) << c.slot;
        heard().clear();
        msg(x, "int", {num(4)});
        EXPECT_EQ(heard(), (objtest::Heard{"d1:int 4"})) << c.slot;
    }
}

TEST_F(PresetSaving, ARecallStopsAtADamagedEntry) {
    rux::t_jpatcher *p = load(patcher_json(preset_json() + "," + dial_json("d1") + "," + dial_json("d2", 180)));
    rux::t_preset *x = preset(p);
    msg(x, "store", {num(1)});
    rux::t_preobj *slot = rux::preset_slot_get(x->slots, 1);
    ASSERT_EQ(slot->data->ac, 10);
    slot->data->av[5].a_w.w_long = 1;  // the second entry's length
    heard().clear();
    msg(x, "int", {num(1)});
    EXPECT_EQ(heard(), (objtest::Heard{"d2:int 0"}));
}

class PresetFiles : public PresetSaving {
protected:
    std::string read_file(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ruxtest::TempTree tree;
};

TEST_F(PresetFiles, WritingOneSlotAndReadingItBackChangesOnlyThatSlot) {
    rux::t_jpatcher *p = load(patcher_json(preset_json() + "," + dial_json("d1")));
    rux::t_preset *x = preset(p);
    for (long n : {1L, 3L}) {
        set_dial(p, "d1", n * 10);
        msg(x, "store", {num(n)});
    }
    const std::string file = tree.at("f.ruxpresets");
    msg(x, "write", {num(3), objtest::sym(file.c_str())});
    main_idletick();
    const std::string text = read_file(file);
    EXPECT_NE(text.find("\"preset_data\""), std::string::npos);
    EXPECT_NE(text.find("\"number\" : 3"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"number\" : 1"), std::string::npos) << text;

    for (long n : {1L, 3L}) {
        set_dial(p, "d1", n * 100);
        msg(x, "store", {num(n)});
    }
    msg(x, "read", {objtest::sym(file.c_str())});
    main_idletick();
    heard().clear();
    msg(x, "int", {num(3)});
    msg(x, "int", {num(1)});
    EXPECT_EQ(heard(), (objtest::Heard{"d1:int 30", "d1:int 100"}));
}

// The write goes to a temporary file renamed over the target: a target that cannot be replaced
// (here a folder holding a file) keeps what it held, and the failure is reported.
TEST_F(PresetFiles, AFailedWriteKeepsTheOldFile) {
    rux::t_jpatcher *p = load(patcher_json(preset_json() + "," + dial_json("d1")));
    rux::t_preset *x = preset(p);
    msg(x, "store", {num(1)});
    tree.folder("keep.ruxpresets");
    const std::string inside = tree.at("keep.ruxpresets/old");
    std::ofstream(inside) << "old";
    msg(x, "write", {objtest::sym(tree.at("keep.ruxpresets").c_str())});
    main_idletick();
    EXPECT_EQ(read_file(inside), "old");
    EXPECT_FALSE(lines().empty()) << "the failure is reported";
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(tree.root())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"keep.ruxpresets"})) << "no temporary file is left";
}

// Presets replace plain files only: a pipe, a device or a folder in their place is refused and
// told; a link to a file is followed, the link kept. ("write" answers nothing: a write that
// posts nothing succeeded.)
TEST_F(PresetFiles, AWriteReplacesOnlyAPlainFile) {
    rux::t_jpatcher *p = load(patcher_json(preset_json() + "," + dial_json("d1")));
    rux::t_preset *x = preset(p);
    msg(x, "store", {num(1)});
    ruxtest::check_writer_targets("write", "t.ruxpresets", [&](const std::string &target, auto &posted) {
        console.clear();
        msg(x, "write", {objtest::sym(target.c_str())});
        main_idletick();
        posted = lines();
        return posted.empty();
    });
}

TEST_F(PresetFiles, TextFilesAreNotImportedAndMissingFilesAreNamed) {
    rux::t_jpatcher *p = load(patcher_json(preset_json() + "," + dial_json("d1")));
    rux::t_preset *x = preset(p);
    msg(x, "store", {num(1)});
    const std::string old = tree.at("old.txt");
    std::ofstream(old) << "1 2 3;";
    msg(x, "read", {objtest::sym(old.c_str())});
    main_idletick();
    EXPECT_TRUE(posted("importing old preset files not implemented")) << testing::PrintToString(lines());
    EXPECT_TRUE(rux::preset_slot_used(x, 1));
    msg(x, "read", {objtest::sym("nothere.ruxpresets")});
    main_idletick();
    EXPECT_TRUE(posted("preset: file nothere.ruxpresets not found")) << testing::PrintToString(lines());
}

// A file that is empty, not an object at the top, or holding "preset_data" of another kind reads
// as nothing and names the file; a file of no slots reads quietly.
TEST_F(PresetFiles, AFileWithoutPresetSlotsIsNamedAndChangesNothing) {
    rux::t_jpatcher *p = load(patcher_json(preset_json() + "," + dial_json("d1")));
    rux::t_preset *x = preset(p);
    set_dial(p, "d1", 42);
    msg(x, "store", {num(1)});
    struct Case {
        const char *file;
        const char *text;
        const char *error;  // after the file's name; null: nothing posted
    } cases[] = {
        {"empty.ruxpresets", "", " is not a preset file"},
        {"blank.ruxpresets", "  \n", " is not a preset file"},
        {"array.ruxpresets", "[1, 2]", " is not a preset file"},
        {"number.ruxpresets", "{\"preset_data\": 7}", " holds no list of preset slots under \"preset_data\""},
        {"text.ruxpresets", "{\"preset_data\": \"slots\"}", " holds no list of preset slots under \"preset_data\""},
        {"mixed.ruxpresets", "{\"preset_data\": [{\"number\": 2, \"data\": []}, 3]}",
         " holds no list of preset slots under \"preset_data\""},
        {"missing.ruxpresets", "{\"other\": []}", " holds no list of preset slots under \"preset_data\""},
        {"none.ruxpresets", "{\"preset_data\": []}", nullptr},
    };
    for (const Case &c : cases) {
        const std::string file = tree.at(c.file);
        std::ofstream(file) << c.text;
        console.clear();
        msg(x, "read", {objtest::sym(file.c_str())});
        main_idletick();
        const std::string expected = c.error ? "preset: " + std::string(c.file) + c.error : "";
        if (c.error) {
            bool told = false;
            for (const std::string &l : lines()) told |= l.find(expected) != std::string::npos;
            EXPECT_TRUE(told) << c.file << ": " << testing::PrintToString(lines());
        } else {
            EXPECT_TRUE(lines().empty()) << c.file << ": " << testing::PrintToString(lines());
        }
        heard().clear();
        msg(x, "int", {num(1)});
        EXPECT_EQ(heard(), (objtest::Heard{"d1:int 42"})) << c.file;
    }
}

TEST_F(PresetFiles, AnOlderPatchersSlotsConvertAtLoadbang) {
    // The box list runs from the box made last: the preset is box 0, the dial box 1.
    tree.file("older.pat",
              "#N vpatcher 10 10 400 300;\r\n#P user presettest_dial 10 10 20;\r\n#N vpreset 64;\r\n"
              "#X append 2 0 1 0 0 0 int 42 \\; 7 0 0 0 int 5 \\;;\r\n#X append 3 0 1 0 int \\;;\r\n"
              "#X append 4000 0 1 0 0 0 int 1 \\;;\r\n#P preset 50 60 70;\r\n#P pop;\r\n");
    auto *q = static_cast<rux::t_jpatcher *>(fileload("older.pat", tree.id()));
    ASSERT_NE(q, nullptr);
    auto *x = reinterpret_cast<rux::t_preset *>(linklist_getindex(q->boxes, 0));
    ASSERT_EQ(object_classname(x), gensym("preset"));
    EXPECT_EQ(x->bubblesize, 8);
    EXPECT_EQ(x->margin, 4);
    EXPECT_EQ(x->spacing, 2);
    EXPECT_EQ(x->box.patching_rect.x, 50);
    EXPECT_EQ(x->box.patching_rect.width, 70);
    EXPECT_EQ(gensym("#X")->thing, nullptr) << "the collector was taken";
    // Slot numbers beyond the last slot are refused as the lines arrive.
    EXPECT_TRUE(posted("preset: bad data in slot 4000"));
    msg(x, "loadbang");
    // A message too short to name a selector is damage: its slot is refused at the conversion.
    EXPECT_TRUE(posted("preset: bad data in slot 3"));
    EXPECT_FALSE(rux::preset_slot_used(x, 3));
    auto *dial = static_cast<t_object *>(linklist_getindex(q->boxes, 1));
    // Box 7 does not exist: that entry names no object and is skipped.
    EXPECT_EQ(slot_text(x, 2), std::string("5 ") + object_attr_getsym(dial, gensym("id"))->name +
                                   " presettest_dial int 42 5 <invalid>  int 5");
    heard().clear();
    msg(x, "int", {num(2)});
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_NE(heard()[0].find(":int 42"), std::string::npos);
    freeobject(q);
}

TEST_F(PresetFiles, ACollectorNoPresetTookIsNotHandedToAnotherPatcher) {
    tree.file("nopreset.pat", "#N vpatcher 10 10 400 300;\r\n#N vpreset 64;\r\n#X append 1 0 0 0 0 0 int 42 \\;;\r\n#P pop;\r\n");
    auto *q = static_cast<rux::t_jpatcher *>(fileload("nopreset.pat", tree.id()));
    ASSERT_NE(q, nullptr);
    rux::t_jpatcher *p = load(patcher_json(preset_json()));
    rux::t_preset *x = preset(p);
    EXPECT_TRUE(x->slots->empty());
    EXPECT_EQ(x->legacypending, 0);
    freeobject(q);
    object_free(gensym("#X")->thing);
    gensym("#X")->thing = nullptr;
}

}  // namespace
}  // namespace presettest
