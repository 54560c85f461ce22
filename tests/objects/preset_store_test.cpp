// The preset box's store, recall and clear: which objects answer, what a slot keeps, what a
// recall sends and to whom, and the hand-over to a linked storage object.
#include "preset_test_util.h"
#include "rux_jpatcher.h"

#include "rux_preset.h"
#include "app/startup/main_idletick.h"
#include "patcher/document/jpatcher_boxes.h"

namespace presettest {
namespace {

using objtest::flt;
using objtest::heard;
using objtest::num;
using ruxtest::line_json;
using ruxtest::newobj_json;
using ruxtest::patcher_json;

// The tests drive the box through msg() as a patch would, then compare slot_text() for what was
// kept with heard() for what a recall sent. The heard() log accumulates, so it is cleared before
// the step whose output is compared.
class PresetStore : public PresetTest {
protected:
    // A preset, dials d1 and d2, an object box "pack 1 2"; extra boxes and cords as given.
    rux::t_jpatcher *three(const std::string &boxes = "", const std::string &lines = "") {
        // Extra boxes bring their own leading comma, so the JSON list stays valid when none are
        // given. They come after d1, d2 and k, which makes them the newest boxes and puts them
        // first when the preset walks the patcher.
        return load(patcher_json(preset_json() + "," + dial_json("d1") + "," + dial_json("d2", 180) + "," +
                                     newobj_json("k", "pack 1 2", 10, 100) + (boxes.empty() ? "" : "," + boxes),
                                 lines));
    }
};

TEST_F(PresetStore, TheExportsDoNothingOutsideAStore) {
    // A buffer left behind by another test would let the calls below append to it, so the empty
    // state is a precondition here and not a result.
    ASSERT_EQ(gensym("_preset")->thing, nullptr);
    t_object *x = make("int");
    preset_int(x, 3);
    preset_set(x, 4);
    // The arguments after the format are variadic and each letter decides how one is read, so an
    // integer for "l" has to be passed as a long, hence 5L.
    preset_store("ossl", x, gensym("int"), gensym("int"), 5L);
    EXPECT_EQ(gensym("_preset")->thing, nullptr);
}

TEST_F(PresetStore, TheExportsAppendMessagesToTheCurrentBuffer) {
    t_object *x = make("int");
    t_binbuf *b = binbuf_new();
    // Putting a buffer in the symbol's thing is what makes a store current, so the exports can be
    // tried without a preset box.
    gensym("_preset")->thing = b;
    preset_int(x, 3);
    preset_set(x, 4);
    preset_store("osslf", x, gensym("int"), gensym("foo"), 5L, 2.5);
    // More than thirty atoms are cut to thirty.
    preset_store("osllllllllllllllllllllllllllllllllllll", x, gensym("int"), gensym("bar"), 1L, 2L, 3L, 4L, 5L, 6L, 7L,
                 8L, 9L, 10L, 11L, 12L, 13L, 14L, 15L, 16L, 17L, 18L, 19L, 20L, 21L, 22L, 23L, 24L, 25L, 26L, 27L, 28L,
                 29L, 30L, 31L, 32L, 33L);
    // Reset before the assertions: ASSERT_EQ returns from the test at once, and a pointer left
    // here would outlive the buffer and reach later tests.
    gensym("_preset")->thing = nullptr;
    // Starts with one empty message and opens another at each semicolon, so four terminated
    // messages give five vectors, the last one empty.
    std::vector<std::vector<t_atom>> messages(1);
    long ti = 0, vo = 0;
    t_atom a;
    while (binbuf_getatom(b, &ti, &vo, &a) == 0) {
        if (a.a_type == A_SEMI) messages.emplace_back();
        else messages.back().push_back(a);
    }
    freeobject(b);
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0][0].a_w.w_obj, x);
    // Atom 0 is the object pointer, which has no stable text, so it is compared on its own and the
    // text starts at atom 1: class name, selector, value.
    EXPECT_EQ(objtest::atoms_text(3, messages[0].data() + 1), "int int 3");
    EXPECT_EQ(objtest::atoms_text(3, messages[1].data() + 1), "int set 4");
    EXPECT_EQ(objtest::atoms_text(4, messages[2].data() + 1), "int foo 5 2.5");
    EXPECT_EQ(messages[3].size(), 30u);
    // Three atoms precede the numbers, so number n sits at index n + 2 and the last atom kept,
    // index 29, holds 27.
    EXPECT_EQ(atom_getlong(&messages[3][29]), 27);
}

TEST_F(PresetStore, StoreZeroWithoutACurrentSlotFillsSlotOneAndOutOfRangeDoesNothing) {
    rux::t_jpatcher *p = three();
    ASSERT_NE(p, nullptr);
    rux::t_preset *x = preset(p);
    ASSERT_NE(x, nullptr);
    set_dial(p, "d1", 7);
    msg(x, "store", {num(0)});
    EXPECT_EQ(x->current, 1);
    EXPECT_TRUE(rux::preset_slot_used(x, 1));
    // An entry starts with its own length, which counts itself: 5 covers length, object, class,
    // selector and one value. d2 was made after d1 and so comes first; the pack in its object box
    // gives no entry.
    EXPECT_EQ(slot_text(x, 1), "5 d2 presettest_dial int 0 5 d1 presettest_dial int 7");
    for (long n : {2049L, -1L}) {
        msg(x, "store", {num(n)});
        EXPECT_EQ(x->slots->size(), 1u) << n;
    }
    // 2048 is the last slot.
    msg(x, "store", {num(2048)});
    EXPECT_TRUE(rux::preset_slot_used(x, 2048));
}

TEST_F(PresetStore, WithoutTheLeftOutletOnlyUserInterfaceBoxesAnswerLessTheExcluded) {
    // Outlet 2 is the exclude outlet, so this cord takes d2 out of the store.
    rux::t_jpatcher *p = three(dial_json("d3", 210), line_json("p", 2, "d2", 0));
    ASSERT_NE(p, nullptr);
    rux::t_preset *x = preset(p);
    set_dial(p, "d1", 1);
    set_dial(p, "d2", 2);
    set_dial(p, "d3", 3);
    msg(x, "store", {num(4)});
    // The pack in its object box never takes part; d2 is on the exclude outlet.
    EXPECT_EQ(slot_text(x, 4), "5 d3 presettest_dial int 3 5 d1 presettest_dial int 1");
    // Moves d1 away from its stored value, so the 1 heard below can come only from the slot and
    // not from the dial's present state.
    set_dial(p, "d1", 10);
    heard().clear();
    msg(x, "int", {num(4)});
    EXPECT_EQ(heard(), (objtest::Heard{"d3:int 3", "d1:int 1"}));
    EXPECT_EQ(x->current, 4);
}

TEST_F(PresetStore, WithTheLeftOutletConnectedOnlyConnectedObjectsAnswer) {
    // The s and r boxes share a bus, so d9 is reached from the left outlet through the send and
    // not by a cord of its own.
    rux::t_jpatcher *p = three(newobj_json("s", "s presettest_bus", 10, 150) + "," +
                                   newobj_json("r", "r presettest_bus", 10, 200) + "," + dial_json("d9", 100, 250),
                               line_json("p", 0, "k", 0) + "," + line_json("p", 0, "s", 0) + "," + line_json("r", 0, "d9", 0) +
                                   "," + line_json("p", 2, "d1", 0));
    ASSERT_NE(p, nullptr);
    rux::t_preset *x = preset(p);
    t_object *pack = box(p, "k")->object;
    objtest::send(pack, 0, "list", {num(5), num(6)});
    set_dial(p, "d9", 9);
    msg(x, "store", {num(1)});
    // The exclude outlet has no effect here; d1 and d2 are not connected.
    // Cords from one outlet fire in their usual order.
    EXPECT_EQ(slot_text(x, 1), "5 s send int 9 6 k pack list 5 6");
    objtest::probe(pack, 0, "pack");
    heard().clear();
    // Storing into slot 1 by number has not made it current; the recall by int does that.
    msg(x, "bang");  // no current slot yet: nothing
    EXPECT_TRUE(heard().empty());
    msg(x, "int", {num(1)});
    EXPECT_EQ(heard(), (objtest::Heard{"d9:int 9", "pack:list 5 6"}));
}

TEST_F(PresetStore, ADeletedObjectGetsNothingAndAStoreWithoutAnswersStillUsesTheSlot) {
    rux::t_jpatcher *p = three();
    rux::t_preset *x = preset(p);
    set_dial(p, "d1", 1);
    set_dial(p, "d2", 2);
    msg(x, "store", {num(3)});
    // The slot still holds d1's entry after the box is gone. The recall has to pass over it and go
    // on to d2.
    rux::jpatcher_deleteobj(p, box(p, "d1"));
    heard().clear();
    msg(x, "int", {num(3)});
    EXPECT_EQ(heard(), (objtest::Heard{"d2:int 2"}));
    rux::jpatcher_deleteobj(p, box(p, "d2"));
    // With both dials deleted only the pack is left, and it does not answer. The slot still counts
    // as used with no data, and recalling it sends nothing but makes it current.
    msg(x, "store", {num(5)});
    EXPECT_TRUE(rux::preset_slot_used(x, 5));
    EXPECT_EQ(slot_text(x, 5), "");
    heard().clear();
    msg(x, "int", {num(5)});
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(x->current, 5);
}

TEST_F(PresetStore, FloatTruncatesListAndBangRecallTheCurrentSlot) {
    rux::t_jpatcher *p = three();
    rux::t_preset *x = preset(p);
    // The patcher's box list holds the newest box first: d1 answers last.
    for (long n : {2L, 5L}) {
        // The stored value is ten times the slot number, so the message d1 receives tells which
        // slot was recalled.
        set_dial(p, "d1", n * 10);
        msg(x, "store", {num(n)});
    }
    heard().clear();
    msg(x, "float", {flt(2.9)});
    EXPECT_EQ(x->current, 2);
    EXPECT_EQ(heard().back(), "d1:int 20");
    msg(x, "int", {num(5)});
    heard().clear();
    // The first element picks the slot; the 6 is not taken as a slot number.
    msg(x, "list", {num(5), num(6)});
    EXPECT_EQ(heard().back(), "d1:int 50");
    heard().clear();
    msg(x, "bang");
    EXPECT_EQ(heard().back(), "d1:int 50");
    // A slot never made changes nothing; a slot made but empty becomes current.
    msg(x, "int", {num(9)});
    // Slot 9 lies past the highest slot stored, 5, so the current slot stays. Slot 3 was never
    // stored to but exists as a gap below slot 5, so recalling it makes it current.
    EXPECT_EQ(x->current, 5);
    msg(x, "int", {num(3)});
    EXPECT_EQ(x->current, 3);
}

TEST_F(PresetStore, ClearEmptiesSlotsAndForgetsTheCurrentOne) {
    rux::t_jpatcher *p = three();
    rux::t_preset *x = preset(p);
    for (long n : {1L, 2L, 3L}) msg(x, "store", {num(n)});
    msg(x, "int", {num(3)});
    msg(x, "clear", {num(3)});
    EXPECT_FALSE(rux::preset_slot_used(x, 3));
    // Clearing the current slot resets current to 0, which means no slot. Clearing slot 1 further
    // down leaves current at 2, as that is another slot.
    EXPECT_EQ(x->current, 0);
    msg(x, "int", {num(2)});
    msg(x, "clear", {num(1)});
    EXPECT_EQ(x->current, 2);
    // The argument -1 clears every slot, unlike -2 and 2049 below, which are out of range and
    // ignored.
    msg(x, "clear", {num(-1)});
    EXPECT_EQ(x->current, 0);
    EXPECT_FALSE(rux::preset_slot_used(x, 2));
    EXPECT_EQ(x->slots->size(), 3u) << "a cleared slot keeps its place";
    msg(x, "clear", {num(2049)});
    msg(x, "clear", {num(-2)});
    EXPECT_EQ(x->slots->size(), 3u);
}

// Slots are part of the document: storing or clearing one marks it changed.
TEST_F(PresetStore, StoringOrClearingASlotMarksThePatcherChanged) {
    rux::t_jpatcher *p = three();
    rux::t_preset *x = preset(p);
    t_object *patcher = reinterpret_cast<t_object *>(p);
    EXPECT_EQ(jpatcher_get_dirty(patcher), 0);
    msg(x, "store", {num(1)});
    EXPECT_EQ(jpatcher_get_dirty(patcher), 1);
    // The flag is reset by hand so that the recall and the clear are each judged from an unchanged
    // patcher.
    jpatcher_set_dirty(patcher, 0);
    msg(x, "int", {num(1)});
    EXPECT_EQ(jpatcher_get_dirty(patcher), 0) << "a recall changes nothing saved";
    msg(x, "clear", {num(1)});
    EXPECT_EQ(jpatcher_get_dirty(patcher), 1);
}

TEST_F(PresetStore, ALinkedStorageObjectGetsTheOperations) {
    // These are the slots the test storage reports as used when asked for its usedslotlist. Slot
    // 1, stored locally before the link, is not among them, so it shows whether local slots are
    // dropped.
    storage_used() = {2, 5};
    rux::t_jpatcher *p = three(storage_json("st", "keeper"));
    rux::t_preset *x = preset(p);
    msg(x, "store", {num(1)});
    object_attr_setsym(x, gensym("pattrstorage"), gensym("keeper"));
    EXPECT_EQ(x->storage, nullptr) << "linking waits for the main thread";
    heard().clear();
    main_idletick();
    ASSERT_EQ(x->storage, &box(p, "st")->header);
    EXPECT_EQ(heard(), (objtest::Heard{"storage:usedslotlist"}));
    EXPECT_FALSE(rux::preset_slot_used(x, 1)) << "the local slots were emptied";
    EXPECT_TRUE(rux::preset_slot_used(x, 2));
    EXPECT_TRUE(rux::preset_slot_used(x, 5));
    heard().clear();
    msg(x, "store", {num(4)});
    // The preset marks slot 4 as used itself: the messages compared below hold no new usedslotlist
    // request after the store.
    EXPECT_TRUE(rux::preset_slot_used(x, 4));
    msg(x, "clear");
    msg(x, "int", {num(2)});
    msg(x, "clear", {num(-1)});
    msg(x, "read", {objtest::sym("f.json")});
    msg(x, "write", {num(3), objtest::sym("g.json")});
    // A clear without an argument arrives as delete 1, while clear -1 arrives as a delete with no
    // number. For write, the slot number stays ahead of the file name.
    EXPECT_EQ(heard(), (objtest::Heard{"storage:store 4", "storage:delete 1", "storage:int 2", "storage:delete",
                                       "storage:read f.json", "storage:write 3 g.json"}));
    // Saved, the preset keeps only the storage's name.
    t_dictionary *d = dictionary_new();
    object_method(x, gensym("jsave"), d);
    t_symbol *kept = nullptr;
    dictionary_getsym(d, gensym("pattrstorage"), &kept);
    EXPECT_EQ(kept, gensym("keeper"));
    EXPECT_FALSE(dictionary_hasentry(d, gensym("preset_data")));
    object_free(d);
    // The storage tells of changed slots: the list is read again.
    storage_used() = {7};
    heard().clear();
    // The new list is read during the notification, without an idle tick, and replaces the old
    // marks: 7 becomes used and 2 no longer is.
    object_notify(box(p, "st"), gensym("slot_modified"), nullptr);
    EXPECT_EQ(heard(), (objtest::Heard{"storage:usedslotlist"}));
    EXPECT_TRUE(rux::preset_slot_used(x, 7));
    EXPECT_FALSE(rux::preset_slot_used(x, 2));
    // A name that names no box leaves the preset unlinked.
    object_attr_setsym(x, gensym("pattrstorage"), gensym("nobody"));
    main_idletick();
    EXPECT_EQ(x->storage, nullptr);
}

TEST_F(PresetStore, ADeletedStorageBoxEndsTheLink) {
    rux::t_jpatcher *p = three(storage_json("st", "keeper"));
    rux::t_preset *x = preset(p);
    object_attr_setsym(x, gensym("pattrstorage"), gensym("keeper"));
    main_idletick();
    ASSERT_NE(x->storage, nullptr);
    rux::jpatcher_deleteobj(p, box(p, "st"));
    set_dial(p, "d1", 4);
    // No idle tick runs between the deletion and this store, so the link must already have ended
    // with the box. The store then fills a local slot again.
    msg(x, "store", {num(1)});
    EXPECT_EQ(slot_text(x, 1), "5 d2 presettest_dial int 0 5 d1 presettest_dial int 4");
}

// A recalled message that deletes the preset box ends the recall there.
struct t_killer {
    // The object header has to be the first member, since the object is handled through a t_object
    // pointer.
    t_object ob;
};
// The bang method receives nothing but its own object, so the patcher to delete from is passed
// through this global, set before the recall.
rux::t_jpatcher *g_killer_patcher = nullptr;

TEST_F(PresetStore, ARecallThatDeletesThePresetBoxEndsThere) {
    // A static initialised by a lambda registers the class once per process, even if the test is
    // repeated.
    static t_class *c = [] {
        t_class *k = class_new("presettest_killer", nullptr, nullptr, sizeof(t_killer), nullptr, 0);
        // The unary plus turns the captureless lambda into a plain function pointer, which the
        // cast to t_method needs.
        class_addmethod(k, reinterpret_cast<t_method>(+[](t_killer *) -> void * {
                            heard().push_back("killer:bang");
                            rux::jpatcher_deleteobj(g_killer_patcher, rux::jpatcher_boxwithid(g_killer_patcher, gensym("p")));
                            return nullptr;
                        }),
                        "bang", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    rux::t_jpatcher *p = three();
    g_killer_patcher = p;
    rux::t_preset *x = preset(p);
    t_object *killer = own(static_cast<t_object *>(object_alloc(c)));
    msg(x, "store", {num(1)});
    // The killer's entry comes first, the dials' after it.
    rux::t_preobj *slot = rux::preset_slot_get(x->slots, 1);
    t_atom entry[4];
    // The length is 4 because a bang carries no value: length, object, class and selector.
    atom_setlong(entry, 4);
    atom_setobj(entry + 1, killer);
    atom_setsym(entry + 2, gensym("presettest_killer"));
    atom_setsym(entry + 3, gensym("bang"));
    std::vector<t_atom> atoms(entry, entry + 4);
    // The old entries are copied into the vector before atomarray_setatoms replaces the slot's
    // contents with the combined list.
    atoms.insert(atoms.end(), slot->data->av, slot->data->av + slot->data->ac);
    atomarray_setatoms(slot->data, static_cast<long>(atoms.size()), atoms.data());
    heard().clear();
    // The preset is deleted during this call, so x must not be used afterwards; the check below
    // looks the box up by id instead.
    msg(x, "int", {num(1)});
    // The entries for d2 and d1 follow the killer's in the slot, so hearing nothing from them
    // shows that the recall stopped at the deletion.
    EXPECT_EQ(heard(), (objtest::Heard{"killer:bang"}));
    EXPECT_EQ(box(p, "p"), nullptr);
}

TEST_F(PresetStore, TheBoxHasFourOutletsAndItsAssistance) {
    rux::t_jpatcher *p = three();
    rux::t_preset *x = preset(p);
    EXPECT_EQ(outlet_count(x), 4);
    EXPECT_EQ(objtest::assist_text(&x->box.header, 1, 0), "Store or Recall Presets");
    // The second argument is 1 for inlets and 2 for outlets, and the index counts from 0. Outlet 2
    // is thus the one the cords from "p" use to exclude a dial.
    EXPECT_EQ(objtest::assist_text(&x->box.header, 2, 2), "Connect to Objects to Exclude From a Preset");
    EXPECT_EQ(objtest::assist_text(&x->box.header, 2, 3), "Preset Number When Stored");
}

}  // namespace
}  // namespace presettest
